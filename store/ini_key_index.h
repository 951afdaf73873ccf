// A lookup cache for CIniFile: the header line of one section name, and the key lines of
// one section's key range by folded key. It answers exactly what the linear scans answer;
// the document reports every edit, and the cache adjusts or forgets what the edit may change.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CIniKeyIndex {
public:
    // FindSection over the whole document: true with *line (maybe -1) when cached.
    bool LookupSection(const char16_t* name, int* line) const;
    void StoreSection(const char16_t* name, int line);

    // Whether the key range of the section at `sectionLine` is indexed.
    bool HasKeys(int sectionLine) const { return m_keysValid && m_keySection == sectionLine; }
    // Indexes lines sectionLine+1 .. rangeEnd-1; rangeEnd is -1 when the range runs to the end.
    // False (and nothing indexed) when memory runs out.
    bool BuildKeys(const std::vector<char16_t*>& lines, int sectionLine, int rangeEnd);
    // The first key line for `key` (which holds no '='), or -1.
    int LookupKey(const char16_t* key) const;

    // Edits of the document. `line` is the index of the replaced or inserted line.
    void LineReplaced(const std::vector<char16_t*>& lines, int line, const char16_t* oldText);
    void LineInserted(const std::vector<char16_t*>& lines, int line);
    void Clear();

private:
    static std::u16string FoldedKey(const char16_t* line, bool* hasKey);

    bool m_sectionValid = false;
    std::u16string m_sectionName;  // folded
    int m_sectionLine = -1;

    bool m_keysValid = false;
    int m_keySection = -1;
    int m_keyEnd = -1;  // -1: the range runs to the end of the document
    // Stored indices are line - m_shift, so inserting at the top of the range moves all at once.
    int m_shift = 0;
    std::unordered_map<std::u16string, int> m_keys;
};
