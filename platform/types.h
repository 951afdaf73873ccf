// Basic types of the platform: integer widths, text, handles, rectangles, GUIDs.
// Text is UTF-16 everywhere: the system's unit is char16_t and its literals are u"...".
// On Windows every name here is the SDK's (WCHAR a 16-bit wchar_t there, as on the phone);
// platform/README.md says how the two text types meet.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include "platform/win32/sdk.h"
#else

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int;
using LONGLONG = int64_t;
using WCHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;

// The system's text as the platform's and back: here the same type. On the phone WCHAR is
// a 16-bit wchar_t; the Windows build (platform/win32/sdk.h) converts there.
inline LPCWSTR PlatformText(const char16_t* text) { return text; }
inline LPWSTR PlatformText(char16_t* text) { return text; }
inline const char16_t* SystemText(LPCWSTR text) { return text; }
inline char16_t* SystemText(LPWSTR text) { return text; }
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;
using HRESULT = int32_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Kernel object handle (files, ports, devices, mutexes, processes, searches).
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Window handle: a screen-wide window ID, valid across the processes of one device.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HKEY__;
using HKEY = HKEY__*;

// Device context: a drawing surface (platform/toolkit/surface.h).
class Surface;
using HDC = Surface*;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT {
    LONG x;
    LONG y;
};

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFCLSID = const CLSID&;
using REFIID = const IID&;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(WORD lo, WORD hi) {
    return static_cast<LPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
inline WPARAM MAKEWPARAM(WORD lo, WORD hi) {
    return static_cast<WPARAM>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}

#endif  // _WIN32
