#include "tests/store/reference_ini.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ref {

namespace {

std::u16string Upper(const std::u16string& s) {
    std::u16string out = s;
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return out;
}

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

std::u16string Decimal(long long v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

void RefIni::ParseText(std::vector<char16_t> text, int units) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (!(bytes[0] == 0xFF && bytes[1] == 0xFE)) return;
    size_t pos = 1;
    if (text[pos] == 0) return;
    for (;;) {
        size_t end = pos;
        while (text[end] != 0 && !IsBreak(text[end])) ++end;
        text[end] = 0;
        lines.emplace_back(text.data() + pos, end - pos);
        pos = end + 1;
        if (pos > static_cast<size_t>(units)) return;
        while (IsBreak(text[pos]) || text[pos] == u'\t') ++pos;
        if (text[pos] == 0) return;
    }
}

void RefIni::ParseBytes(const std::string& bytes) {
    size_t units = bytes.size() / 2;
    std::vector<char16_t> text(units + 1, 0);
    std::memcpy(text.data(), bytes.data(), units * 2);
    ParseText(std::move(text), static_cast<int>(units));
}

long RefIni::WcsStrI(const std::u16string& text, const std::u16string& pattern) {
    std::u16string t = Upper(text);
    std::u16string p = Upper(pattern);
    size_t at = t.find(p);
    return at == std::u16string::npos ? -1 : static_cast<long>(at);
}

int RefIni::FindSection(int first, int end, const std::u16string& name) const {
    std::u16string search = u"[" + name + u"]";
    if (end == -1) end = static_cast<int>(lines.size());
    if (first >= end) return -1;
    for (int i = first; i < end; ++i) {
        const std::u16string& line = lines[i];
        size_t k = 0;
        while (k < line.size() && (IsBreak(line[k]) || line[k] == u'\t')) ++k;
        if (k < line.size() && line[k] == u'[' && WcsStrI(line, search) >= 0) return i;
    }
    return -1;
}

int RefIni::FindNextSection(int start) const {
    if (start < 0 || start >= static_cast<int>(lines.size())) return -1;
    for (int i = start; i < static_cast<int>(lines.size()); ++i) {
        const char16_t* line = lines[i].c_str();
        const char16_t* p = std::char_traits<char16_t>::find(line, lines[i].size(), u'[');
        while (p) {
            const char16_t* q = p;
            while (*q) {
                if (*q == u']' && (q[1] == 0 || IsBreak(q[1]))) return i;
                if (IsBreak(*q)) break;
                ++q;
            }
            if (!*q) break;
            size_t rest = lines[i].size() - static_cast<size_t>(q - line);
            p = std::char_traits<char16_t>::find(q, rest, u'[');
        }
    }
    return -1;
}

int RefIni::FindKey(int sectionLine, const std::u16string& key) const {
    int end = FindNextSection(sectionLine + 1);
    if (end == -1) end = static_cast<int>(lines.size());
    std::u16string search = key + u"=";
    for (int i = sectionLine + 1; i < end; ++i) {
        const std::u16string& line = lines[i];
        size_t k = 0;
        while (k < line.size() && (IsBreak(line[k]) || line[k] == u'\t' || line[k] == u' ')) ++k;
        if (WcsStrI(line.substr(k), search) == 0) return i;
    }
    return -1;
}

std::u16string RefIni::GetLineValue(int line) const {
    size_t eq = lines[line].find(u'=');
    return eq == std::u16string::npos ? std::u16string() : lines[line].substr(eq + 1);
}

std::u16string RefIni::GetString(const std::u16string& section, const std::u16string& key,
                                 const char16_t* defaultValue, int size, int* result) const {
    std::u16string value;
    bool found = false;
    int s = FindSection(0, -1, section);
    if (s >= 0) {
        int k = FindKey(s, key);
        if (k >= 0) {
            value = GetLineValue(k);
            found = true;
        }
    }
    *result = found ? 1 : 0;
    if (!found) value = defaultValue ? defaultValue : u"";
    if (static_cast<int>(value.size()) > size - 1) value.resize(size - 1);
    return value;
}

int RefIni::GetInt(const std::u16string& section, const std::u16string& key,
                   int defaultValue) const {
    int result = 0;
    std::u16string text = GetString(section, key, u"", 32, &result);
    if (text.empty()) return defaultValue;
    size_t k = 0;
    while (k < text.size() && (text[k] == u' ' || (text[k] >= 9 && text[k] <= 13))) ++k;
    int sign = 1;
    if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) sign = text[k++] == u'-' ? -1 : 1;
    long long v = 0;
    for (; k < text.size() && text[k] >= u'0' && text[k] <= u'9'; ++k)
        v = std::min<long long>(v * 10 + (text[k] - u'0'), 1LL << 40);
    v *= sign;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
}

