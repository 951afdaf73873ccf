#include "emulator/screen/json_value.h"

#include <cstdio>
#include <cstdlib>

namespace emu {

class JsonParser {
public:
    explicit JsonParser(std::string_view s) : m_s(s) {}

    bool Value(JsonValue& v, int depth) {
        if (depth > 64) return false;
        Skip();
        if (m_pos >= m_s.size()) return false;
        char c = m_s[m_pos];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v.m_type = JsonValue::Type::String;
            return String(v.m_string);
        }
        if (Word("true")) { v.m_type = JsonValue::Type::Bool; v.m_bool = true; return true; }
        if (Word("false")) { v.m_type = JsonValue::Type::Bool; return true; }
        if (Word("null")) return true;
        return Number(v);
    }

    bool AtEnd() {
        Skip();
        return m_pos == m_s.size();
    }

private:
    void Skip() {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\n' ||
                                      m_s[m_pos] == '\r' || m_s[m_pos] == '\t'))
            ++m_pos;
    }
    bool Word(std::string_view w) {
        if (m_s.substr(m_pos, w.size()) != w) return false;
        m_pos += w.size();
        return true;
    }
    bool Number(JsonValue& v) {
        size_t start = m_pos;
        while (m_pos < m_s.size() && std::string_view("+-.eE0123456789").find(m_s[m_pos]) != std::string_view::npos)
            ++m_pos;
        if (start == m_pos) return false;
        std::string num(m_s.substr(start, m_pos - start));
        char* end = nullptr;
        v.m_number = std::strtod(num.c_str(), &end);
        v.m_type = JsonValue::Type::Number;
        return end && *end == '\0';
    }
    static void PutUtf8(std::string& out, uint32_t cp) {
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
    bool Hex4(uint32_t& cp) {
        if (m_pos + 4 > m_s.size()) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_s[m_pos++];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= uint32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    bool String(std::string& out) {
        ++m_pos;  // opening quote
        while (m_pos < m_s.size()) {
            char c = m_s[m_pos++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_s.size()) return false;
            char e = m_s[m_pos++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && m_s.substr(m_pos, 2) == "\\u") {
                        m_pos += 2;
                        uint32_t lo;
                        if (!Hex4(lo)) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    bool Array(JsonValue& v, int depth) {
        v.m_type = JsonValue::Type::Array;
        ++m_pos;
        Skip();
        if (m_pos < m_s.size() && m_s[m_pos] == ']') { ++m_pos; return true; }
        for (;;) {
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            v.m_items.push_back(std::move(item));
            Skip();
            if (m_pos >= m_s.size()) return false;
            char c = m_s[m_pos++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }
    bool Object(JsonValue& v, int depth) {
        v.m_type = JsonValue::Type::Object;
        ++m_pos;
        Skip();
        if (m_pos < m_s.size() && m_s[m_pos] == '}') { ++m_pos; return true; }
        for (;;) {
            Skip();
            if (m_pos >= m_s.size() || m_s[m_pos] != '"') return false;
            std::string key;
            if (!String(key)) return false;
            Skip();
            if (m_pos >= m_s.size() || m_s[m_pos++] != ':') return false;
            JsonValue item;
            if (!Value(item, depth + 1)) return false;
            v.m_members[key] = std::move(item);
            Skip();
            if (m_pos >= m_s.size()) return false;
            char c = m_s[m_pos++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    std::string_view m_s;
    size_t m_pos = 0;
};

std::optional<JsonValue> JsonValue::Parse(std::string_view text) {
    JsonParser p(text);
    JsonValue v;
    if (!p.Value(v, 0) || !p.AtEnd()) return std::nullopt;
    return v;
}

const JsonValue* JsonValue::Get(const std::string& key) const {
    auto it = m_members.find(key);
    return it == m_members.end() ? nullptr : &it->second;
}

}  // namespace emu
