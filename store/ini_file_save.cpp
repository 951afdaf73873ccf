// Saving the document on the phone's file rules: no rename onto an existing name, no delete
// of an open file, and maybe no move of an open file either, so every move here is of a
// closed file. Beside the file F:
//   F.tmp  the text being written; never read;
//   F.new  F.tmp once written whole, flushed and closed, then renamed: being there proves it
//          whole;
//   F.old  the old file, moved aside for a moment; never read;
//   F.bak  an old file that a load could not read all of, kept when a save replaced it.
//
// A save: settles what an interrupted one left (below); claims F (read and write, sharing
// nothing; an open elsewhere makes the save fail, and a load fail meanwhile); examines it;
// writes F.tmp and moves it to F.new; lets go of F; moves F to F.old, F.new to F; removes
// F.old or keeps it as F.bak. A load opens F, and only when F is missing F.new.
//
// A kill at any moment, whether open files move or not (the killed process's opens go
// with it):
//  - before F.new exists: F is the old file and every load reads it; F.tmp is never read,
//    and the next save removes it;
//  - F and F.new both there: the kill came before F moved aside; loads read F, the old
//    file; the next save removes F.new, so the killed save did not happen;
//  - F missing, F.new there: the kill came between the last two moves; loads read F.new,
//    the new file, whole; the next save moves it to F first, so the killed save happened;
//  - F new, F.old there: loads read F; the next save removes F.old (or keeps it as F.bak);
//  - inside that settling: each step is one move or one removal, from one of these states
//    to another.
// F.old, F.bak and F.tmp never come back as the settings. Where open files stay, a move
// that a load blocks for its one read is tried again for a short while; where they move,
// a load that opened F just before it moved aside reads the old file whole under F.old,
// which goes once the load lets go (or with the next save). When a move still cannot be
// made, the save undoes what it did and returns 0, leaving the old file and nothing of its
// own.
#include <memory>
#include <new>
#include <string>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/time.h"
#include "store/ini_file.h"
#include "store/ini_text.h"

namespace {

// About 200 ms in all: far longer than a load holds the file for its read.
constexpr int kRetries = 50;
constexpr DWORD kRetryPauseMs = 4;

struct SideNames {
    std::u16string temp, next, old, backup;
};

HANDLE OpenShared(const char16_t* name) {
    return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenAlone(const char16_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsFolder(const std::u16string& name) {
    DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// MoveFileW, tried again while an open of the file (a load's) stops it.
bool Move(const char16_t* from, const char16_t* to) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileW(from, to)) return true;
        if (GetLastError() != ERROR_SHARING_VIOLATION || attempt == kRetries) return false;
        Sleep(kRetryPauseMs);
    }
}

// Removes the name: true once it is gone, or was never there. Tried again while an open of
// the file stops it; a folder never goes.
bool Remove(const std::u16string& name) {
    for (int attempt = 0;; ++attempt) {
        if (DeleteFileW(name.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        if (GetLastError() != ERROR_ACCESS_DENIED || attempt == kRetries || IsFolder(name))
            return false;
        Sleep(kRetryPauseMs);
    }
}

// Whether the open file must be kept before a save replaces it: it is not in the settings
// format (over 1 MiB, or not empty and without the mark FF FE), or a load stops at a NUL
// where a line would begin with text after it that it never reads. A file that cannot be
// read whole is kept too: a save never drops what it has not seen.
bool MustKeep(HANDLE file) {
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return true;
    if (high != 0 || size > CIniFile::kMaxFileBytes) return true;
    if (size == 0) return false;
    const DWORD units = size / 2;
    std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[units + 1]);
    if (!text) return true;
    DWORD got = 0;
    if (!ReadFile(file, text.get(), size, &got, nullptr) || got != size) return true;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.get());
    if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return true;
    text[units] = 0;
    return ini_text::DropsText(text.get(), static_cast<int>(units));
}

// Replaces the backup by `file` (two steps, as there is no replacing rename; a kill between
// them leaves `file` for the next save to keep).
bool KeepAsBackup(const SideNames& names) {
    return Remove(names.backup) && Move(names.old.c_str(), names.backup.c_str());
}

// An old file left aside by an interrupted save is never the settings: it goes, or is kept
// as the backup when a load could not have read it all. False when it cannot go yet.
bool SettleOld(const SideNames& names) {
    HANDLE old = OpenShared(names.old.c_str());
    if (old == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        // Not a file a save made (a link, a FIFO): the name goes, whatever it names stays.
        return Remove(names.old);
    }
    const bool keep = MustKeep(old);
    CloseHandle(old);
    return keep ? KeepAsBackup(names) : Remove(names.old);
}

// The file is missing: a new file there is that of a save killed between its last two
// moves, whole; it takes the file's place. A name there that is no file a save made goes.
bool FinishInterruptedSave(const SideNames& names, const char16_t* path) {
    if (IsFolder(names.next)) return false;
    if (Move(names.next.c_str(), path)) return true;
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND: return true;  // nothing to finish
        case ERROR_ACCESS_DENIED: return Remove(names.next);  // a link or special file
        default: return false;
    }
}

