#include "emulator/device/registry_document.h"

#include <cstdio>
#include <cstring>

#include "emulator/device/ascii_case.h"

namespace emu {
namespace {

std::string Fold(std::string_view text) { return FoldAscii(text); }

bool IsRoot(const std::string& folded) {
    return folded.find('\\') == std::string::npos && !folded.empty();
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Reads a quoted text at text[*pos]; advances past the closing quote.
bool Unquote(std::string_view text, size_t* pos, std::string* out) {
    if (*pos >= text.size() || text[*pos] != '"') return false;
    out->clear();
    for (size_t i = *pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
            if (c == 'n') c = '\n';
        }
        *out += c;
    }
    return false;
}

// A REG_SZ whose data is UTF-16 text ending in exactly one NUL is kept as UTF-8 text.
bool SzAsText(const RegistryValue& v, std::string* text) {
    if (v.type != 1 || v.data.size() < 2 || v.data.size() % 2) return false;
    std::u16string units(v.data.size() / 2, u'\0');
    std::memcpy(units.data(), v.data.data(), v.data.size());
    if (units.back() != u'\0') return false;
    units.pop_back();
    text->clear();
    for (char16_t u : units) {
        // Plain text only; anything else keeps the exact bytes in hex.
        if (u == 0 || u >= 0xD800) return false;
        if (u < 0x80) {
            *text += static_cast<char>(u);
        } else if (u < 0x800) {
            *text += static_cast<char>(0xC0 | (u >> 6));
            *text += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *text += static_cast<char>(0xE0 | (u >> 12));
            *text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *text += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return true;
}

std::vector<uint8_t> TextAsSz(const std::string& text) {
    std::u16string units;
    for (size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 1;
        if (len > 1 && i + len <= text.size()) {
            c = b & (len == 2 ? 0x1F : 0x0F);
            for (size_t k = 1; k < len; ++k) c = (c << 6) | (text[i + k] & 0x3F);
        } else {
            len = 1;
        }
        units += static_cast<char16_t>(c);
        i += len;
    }
    units += u'\0';
    std::vector<uint8_t> data(units.size() * 2);
    std::memcpy(data.data(), units.data(), data.size());
    return data;
}

}  // namespace

std::string RegistryDocument::NormalizePath(std::string_view path) {
    std::string out;
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = path.find('\\', i);
        if (end == std::string_view::npos) end = path.size();
        if (end > i) {
            if (!out.empty()) out += '\\';
            out += path.substr(i, end - i);
        }
        i = end + 1;
    }
    return out;
}

RegistryDocument RegistryDocument::Parse(std::string_view text) {
    RegistryDocument doc;
    std::string current;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[' && line.back() == ']') {
            current = NormalizePath(line.substr(1, line.size() - 2));
            if (!current.empty()) doc.CreateKey(current);
            continue;
        }
        if (current.empty()) continue;
        RegistryValue value;
        size_t pos = 0;
        if (line[0] == '@') {
            pos = 1;
        } else if (!Unquote(line, &pos, &value.name)) {
            continue;
        }
        if (pos >= line.size() || line[pos] != '=') continue;
        std::string_view rest = line.substr(pos + 1);
        if (rest.substr(0, 6) == "dword:") {
            unsigned long v = std::strtoul(std::string(rest.substr(6)).c_str(), nullptr, 16);
            value.type = 4;
            for (int b = 0; b < 4; ++b) value.data.push_back(static_cast<uint8_t>(v >> (8 * b)));
        } else if (rest.substr(0, 3) == "sz:") {
            std::string s;
            size_t p = 3;
            if (!Unquote(rest, &p, &s)) continue;
            value.type = 1;
            value.data = TextAsSz(s);
        } else if (rest.substr(0, 4) == "hex(") {
            size_t close = rest.find("):");
            if (close == std::string_view::npos) continue;
            value.type = static_cast<DWORD>(
                std::strtoul(std::string(rest.substr(4, close - 4)).c_str(), nullptr, 10));
            std::string bytes(rest.substr(close + 2));
            for (size_t i = 0; i + 2 <= bytes.size(); i += 3)
                value.data.push_back(
                    static_cast<uint8_t>(std::strtoul(bytes.substr(i, 2).c_str(), nullptr, 16)));
        } else {
            continue;
        }
        doc.SetValue(current, std::move(value));
    }
    return doc;
}

