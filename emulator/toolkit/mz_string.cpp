#include "platform/toolkit/mz_string.h"

#include <utility>

CMzStringW::CMzStringW() = default;
CMzStringW::CMzStringW(LPCWSTR text) : m_text(text ? text : u"") {}
CMzStringW::CMzStringW(LPCWSTR text, size_t length) : m_text(text ? std::u16string(text, length) : u"") {}
CMzStringW::CMzStringW(const CMzStringW& other) = default;
CMzStringW::CMzStringW(CMzStringW&& other) noexcept : m_text(std::move(other.m_text)) {}
CMzStringW::~CMzStringW() = default;

CMzStringW& CMzStringW::operator=(const CMzStringW& other) = default;
CMzStringW& CMzStringW::operator=(CMzStringW&& other) noexcept {
    m_text = std::move(other.m_text);
    return *this;
}
CMzStringW& CMzStringW::operator=(LPCWSTR text) {
    m_text = text ? text : u"";
    return *this;
}

LPCWSTR CMzStringW::C_Str() const { return m_text.c_str(); }
size_t CMzStringW::Length() const { return m_text.size(); }
bool CMzStringW::operator==(const CMzStringW& other) const { return m_text == other.m_text; }
