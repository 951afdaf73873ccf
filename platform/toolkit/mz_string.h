// The toolkit's string class: an owned, zero-terminated UTF-16 text.
#pragma once

#include <string>

#include "platform/types.h"

class CMzStringW {
public:
    CMzStringW();
    CMzStringW(LPCWSTR text);  // null gives the empty text
    CMzStringW(LPCWSTR text, size_t length);
    CMzStringW(const CMzStringW& other);
    CMzStringW(CMzStringW&& other) noexcept;
    ~CMzStringW();

    CMzStringW& operator=(const CMzStringW& other);
    CMzStringW& operator=(CMzStringW&& other) noexcept;
    CMzStringW& operator=(LPCWSTR text);
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    CMzStringW(const C* text) : CMzStringW(PlatformText(text)) {}
    template <platform_port::Utf16Unit C>
    CMzStringW(const C* text, size_t length) : CMzStringW(PlatformText(text), length) {}
    template <platform_port::Utf16Unit C>
    CMzStringW& operator=(const C* text) {
        return *this = PlatformText(text);
    }
#endif

    // Always a zero-terminated text, the empty text for an empty string. Valid until the
    // string is next changed or destroyed.
    LPCWSTR C_Str() const;
    operator LPCWSTR() const { return C_Str(); }

    size_t Length() const;
    bool IsEmpty() const { return Length() == 0; }

    bool operator==(const CMzStringW& other) const;
    bool operator!=(const CMzStringW& other) const { return !(*this == other); }

private:
    std::basic_string<WCHAR> m_text;
};
