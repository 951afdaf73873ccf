// CIniFile: one UTF-16 INI file held in memory as an ordered array of lines.
//
// Files are UTF-16 little-endian with the byte-order mark FF FE; anything else reads as an
// empty document. Sections and keys are found by scanning the lines in order, with ASCII-only
// case folding:
//  - a header of N is a line whose first unit other than CR, LF, TAB is '[' and that holds
//    '[' N ']' anywhere;
//  - a boundary (where a section's keys end) is a line with a '[' and, after it, a ']' that
//    ends the line;
//  - a key line of K begins, after CR, LF, TAB and space, with K '=';
//  - a value is everything after the line's first '=', untrimmed.
// The first match always counts. Lookups are answered from a cache that the edits keep
// exact, so repeated lookups in one section do not rescan it.
//
// Results: 1 success, 0 failure, -1 "not found" for line searches. Nothing throws.
#pragma once

#include <vector>

#include "platform/types.h"
#include "store/ini_key_index.h"

class CIniFile {
public:
    // The largest file a load reads, and a save replaces without keeping it: 1 MiB.
    static constexpr DWORD kMaxFileBytes = 1048576;
    // The units of `path`, its terminator included.
    static constexpr int kPathUnits = 260;

    CIniFile();
    virtual ~CIniFile();
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Records `path` (cut to 259 units). With readNow 0 returns 1; otherwise empties the
    // document and returns LoadFromFile().
    int Load(const char16_t* path, int readNow);
    // Appends the lines of the file at `path`: 1 when the file was opened, its size was 1 to
    // 1,048,576 bytes and the one read got every byte; 0 otherwise. A file without the mark
    // gives 1 and no lines.
    int LoadFromFile();
    // Splits `units` units (text[units] must be NUL) into lines and appends them. Writes NUL
    // units into the buffer where line breaks were; the caller keeps ownership.
    void ParseText(char16_t* text, int units);
    // Frees every line; `path` stays.
    void ClearLines();

    // The first header of `name` in lines first..end-1 (end -1: the line count), or -1.
    int FindSection(int first, int end, const char16_t* name) const;
    // The first boundary at or after `start`, or -1 (also for a start out of range).
    int FindNextSection(int start) const;
    // The first key line of `key` after the header at `sectionLine`, before the next boundary.
    int FindKey(int sectionLine, const char16_t* key) const;
    // The value of the line (a pointer into it, valid until the line is replaced or the
    // lines are cleared); the empty text for an index out of range.
    const char16_t* GetLineValue(int line) const;

    // Copies the value, or `defaultValue` (null: the empty text) when the section or key is
    // missing, into out[size], cut to size-1 units. 1 when the value came from the document.
    int GetString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                  char16_t* out, int size) const;
    // The value as a decimal integer (saturated at the 32-bit limits), or `defaultValue`
    // when missing or empty. Text without digits gives 0.
    int GetInt(const char16_t* section, const char16_t* key, int defaultValue) const;

    // The first place of `pattern` in `text`, folded; null when absent or either is null.
    static const char16_t* WcsStrI(const char16_t* text, const char16_t* pattern);

    // Replaces everything after the line's first '=' (or appends '=' value when it has
    // none). 0, changing nothing, for a bad index or a null value.
    int SetLineValue(int line, const char16_t* value);
    // Inserts key '=' value directly after the line `sectionLine`.
    void InsertKey(int sectionLine, const char16_t* key, const char16_t* value);
    // Appends '[' section ']' and key '=' value at the end.
    void AppendSection(const char16_t* section, const char16_t* key, const char16_t* value);
    // Sets the key in the first section of that name, inserting the key at the top of the
    // section or appending the section when missing. 0 for a null argument.
    int SetString(const char16_t* section, const char16_t* key, const char16_t* value);
    int SetInt(const char16_t* section, const char16_t* key, int value);

    // Writes FF FE and the lines joined by CR LF (an empty document: 0 bytes) to `path`.
    // The text is written whole beside the file (path + ".tmp", then renamed path + ".new")
    // and takes the file's place by moves of closed files only, the old file passing
    // through path + ".old"; a kill at any moment leaves the old or the new text for every
    // load, and the next save completes or undoes the interrupted one. A file that a load
    // cannot read all of (over 1 MiB, no FF FE mark at its start, or text after a NUL
    // where a line would begin) is kept as path + ".bak" (replacing an older one). 0 when
    // the file cannot be claimed (held by another open, missing folder) or anything fails;
    // the file is then unchanged and nothing the save made is left.
    int Save();

    // Copies src with its terminator to dst; *end gets the terminator's place in dst, *count
    // the units before it. Null dst or src: nothing copied, *end null, *count 0.
    static char16_t* WcsCopyEnd(char16_t* dst, const char16_t* src, char16_t** end, int* count);

    // Owned, zero-terminated; no CR, LF or NUL in lines read from a file. Read freely, but
    // change only through the operations above, which keep the lookup cache exact.
    std::vector<char16_t*> lines;
    char16_t path[kPathUnits];

private:
    // Opens the file for a load, or, when it is missing, the new file that a save has
    // written whole under name + ".new" and is about to move into its place. Never any
    // other file beside it. INVALID_HANDLE_VALUE with the last error.
    static HANDLE OpenForLoad(const char16_t* name);
    int FindKeyByScan(int first, int end, const char16_t* key) const;
    char16_t* NewKeyLine(const char16_t* key, const char16_t* value) const;
    bool InsertLine(int index, char16_t* line);
    int LineCount() const { return static_cast<int>(lines.size()); }

    mutable CIniKeyIndex m_index;  // a cache of lookups, kept exact by every edit
};
