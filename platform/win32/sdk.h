// The Windows SDK as the win32 build sees it, and the one conversion its port allows.
//
// On the phone WCHAR is a 16-bit wchar_t and every text of the SDK is a wchar_t pointer,
// while the system's text is char16_t (literals u"..."): the same UTF-16 units under
// another type. The port adds, beside each SDK function that takes a text, a form that
// takes char16_t and forwards to the SDK's; it converts only char16_t pointers to and from
// wchar_t pointers, and every other argument keeps the SDK's own type.
#pragma once

#ifndef _WIN32
#error "platform/win32/ is the port to Windows; the Linux build declares platform/ itself"
#endif

// Only the wide names, as on CE, which has no others; nothing of min and max.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <concepts>

static_assert(sizeof(wchar_t) == 2, "WCHAR must be a 16-bit wchar_t, as on the phone");
static_assert(sizeof(wchar_t) == sizeof(char16_t) && alignof(wchar_t) == alignof(char16_t));
static_assert(sizeof(long) == 4, "DWORD and LONG must be 32 bits, as on the phone");

// The system's text as the platform's and back (platform/types.h has the Linux forms).
inline LPCWSTR PlatformText(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
inline LPWSTR PlatformText(char16_t* text) { return reinterpret_cast<LPWSTR>(text); }
inline const char16_t* SystemText(LPCWSTR text) { return reinterpret_cast<const char16_t*>(text); }
inline char16_t* SystemText(LPWSTR text) { return reinterpret_cast<char16_t*>(text); }

namespace platform_port {

// The text parameter that picks a char16_t form: only char16_t itself, so a wchar_t text
// or a null pointer still goes to the SDK's own function.
template <typename T>
concept Utf16Unit = std::same_as<T, char16_t>;

}  // namespace platform_port
