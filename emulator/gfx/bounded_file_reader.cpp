/*
 * Serves reads from a regular file through one descriptor, with its head and tail buffered. Open
 * records the size and stamp, and ReadAt then tries the head, the tail and finally the file
 * itself. The size stays as it was at opening, so a file that shrinks shows up as short reads, not
 * as a changed Size.
 */
#include "emulator/gfx/bounded_file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "emulator/device/device_root.h"

namespace emu {
namespace {

FileStamp StampFrom(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = static_cast<uint64_t>(st.st_ino);
    return s;
}

// Repeats short reads until n bytes, the end or an error; an interrupted call is retried. The
// count returned does not tell an error from the end of the file.
size_t PreadFull(int fd, uint8_t* out, size_t n, uint64_t offset) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

// The check is made on the open descriptor, so it describes the very file that will be read. On
// success the caller owns the descriptor.
int OpenStat(std::u16string_view devicePath, struct stat* st) {
    int fd = OpenDeviceFileForRead(devicePath);
    if (fd < 0) return -1;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_size <= 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

BoundedFileReader::~BoundedFileReader() { Close(); }

bool BoundedFileReader::Open(std::u16string_view devicePath) {
    Close();
    struct stat st;
    int fd = OpenStat(devicePath, &st);
    if (fd < 0) return false;
    m_stamp = StampFrom(st);
    m_fd = fd;
    return true;
}

void BoundedFileReader::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_stamp = FileStamp();
    m_head.reset();
    m_headSize = 0;
    m_headRead = false;
    m_tail.reset();
    m_tailSize = 0;
    m_tailRead = false;
}

// May return less than n in mid-file: 200 bytes asked for at 4000 yield the 96 left in the head.
// Callers that need them all loop, as ReadExact does.
size_t BoundedFileReader::ReadAt(uint64_t offset, void* out, size_t n) {
    if (m_fd < 0 || n == 0) return 0;
    uint8_t* o = static_cast<uint8_t*>(out);
    if (!m_headRead && offset < kHeadBytes) {
        // A file that shrinks meanwhile gives what it still holds: the readers see a short file.
        m_headRead = true;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(m_stamp.size, kHeadBytes));
        // A failed allocation or read is not tried again; m_headSize stays short and reads fall
        // through to the file.
        m_head.reset(new (std::nothrow) uint8_t[want]);
        if (m_head) m_headSize = PreadFull(m_fd, m_head.get(), want, 0);
    }
    if (offset < m_headSize) {
        size_t take = std::min<size_t>(n, m_headSize - static_cast<size_t>(offset));
        std::memcpy(o, m_head.get() + offset, take);
        return take;
    }
    const size_t tailWant = static_cast<size_t>(std::min<uint64_t>(m_stamp.size, kTailBytes));
    // A file of 10000 bytes has its tail at 9488; one under 512 bytes is all tail.
    const uint64_t tailStart = m_stamp.size - tailWant;
    if (offset >= tailStart) {
        if (!m_tailRead) {
            m_tailRead = true;
            m_tail.reset(new (std::nothrow) uint8_t[tailWant]);
            if (m_tail) m_tailSize = PreadFull(m_fd, m_tail.get(), tailWant, tailStart);
        }
        // A tail cut meanwhile is read directly, so a short file stays short.
        if (m_tailSize == tailWant) {
            const size_t at = static_cast<size_t>(offset - tailStart);
            if (at >= m_tailSize) return 0;
            size_t take = std::min(n, m_tailSize - at);
            std::memcpy(o, m_tail.get() + at, take);
            return take;
        }
    }
    return PreadFull(m_fd, o, n, offset);
}

bool BoundedFileReader::StampOf(std::u16string_view devicePath, FileStamp* stamp) {
    struct stat st;
    int fd = OpenStat(devicePath, &st);
    if (fd < 0) return false;
    ::close(fd);
    *stamp = StampFrom(st);
    return true;
}

}  // namespace emu