// Writes `bytes` of `text` to the file at `path` by the steps above.
int SaveText(const char16_t* path, const char16_t* text, DWORD bytes, const SideNames& names) {
    // The claim keeps what the sharing modes give: an open elsewhere makes the save fail,
    // and a load fails while the claim holds the file.
    HANDLE claim = OpenAlone(path);
    if (claim == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return 0;  // held, or no folder
        if (!FinishInterruptedSave(names, path)) return 0;
        claim = OpenAlone(path);
        if (claim == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) return 0;
    } else if (!Remove(names.next)) {
        // Beside the file, a new file is that of a save killed before the file moved aside.
        CloseHandle(claim);
        return 0;
    }
    const bool existed = claim != INVALID_HANDLE_VALUE;
    auto fail = [&] {
        if (existed) CloseHandle(claim);
        return 0;
    };
    if (!SettleOld(names) || !Remove(names.temp)) return fail();
    const bool keep = existed && MustKeep(claim);

    // The new text, whole and closed under its second name before the file moves.
    HANDLE out = CreateFileW(names.temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return fail();
    DWORD written = 0;
    bool ok = bytes == 0 || (WriteFile(out, text, bytes, &written, nullptr) && written == bytes);
    ok = FlushFileBuffers(out) && ok;
    ok = CloseHandle(out) && ok;
    if (!ok || !Move(names.temp.c_str(), names.next.c_str())) {
        Remove(names.temp);
        return fail();
    }

    // A load may open the file once the claim has gone; the moves wait out its read.
    if (existed) {
        CloseHandle(claim);
        if (!Move(path, names.old.c_str())) {
            Remove(names.next);
            return 0;
        }
    }
    if (!Move(names.next.c_str(), path)) {
        if (existed) Move(names.old.c_str(), path);  // the old file back, as it was
        Remove(names.next);
        return 0;
    }
    // When F.old cannot go now (an open of it, where open files move), the next save
    // removes it; no load reads it meanwhile.
    if (existed) {
        if (keep) KeepAsBackup(names);
        else Remove(names.old);
    }
    return 1;
}

}  // namespace

int CIniFile::Save() {
    if (!path[0]) return 0;
    SideNames names;
    size_t units = 1;
    try {
        const std::u16string file(path);
        names = {file + u".tmp", file + u".new", file + u".old", file + u".bak"};
        for (const char16_t* line : lines) units += ini_text::Length(line) + 2;
    } catch (...) {
        return 0;
    }
    size_t bytes = lines.empty() ? 0 : units * 2 - 4;
    if (bytes > 0xFFFFFFFFu) return 0;
    char16_t* buffer = nullptr;
    if (!lines.empty()) {
        buffer = new (std::nothrow) char16_t[units + 1];
        if (!buffer) return 0;
        buffer[0] = 0xFEFF;
        char16_t* next = buffer + 1;
        for (const char16_t* line : lines) {
            char16_t* end = nullptr;
            WcsCopyEnd(next, line, &end, nullptr);
            end[0] = u'\r';
            end[1] = u'\n';
            next = end + 2;
        }
        *next = 0;
    }
    int result = SaveText(path, buffer, static_cast<DWORD>(bytes), names);
    delete[] buffer;
    return result;
}

char16_t* CIniFile::WcsCopyEnd(char16_t* dst, const char16_t* src, char16_t** end, int* count) {
    if (!dst || !src) {
        if (end) *end = nullptr;
        if (count) *count = 0;
        return dst;
    }
    int n = 0;
    while ((dst[n] = src[n]) != 0) ++n;
    if (end) *end = dst + n;
    if (count) *count = n;
    return dst;
}
