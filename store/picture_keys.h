// The picture keys of the settings file, "path%d" and "phone%d", as loads and saves name them.
#pragma once

namespace picture_keys {

// The prefix and the index in plain decimal: "path0", "phone12".
inline void Format(char16_t* out, const char16_t* prefix, int index) {
    while (*prefix) *out++ = *prefix++;
    char16_t digits[12];
    int n = 0;
    unsigned value = static_cast<unsigned>(index);
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    while (n) *out++ = digits[--n];
    *out = 0;
}

}  // namespace picture_keys
