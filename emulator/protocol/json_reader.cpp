/*
 * Moves a single cursor, m_pos, forward through the text, with no token list in between. Peek and
 * Take skip white space before they look, while Word and Hex4 read exactly at the cursor because
 * they work inside a token. A failed read may leave the cursor part way through a token. SkipValue
 * checks nested values by recursing through the same Object and Array walks that the parsers use.
 */
#include "emulator/protocol/json_reader.h"

#include <cstdint>
#include <cstdlib>

namespace emu {
namespace {

// The size of the code point picks one to four bytes, six bits to each trailing byte: 0x20AC
// becomes E2 82 AC.
void PutUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void JsonReader::SkipSpace() {
    while (m_pos < m_s.size() &&
           (m_s[m_pos] == ' ' || m_s[m_pos] == '\n' || m_s[m_pos] == '\r' || m_s[m_pos] == '\t'))
        ++m_pos;
}

char JsonReader::Peek() {
    SkipSpace();
    return m_pos < m_s.size() ? m_s[m_pos] : '\0';
}

bool JsonReader::Take(char c) {
    // Peek gives '\0' at the end, so the bounds test keeps Take('\0') from stepping past it.
    if (Peek() != c || m_pos >= m_s.size()) return false;
    ++m_pos;
    return true;
}

bool JsonReader::AtEnd() {
    SkipSpace();
    return m_pos == m_s.size();
}

bool JsonReader::Word(std::string_view w) {
    // substr cuts short near the end of the text, so a truncated word simply compares unequal and
    // the cursor stays put for the next candidate.
    if (m_s.substr(m_pos, w.size()) != w) return false;
    m_pos += w.size();
    return true;
}

bool JsonReader::Literal(int* out) {
    SkipSpace();
    *out = Word("true") ? 1 : Word("false") ? 0 : Word("null") ? -1 : -2;
    return *out != -2;
}

bool JsonReader::Number(double* out) {
    SkipSpace();
    size_t start = m_pos;
    // Gathers every character a number may contain and leaves the order to strtod: "1-2" is
    // gathered whole, strtod stops at the '-', and the read fails.
    while (m_pos < m_s.size() &&
           std::string_view("+-.eE0123456789").find(m_s[m_pos]) != std::string_view::npos)
        ++m_pos;
    if (start == m_pos) return false;
    // strtod needs a terminating null, which a string_view does not promise, hence the copy.
    std::string num(m_s.substr(start, m_pos - start));
    char* end = nullptr;
    *out = std::strtod(num.c_str(), &end);
    return end && *end == '\0';
}

bool JsonReader::Hex4(uint32_t* cp) {
    if (m_pos + 4 > m_s.size()) return false;
    *cp = 0;
    for (int i = 0; i < 4; ++i) {
        char c = m_s[m_pos++];
        *cp <<= 4;
        if (c >= '0' && c <= '9') *cp |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f') *cp |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') *cp |= uint32_t(c - 'A' + 10);
        else return false;
    }
    return true;
}

// Appends without clearing, so a caller reusing a string must empty it first, as Object does with
// its key. On failure the text decoded so far stays in *out.
bool JsonReader::String(std::string* out) {
    if (!Take('"')) return false;
    std::string scratch;
    std::string& text = out ? *out : scratch;
    while (m_pos < m_s.size()) {
        char c = m_s[m_pos++];
        if (c == '"') return true;
        if (c != '\\') {
            // Plain runs are copied whole.
            size_t run = m_pos - 1;
            while (m_pos < m_s.size() && m_s[m_pos] != '"' && m_s[m_pos] != '\\') ++m_pos;
            // The run starts one back because its first character, c, was already taken.
            if (out) text.append(m_s.data() + run, m_pos - run);
            continue;
        }
        if (m_pos >= m_s.size()) return false;
        char e = m_s[m_pos++];
        switch (e) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case '/': text += '/'; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                uint32_t cp;
                if (!Hex4(&cp)) return false;
                // Characters above U+FFFF come as two escapes: D83D then DE00 gives 0x10000 +
                // (0x3D << 10) + 0x200 = 0x1F600.
                if (cp >= 0xD800 && cp < 0xDC00 && m_s.substr(m_pos, 2) == "\\u") {
                    m_pos += 2;
                    uint32_t lo;
                    if (!Hex4(&lo)) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                PutUtf8(text, cp);
                break;
            }
            default: return false;
        }
        // When skipping, only escapes reach scratch; clearing it each time keeps a long string
        // from piling up.
        if (!out) scratch.clear();
    }
    // The text ran out before the closing quote.
    return false;
}

bool JsonReader::SkipValue(int depth) {
    if (depth > kMaxDepth) return false;
    switch (Peek()) {
        case '{': return Object([&](const std::string&) { return SkipValue(depth + 1); });
        case '[': return Array([&] { return SkipValue(depth + 1); });
        case '"': return String(nullptr);
        case 't':
        case 'f':
        case 'n': {
            int word;
            return Literal(&word);
        }
        // The end of the text and stray characters land here too; Number finds nothing to gather
        // and fails.
        default: {
            double d;
            return Number(&d);
        }
    }
}

}  // namespace emu
