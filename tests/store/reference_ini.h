// The INI document's algorithms as plain linear scans, each comparison on upper-cased copies:
// the yardstick that the store's cached lookups are checked and measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ref {

class RefIni {
public:
    std::vector<std::u16string> lines;

    // text holds `units` units and a NUL at index units.
    void ParseText(std::vector<char16_t> text, int units);
    // The bytes of a file, split as a load does (no size limit here).
    void ParseBytes(const std::string& bytes);

    static long WcsStrI(const std::u16string& text, const std::u16string& pattern);  // offset, -1
    int FindSection(int first, int end, const std::u16string& name) const;
    int FindNextSection(int start) const;
    int FindKey(int sectionLine, const std::u16string& key) const;
    std::u16string GetLineValue(int line) const;
    // *result: 1 from the document, 0 default.
    std::u16string GetString(const std::u16string& section, const std::u16string& key,
                             const char16_t* defaultValue, int size, int* result) const;
    int GetInt(const std::u16string& section, const std::u16string& key, int defaultValue) const;

    int SetLineValue(int line, const std::u16string& value);
    void InsertKey(int sectionLine, const std::u16string& key, const std::u16string& value);
    void AppendSection(const std::u16string& section, const std::u16string& key,
                       const std::u16string& value);
    int SetString(const std::u16string& section, const std::u16string& key,
                  const std::u16string& value);
    int SetInt(const std::u16string& section, const std::u16string& key, int value);
    // The bytes that a save writes.
    std::string Serialize() const;
};

struct Settings {
    int cellsAcross = 2;
    int cellsDown = 2;
    int borderWidth = 0;
    int switchPeriod = 0;
    int fillTile = 0;
    int fadeMs = 0;
    int shuffle = 0;
    std::vector<std::u16string> picturePaths;
    std::vector<std::u16string> phoneNumbers;
    bool operator==(const Settings&) const = default;
};

Settings LoadSettings(const RefIni& ini);
// Applies the edits of a save; false when one failed.
bool StoreSettings(RefIni& ini, const Settings& settings);

// UTF-16 LE bytes of a text, with the mark in front when `mark`.
std::string Utf16Bytes(const std::u16string& text, bool mark = true);

}  // namespace ref
