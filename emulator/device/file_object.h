// An open host file behind a file handle, holding its sharing locks while it lives.
#pragma once

#include <memory>
#include <string>

#include "emulator/device/device_path.h"
#include "emulator/device/io_object.h"

namespace emu {

class FileObject : public IoObject {
public:
    // Opens the regular file at `path` with the platform's access, share mode and
    // disposition, never following a link and never blocking on anything but a regular
    // file (refused with ERROR_ACCESS_DENIED). The caller holds the namespace lock. On failure
    // returns null with the last error set (ERROR_SHARING_VIOLATION on a sharing
    // conflict, ERROR_FILE_EXISTS for CREATE_NEW on an existing file, ...). On success
    // the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found the
    // file, 0 otherwise.
    static std::unique_ptr<FileObject> Open(const DevicePath& path, DWORD access,
                                            DWORD shareMode, DWORD disposition);
    ~FileObject() override;

    bool Read(void* buffer, DWORD size, DWORD* done) override;
    bool Write(const void* buffer, DWORD size, DWORD* done) override;
    bool Size(uint64_t* size) override;
    bool Flush() override;

private:
    FileObject(int fd, int lockFd, DWORD access);
    int m_fd;
    int m_lockFd;  // a second descriptor of the same file when m_fd cannot hold locks
    DWORD m_access;
};

}  // namespace emu
