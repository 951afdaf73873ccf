#include "emulator/device/registry_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "emulator/device/device_root.h"

namespace emu {
namespace {

std::optional<std::string> ReadWhole(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::optional<std::string>("") : std::nullopt;
    std::string text;
    char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

bool WriteWhole(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

}  // namespace

std::optional<RegistryDocument> RegistryStore::Read() {
    std::optional<std::string> dir = EmulatorStateDir();
    if (!dir) return std::nullopt;
    std::optional<std::string> text = ReadWhole(*dir + "/registry.ini");
    if (!text) return std::nullopt;
    return RegistryDocument::Parse(*text);
}

bool RegistryStore::Update(const std::function<bool(RegistryDocument&)>& change) {
    std::optional<std::string> dir = EmulatorStateDir();
    if (!dir) return false;
    // Writers take turns through a lock file; readers never wait, the rename keeps
    // every version they can see whole.
    int lockFd = open((*dir + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) return false;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    while (fcntl(lockFd, F_OFD_SETLKW, &fl) != 0) {
        if (errno != EINTR) {
            close(lockFd);
            return false;
        }
    }
    std::string file = *dir + "/registry.ini";
    bool ok = false;
    if (std::optional<std::string> text = ReadWhole(file)) {
        RegistryDocument doc = RegistryDocument::Parse(*text);
        // A change that leaves the text as it was (a value set to what it holds) writes
        // nothing: a start must not need room on the disk.
        std::string serialized;
        if (!change(doc) || (serialized = doc.Serialize()) == *text) {
            ok = true;
        } else {
            std::string temp = file + ".tmp" + std::to_string(getpid());
            ok = WriteWhole(temp, serialized) && rename(temp.c_str(), file.c_str()) == 0;
            if (!ok) unlink(temp.c_str());
        }
    }
    close(lockFd);
    return ok;
}

}  // namespace emu