int RefIni::SetLineValue(int line, const std::u16string& value) {
    if (line < 0 || line >= static_cast<int>(lines.size())) return 0;
    size_t eq = lines[line].find(u'=');
    std::u16string prefix = eq == std::u16string::npos ? lines[line] : lines[line].substr(0, eq);
    lines[line] = prefix + u"=" + value;
    return 1;
}

void RefIni::InsertKey(int sectionLine, const std::u16string& key, const std::u16string& value) {
    lines.insert(lines.begin() + (sectionLine + 1), key + u"=" + value);
}

void RefIni::AppendSection(const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
    lines.push_back(u"[" + section + u"]");
    lines.push_back(key + u"=" + value);
}

int RefIni::SetString(const std::u16string& section, const std::u16string& key,
                      const std::u16string& value) {
    int s = FindSection(0, -1, section);
    if (s < 0) {
        AppendSection(section, key, value);
        return 1;
    }
    int k = FindKey(s, key);
    if (k < 0) {
        InsertKey(s, key, value);
        return 1;
    }
    return SetLineValue(k, value);
}

int RefIni::SetInt(const std::u16string& section, const std::u16string& key, int value) {
    return SetString(section, key, Decimal(value));
}

std::string RefIni::Serialize() const {
    if (lines.empty()) return std::string();
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += u"\r\n";
        text += lines[i];
    }
    return Utf16Bytes(text);
}

Settings LoadSettings(const RefIni& ini) {
    Settings s;
    s.cellsAcross = std::max(1, std::min(4, ini.GetInt(u"setting", u"xGrid", 2)));
    s.cellsDown = std::max(1, std::min(4, ini.GetInt(u"setting", u"yGrid", 2)));
    s.borderWidth = ini.GetInt(u"setting", u"inflate", 0);
    s.switchPeriod = ini.GetInt(u"setting", u"period", 0);
    s.fillTile = ini.GetInt(u"setting", u"fill", 0) >= 1 ? 1 : 0;
    s.fadeMs = std::max(0, std::min(2000, ini.GetInt(u"setting", u"fade", 0)));
    s.shuffle = ini.GetInt(u"setting", u"shuffle", 0) >= 1 ? 1 : 0;
    int total = std::min(ini.GetInt(u"photo", u"total", 0), 100000);
    if (total == 0) {
        s.picturePaths.push_back(u"\\widgets\\photo\\sample\\photo.png");
        s.phoneNumbers.push_back(u"");
        return s;
    }
    int result = 0;
    for (int i = 0; i < total; ++i) {
        s.picturePaths.push_back(ini.GetString(u"photo", u"path" + Decimal(i),
                                               u"\\widgets\\photo\\sample\\photo.png", 260,
                                               &result));
        s.phoneNumbers.push_back(ini.GetString(u"photo", u"phone" + Decimal(i), u"", 260, &result));
    }
    return s;
}

bool StoreSettings(RefIni& ini, const Settings& s) {
    if (!ini.SetInt(u"setting", u"xGrid", s.cellsAcross)) return false;
    if (!ini.SetInt(u"setting", u"yGrid", s.cellsDown)) return false;
    if (!ini.SetInt(u"setting", u"inflate", s.borderWidth)) return false;
    if (!ini.SetInt(u"setting", u"period", s.switchPeriod)) return false;
    // The options: only where the file has them or they are on.
    for (const auto& [key, value] : {std::pair<const char16_t*, int>{u"fill", s.fillTile},
                                     {u"fade", s.fadeMs}, {u"shuffle", s.shuffle}}) {
        int found = 0;
        ini.GetString(u"setting", key, u"", 260, &found);
        if ((value != 0 || found) && !ini.SetInt(u"setting", key, value)) return false;
    }
    if (!ini.SetInt(u"photo", u"total", static_cast<int>(s.picturePaths.size()))) return false;
    for (size_t i = 0; i < s.picturePaths.size(); ++i) {
        if (!ini.SetString(u"photo", u"path" + Decimal(static_cast<long long>(i)), s.picturePaths[i]))
            return false;
        if (!ini.SetString(u"photo", u"phone" + Decimal(static_cast<long long>(i)), s.phoneNumbers[i]))
            return false;
    }
    return true;
}

std::string Utf16Bytes(const std::u16string& text, bool mark) {
    std::string out;
    if (mark) out += "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

}  // namespace ref
