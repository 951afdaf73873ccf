#include "emulator/device/file_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "emulator/device/share_lock.h"
#include "emulator/device/sys_error.h"
#include "platform/os/file.h"

namespace emu {

FileObject::FileObject(int fd, int lockFd, DWORD access)
    : m_fd(fd), m_lockFd(lockFd), m_access(access) {}

FileObject::~FileObject() {
    if (m_lockFd != m_fd && m_lockFd >= 0) close(m_lockFd);
    close(m_fd);
}

std::unique_ptr<FileObject> FileObject::Open(const DevicePath& path, DWORD access,
                                             DWORD shareMode, DWORD disposition) {
    bool read = access & GENERIC_READ;
    bool write = access & GENERIC_WRITE;
    int flags = (write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS:
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case OPEN_EXISTING:
        case TRUNCATE_EXISTING: break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    if (disposition == CREATE_ALWAYS && !write) {
        // Emptying an existing file needs a writable descriptor, even for a reader.
        flags = (flags & ~O_ACCMODE) | O_RDWR;
    }

    struct stat before;
    bool existed = path.Stat(&before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // A missing file is missing whatever the access; emptying an existing one takes write
    // access (the stricter rule: Wine empties it for a reader too).
    if (disposition == TRUNCATE_EXISTING && existed && !write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Never through a link: O_EXCL fails on a planted one as on any existing name, and the
    // other dispositions refuse it.
    int fd = path.OpenRegular(flags);
    if (fd < 0) {
        int err = errno;
        SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(err));
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        close(fd);
        return nullptr;
    }

    // Shared locks need a readable descriptor; a write-only open takes a second one of
    // the very same file (not of whatever the name points to by now).
    int lockFd = fd;
    if (!read && write) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        lockFd = open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (lockFd < 0) {
            SetLastErrorFromErrno(errno);
            close(fd);
            return nullptr;
        }
    }
    std::unique_ptr<FileObject> file(new FileObject(fd, lockFd, access));
    if (!ShareLock::Acquire(lockFd, access, shareMode)) {
        int err = errno;
        SetLastError(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(err));
        return nullptr;
    }
    // Emptying comes only after the sharing check: a refused open changes nothing.
    if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && st.st_size > 0 &&
        ftruncate(fd, 0) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    bool reported = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reported ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return file;
}

bool FileObject::Read(void* buffer, DWORD size, DWORD* done) {
    if (done) *done = 0;
    if (!(m_access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    ssize_t n;
    do {
        n = read(m_fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    if (done) *done = static_cast<DWORD>(n);
    return true;
}

bool FileObject::Write(const void* buffer, DWORD size, DWORD* done) {
    if (done) *done = 0;
    if (!(m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // One call of the platform writes everything it can; the host may split it.
    const char* p = static_cast<const char*>(buffer);
    DWORD written = 0;
    while (written < size) {
        ssize_t n = write(m_fd, p + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (done) *done = written;
            SetLastErrorFromErrno(n < 0 ? errno : ENOSPC);
            return false;
        }
        written += static_cast<DWORD>(n);
    }
    if (done) *done = written;
    return true;
}

bool FileObject::Size(uint64_t* size) {
    struct stat st;
    if (fstat(m_fd, &st) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FileObject::Flush() {
    // Nothing of a reader's can be written out: Windows refuses it.
    if (!(m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (fsync(m_fd) != 0 && errno != EINVAL) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    return true;
}

}  // namespace emu
