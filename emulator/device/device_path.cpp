#include "emulator/device/device_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"

namespace emu {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The entry of the folder that matches `name` without regard to ASCII case: the exact
// spelling when it exists, else the first match in byte order, else `name` itself.
std::string MatchComponent(int folder, const std::string& name) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
    int listFd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return name;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return name;
    }
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (EqualsIgnoringAsciiCase(candidate, name)) matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty()) return name;
    return *std::min_element(matches.begin(), matches.end());
}

// The components of a device path, or false for a bad one.
bool SplitPath(std::u16string_view path, std::vector<std::string>* parts) {
    if (path.empty() || !IsSeparator(path[0])) return false;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        size_t end = i;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end == i) break;
        std::u16string_view unit = path.substr(i, end - i);
        i = end;
        if (unit.find(u'\0') != std::u16string_view::npos) return false;
        if (unit == u".") continue;
        if (unit == u"..") return false;
        std::optional<std::string> name = ToUtf8(unit);
        if (!name) return false;
        parts->push_back(std::move(*name));
    }
    return true;
}

}  // namespace

std::optional<DevicePath> DevicePath::Resolve(std::u16string_view devicePath, Lock lock,
                                              int* err) {
    std::optional<std::string> root = DeviceRoot();
    std::vector<std::string> parts;
    if (!root || !SplitPath(devicePath, &parts)) {
        *err = EINVAL;
        return std::nullopt;
    }
    DevicePath p;
    // The root itself is named by the environment and may be reached through links.
    p.m_root = open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (p.m_root < 0) {
        *err = errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
        return std::nullopt;
    }
    if (lock != Lock::kNone) {
        int rc;
        do {
            rc = flock(p.m_root, lock == Lock::kShared ? LOCK_SH : LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            *err = errno;
            return std::nullopt;
        }
    }
    p.m_host = *root == "/" ? "" : *root;
    p.m_folder = dup(p.m_root);
    if (p.m_folder < 0) {
        *err = errno;
        return std::nullopt;
    }
    fcntl(p.m_folder, F_SETFD, FD_CLOEXEC);
    p.m_name = ".";
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name = MatchComponent(p.m_folder, parts[i]);
        p.m_host += "/" + name;
        if (i + 1 == parts.size()) {
            p.m_name = std::move(name);
            break;
        }
        // O_NOFOLLOW: a link on the way fails with ELOOP; O_NONBLOCK: never wait on a FIFO.
        int next = openat(p.m_folder, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (next < 0) {
            int e = errno;
            struct stat st;
            if (e == ENOENT) e = ENOTDIR;
            if (e == ENOTDIR && fstatat(p.m_folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                e = ELOOP;
            *err = e;
            return std::nullopt;
        }
        close(p.m_folder);
        p.m_folder = next;
    }
    if (p.m_host.empty()) p.m_host = "/";
    return p;
}

DevicePath::DevicePath(DevicePath&& other) noexcept
    : m_root(other.m_root),
      m_folder(other.m_folder),
      m_name(std::move(other.m_name)),
      m_host(std::move(other.m_host)) {
    other.m_root = -1;
    other.m_folder = -1;
}

DevicePath::~DevicePath() {
    if (m_folder >= 0) close(m_folder);
    if (m_root >= 0) close(m_root);  // lets go of the namespace lock
}

int DevicePath::Stat(struct stat* st) const {
    return fstatat(m_folder, m_name.c_str(), st, AT_SYMLINK_NOFOLLOW);
}

int DevicePath::OpenRegular(int flags, mode_t mode) const {
    if (!(flags & O_EXCL)) {
        // Refused before any open: opening a device node already talks to its driver.
        struct stat before;
        if (Stat(&before) == 0 && !S_ISREG(before.st_mode)) {
            errno = EACCES;
            return -1;
        }
    }
    int fd = openat(m_folder, m_name.c_str(),
                    flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        // A link (ELOOP), a socket or a FIFO without a reader (ENXIO), a folder (EISDIR).
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EOPNOTSUPP)
            errno = EACCES;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

}  // namespace emu
