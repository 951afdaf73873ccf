#include "emulator/phone/setup_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace emu {
namespace fs = std::filesystem;
namespace {

std::string Why(int err) { return err ? std::string(": ") + std::strerror(err) : std::string(); }

}  // namespace

bool SetupFile::Flush(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    errno = 0;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && fsync(fd) == 0;
    int err = ok ? 0 : (errno ? errno : EIO);
    close(fd);
    errno = err;
    return ok;
}

std::string FileStamp::ToString() const {
    return std::to_string(size) + ":" + std::to_string(mtimeNs) + ":" + std::to_string(ctimeNs) +
           ":" + std::to_string(inode);
}

std::optional<FileStamp> SetupFile::StampOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp s;
    s.size = uint64_t(st.st_size);
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.inode = uint64_t(st.st_ino);
    return s;
}

bool SetupFile::MoveNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the check and the move are not one step, but only
    // one phone prepares a device root at a time.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

void SetupFile::RemoveLeftover(const std::string& target) {
    std::error_code ec;
    fs::remove_all(TempOf(target), ec);
}

bool SetupFile::WriteBeside(const std::string& target,
                            const std::function<bool(const std::string& temp)>& write,
                            std::string* error, bool replace) {
    const std::string temp = TempOf(target);
    RemoveLeftover(target);
    // Made here, never through a link or over someone else's file.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot write " + target + Why(errno);
        return false;
    }
    close(fd);
    errno = 0;
    int err = 0;
    bool ok = write(temp);
    if (!ok) err = errno;
    if (ok && !Flush(temp)) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        *error = "cannot write " + target + Why(err);
        return false;
    }
    // The phone cannot rename over a file: the old one goes first.
    if (replace && unlink(target.c_str()) != 0 && errno != ENOENT) {
        err = errno;
        unlink(temp.c_str());
        *error = "cannot remove the old " + target + Why(err);
        return false;
    }
    if (!MoveNoReplace(temp, target)) {
        err = errno;
        if (!replace && err == EEXIST) {
            unlink(temp.c_str());
            return true;
        }
        unlink(temp.c_str());
        *error = "cannot move " + temp + " into place" + Why(err);
        return false;
    }
    return true;
}

}  // namespace emu
