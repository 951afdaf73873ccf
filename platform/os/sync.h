// Named mutexes and waiting on kernel objects.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's WAIT_* values and functions, with the char16_t form of the mutex's name.
template <platform_port::Utf16Unit C>
inline HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES securityAttributes, BOOL initialOwner,
                           const C* name) {
    return ::CreateMutexW(securityAttributes, initialOwner, PlatformText(name));
}
#else

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Creates or opens the mutex `name` (shared by every process of the device; names are
// exact, letter case included). When the name already exists in a live process, the
// handle is returned and the last error is ERROR_ALREADY_EXISTS (183); a new name leaves
// the last error untouched, so clear it (SetLastError(0)) before the call. The name
// disappears when the last process holding a handle to it ends, however it ends.
HANDLE CreateMutexW(void* securityAttributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Waits for a process to end (or a mutex to be free). INFINITE waits without a limit.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

#endif  // _WIN32
