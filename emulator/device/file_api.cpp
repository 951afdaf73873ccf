// The platform's file services on the device root.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "emulator/device/device_root.h"
#include "emulator/device/file_object.h"
#include "emulator/device/named_device.h"
#include "emulator/device/sys_error.h"
#include "emulator/device/utf_text.h"
#include "platform/os/device.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace {

// The host path of a device path, or nullopt with the last error set.
std::optional<std::string> HostPathOrError(LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    if (!emu::DeviceRoot()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    std::optional<std::string> host = emu::HostPathOf(emu::TextOf(fileName));
    if (!host) SetLastError(ERROR_BAD_PATHNAME);
    return host;
}

emu::IoObject* IoOf(HANDLE handle) {
    emu::IoObject* io = emu::LookupHandleAs<emu::IoObject>(handle);
    if (!io) SetLastError(ERROR_INVALID_HANDLE);
    return io;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, void*,
                   DWORD creationDisposition, DWORD, HANDLE) {
    std::unique_ptr<emu::IoObject> object;
    if (fileName && emu::IsDeviceName(emu::TextOf(fileName))) {
        object = emu::OpenNamedDevice(emu::TextOf(fileName), desiredAccess, shareMode);
    } else {
        std::optional<std::string> host = HostPathOrError(fileName);
        if (!host) return INVALID_HANDLE_VALUE;
        object = emu::FileObject::Open(*host, desiredAccess, shareMode, creationDisposition);
    }
    if (!object) return INVALID_HANDLE_VALUE;
    DWORD error = GetLastError();  // ERROR_ALREADY_EXISTS survives the insertion
    HANDLE handle = emu::InsertHandle(std::move(object));
    SetLastError(error);
    return handle;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    emu::IoObject* io = IoOf(file);
    uint64_t size = 0;
    if (!io || !io->Size(&size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void*) {
    if (bytesRead) *bytesRead = 0;
    emu::IoObject* io = IoOf(file);
    if (!io) return FALSE;
    if (!buffer && bytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return io->Read(buffer, bytesToRead, bytesRead) ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void*) {
    if (bytesWritten) *bytesWritten = 0;
    emu::IoObject* io = IoOf(file);
    if (!io) return FALSE;
    if (!buffer && bytesToWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return io->Write(buffer, bytesToWrite, bytesWritten) ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE file) {
    emu::IoObject* io = IoOf(file);
    return io && io->Flush() ? TRUE : FALSE;
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned, void*) {
    if (bytesReturned) *bytesReturned = 0;
    emu::IoObject* io = IoOf(device);
    if (!io) return FALSE;
    return io->IoControl(ioControlCode, inBuffer, inBufferSize, outBuffer, outBufferSize,
                         bytesReturned)
               ? TRUE
               : FALSE;
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    std::optional<std::string> from = HostPathOrError(existingFileName);
    if (!from) return FALSE;
    std::optional<std::string> to = HostPathOrError(newFileName);
    if (!to) return FALSE;
    struct stat st;
    if (lstat(from->c_str(), &st) != 0) {
        SetLastError(emu::PathErrorFromErrno(errno, *from));
        return FALSE;
    }
    // rename() replaces in one step; without the flag an existing target is kept, which
    // renameat2's RENAME_NOREPLACE checks in the same step.
    int rc = (flags & MOVEFILE_REPLACE_EXISTING)
                 ? rename(from->c_str(), to->c_str())
                 : renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        int err = errno;
        SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : emu::PathErrorFromErrno(err, *to));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    std::optional<std::string> host = HostPathOrError(fileName);
    if (!host) return FALSE;
    struct stat st;
    if (lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host->c_str()) != 0) {
        SetLastError(emu::PathErrorFromErrno(errno, *host));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::optional<std::string> host = HostPathOrError(fileName);
    if (!host) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host->c_str(), &st) != 0) {
        SetLastError(emu::PathErrorFromErrno(errno, *host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR pathName, void*) {
    std::optional<std::string> host = HostPathOrError(pathName);
    if (!host) return FALSE;
    if (mkdir(host->c_str(), 0755) != 0) {
        int err = errno;
        SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : emu::PathErrorFromErrno(err, *host));
        return FALSE;
    }
    return TRUE;
}
