// The registry: keys and values kept by the device.
#pragma once

#include "platform/os/error.h"
#include "platform/types.h"

#ifdef _WIN32
// The SDK's declarations, with char16_t forms of the functions that take a key or value name.
template <platform_port::Utf16Unit C>
inline LONG RegOpenKeyExW(HKEY key, const C* subKey, DWORD options, REGSAM samDesired,
                          PHKEY result) {
    return ::RegOpenKeyExW(key, PlatformText(subKey), options, samDesired, result);
}
template <platform_port::Utf16Unit C>
inline LONG RegCreateKeyExW(HKEY key, const C* subKey, DWORD reserved, char16_t* className,
                            DWORD options, REGSAM samDesired,
                            LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result,
                            LPDWORD disposition) {
    return ::RegCreateKeyExW(key, PlatformText(subKey), reserved,
                             PlatformText(className), options, samDesired,
                             securityAttributes, result, disposition);
}
template <platform_port::Utf16Unit C>
inline LONG RegQueryValueExW(HKEY key, const C* valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize) {
    return ::RegQueryValueExW(key, PlatformText(valueName), reserved, type, data, dataSize);
}
template <platform_port::Utf16Unit C>
inline LONG RegSetValueExW(HKEY key, const C* valueName, DWORD reserved, DWORD type,
                           const BYTE* data, DWORD dataSize) {
    return ::RegSetValueExW(key, PlatformText(valueName), reserved, type, data, dataSize);
}
template <platform_port::Utf16Unit C>
inline LONG RegDeleteValueW(HKEY key, const C* valueName) {
    return ::RegDeleteValueW(key, PlatformText(valueName));
}
template <platform_port::Utf16Unit C>
inline LONG RegDeleteKeyW(HKEY key, const C* subKey) {
    return ::RegDeleteKeyW(key, PlatformText(subKey));
}
#else

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002));

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// All return ERROR_SUCCESS (0) or an error code: ERROR_FILE_NOT_FOUND for a missing key
// or value, ERROR_ACCESS_DENIED for a change through a key opened for reading only.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, DWORD samDesired, HKEY* result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options,
                     DWORD samDesired, void* securityAttributes, HKEY* result, DWORD* disposition);
// Copies the value into data (*dataSize: in, the buffer size; out, the value's size).
// type may be null. ERROR_MORE_DATA (234) when the buffer is too small.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes the key with everything beneath it.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LONG RegCloseKey(HKEY key);

#endif  // _WIN32
