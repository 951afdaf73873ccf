// Reads JSON text a token at a time, for the parsers of apps' control trees (json_value.h,
// control_texts.h). Every reader method first skips white space; each returns false on
// text that is not JSON, after which the reader is of no further use.
#pragma once

#include <string>
#include <string_view>

namespace emu {

class JsonReader {
public:
    // Nesting deeper than this is refused.
    static constexpr int kMaxDepth = 64;

    explicit JsonReader(std::string_view text) : m_s(text) {}

    // The next character, '\0' at the end.
    char Peek();
    // Takes the next character when it is c.
    bool Take(char c);
    // A string literal, decoded to UTF-8 and appended to *out (dropped when out is null).
    bool String(std::string* out);
    bool Number(double* out);
    // true, false or null: *out is 1, 0 or -1.
    bool Literal(int* out);
    // Skips any value, at the given depth.
    bool SkipValue(int depth);
    // Nothing but white space is left.
    bool AtEnd();

    // Walks an array: calls item() for each element, which reads it; false when the array
    // or an element is malformed. The '[' must come next.
    template <class F> bool Array(F&& item) {
        if (!Take('[')) return false;
        if (Take(']')) return true;
        for (;;) {
            if (!item()) return false;
            if (Take(']')) return true;
            if (!Take(',')) return false;
        }
    }
    // Walks an object: calls member(key) for each member, which reads its value.
    template <class F> bool Object(F&& member) {
        if (!Take('{')) return false;
        if (Take('}')) return true;
        std::string key;
        for (;;) {
            key.clear();
            if (Peek() != '"' || !String(&key) || !Take(':') || !member(key)) return false;
            if (Take('}')) return true;
            if (!Take(',')) return false;
        }
    }

private:
    void SkipSpace();
    bool Word(std::string_view w);
    bool Hex4(uint32_t* cp);

    std::string_view m_s;
    size_t m_pos = 0;
};

}  // namespace emu
