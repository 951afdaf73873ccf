// Letter case as the phone's names compare (files, registry keys, window classes, devices):
// ASCII letters only; every other unit keeps its case.
#pragma once

#include <string>
#include <string_view>

namespace emu {

template <typename Char>
constexpr Char FoldAscii(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + (Char('a') - Char('A'))) : c;
}

template <typename Char>
std::basic_string<Char> FoldAscii(std::basic_string_view<Char> text) {
    std::basic_string<Char> out(text);
    for (Char& c : out) c = FoldAscii(c);
    return out;
}
inline std::string FoldAscii(const std::string& text) { return FoldAscii(std::string_view(text)); }
inline std::u16string FoldAscii(const std::u16string& text) {
    return FoldAscii(std::u16string_view(text));
}

template <typename Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> a,
                                       std::basic_string_view<Char> b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase<char>(a, b);
}
constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return EqualsIgnoringAsciiCase<char16_t>(a, b);
}

}  // namespace emu
