#include "store/ini_file.h"

#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "store/ini_text.h"

static_assert(std::endian::native == std::endian::little, "the file's units are read in place");

namespace {

char16_t const kEmpty[1] = {0};

bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Signed decimal with an optional sign after white space, saturated at the 32-bit limits.
int ParseDecimal(const char16_t* p) {
    while (IsSpace(*p)) ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    long long value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        if (value > 2147483648LL) value = 2147483648LL;  // enough to saturate either way
    }
    if (negative) return value >= 2147483648LL ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

CIniFile::CIniFile() { path[0] = 0; }

CIniFile::~CIniFile() { ClearLines(); }

int CIniFile::Load(const char16_t* newPath, int readNow) {
    int n = 0;
    if (newPath)
        for (; n < kPathUnits - 1 && newPath[n]; ++n) path[n] = newPath[n];
    path[n] = 0;
    if (!readNow) return 1;
    ClearLines();
    return LoadFromFile();
}

HANDLE CIniFile::OpenForLoad(const char16_t* name) {
    std::u16string next;
    try {
        next = std::u16string(name) + u".new";
    } catch (...) {
        return INVALID_HANDLE_VALUE;
    }
    // The file is missing while a save is between its last two moves; the new file is
    // then whole under its second name. A save may finish between the two tries: a few
    // rounds see its result.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return file;
        file = CreateFileW(next.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

int CIniFile::LoadFromFile() {
    HANDLE file = OpenForLoad(path);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE || high != 0 || size == 0 || size > kMaxFileBytes) {
        CloseHandle(file);
        return 0;
    }
    DWORD units = size / 2;
    char16_t* text = new (std::nothrow) char16_t[units + 1];
    if (!text) {
        CloseHandle(file);
        return 0;
    }
    DWORD got = 0;
    // A short read is a failure too: the rest of the buffer would be undefined.
    BOOL ok = ReadFile(file, text, size, &got, nullptr);
    CloseHandle(file);
    if (!ok || got != size) {
        delete[] text;
        return 0;
    }
    text[units] = 0;
    ParseText(text, static_cast<int>(units));
    delete[] text;
    return 1;
}

void CIniFile::ParseText(char16_t* text, int units) {
    m_index.Clear();
    if (!text || units < 1 || text[0] != 0xFEFF) return;
    ini_text::WalkLines(text, units, [this](const char16_t* start, int length) {
        char16_t* line = new (std::nothrow) char16_t[static_cast<size_t>(length) + 1];
        if (!line) return false;
        std::memcpy(line, start, static_cast<size_t>(length + 1) * sizeof(char16_t));
        return InsertLine(LineCount(), line);
    });
}

void CIniFile::ClearLines() {
    m_index.Clear();
    for (char16_t* line : lines) delete[] line;
    lines.clear();
}

int CIniFile::FindSection(int first, int end, const char16_t* name) const {
    if (!name) return -1;
    if (first < 0) first = 0;
    bool whole = first == 0 && end == -1;
    int cached = -1;
    if (whole && m_index.LookupSection(name, &cached)) return cached;
    if (end == -1 || end > LineCount()) end = LineCount();
    int found = -1;
    for (int i = first; i < end; ++i) {
        if (ini_text::IsSectionHeader(lines[static_cast<size_t>(i)], name)) {
            found = i;
            break;
        }
    }
    if (whole) m_index.StoreSection(name, found);
    return found;
}

int CIniFile::FindNextSection(int start) const {
    if (start < 0 || start >= LineCount()) return -1;
    for (int i = start; i < LineCount(); ++i)
        if (ini_text::IsSectionBoundary(lines[static_cast<size_t>(i)])) return i;
    return -1;
}

int CIniFile::FindKeyByScan(int first, int end, const char16_t* key) const {
    for (int i = first; i < end; ++i)
        if (ini_text::IsKeyLine(lines[static_cast<size_t>(i)], key)) return i;
    return -1;
}

int CIniFile::FindKey(int sectionLine, const char16_t* key) const {
    if (!key || sectionLine < 0 || sectionLine >= LineCount()) return -1;
    bool plain = true;
    for (const char16_t* p = key; *p; ++p)
        if (*p == u'=') plain = false;
    if (plain && (m_index.HasKeys(sectionLine) ||
                  m_index.BuildKeys(lines, sectionLine, FindNextSection(sectionLine + 1)))) {
        int found = m_index.LookupKey(key);
        if (found >= -1) return found;
    }
    // A key holding '=' spans the key text of the lines, so it is matched by the scan.
    int next = FindNextSection(sectionLine + 1);
    return FindKeyByScan(sectionLine + 1, next < 0 ? LineCount() : next, key);
}

const char16_t* CIniFile::GetLineValue(int line) const {
    if (line < 0 || line >= LineCount()) return kEmpty;
    const char16_t* p = lines[static_cast<size_t>(line)];
    while (*p && *p != u'=') ++p;
    return *p ? p + 1 : p;
}

int CIniFile::GetString(const char16_t* section, const char16_t* key,
                        const char16_t* defaultValue, char16_t* out, int size) const {
    const char16_t* value = nullptr;
    int sectionLine = section && key ? FindSection(0, -1, section) : -1;
    if (sectionLine >= 0) {
        int keyLine = FindKey(sectionLine, key);
        if (keyLine >= 0) value = GetLineValue(keyLine);
    }
    int result = value ? 1 : 0;
    if (!value) value = defaultValue ? defaultValue : kEmpty;
    if (!out || size <= 0) return result;
    int n = 0;
    for (; n < size - 1 && value[n]; ++n) out[n] = value[n];
    out[n] = 0;
    return result;
}

int CIniFile::GetInt(const char16_t* section, const char16_t* key, int defaultValue) const {
    char16_t buffer[32];
    buffer[0] = 0;
    GetString(section, key, u"", buffer, 32);
    if (!buffer[0]) return defaultValue;
    return ParseDecimal(buffer);
}

const char16_t* CIniFile::WcsStrI(const char16_t* text, const char16_t* pattern) {
    if (!text || !pattern) return nullptr;
    return ini_text::FindFolded(text, pattern);
}

bool CIniFile::InsertLine(int index, char16_t* line) {
    try {
        lines.insert(lines.begin() + index, line);
    } catch (...) {
        delete[] line;
        return false;
    }
    m_index.LineInserted(lines, index);
    return true;
}

