// The toolkit's string. Written for either text type, as the Windows build compiles it too
// (the store keeps its lists in it, and there is no toolkit there).
#include "platform/toolkit/mz_string.h"

#include <utility>

CMzStringW::CMzStringW() = default;
CMzStringW::CMzStringW(LPCWSTR text) {
    if (text) m_text = text;
}
CMzStringW::CMzStringW(LPCWSTR text, size_t length) {
    if (text) m_text.assign(text, length);
}
CMzStringW::CMzStringW(const CMzStringW& other) = default;
CMzStringW::CMzStringW(CMzStringW&& other) noexcept : m_text(std::move(other.m_text)) {}
CMzStringW::~CMzStringW() = default;

CMzStringW& CMzStringW::operator=(const CMzStringW& other) = default;
CMzStringW& CMzStringW::operator=(CMzStringW&& other) noexcept {
    m_text = std::move(other.m_text);
    return *this;
}
CMzStringW& CMzStringW::operator=(LPCWSTR text) {
    if (text)
        m_text = text;
    else
        m_text.clear();
    return *this;
}

LPCWSTR CMzStringW::C_Str() const { return m_text.c_str(); }
size_t CMzStringW::Length() const { return m_text.size(); }
bool CMzStringW::operator==(const CMzStringW& other) const { return m_text == other.m_text; }
