#include "config/number_text.h"

#include <cstdint>
#include <limits>
#include <string>

CMzStringW FormatDecimal(int value) {
    return FormatWithNumber(nullptr, value, nullptr);
}

CMzStringW FormatWithNumber(const char16_t* prefix, int value, const char16_t* suffix) {
    std::u16string out;
    if (prefix) out += prefix;
    // Widen before negating so that the smallest int keeps its digits.
    int64_t v = value;
    if (v < 0) {
        out += u'-';
        v = -v;
    }
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v != 0);
    out += digits;
    if (suffix) out += suffix;
    return CMzStringW(out.c_str(), out.size());
}

namespace {

// A Chinese input method types full-width digits and signs: they read as their ASCII twins.
char16_t AsciiTwin(char16_t c) {
    if (c >= u'\uFF10' && c <= u'\uFF19') return static_cast<char16_t>(u'0' + (c - u'\uFF10'));
    if (c == u'\uFF0B') return u'+';
    if (c == u'\uFF0D') return u'-';
    return c;
}

}  // namespace

int ParseLeadingInt(LPCWSTR text) {
    if (!text) return 0;
    const char16_t* p = SystemText(text);
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')
        ++p;
    bool negative = false;
    if (AsciiTwin(*p) == u'+' || AsciiTwin(*p) == u'-') {
        negative = AsciiTwin(*p) == u'-';
        ++p;
    }
    int64_t v = 0;
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    for (char16_t d = AsciiTwin(*p); d >= u'0' && d <= u'9'; d = AsciiTwin(*++p)) {
        if (v < limit) v = v * 10 + (d - u'0');
    }
    if (v > limit) v = limit;
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    return static_cast<int>(v);
}
