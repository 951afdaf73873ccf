#include "emulator/device/state_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "emulator/device/device_root.h"

namespace emu {

namespace {

// The host path of a state file, its folders made; nullopt without a root or on failure.
std::optional<std::string> PathFor(const std::string& relative) {
    std::optional<std::string> dir = EmulatorStateDir();
    if (!dir) return std::nullopt;
    std::string path = *dir + "/" + relative;
    for (size_t slash = dir->size() + 1; (slash = path.find('/', slash)) != std::string::npos;
         ++slash) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    }
    return path;
}

}  // namespace

bool WriteStateFile(const std::string& relative, const std::string& text) {
    std::optional<std::string> at = PathFor(relative);
    if (!at) return false;
    const std::string& path = *at;
    std::string temp = path + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

std::optional<std::string> ReadStateFile(const std::string& relative) {
    // A read makes nothing: a missing state folder holds no setting.
    std::optional<std::string> root = DeviceRoot();
    if (!root) return std::nullopt;
    int fd = open((*root + "/.emulator/" + relative).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

bool RemoveStateFile(const std::string& relative) {
    std::optional<std::string> dir = EmulatorStateDir();
    if (!dir) return false;
    return unlink((*dir + "/" + relative).c_str()) == 0 || errno == ENOENT;
}

bool WriteStateLink(const std::string& relative, const std::string& text) {
    if (text.empty()) return false;
    if (ReadStateLink(relative) == text) return true;
    std::optional<std::string> path = PathFor(relative);
    if (!path) return false;
    std::string temp = *path + ".tmp" + std::to_string(getpid());
    unlink(temp.c_str());
    if (symlink(text.c_str(), temp.c_str()) != 0) return false;
    if (rename(temp.c_str(), path->c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> ReadStateLink(const std::string& relative) {
    std::optional<std::string> dir = EmulatorStateDir();
    if (!dir) return std::nullopt;
    char buf[4096];
    ssize_t n = readlink((*dir + "/" + relative).c_str(), buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, size_t(n));
}

}  // namespace emu
