#include "emulator/toolkit/imaging/mapped_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace emu {
namespace {

FileStamp StampFrom(const struct stat& st) {
    FileStamp s;
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = static_cast<uint64_t>(st.st_ino);
    return s;
}

}  // namespace

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    size_t size = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) {
        ::close(fd);
        return false;
    }
    // A file that shrinks meanwhile gives what it still holds; the decoders see a short file.
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, buffer.get() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got == 0) return false;
    m_buffer = std::move(buffer);
    m_data = m_buffer.get();
    m_size = got;
    m_stamp = StampFrom(st);
    return true;
}

void MappedFile::Close() {
    m_buffer.reset();
    m_data = nullptr;
    m_size = 0;
    m_stamp = FileStamp();
}

bool MappedFile::StampOf(const std::string& path, FileStamp* stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *stamp = StampFrom(st);
    return true;
}

}  // namespace emu
