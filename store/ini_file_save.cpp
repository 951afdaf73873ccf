// Saving the document, and opening its file for a load, on the phone's file rules: no
// replacing rename (MoveFileW refuses an existing name), no delete of an open file. A save
// keeps the file whole against a kill at any moment:
//
//   1. claim the file (read and write, sharing nothing); when it is missing and the
//      previous file is there, a save died between its two moves: move that back first;
//   2. with the file claimed, a previous file still there is one that a finished save did
//      not remove: remove it (kept as the backup when it was not in the settings format);
//   3. remove a leftover temporary of any kind; create the temporary anew (CREATE_NEW, so
//      never through a link), write it whole and flush it, keeping it open;
//   4. move the claimed file aside to the previous name, then the temporary to the name;
//   5. let go of both, then remove the previous file (or keep it as the backup).
//
// A load opens the file; only when it is missing (not held, not a missing folder) does it
// open the previous file, which exists then only between the moves of step 4, whole.
#include <string>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "store/ini_file.h"

namespace {

constexpr DWORD kMaxFileBytes = 1048576;

size_t Length(const char16_t* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

HANDLE OpenShared(const char16_t* name) {
    return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenAlone(const char16_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True when the open file is not in the settings format: over 1 MiB, or not empty and
// without the byte-order mark at its start. A file that cannot be examined counts as ours.
bool IsForeign(HANDLE file) {
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return false;
    if (high != 0 || size > kMaxFileBytes) return true;
    if (size == 0) return false;
    unsigned char mark[2] = {0, 0};
    DWORD got = 0;
    if (!ReadFile(file, mark, 2, &got, nullptr)) return false;
    return got < 2 || mark[0] != 0xFF || mark[1] != 0xFE;
}

// Replaces the backup by `file` (two steps: there is no replacing rename; a kill between
// them leaves `file` for the next save to keep).
bool KeepAsBackup(const std::u16string& file, const std::u16string& backup) {
    if (!DeleteFileW(backup.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    return MoveFileW(file.c_str(), backup.c_str()) != 0;
}

// Step 2: a previous file left beside the claimed file goes. 0 when it cannot go yet
// (a load holds it).
bool SettlePrevious(const std::u16string& previous, const std::u16string& backup) {
    HANDLE old = OpenShared(previous.c_str());
    if (old == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND) return true;
        if (err == ERROR_SHARING_VIOLATION) return false;
        // Not a file a save made (a link, a FIFO): the name goes, whatever it names stays.
        return DeleteFileW(previous.c_str()) != 0;
    }
    bool foreign = IsForeign(old);
    CloseHandle(old);
    return foreign ? KeepAsBackup(previous, backup) : DeleteFileW(previous.c_str()) != 0;
}

}  // namespace

HANDLE CIniFile::OpenForLoad(const char16_t* name) {
    std::u16string previous;
    try {
        previous = std::u16string(name) + u".old";
    } catch (...) {
        return INVALID_HANDLE_VALUE;
    }
    // A save may finish between the two tries; a few rounds see its result.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HANDLE file = OpenShared(name);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return file;
        file = OpenShared(previous.c_str());
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND) return file;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

int CIniFile::Save() {
    if (!path[0]) return 0;
    std::u16string temp, previous, backup;
    size_t units = 1;
    try {
        temp = std::u16string(path) + u".tmp";
        previous = std::u16string(path) + u".old";
        backup = std::u16string(path) + u".bak";
        for (const char16_t* line : lines) units += Length(line) + 2;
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
    int result = SaveText(buffer, static_cast<DWORD>(bytes), temp, previous, backup);
    delete[] buffer;
    return result;
}

int CIniFile::SaveText(const char16_t* text, DWORD bytes, const std::u16string& temp,
                       const std::u16string& previous, const std::u16string& backup) {
    // Step 1. The claim keeps the result the sharing modes give: an open elsewhere makes
    // the save fail, and a load fails while the claim holds the file.
    HANDLE claim = OpenAlone(path);
    if (claim == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return 0;  // held, or no folder
        if (MoveFileW(previous.c_str(), path)) {
            claim = OpenAlone(path);
            if (claim == INVALID_HANDLE_VALUE) return 0;
        } else {
            DWORD err = GetLastError();
            // A previous name that is no file (a planted link) never comes back as the file.
            if (err == ERROR_ACCESS_DENIED &&
                GetFileAttributesW(previous.c_str()) == FILE_ATTRIBUTE_NORMAL) {
                if (!DeleteFileW(previous.c_str())) return 0;
            } else if (err != ERROR_FILE_NOT_FOUND) {
                return 0;
            }
        }
    }
    const bool existed = claim != INVALID_HANDLE_VALUE;
    // Step 2.
    if (existed && !SettlePrevious(previous, backup)) {
        CloseHandle(claim);
        return 0;
    }
    const bool foreign = existed && IsForeign(claim);

    // Step 3. When the file is missing, the temporary's own handle is the claim: a second
    // save finds it held and fails.
    if (!DeleteFileW(temp.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        if (existed) CloseHandle(claim);
        return 0;
    }
    HANDLE out = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        if (existed) CloseHandle(claim);
        return 0;
    }
    DWORD written = 0;
    bool ok = bytes == 0 || (WriteFile(out, text, bytes, &written, nullptr) && written == bytes);
    ok = FlushFileBuffers(out) && ok;

    // Step 4.
    const bool movedAside = ok && existed && MoveFileW(path, previous.c_str());
    if (existed && !movedAside) ok = false;
    ok = ok && MoveFileW(temp.c_str(), path);
    if (!ok) {
        if (movedAside) MoveFileW(previous.c_str(), path);  // the old file back, as it was
        CloseHandle(out);
        DeleteFileW(temp.c_str());
        if (existed) CloseHandle(claim);
        return 0;
    }

    // Step 5. A load that opened the previous file meanwhile keeps it for now; the next
    // save removes it (step 2).
    CloseHandle(out);
    if (existed) {
        CloseHandle(claim);
        if (foreign) KeepAsBackup(previous, backup);
        else DeleteFileW(previous.c_str());
    }
    return 1;
}
