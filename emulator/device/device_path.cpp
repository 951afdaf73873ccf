#include "emulator/device/device_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "emulator/device/ascii_case.h"
#include "emulator/device/device_root.h"
#include "emulator/device/utf_text.h"
#include "platform/types.h"

namespace emu {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The entry of the folder that matches `name` without regard to ASCII case, when the exact
// spelling does not exist: the first match in byte order, else `name` itself.
std::string MatchByListing(int folder, const std::string& name) {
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

// Opens a folder on the way. O_NOFOLLOW: a link fails with ELOOP; O_NONBLOCK: never wait on
// a FIFO.
int OpenFolder(int folder, const std::string& name) {
    return openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

// The folders of a lookup opened in one step when they exist in the exact spelling, with no
// link on the way and nothing outside the root; -1 otherwise (the walk below then decides).
int OpenFoldersAtOnce(int root, const std::vector<std::string>& parts, std::string* joined) {
    static bool unsupported = false;
    if (unsupported || parts.size() < 2) return -1;
    joined->clear();
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (i) *joined += '/';
        *joined += parts[i];
    }
    struct open_how how = {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = syscall(SYS_openat2, root, joined->c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) unsupported = true;
    return fd < 0 ? -1 : static_cast<int>(fd);
}

// The characters Windows refuses in a name: the wildcards, the redirection and quoting
// characters, the colon (a drive or stream) and every control character.
bool IsForbiddenInName(char16_t c) {
    return c < 0x20 || c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' ||
           c == u'?' || c == u'|';
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, with or without an extension (spaces
// before it count for nothing): the names Windows gives its DOS devices, never a file's.
// The phone's own devices are named with a colon ("COM9:") and never reach a path.
bool IsReservedDeviceName(std::u16string_view name) {
    std::u16string_view base = name.substr(0, name.find(u'.'));
    while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
    auto is = [&](std::u16string_view word) { return EqualsIgnoringAsciiCase(base, word); };
    if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL")) return true;
    if (base.size() != 4 || base[3] < u'1' || base[3] > u'9') return false;
    const std::u16string_view stem = base.substr(0, 3);
    return EqualsIgnoringAsciiCase(stem, u"COM") || EqualsIgnoringAsciiCase(stem, u"LPT");
}

// Why a device path names nothing the phone can hold, as an errno: ENOTDIR (a path not
// found) for an empty one or a network path ("\\server\share"), ENAMETOOLONG for one that
// with its terminating zero is longer than MAX_PATH, EILSEQ (an invalid name) for a
// forbidden character, a name that ends in a dot or a space, or a DOS device name as the
// last name; 0 for a path of a good form.
int FormError(std::u16string_view path) {
    if (path.empty()) return ENOTDIR;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return ENOTDIR;
    if (path.size() + 1 > MAX_PATH) return ENAMETOOLONG;
    for (char16_t c : path)
        if (c != 0 && IsForbiddenInName(c)) return EILSEQ;
    std::u16string_view last;
    for (size_t i = 0; i < path.size();) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        size_t end = i;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const std::u16string_view name = path.substr(i, end - i);
        i = end;
        if (name.empty() || name == u"." || name == u"..") continue;
        if (name.back() == u'.' || name.back() == u' ') return EILSEQ;
        last = name;
    }
    return IsReservedDeviceName(last) ? EILSEQ : 0;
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
    if (int form = root ? FormError(devicePath) : 0) {
        *err = form;
        return std::nullopt;
    }
    std::vector<std::string> parts;
    if (!root || !SplitPath(devicePath, &parts)) {
        *err = EINVAL;
        return std::nullopt;
    }
    DevicePath p;
    // The root itself is named by the environment and may be reached through links. A
    // lookup without the namespace lock walks from it directly; a locked one keeps its own
    // open of the root, which holds the lock.
    int rootFd = open(root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        *err = errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
        return std::nullopt;
    }
    if (lock == Lock::kNone) {
        p.m_folder = rootFd;
    } else {
        p.m_root = rootFd;
        int rc;
        do {
            rc = flock(p.m_root, lock == Lock::kShared ? LOCK_SH : LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            *err = errno;
            return std::nullopt;
        }
        p.m_folder = fcntl(p.m_root, F_DUPFD_CLOEXEC, 0);
        if (p.m_folder < 0) {
            *err = errno;
            return std::nullopt;
        }
    }
    p.m_host = *root == "/" ? "" : *root;
    p.m_name = ".";
    size_t first = 0;
    std::string joined;
    if (int folders = OpenFoldersAtOnce(p.m_folder, parts, &joined); folders >= 0) {
        close(p.m_folder);
        p.m_folder = folders;
        p.m_host += "/" + joined;
        first = parts.size() - 1;
    }
    for (size_t i = first; i < parts.size(); ++i) {
        if (i + 1 == parts.size()) {
            // The last component: its own stat serves the open's check that follows.
            std::string name = parts[i];
            if (fstatat(p.m_folder, name.c_str(), &p.m_stat, AT_SYMLINK_NOFOLLOW) != 0) {
                name = MatchByListing(p.m_folder, name);
                p.m_haveStat = name != parts[i] &&
                               fstatat(p.m_folder, name.c_str(), &p.m_stat, AT_SYMLINK_NOFOLLOW) == 0;
            } else {
                p.m_haveStat = true;
            }
            p.m_host += "/" + name;
            p.m_name = std::move(name);
            break;
        }
        // The exact spelling first; the folder is listed only when it is not there.
        std::string name = parts[i];
        int next = OpenFolder(p.m_folder, name);
        if (next < 0 && errno == ENOENT) {
            std::string matched = MatchByListing(p.m_folder, name);
            if (matched != name) {
                name = std::move(matched);
                next = OpenFolder(p.m_folder, name);
            } else {
                errno = ENOENT;
            }
        }
        p.m_host += "/" + name;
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
      m_host(std::move(other.m_host)),
      m_haveStat(other.m_haveStat),
      m_stat(other.m_stat) {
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
        const struct stat* seen = m_haveStat ? &m_stat : (Stat(&before) == 0 ? &before : nullptr);
        if (seen && !S_ISREG(seen->st_mode)) {
            errno = EACCES;
            return -1;
        }
    }
    const int openFlags = flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = openat(m_folder, m_name.c_str(), openFlags, mode);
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
    // F_SETFL takes only the status flags from these.
    fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK);
    return fd;
}

}  // namespace emu
