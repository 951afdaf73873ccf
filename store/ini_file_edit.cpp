// Editing the document: one value at a time, adding a key or a section when missing. Only
// the settings program edits; the widget library is built without this.
#include <cstring>
#include <new>

#include "store/ini_file.h"
#include "store/ini_text.h"

using ini_text::Length;

char16_t* CIniFile::NewKeyLine(const char16_t* key, const char16_t* value) const {
    size_t keyLength = Length(key);
    size_t valueLength = Length(value);
    char16_t* line = new (std::nothrow) char16_t[keyLength + valueLength + 2];
    if (!line) return nullptr;
    std::memcpy(line, key, keyLength * sizeof(char16_t));
    line[keyLength] = u'=';
    std::memcpy(line + keyLength + 1, value, (valueLength + 1) * sizeof(char16_t));
    return line;
}

int CIniFile::SetLineValue(int line, const char16_t* value) {
    if (line < 0 || line >= LineCount() || !value) return 0;
    char16_t* old = lines[static_cast<size_t>(line)];
    size_t prefix = 0;
    while (old[prefix] && old[prefix] != u'=') ++prefix;
    size_t valueLength = Length(value);
    char16_t* fresh = new (std::nothrow) char16_t[prefix + valueLength + 2];
    if (!fresh) return 0;
    std::memcpy(fresh, old, prefix * sizeof(char16_t));
    fresh[prefix] = u'=';
    std::memcpy(fresh + prefix + 1, value, (valueLength + 1) * sizeof(char16_t));
    lines[static_cast<size_t>(line)] = fresh;
    m_index.LineReplaced(lines, line, old);
    delete[] old;
    return 1;
}

void CIniFile::InsertKey(int sectionLine, const char16_t* key, const char16_t* value) {
    if (!key || !value || sectionLine < -1 || sectionLine >= LineCount()) return;
    if (char16_t* line = NewKeyLine(key, value)) InsertLine(sectionLine + 1, line);
}

void CIniFile::AppendSection(const char16_t* section, const char16_t* key,
                             const char16_t* value) {
    if (!section || !key || !value) return;
    size_t nameLength = Length(section);
    char16_t* header = new (std::nothrow) char16_t[nameLength + 3];
    if (!header) return;
    header[0] = u'[';
    std::memcpy(header + 1, section, nameLength * sizeof(char16_t));
    header[nameLength + 1] = u']';
    header[nameLength + 2] = 0;
    if (!InsertLine(LineCount(), header)) return;
    if (char16_t* line = NewKeyLine(key, value)) InsertLine(LineCount(), line);
}

int CIniFile::SetString(const char16_t* section, const char16_t* key, const char16_t* value) {
    if (!section || !key || !value) return 0;
    int sectionLine = FindSection(0, -1, section);
    if (sectionLine < 0) {
        int before = LineCount();
        AppendSection(section, key, value);
        return LineCount() == before + 2 ? 1 : 0;
    }
    int keyLine = FindKey(sectionLine, key);
    if (keyLine < 0) {
        int before = LineCount();
        InsertKey(sectionLine, key, value);
        return LineCount() == before + 1 ? 1 : 0;
    }
    return SetLineValue(keyLine, value);
}

int CIniFile::SetInt(const char16_t* section, const char16_t* key, int value) {
    char16_t text[64];
    char16_t digits[16];
    int n = 0;
    // Through unsigned, so that INT_MIN has a magnitude.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    int out = 0;
    if (value < 0) text[out++] = u'-';
    while (n) text[out++] = digits[--n];
    text[out] = 0;
    return SetString(section, key, text);
}
