#include "config/number_text.h"

#include <cstdint>
#include <limits>
#include <string>

CMzStringW FormatDecimal(int value) {
    return FormatWithNumber(nullptr, value, nullptr);
}

CMzStringW FormatWithNumber(LPCWSTR prefix, int value, LPCWSTR suffix) {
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

int ParseLeadingInt(LPCWSTR text) {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r' || *p == u'\v' || *p == u'\f')
        ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') {
        negative = *p == u'-';
        ++p;
    }
    int64_t v = 0;
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    while (*p >= u'0' && *p <= u'9') {
        if (v < limit) v = v * 10 + (*p - u'0');
        ++p;
    }
    if (v > limit) v = limit;
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    return static_cast<int>(v);
}