std::string RegistryDocument::Serialize() const {
    std::string out = "; The emulated phone's registry. One section per key.\n";
    for (const auto& [folded, key] : m_keys) {
        out += "\n[" + key.path + "]\n";
        for (const RegistryValue& v : key.values) {
            out += v.name.empty() ? std::string("@") : Quote(v.name);
            out += '=';
            std::string text;
            if (v.type == 4 && v.data.size() == 4) {
                char buf[16];
                uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                             (static_cast<uint32_t>(v.data[3]) << 24);
                std::snprintf(buf, sizeof buf, "dword:%08x", d);
                out += buf;
            } else if (SzAsText(v, &text)) {
                out += "sz:" + Quote(text);
            } else {
                out += "hex(" + std::to_string(v.type) + "):";
                for (size_t i = 0; i < v.data.size(); ++i) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
                    out += buf;
                }
            }
            out += '\n';
        }
    }
    return out;
}

bool RegistryDocument::HasKey(const std::string& path) const {
    std::string folded = Fold(NormalizePath(path));
    return IsRoot(folded) || m_keys.count(folded) > 0;
}

bool RegistryDocument::CreateKey(const std::string& path) {
    std::string norm = NormalizePath(path);
    if (norm.empty()) return false;
    bool created = false;
    size_t at = 0;
    while (true) {
        size_t slash = norm.find('\\', at);
        std::string prefix = slash == std::string::npos ? norm : norm.substr(0, slash);
        std::string folded = Fold(prefix);
        if (!IsRoot(folded) && !m_keys.count(folded)) {
            m_keys[folded].path = prefix;
            created = true;
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return created;
}

namespace {

// Whether the folded key path `key` is `top` or lies beneath it.
bool InTree(const std::string& key, const std::string& top) {
    return key == top || (key.size() > top.size() && key.compare(0, top.size(), top) == 0 &&
                          key[top.size()] == '\\');
}

}  // namespace

bool RegistryDocument::DeleteKeyTree(const std::string& path) {
    std::string folded = Fold(NormalizePath(path));
    if (IsRoot(folded) || !m_keys.count(folded)) return false;
    for (auto it = m_keys.begin(); it != m_keys.end();)
        it = InTree(it->first, folded) ? m_keys.erase(it) : std::next(it);
    return true;
}

std::vector<std::string> RegistryDocument::FoldedKeysOfTree(const std::string& path) const {
    const std::string folded = FoldedPath(path);
    std::vector<std::string> keys;
    for (const auto& entry : m_keys)
        if (InTree(entry.first, folded)) keys.push_back(entry.first);
    return keys;
}

std::string RegistryDocument::FoldedPath(const std::string& path) { return Fold(NormalizePath(path)); }

const RegistryValue* RegistryDocument::FindValue(const std::string& path,
                                                 const std::string& name) const {
    auto it = m_keys.find(Fold(NormalizePath(path)));
    if (it == m_keys.end()) return nullptr;
    std::string want = Fold(name);
    for (const RegistryValue& v : it->second.values)
        if (Fold(v.name) == want) return &v;
    return nullptr;
}

bool RegistryDocument::SetValue(const std::string& path, RegistryValue value) {
    std::string folded = Fold(NormalizePath(path));
    auto it = m_keys.find(folded);
    if (it == m_keys.end()) {
        if (!IsRoot(folded)) return false;
        it = m_keys.emplace(folded, Key{NormalizePath(path), {}}).first;
    }
    std::string want = Fold(value.name);
    for (RegistryValue& v : it->second.values) {
        if (Fold(v.name) == want) {
            v.type = value.type;
            v.data = std::move(value.data);
            return true;
        }
    }
    it->second.values.push_back(std::move(value));
    return true;
}

bool RegistryDocument::DeleteValue(const std::string& path, const std::string& name) {
    auto it = m_keys.find(Fold(NormalizePath(path)));
    if (it == m_keys.end()) return false;
    std::string want = Fold(name);
    auto& values = it->second.values;
    for (auto v = values.begin(); v != values.end(); ++v) {
        if (Fold(v->name) == want) {
            values.erase(v);
            return true;
        }
    }
    return false;
}

}  // namespace emu
