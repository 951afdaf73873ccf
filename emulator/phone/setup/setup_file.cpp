#include "emulator/phone/setup/setup_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

namespace {

constexpr uint64_t kFnvBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-1a over 8-byte words (a byte at a time at the end): the set-up reads megabytes at
// every start, and this runs at memory speed. A file is fed in full buffers, so that its
// digest is that of the same bytes in memory.
uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * kFnvPrime;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

}  // namespace

std::string SetupFileDigest::ToString() const {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(size) + ":" + hex;
}

SetupFileDigest SetupFileDigest::Of(const void* data, size_t size) {
    return {size, Fnv(kFnvBasis, static_cast<const uint8_t*>(data), size)};
}

std::optional<SetupFileDigest> SetupFile::DigestOf(int fd, std::optional<uint64_t> size) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (size && uint64_t(st.st_size) != *size) return std::nullopt;
    SetupFileDigest d{0, kFnvBasis};
    uint8_t buf[64 * 1024];
    for (bool end = false; !end;) {
        size_t got = 0;
        while (got < sizeof buf) {
            ssize_t n = pread(fd, buf + got, sizeof buf - got, off_t(d.size + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::nullopt;
            if (n == 0) {
                end = true;
                break;
            }
            got += size_t(n);
        }
        d.hash = Fnv(d.hash, buf, got);
        d.size += got;
    }
    return d;
}

std::optional<SetupFileDigest> SetupFile::DigestOf(const std::string& path,
                                                   std::optional<uint64_t> size) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<SetupFileDigest> d = DigestOf(fd, size);
    close(fd);
    return d;
}

bool SetupFile::WriteBytes(const std::string& path, const void* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : ENOSPC;
            close(fd);
            errno = err;
            return false;
        }
        done += size_t(n);
    }
    if (close(fd) != 0) return false;
    return true;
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
