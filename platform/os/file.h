// Files and character devices, opened by device path ("\widgets\photo\config.ini",
// "COM9:", a device name from the device manager).
//
// Sharing follows the platform's rule across processes and within one: an open fails
// with ERROR_SHARING_VIOLATION when its access is denied by the share mode of an open
// that already holds the file, or when its own share mode denies the access of one.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's declarations, with char16_t forms of the functions that take a path.
template <platform_port::Utf16Unit C>
inline HANDLE CreateFileW(const C* fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile) {
    return ::CreateFileW(PlatformText(fileName), desiredAccess, shareMode,
                         securityAttributes, creationDisposition, flagsAndAttributes,
                         templateFile);
}
template <platform_port::Utf16Unit C>
inline BOOL MoveFileW(const C* existingFileName, const char16_t* newFileName) {
    return ::MoveFileW(PlatformText(existingFileName), PlatformText(newFileName));
}
template <platform_port::Utf16Unit C>
inline BOOL DeleteFileW(const C* fileName) {
    return ::DeleteFileW(PlatformText(fileName));
}
template <platform_port::Utf16Unit C>
inline DWORD GetFileAttributesW(const C* fileName) {
    return ::GetFileAttributesW(PlatformText(fileName));
}
template <platform_port::Utf16Unit C>
inline BOOL CreateDirectoryW(const C* pathName, LPSECURITY_ATTRIBUTES securityAttributes) {
    return ::CreateDirectoryW(PlatformText(pathName), securityAttributes);
}
#else

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// Returns a handle, or INVALID_HANDLE_VALUE with the last error set.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Size in bytes (low 32 bits; the high part into *sizeHigh when given), or INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);

// One read of up to bytesToRead bytes; *bytesRead receives the count. Non-zero on success.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);

// One write; *bytesWritten receives the count. Non-zero on success.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
               void* overlapped);

// Writes what the file's buffers hold to the storage. Non-zero on success.
BOOL FlushFileBuffers(HANDLE file);

// Renames a file or folder. Fails with ERROR_ALREADY_EXISTS when the new name exists: there
// is no replacing rename. A file that any handle (in any process) holds open may fail to
// move, with ERROR_SHARING_VIOLATION: there is no share mode that allows it. Code must work
// whether open files move or not; when one does, its handles stay on it. Non-zero on success.
BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
// Deletes a file. Fails with ERROR_ACCESS_DENIED while any handle (in any process) holds
// it open, and for a folder. Non-zero on success.
BOOL DeleteFileW(LPCWSTR fileName);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
// What a file the device created or changed reports.
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL CreateDirectoryW(LPCWSTR pathName, void* securityAttributes);

// Closes any kernel object handle (file, port, device, mutex, process, key search).
BOOL CloseHandle(HANDLE object);

#endif  // _WIN32
