// Line-level tests of the INI document, shared by the lookups and their index, and the
// walk that splits a loaded text into lines. They work in place on UTF-16 units and
// allocate nothing.
#pragma once

#include <cstddef>

namespace ini_text {

inline size_t Length(const char16_t* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Walks the lines of a loaded text as a load splits it: text[0] is the mark, text[units]
// is NUL. Each line's end (CR, LF or NUL) is overwritten with NUL and onLine(start, length)
// called; onLine returns false to stop. Line breaks and TABs before a line are skipped (not
// before the first), and a NUL where a line would begin ends the text. Returns where the
// walk stopped: `units` at the end of the text, else the index of that NUL; -1 when onLine
// stopped it.
template <class OnLine>
int WalkLines(char16_t* text, int units, OnLine onLine) {
    int pos = 1;
    if (!text[pos]) return pos;
    for (;;) {
        int end = pos;
        while (text[end] && text[end] != u'\r' && text[end] != u'\n') ++end;
        text[end] = 0;
        if (!onLine(static_cast<const char16_t*>(text + pos), end - pos)) return -1;
        pos = end + 1;
        if (pos > units) return units;
        while (text[pos] == u'\r' || text[pos] == u'\n' || text[pos] == u'\t') ++pos;
        if (!text[pos]) return pos;
    }
}

// Whether a load leaves text unread: the walk stops at a NUL where a line would begin, and a
// unit other than NUL follows it. NUL units alone at the end lose nothing. Writes into the
// buffer as WalkLines does.
inline bool DropsText(char16_t* text, int units) {
    int stop = WalkLines(text, units, [](const char16_t*, int) { return true; });
    for (int i = stop; i < units; ++i)
        if (text[i]) return true;
    return false;
}

// ASCII-only case folding: 'a'..'z' become 'A'..'Z', every other unit is kept.
inline char16_t Fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

inline bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The first unit that is not CR, LF or TAB (where a section header must show its '[').
inline const char16_t* SkipHeaderLead(const char16_t* p) {
    while (*p == u'\r' || *p == u'\n' || *p == u'\t') ++p;
    return p;
}

// The first unit that is not CR, LF, TAB or space (where a key line shows its key).
inline const char16_t* SkipKeyLead(const char16_t* p) {
    while (*p == u'\r' || *p == u'\n' || *p == u'\t' || *p == u' ') ++p;
    return p;
}

// Whether `text` begins with `prefix` (folded), and if so the position after it.
inline const char16_t* MatchFolded(const char16_t* text, const char16_t* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (Fold(*text) != Fold(*prefix)) return nullptr;  // also stops at the text's end
    return text;
}

// The first place in `text` where `pattern` occurs, folded; an empty pattern is at the start.
inline const char16_t* FindFolded(const char16_t* text, const char16_t* pattern) {
    for (const char16_t* p = text;; ++p) {
        if (MatchFolded(p, pattern)) return p;
        if (!*p) return nullptr;
    }
}

// Whether `line` holds '[' name ']' anywhere, folded; the bracketed text is never built.
inline bool ContainsBracketed(const char16_t* line, const char16_t* name) {
    for (const char16_t* p = line; *p; ++p) {
        if (*p != u'[') continue;
        const char16_t* after = MatchFolded(p + 1, name);
        if (after && *after == u']') return true;
    }
    return false;
}

// A header line of `name`: after CR, LF and TAB it starts with '[', and holds '[' name ']'.
inline bool IsSectionHeader(const char16_t* line, const char16_t* name) {
    return *SkipHeaderLead(line) == u'[' && ContainsBracketed(line, name);
}

// Whether the line could be a header of some name (so that editing it may move a section).
inline bool MayBeHeader(const char16_t* line) { return *SkipHeaderLead(line) == u'['; }

// A section boundary: from a '[' on, a ']' directly before the end of the line or a CR or LF.
// A CR or LF met first restarts the search at the next '['.
inline bool IsSectionBoundary(const char16_t* line) {
    const char16_t* p = line;
    for (;;) {
        while (*p && *p != u'[') ++p;
        if (!*p) return false;
        for (; *p && !IsLineBreak(*p); ++p)
            if (*p == u']' && (p[1] == 0 || IsLineBreak(p[1]))) return true;
        if (!*p) return false;
    }
}

// Whether the line, after its key lead, begins with `key` followed by '='.
inline bool IsKeyLine(const char16_t* line, const char16_t* key) {
    const char16_t* after = MatchFolded(SkipKeyLead(line), key);
    return after && *after == u'=';
}

}  // namespace ini_text
