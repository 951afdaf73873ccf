#include "emulator/device/share_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os/file.h"

namespace emu {
namespace {

// Far past any data a file here holds; locks there never touch the bytes read or written.
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64");
constexpr off_t kBase = static_cast<off_t>(1) << 62;
constexpr off_t kHasRead = kBase + 0;
constexpr off_t kHasWrite = kBase + 1;
constexpr off_t kDeniesRead = kBase + 2;
constexpr off_t kDeniesWrite = kBase + 3;
constexpr off_t kIsOpen = kBase + 4;  // held by every open, so a delete can see it

bool SetByte(int fd, off_t at, short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open holds the byte (a lock of this open does not count).
bool HeldByOther(int fd, off_t at, bool* failed) {
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        *failed = true;
        return true;
    }
    return fl.l_type != F_UNLCK;
}

void ReleaseAll(int fd) {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase;
    fl.l_len = 5;
    fcntl(fd, F_OFD_SETLK, &fl);
}

// One attempt. Holding first and testing second means two opens that race can both
// fail, but never both succeed where they exclude each other.
bool TryOnce(int fd, DWORD access, DWORD shareMode, int* err) {
    bool read = access & GENERIC_READ;
    bool write = access & GENERIC_WRITE;
    bool deniesRead = !(shareMode & FILE_SHARE_READ);
    bool deniesWrite = !(shareMode & FILE_SHARE_WRITE);
    const struct {
        bool on;
        off_t at;
    } hold[] = {{true, kIsOpen}, {read, kHasRead}, {write, kHasWrite},
                {deniesRead, kDeniesRead}, {deniesWrite, kDeniesWrite}};
    for (const auto& h : hold) {
        if (h.on && !SetByte(fd, h.at, F_RDLCK)) {
            *err = errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
            ReleaseAll(fd);
            return false;
        }
    }
    const struct {
        bool on;
        off_t at;
    } mustBeFree[] = {{deniesRead, kHasRead}, {deniesWrite, kHasWrite},
                      {read, kDeniesRead}, {write, kDeniesWrite}};
    bool failed = false;
    for (const auto& m : mustBeFree) {
        if (m.on && HeldByOther(fd, m.at, &failed)) {
            *err = failed ? errno : EWOULDBLOCK;
            ReleaseAll(fd);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ShareLock::HeldByAnyOpen(int fd, bool* held) {
    bool failed = false;
    *held = HeldByOther(fd, kIsOpen, &failed);
    return !failed;
}

bool ShareLock::Acquire(int lockFd, DWORD access, DWORD shareMode) {
    int err = 0;
    // A few quick retries settle a race between two conflicting opens; a real
    // conflict fails every time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (TryOnce(lockFd, access, shareMode, &err)) return true;
        if (err != EWOULDBLOCK) break;
        struct timespec pause = {0, 200000 * (attempt + 1)};
        nanosleep(&pause, nullptr);
    }
    errno = err;
    return false;
}

}  // namespace emu
