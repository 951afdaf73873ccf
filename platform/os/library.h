// Dynamic libraries, loaded by device path.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's LoadLibraryW, FreeLibrary and FARPROC, with a char16_t form of the load.
template <platform_port::Utf16Unit C>
inline HMODULE LoadLibraryW(const C* fileName) {
    return ::LoadLibraryW(PlatformText(fileName));
}
#else

using FARPROC = void (*)();

// Loads the library; a second load of the same file hands back the module already
// loaded, with its global state. Null on failure.
HMODULE LoadLibraryW(LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);

#endif  // _WIN32

// Looks up an export by its name. Null when absent. CE's own: the desktop SDK has only
// GetProcAddress, which takes an 8-bit name.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);

#ifdef _WIN32
template <platform_port::Utf16Unit C>
inline FARPROC GetProcAddressW(HMODULE module, const C* procName) {
    return GetProcAddressW(module, PlatformText(procName));
}
#endif
