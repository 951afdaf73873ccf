// The platform's file services on the device root.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/device_path.h"
#include "emulator/device/file_object.h"
#include "emulator/device/named_device.h"
#include "emulator/device/share_lock.h"
#include "emulator/device/sys_error.h"
#include "emulator/device/utf_text.h"
#include "platform/os/device.h"
#include "platform/os/error.h"
#include "platform/os/file.h"

namespace {

// The device path resolved under the namespace lock, or nullopt with the last error set.
std::optional<emu::DevicePath> Resolve(LPCWSTR fileName, emu::DevicePath::Lock lock) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    if (!emu::DeviceRoot()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    int err = 0;
    std::optional<emu::DevicePath> path = emu::DevicePath::Resolve(emu::TextOf(fileName), lock, &err);
    if (!path) {
        switch (err) {
            case EINVAL: SetLastError(ERROR_BAD_PATHNAME); break;
            case ENOENT:
            case ENOTDIR: SetLastError(ERROR_PATH_NOT_FOUND); break;
            case ELOOP: SetLastError(ERROR_ACCESS_DENIED); break;  // a link on the way
            default: emu::SetLastErrorFromErrno(err); break;
        }
    }
    return path;
}

// A name that ends in a separator names a folder: true when `path`'s does and the name is
// not an existing folder, which each call then refuses in Windows' way.
bool SeparatorAfterNonFolder(LPCWSTR fileName, const emu::DevicePath& path) {
    const std::u16string_view text = emu::TextOf(fileName);
    if (text.empty() || (text.back() != u'\\' && text.back() != u'/')) return false;
    struct stat st;
    return path.Stat(&st) != 0 || !S_ISDIR(st.st_mode);
}
bool Exists(const emu::DevicePath& path) {
    struct stat st;
    return path.Stat(&st) == 0;
}

// Whether any handle, in any process, holds the regular file that `path` names and `st`
// describes (every open holds a lock byte). Called under the exclusive namespace lock, so
// no open begins meanwhile. False, with the last error set, when it cannot be told.
bool HeldByAnyHandle(const emu::DevicePath& path, const struct stat& st, bool* held) {
    int fd = openat(path.Folder(), path.Name().c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        emu::SetLastErrorFromErrno(errno == ELOOP ? EACCES : errno);
        return false;
    }
    struct stat opened;
    bool known = fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino &&
                 opened.st_dev == st.st_dev && emu::ShareLock::HeldByAnyOpen(fd, held);
    close(fd);
    if (!known) SetLastError(ERROR_ACCESS_DENIED);
    return known;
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
        // The shared namespace lock lasts until the open holds its locks, so that a delete
        // of the name comes wholly before or wholly after it.
        std::optional<emu::DevicePath> path = Resolve(fileName, emu::DevicePath::Lock::kShared);
        if (!path) return INVALID_HANDLE_VALUE;
        if (SeparatorAfterNonFolder(fileName, *path)) {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
        object = emu::FileObject::Open(*path, desiredAccess, shareMode, creationDisposition);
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

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    std::optional<emu::DevicePath> from = Resolve(existingFileName, emu::DevicePath::Lock::kExclusive);
    if (!from) return FALSE;
    // The exclusive lock of `from` covers both names (one device, one lock).
    std::optional<emu::DevicePath> to = Resolve(newFileName, emu::DevicePath::Lock::kNone);
    if (!to) return FALSE;
    // A name ending in a separator names a folder, on either side.
    if (Exists(*from) && (SeparatorAfterNonFolder(existingFileName, *from) ||
                          SeparatorAfterNonFolder(newFileName, *from))) {
        SetLastError(SeparatorAfterNonFolder(existingFileName, *from) ? ERROR_INVALID_NAME
                                                                      : ERROR_DIRECTORY);
        return FALSE;
    }
    struct stat st;
    if (from->Stat(&st) != 0) {
        emu::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    // Only what the phone has: files and folders, never a link or a special file.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // An open file stays where it is (the phone has no share mode that lets it move),
    // unless the device allows it. No open begins meanwhile: the namespace lock is ours.
    if (S_ISREG(st.st_mode) && !emu::OpenFilesMayMove()) {
        bool held = true;
        if (!HeldByAnyHandle(*from, st, &held)) return FALSE;
        if (held) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    // An existing new name is kept, checked in the same step.
    if (renameat2(from->Folder(), from->Name().c_str(), to->Folder(), to->Name().c_str(),
                  RENAME_NOREPLACE) != 0) {
        int err = errno;
        SetLastError(err == EEXIST || err == ENOTEMPTY ? ERROR_ALREADY_EXISTS
                                                       : emu::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    std::optional<emu::DevicePath> path = Resolve(fileName, emu::DevicePath::Lock::kExclusive);
    if (!path) return FALSE;
    struct stat st;
    if (path->Stat(&st) != 0) {
        emu::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (SeparatorAfterNonFolder(fileName, *path)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (S_ISREG(st.st_mode)) {
        // Refused while any handle, in any process, holds the file.
        bool held = true;
        if (!HeldByAnyHandle(*path, st, &held)) return FALSE;
        if (held) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // Anything else (a link, a FIFO, a socket) cannot be open through the device: it goes
    // as a name, its target untouched.
    if (unlinkat(path->Folder(), path->Name().c_str(), 0) != 0) {
        emu::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::optional<emu::DevicePath> path = Resolve(fileName, emu::DevicePath::Lock::kNone);
    if (!path) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (path->Stat(&st) != 0) {
        emu::SetLastErrorFromErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (SeparatorAfterNonFolder(fileName, *path)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // A file carries the archive mark from its creation on, as Windows sets it for every
    // new or changed file (nothing here clears it).
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, void*) {
    std::optional<emu::DevicePath> path = Resolve(pathName, emu::DevicePath::Lock::kShared);
    if (!path) return FALSE;
    if (mkdirat(path->Folder(), path->Name().c_str(), 0755) != 0) {
        int err = errno;
        SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : emu::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}
