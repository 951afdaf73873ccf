#include "store/ini_key_index.h"

#include "store/ini_text.h"

namespace {

std::u16string Folded(const char16_t* text) {
    std::u16string out;
    for (; *text; ++text) out.push_back(ini_text::Fold(*text));
    return out;
}

}  // namespace

std::u16string CIniKeyIndex::FoldedKey(const char16_t* line, bool* hasKey) {
    const char16_t* start = ini_text::SkipKeyLead(line);
    const char16_t* eq = start;
    while (*eq && *eq != u'=') ++eq;
    *hasKey = *eq == u'=';
    std::u16string out;
    if (!*hasKey) return out;
    out.reserve(static_cast<size_t>(eq - start));
    for (const char16_t* p = start; p < eq; ++p) out.push_back(ini_text::Fold(*p));
    return out;
}

bool CIniKeyIndex::LookupSection(const char16_t* name, int* line) const {
    if (!m_sectionValid) return false;
    const char16_t* p = name;
    for (char16_t c : m_sectionName) {
        if (ini_text::Fold(*p) != c) return false;
        ++p;
    }
    if (*p) return false;
    *line = m_sectionLine;
    return true;
}

void CIniKeyIndex::StoreSection(const char16_t* name, int line) {
    try {
        m_sectionName = Folded(name);
        m_sectionLine = line;
        m_sectionValid = true;
    } catch (...) {
        m_sectionValid = false;
    }
}

bool CIniKeyIndex::BuildKeys(const std::vector<char16_t*>& lines, int sectionLine, int rangeEnd) {
    m_keysValid = false;
    m_keys.clear();
    m_shift = 0;
    int end = rangeEnd < 0 ? static_cast<int>(lines.size()) : rangeEnd;
    try {
        m_keys.reserve(static_cast<size_t>(end > sectionLine ? end - sectionLine : 0));
        for (int i = sectionLine + 1; i < end; ++i) {
            bool hasKey = false;
            std::u16string key = FoldedKey(lines[static_cast<size_t>(i)], &hasKey);
            if (hasKey) m_keys.emplace(std::move(key), i);  // the first line of a key wins
        }
    } catch (...) {
        m_keys.clear();
        return false;
    }
    m_keySection = sectionLine;
    m_keyEnd = rangeEnd;
    m_keysValid = true;
    return true;
}

int CIniKeyIndex::LookupKey(const char16_t* key) const {
    try {
        auto it = m_keys.find(Folded(key));
        return it == m_keys.end() ? -1 : it->second + m_shift;
    } catch (...) {
        return -2;  // the caller falls back to the scan
    }
}

void CIniKeyIndex::LineReplaced(const std::vector<char16_t*>& lines, int line,
                                const char16_t* oldText) {
    const char16_t* newText = lines[static_cast<size_t>(line)];
    if (ini_text::MayBeHeader(oldText) || ini_text::MayBeHeader(newText)) {
        Clear();
        return;
    }
    // Neither text can be a header, so every FindSection result stands.
    if (!m_keysValid || line <= m_keySection) return;
    if (m_keyEnd >= 0 && line > m_keyEnd) return;
    if (line == m_keyEnd) {
        // The line that ends the range: the range changes only if it stops being a boundary.
        if (!ini_text::IsSectionBoundary(newText)) m_keysValid = false;
        return;
    }
    if (ini_text::IsSectionBoundary(newText)) {
        m_keysValid = false;
        return;
    }
    bool oldHas = false;
    bool newHas = false;
    try {
        if (FoldedKey(oldText, &oldHas) != FoldedKey(newText, &newHas) || oldHas != newHas)
            m_keysValid = false;
    } catch (...) {
        m_keysValid = false;
    }
}

void CIniKeyIndex::LineInserted(const std::vector<char16_t*>& lines, int line) {
    const char16_t* text = lines[static_cast<size_t>(line)];
    if (ini_text::MayBeHeader(text)) {
        Clear();
        return;
    }
    if (m_sectionValid && m_sectionLine >= line) ++m_sectionLine;
    if (!m_keysValid) return;
    if (line <= m_keySection) {
        ++m_keySection;
        if (m_keyEnd >= 0) ++m_keyEnd;
        ++m_shift;
        return;
    }
    if (line == m_keySection + 1 && !ini_text::IsSectionBoundary(text)) {
        // At the top of the range: every indexed line moves down by one, and the new line
        // comes before them all.
        ++m_shift;
        if (m_keyEnd >= 0) ++m_keyEnd;
        bool hasKey = false;
        try {
            std::u16string key = FoldedKey(text, &hasKey);
            if (hasKey) m_keys[std::move(key)] = line - m_shift;
        } catch (...) {
            m_keysValid = false;
        }
        return;
    }
    if (m_keyEnd >= 0 && line > m_keyEnd) return;
    m_keysValid = false;
}

void CIniKeyIndex::Clear() {
    m_sectionValid = false;
    m_keysValid = false;
    m_keys.clear();
}
