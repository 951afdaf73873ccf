// The OS-rule cases: one program, built for the emulated phone and for Windows (run under
// Wine), that tries the platform's file, process, mutex, registry and serial rules and
// prints one line a case:
//
//   <case> ok[:detail]|fail[:detail] <last error, or - where the case does not look at it>
//
// tests/os_rules/compare_rules.py runs it on both and holds the differences against
// platform/README.md. It uses only platform/os and the C++ library, so that both builds
// run the very same calls.
//
// Arguments: [--drive-prefix N] (the length of what the system puts before a device path,
// "D:" under Wine: paths at MAX_PATH are measured whole) [--only PREFIX]. The program
// starts copies of itself, "\os_rules.exe" in the device root, for the other process of
// the cross-process cases; such a copy finds "child" among its arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/serial.h"
#include "platform/os/sync.h"
#include "platform/os/time.h"

namespace {

using Text = std::u16string;

constexpr char16_t kSelf[] = u"\\os_rules.exe";
constexpr char16_t kBase[] = u"\\rules";
constexpr char16_t kPort[] = u"COM9:";
constexpr char16_t kRegBase[] = u"Software\\LumenframeRules";
constexpr DWORD kChildWaitMs = 20000;
// Exit codes of a child that could not do its part (above every error code it reports).
constexpr DWORD kChildLost = 9001;

Text U(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }
std::string A(const Text& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}
Text Path(const std::string& relative) { return Text(kBase) + u"\\" + U(relative); }

// --- Output ----------------------------------------------------------------------------

std::string g_only;
int g_printed = 0;

void Print(const std::string& name, bool ok, const std::string& detail, DWORD error,
           bool showError) {
    if (!g_only.empty() && name.compare(0, g_only.size(), g_only) != 0) return;
    std::string result = ok ? "ok" : "fail";
    if (!detail.empty()) result += ":" + detail;
    std::string err = ok && !showError ? "-" : std::to_string(error);
    std::printf("%s %s %s\n", name.c_str(), result.c_str(), err.c_str());
    std::fflush(stdout);
    ++g_printed;
}

// The outcome of one call: whether it succeeded and the last error right after it.
struct Outcome {
    bool ok;
    DWORD error;
};
Outcome Took(bool ok) {
    const DWORD error = GetLastError();
    return {ok, error};
}

// A case whose error counts only when the call failed.
void Report(const std::string& name, Outcome o, const std::string& detail = {}) {
    Print(name, o.ok, detail, o.error, false);
}
// A case whose last error after success is part of the rule (183 after OPEN_ALWAYS ...).
void ReportWithError(const std::string& name, Outcome o, const std::string& detail = {}) {
    Print(name, o.ok, detail, o.error, true);
}

// --- Files -----------------------------------------------------------------------------

bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }

HANDLE Open(const Text& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool MakeFile(const Text& path, const std::string& content = "hello") {
    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (!IsValid(h)) return false;
    DWORD done = 0;
    bool ok = content.empty() ||
              (WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &done, nullptr) &&
               done == content.size());
    CloseHandle(h);
    return ok;
}
void MakeDir(const Text& path) { CreateDirectoryW(path.c_str(), nullptr); }
bool Exists(const Text& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string SizeOf(HANDLE h) {
    DWORD high = 0;
    DWORD low = GetFileSize(h, &high);
    return low == INVALID_FILE_SIZE ? "nosize" : std::to_string(low);
}

std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
    return buf;
}

// The platform's access and share codes, named in case names as r, w, rw and n, r, w, rw.
struct Mode {
    const char* name;
    DWORD value;
};
constexpr Mode kAccess[] = {{"r", GENERIC_READ}, {"w", GENERIC_WRITE}, {"rw", GENERIC_READ | GENERIC_WRITE}};
constexpr Mode kShare[] = {
    {"n", 0}, {"r", FILE_SHARE_READ}, {"w", FILE_SHARE_WRITE}, {"rw", FILE_SHARE_READ | FILE_SHARE_WRITE}};

std::string ModeName(const Mode& access, const Mode& share) {
    return std::string(access.name) + "s" + share.name;
}

// --- Processes -------------------------------------------------------------------------

int g_childCount = 0;

// Starts "\os_rules.exe child REPORT <words>": false with the last error when it does not
// start. The child writes the code of its outcome into the device file REPORT (exit codes
// of the emulated phone's processes keep only 8 bits).
bool StartChild(const std::string& words, PROCESS_INFORMATION* pi, Text* report = nullptr) {
    const Text file = Path("sig\\report" + std::to_string(++g_childCount));
    if (report) *report = file;
    Text line = u"os_rules child " + file + u" " + U(words);
    std::vector<char16_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    return CreateProcessW(kSelf, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          nullptr, pi) != FALSE;
}

// The code a child wrote into its report, or kChildLost.
DWORD ChildReport(const Text& report) {
    HANDLE h = Open(report, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!IsValid(h)) return kChildLost;
    char buf[32] = {};
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(h);
    return got ? static_cast<DWORD>(std::strtoul(buf, nullptr, 10)) : kChildLost;
}

// Runs a child to its end: the code it reported, or kChildLost.
DWORD RunChild(const std::string& words) {
    PROCESS_INFORMATION pi = {};
    Text report;
    if (!StartChild(words, &pi, &report)) return kChildLost;
    const bool ended = WaitForSingleObject(pi.hProcess, kChildWaitMs) == WAIT_OBJECT_0;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ended ? ChildReport(report) : kChildLost;
}

// Waits until the device file `path` exists (the other process's signal).
bool AwaitFile(const Text& path, DWORD ms = kChildWaitMs) {
    for (DWORD waited = 0; waited < ms; waited += 10) {
        if (Exists(path)) return true;
        Sleep(10);
    }
    return false;
}

// A child that holds something until told to let go: started, then seen ready.
class HeldChild {
public:
    // `words` must end with the ready and go file names the child uses.
    HeldChild(const std::string& words, const Text& ready, const Text& go) : m_go(go) {
        m_started = StartChild(words, &m_pi, &m_report) && AwaitFile(ready);
    }
    ~HeldChild() { Finish(); }
    bool Ready() const { return m_started; }
    // Lets go and waits for the end: the code the child reported.
    DWORD Finish() {
        if (m_done) return m_code;
        m_done = true;
        MakeFile(m_go);
        if (m_pi.hProcess) {
            const bool ended = WaitForSingleObject(m_pi.hProcess, kChildWaitMs) == WAIT_OBJECT_0;
            CloseHandle(m_pi.hThread);
            CloseHandle(m_pi.hProcess);
            if (ended) m_code = ChildReport(m_report);
        }
        return m_code;
    }

private:
    Text m_go;
    Text m_report;
    PROCESS_INFORMATION m_pi = {};
    bool m_started = false;
    bool m_done = false;
    DWORD m_code = kChildLost;
};

int g_signal = 0;
// A fresh pair of ready/go file names for one held child.
std::pair<Text, Text> Signals() {
    ++g_signal;
    return {Path("sig\\ready" + std::to_string(g_signal)), Path("sig\\go" + std::to_string(g_signal))};
}

// Reads a report file a child wrote and prints its lines as they are.
void PrintReport(const Text& path, const std::string& fallbackName) {
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!IsValid(h)) {
        Print(fallbackName, false, "noreport", GetLastError(), true);
        return;
    }
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    CloseHandle(h);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && (g_only.empty() || line.compare(0, g_only.size(), g_only) == 0)) {
            std::printf("%s\n", line.c_str());
            ++g_printed;
        }
        start = end + 1;
    }
    std::fflush(stdout);
}

// --- Cases: sharing --------------------------------------------------------------------

// Every second open (OPEN_EXISTING) against every first open, the first held by this
// process (in) or the second tried by another process (across).
void ShareCases() {
    MakeDir(Path("share"));
    const Text file = Path("share\\f.txt");
    MakeFile(file);
    for (const Mode& a1 : kAccess)
        for (const Mode& s1 : kShare) {
            const std::string first = ModeName(a1, s1);
            HANDLE held = Open(file, a1.value, s1.value, OPEN_EXISTING);
            if (!IsValid(held)) {
                Report("share.first." + first, Took(false));
                continue;
            }
            for (const Mode& a2 : kAccess)
                for (const Mode& s2 : kShare) {
                    HANDLE second = Open(file, a2.value, s2.value, OPEN_EXISTING);
                    Outcome o = Took(IsValid(second));
                    Report("share.in." + first + "." + ModeName(a2, s2), o);
                    if (o.ok) CloseHandle(second);
                }
            const Text report = Path("share\\across-" + first + ".txt");
            const DWORD code = RunChild("sharetry " + A(file) + " " + first + " " + A(report));
            if (code != 0) Print("share.across." + first, false, "child", code, true);
            PrintReport(report, "share.across." + first);
            CloseHandle(held);
        }
}

// The child's side: every second open against the first open its parent holds.
DWORD ChildShareTry(const Text& file, const std::string& first, const Text& report) {
    std::string lines;
    for (const Mode& a2 : kAccess)
        for (const Mode& s2 : kShare) {
            HANDLE second = Open(file, a2.value, s2.value, OPEN_EXISTING);
            Outcome o = Took(IsValid(second));
            lines += "share.across." + first + "." + ModeName(a2, s2) + " " +
                     (o.ok ? "ok -" : "fail " + std::to_string(o.error)) + "\n";
            if (o.ok) CloseHandle(second);
        }
    return MakeFile(report, lines) ? 0 : kChildLost;
}

// --- Cases: delete and move while open -------------------------------------------------

void OpenFileCases() {
    MakeDir(Path("held"));
    int n = 0;
    auto fresh = [&n](const char* what) {
        const Text f = Path("held\\" + std::string(what) + std::to_string(++n) + ".txt");
        MakeFile(f);
        return f;
    };
    for (const Mode& a : kAccess) {
        const std::string mode = std::string(a.name) + "srw";
        {
            const Text f = fresh("del");
            HANDLE h = Open(f, a.value, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
            Report("open.delete.in." + mode, Took(DeleteFileW(f.c_str())));
            CloseHandle(h);
            Report("open.delete.after_close." + mode, Took(DeleteFileW(f.c_str())));
        }
        {
            const Text f = fresh("mvfrom");
            const Text to = Path("held\\moved" + std::to_string(++n) + ".txt");
            HANDLE h = Open(f, a.value, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
            Report("open.move_from.in." + mode, Took(MoveFileW(f.c_str(), to.c_str())));
            CloseHandle(h);
        }
        {
            const Text f = fresh("mvto");
            const Text other = fresh("other");
            HANDLE h = Open(f, a.value, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
            Report("open.move_to.in." + mode, Took(MoveFileW(other.c_str(), f.c_str())));
            CloseHandle(h);
        }
    }
    // Another process holds the file (reading and writing, sharing both); this one deletes
    // or moves it.
    auto whileHeld = [](const std::string& name, const Text& file, const std::function<bool()>& act) {
        auto [ready, go] = Signals();
        HeldChild child("hold " + A(file) + " 3 3 " + A(ready) + " " + A(go), ready, go);
        Report(name, child.Ready() ? Took(act()) : Outcome{false, kChildLost});
    };
    {
        const Text f = fresh("xdel");
        whileHeld("open.delete.across", f, [&] { return DeleteFileW(f.c_str()) != FALSE; });
        Report("open.delete.across.after_exit", Took(DeleteFileW(f.c_str())));
    }
    {
        const Text f = fresh("xmv");
        const Text to = Path("held\\xmoved.txt");
        whileHeld("open.move_from.across", f, [&] { return MoveFileW(f.c_str(), to.c_str()) != FALSE; });
    }
    {
        const Text f = fresh("xmvto");
        const Text other = fresh("xother");
        whileHeld("open.move_to.across", f, [&] { return MoveFileW(other.c_str(), f.c_str()) != FALSE; });
    }
    // This process holds the file; another one deletes or moves it.
    {
        const Text f = fresh("ydel");
        HANDLE h = Open(f, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        const DWORD code = RunChild("delete " + A(f));
        Report("open.delete.by_other", {code == 0, code});
        CloseHandle(h);
    }
    {
        const Text f = fresh("ymv");
        HANDLE h = Open(f, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        const DWORD code = RunChild("move " + A(f) + " " + A(Path("held\\ymoved.txt")));
        Report("open.move_from.by_other", {code == 0, code});
        CloseHandle(h);
    }
}

// --- Cases: moves ----------------------------------------------------------------------

void MoveCases() {
    MakeDir(Path("mv"));
    auto file = [](const std::string& name) {
        const Text f = Path("mv\\" + name);
        MakeFile(f);
        return f;
    };
    auto dir = [](const std::string& name) {
        const Text d = Path("mv\\" + name);
        MakeDir(d);
        return d;
    };
    auto move = [](const std::string& name, const Text& from, const Text& to) {
        Report(name, Took(MoveFileW(from.c_str(), to.c_str())));
    };
    move("move.file", file("a1.txt"), Path("mv\\a1-new.txt"));
    move("move.file.onto_file", file("a2.txt"), file("a2-there.txt"));
    move("move.file.onto_folder", file("a3.txt"), dir("a3-there"));
    move("move.file.onto_itself", file("a4.txt"), Path("mv\\a4.txt"));
    move("move.file.case_only", file("a5.txt"), Path("mv\\A5.TXT"));
    file("a6-there.txt");
    move("move.file.onto_other_case", file("a6.txt"), Path("mv\\A6-THERE.TXT"));
    move("move.file.into_folder", file("a7.txt"), dir("a7-dir") + u"\\a7.txt");
    move("move.file.missing", Path("mv\\none.txt"), Path("mv\\none2.txt"));
    move("move.file.missing_folder", Path("mv\\nodir\\x.txt"), Path("mv\\x.txt"));
    move("move.file.to_missing_folder", file("a8.txt"), Path("mv\\nodir\\a8.txt"));
    move("move.file.to_trailing_backslash", file("a9.txt"), Path("mv\\a9-new.txt\\"));
    file("a10.txt");
    move("move.file.from_trailing_backslash", Path("mv\\a10.txt\\"), Path("mv\\a10-new.txt"));
    move("move.folder", dir("d1"), Path("mv\\d1-new"));
    move("move.folder.onto_folder", dir("d2"), dir("d2-there"));
    move("move.folder.onto_file", dir("d3"), file("d3-there.txt"));
    move("move.folder.case_only", dir("d4"), Path("mv\\D4"));
    move("move.folder.into_itself", dir("d5"), Path("mv\\d5\\inner"));
    move("move.folder.with_files", [&] {
        const Text d = dir("d6");
        MakeFile(d + u"\\in.txt");
        return d;
    }(), Path("mv\\d6-new"));
    Report("move.folder.with_files.content",
           Took(Exists(Path("mv\\d6-new\\in.txt")) && !Exists(Path("mv\\d6"))));
    move("move.folder.trailing_backslash", dir("d7"), Path("mv\\d7-new\\"));
}

// --- Cases: dispositions ---------------------------------------------------------------

void DispositionCases() {
    MakeDir(Path("disp"));
    struct Disposition {
        const char* name;
        DWORD value;
    };
    constexpr Disposition kAll[] = {{"CREATE_NEW", CREATE_NEW},
                                    {"CREATE_ALWAYS", CREATE_ALWAYS},
                                    {"OPEN_EXISTING", OPEN_EXISTING},
                                    {"OPEN_ALWAYS", OPEN_ALWAYS},
                                    {"TRUNCATE_EXISTING", TRUNCATE_EXISTING}};
    int n = 0;
    for (const Disposition& d : kAll) {
        for (const Mode& a : kAccess) {
            const std::string tail = std::string(d.name) + "." + a.name;
            {
                const Text f = Path("disp\\e" + std::to_string(++n) + ".txt");
                MakeFile(f);
                SetLastError(0);
                HANDLE h = Open(f, a.value, 0, d.value);
                Outcome o = Took(IsValid(h));
                ReportWithError("disp.existing." + tail, o, o.ok ? "size" + SizeOf(h) : "");
                if (o.ok) CloseHandle(h);
                HANDLE check = Open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
                Report("disp.existing." + tail + ".after", Took(IsValid(check)),
                       IsValid(check) ? "size" + SizeOf(check) : "");
                if (IsValid(check)) CloseHandle(check);
            }
            {
                const Text f = Path("disp\\m" + std::to_string(++n) + ".txt");
                SetLastError(0);
                HANDLE h = Open(f, a.value, 0, d.value);
                Outcome o = Took(IsValid(h));
                ReportWithError("disp.missing." + tail, o, o.ok ? "size" + SizeOf(h) : "");
                if (o.ok) CloseHandle(h);
                Report("disp.missing." + tail + ".exists", Took(Exists(f)));
            }
        }
        {
            SetLastError(0);
            HANDLE h = Open(Path("disp\\nodir\\x.txt"), GENERIC_READ | GENERIC_WRITE, 0, d.value);
            ReportWithError("disp.missing_folder." + std::string(d.name), Took(IsValid(h)));
            if (IsValid(h)) CloseHandle(h);
        }
        {
            MakeDir(Path("disp\\folder"));
            HANDLE h = Open(Path("disp\\folder"), GENERIC_READ, FILE_SHARE_READ, d.value);
            Report("disp.folder." + std::string(d.name), Took(IsValid(h)));
            if (IsValid(h)) CloseHandle(h);
        }
    }
    for (DWORD bad : {DWORD{0}, DWORD{6}}) {
        HANDLE h = Open(Path("disp\\bad.txt"), GENERIC_READ | GENERIC_WRITE, 0, bad);
        Report("disp.invalid." + std::to_string(bad), Took(IsValid(h)));
        if (IsValid(h)) CloseHandle(h);
    }
}

// --- Cases: path and name forms --------------------------------------------------------

// Creates (CREATE_NEW) the name, and reports whether `visible` exists afterwards.
void CreateCase(const std::string& name, const Text& path) {
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    Report(name, Took(IsValid(h)));
    if (IsValid(h)) CloseHandle(h);
}
void OpenCase(const std::string& name, const Text& path) {
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    Report(name, Took(IsValid(h)));
    if (IsValid(h)) CloseHandle(h);
}
void AttrCase(const std::string& name, const Text& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    Outcome o = Took(attrs != INVALID_FILE_ATTRIBUTES);
    Report(name, o, o.ok ? Hex(attrs) : "");
}

void NameCases(int drivePrefix) {
    MakeDir(Path("n"));
    const Text existing = Path("n\\f.txt");
    MakeFile(existing);
    MakeDir(Path("n\\sub"));
    // A move onto the name from a file of its own, so that one case's move leaves the next
    // case's file in place.
    MakeDir(Path("n\\src"));
    int sources = 0;
    auto moveTo = [&sources](const std::string& name, const Text& to) {
        const Text from = Path("n\\src\\s" + std::to_string(++sources) + ".txt");
        MakeFile(from);
        Report(name, Took(MoveFileW(from.c_str(), to.c_str())));
    };

    OpenCase("name.plain.open", existing);
    OpenCase("name.trailing_backslash.open", existing + u"\\");
    CreateCase("name.trailing_backslash.create", Path("n\\g.txt\\"));
    Report("name.trailing_backslash.create.made", Took(Exists(Path("n\\g.txt"))));
    AttrCase("name.trailing_backslash.attrs", existing + u"\\");
    AttrCase("name.trailing_backslash.folder_attrs", Path("n\\sub\\"));
    Report("name.trailing_backslash.delete", Took(DeleteFileW((Path("n\\del.txt") + u"\\").c_str())));
    Report("name.trailing_backslash.create_folder",
           Took(CreateDirectoryW(Path("n\\newdir\\").c_str(), nullptr)));

    OpenCase("name.leading_double_backslash.open", u"\\" + existing);
    CreateCase("name.leading_double_backslash.create", u"\\" + Path("n\\h.txt"));
    AttrCase("name.leading_double_backslash.attrs", u"\\" + existing);

    Text slashed = existing;
    for (char16_t& c : slashed)
        if (c == u'\\') c = u'/';
    OpenCase("name.forward_slashes.open", slashed);
    OpenCase("name.inner_forward_slash.open", Path("n/f.txt"));
    OpenCase("name.doubled_separator.open", Path("n\\\\f.txt"));
    OpenCase("name.dot.open", Path("n\\.\\f.txt"));
    OpenCase("name.dotdot.open", Path("n\\sub\\..\\f.txt"));
    OpenCase("name.dotdot_above_root.open", u"\\..\\rules\\n\\f.txt");
    OpenCase("name.relative.open", u"rules\\n\\f.txt");
    OpenCase("name.case.open", u"\\RULES\\N\\F.TXT");

    OpenCase("name.trailing_dot.open", existing + u".");
    OpenCase("name.trailing_space.open", existing + u" ");
    CreateCase("name.trailing_dot.create", Path("n\\t1."));
    Report("name.trailing_dot.create.stripped", Took(Exists(Path("n\\t1"))));
    CreateCase("name.trailing_space.create", Path("n\\t2 "));
    Report("name.trailing_space.create.stripped", Took(Exists(Path("n\\t2"))));
    CreateCase("name.trailing_dots_spaces.create", Path("n\\t3. ."));
    Report("name.trailing_dot.create_folder", Took(CreateDirectoryW(Path("n\\t4.").c_str(), nullptr)));
    CreateCase("name.leading_space.create", Path("n\\ t5"));
    CreateCase("name.leading_dot.create", Path("n\\.t6"));
    CreateCase("name.inner_dots.create", Path("n\\t7..x"));
    CreateCase("name.only_dots.create", Path("n\\..."));

    const char* kForbidden[][2] = {{"question", "?"}, {"star", "*"},  {"less", "<"},
                                   {"greater", ">"},  {"bar", "|"},   {"quote", "\""},
                                   {"colon", ":"}};
    for (auto& f : kForbidden) {
        CreateCase(std::string("name.forbidden.") + f[0] + ".create", Path("n\\a" + std::string(f[1]) + "b"));
        OpenCase(std::string("name.forbidden.") + f[0] + ".open", Path("n\\f" + std::string(f[1]) + ".txt"));
        AttrCase(std::string("name.forbidden.") + f[0] + ".attrs", Path("n\\f" + std::string(f[1]) + ".txt"));
        Report(std::string("name.forbidden.") + f[0] + ".create_folder",
               Took(CreateDirectoryW(Path("n\\d" + std::string(f[1]) + "x").c_str(), nullptr)));
        moveTo(std::string("name.forbidden.") + f[0] + ".move_target", Path("n\\m" + std::string(f[1]) + "x"));
    }
    for (int c : {1, 9, 10, 31, 127}) {
        Text name = Path("n\\c");
        name += static_cast<char16_t>(c);
        name += u"x";
        CreateCase("name.control." + std::to_string(c) + ".create", name);
    }
    CreateCase("name.non_ascii.create", Path("n\\") + u"\u56fe\u7247.txt");

    const char* kReserved[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                               "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                               "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* r : kReserved) {
        const std::string lower = [&] {
            std::string s = r;
            for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            return s;
        }();
        CreateCase("name.reserved." + lower + ".create", Path("n\\" + std::string(r)));
        CreateCase("name.reserved." + lower + ".ext.create", Path("n\\" + std::string(r) + ".txt"));
        moveTo("name.reserved." + lower + ".move_target", Path("n\\" + lower + ".log"));
    }
    CreateCase("name.reserved_prefix.create", Path("n\\CONSOLE"));
    CreateCase("name.reserved_digit10.create", Path("n\\COM10"));
    CreateCase("name.reserved_in_folder_name.create", Path("n\\AUX\\x.txt"));

    // Paths measured whole, as MAX_PATH counts them: what comes before the device path and
    // the path itself, the terminating zero making MAX_PATH. Folders of 50 characters, so
    // that no one name is long.
    const Text longBase = Path("long");
    MakeDir(longBase);
    const Text folders = longBase + u"\\" + Text(50, u'd') + u"\\" + Text(50, u'e') + u"\\" +
                         Text(50, u'f') + u"\\" + Text(50, u'g');
    for (size_t at = longBase.size() + 1; at <= folders.size(); ++at)
        if (at == folders.size() || folders[at] == u'\\') MakeDir(folders.substr(0, at));
    auto pathOfLength = [&](size_t total, char16_t fill) {
        Text p = folders + u"\\";
        while (p.size() + static_cast<size_t>(drivePrefix) < total) p += fill;
        return p;
    };
    CreateCase("name.path_length.259.create", pathOfLength(MAX_PATH - 1, u'a'));
    OpenCase("name.path_length.259.open", pathOfLength(MAX_PATH - 1, u'a'));
    CreateCase("name.path_length.260.create", pathOfLength(MAX_PATH, u'b'));
    CreateCase("name.path_length.300.create", pathOfLength(300, u'c'));
    Report("name.path_length.259.create_folder",
           Took(CreateDirectoryW(pathOfLength(MAX_PATH - 1, u'h').c_str(), nullptr)));
    Report("name.path_length.260.create_folder",
           Took(CreateDirectoryW(pathOfLength(MAX_PATH, u'i').c_str(), nullptr)));
    moveTo("name.path_length.260.move_target", pathOfLength(MAX_PATH, u'j'));
    moveTo("name.path_length.259.move_target", pathOfLength(MAX_PATH - 1, u'k'));
    AttrCase("name.path_length.260.attrs", pathOfLength(MAX_PATH, u'b'));
    // The longest name fits only at the root, within MAX_PATH.
    CreateCase("name.component_length.255.create", u"\\" + Text(255, u'b'));
    CreateCase("name.component_length.256.create", u"\\" + Text(256, u'c'));
}

// --- Cases: attributes, folders, delete ------------------------------------------------

void AttributeCases() {
    MakeDir(Path("attr"));
    MakeFile(Path("attr\\new.txt"), "");
    AttrCase("attr.new_empty_file", Path("attr\\new.txt"));
    MakeFile(Path("attr\\written.txt"));
    AttrCase("attr.written_file", Path("attr\\written.txt"));
    {
        HANDLE h = Open(Path("attr\\open.txt"), GENERIC_WRITE, 0, CREATE_NEW);
        AttrCase("attr.file_open_for_writing", Path("attr\\open.txt"));
        CloseHandle(h);
    }
    MoveFileW(Path("attr\\written.txt").c_str(), Path("attr\\moved.txt").c_str());
    AttrCase("attr.moved_file", Path("attr\\moved.txt"));
    AttrCase("attr.folder", Path("attr"));
    AttrCase("attr.root", u"\\");
    AttrCase("attr.missing", Path("attr\\none.txt"));
    AttrCase("attr.missing_folder", Path("attr\\nodir\\none.txt"));
    AttrCase("attr.empty_name", u"");

    Report("dir.create", Took(CreateDirectoryW(Path("attr\\d").c_str(), nullptr)));
    ReportWithError("dir.create.existing", Took(CreateDirectoryW(Path("attr\\d").c_str(), nullptr)));
    Report("dir.create.existing_file", Took(CreateDirectoryW(Path("attr\\new.txt").c_str(), nullptr)));
    Report("dir.create.missing_parent", Took(CreateDirectoryW(Path("attr\\x\\y").c_str(), nullptr)));
    Report("delete.folder", Took(DeleteFileW(Path("attr\\d").c_str())));
    Report("delete.missing", Took(DeleteFileW(Path("attr\\none.txt").c_str())));
    Report("delete.missing_folder", Took(DeleteFileW(Path("attr\\nodir\\none.txt").c_str())));
    Report("delete.file", Took(DeleteFileW(Path("attr\\moved.txt").c_str())));
    Report("delete.file.gone", Took(!Exists(Path("attr\\moved.txt"))));
}

// --- Cases: reads, writes, flushes, handles --------------------------------------------

void IoCases() {
    MakeDir(Path("io"));
    const Text f = Path("io\\five.txt");
    MakeFile(f, "12345");
    auto read = [](HANDLE h, DWORD ask) {
        char buf[64] = {};
        DWORD got = 12345;
        Outcome o = Took(ReadFile(h, buf, ask, &got, nullptr) != FALSE);
        return std::make_pair(o, "got" + std::to_string(got));
    };
    {
        HANDLE h = Open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        auto [o1, d1] = read(h, 5);
        Report("read.whole", o1, d1);
        auto [o2, d2] = read(h, 5);
        Report("read.at_end", o2, d2);
        auto [o3, d3] = read(h, 0);
        Report("read.zero_at_end", o3, d3);
        CloseHandle(h);
    }
    {
        HANDLE h = Open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        auto [o1, d1] = read(h, 20);
        Report("read.past_end", o1, d1);
        CloseHandle(h);
    }
    {
        MakeFile(Path("io\\empty.txt"), "");
        HANDLE h = Open(Path("io\\empty.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        auto [o1, d1] = read(h, 8);
        Report("read.empty_file", o1, d1);
        Report("size.empty_file", Took(SizeOf(h) == "0"), SizeOf(h));
        CloseHandle(h);
    }
    {
        HANDLE h = Open(f, GENERIC_WRITE, 0, OPEN_EXISTING);
        auto [o1, d1] = read(h, 5);
        Report("read.write_only_handle", o1, d1);
        Report("size.write_only_handle", Took(SizeOf(h) == "5"), SizeOf(h));
        CloseHandle(h);
    }
    {
        HANDLE h = Open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        DWORD done = 12345;
        Outcome o = Took(WriteFile(h, "x", 1, &done, nullptr) != FALSE);
        Report("write.read_only_handle", o, "done" + std::to_string(done));
        CloseHandle(h);
    }
    {
        HANDLE h = Open(f, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
        DWORD done = 12345;
        Outcome o = Took(WriteFile(h, "ab", 2, &done, nullptr) != FALSE);
        Report("write.at_start", o, "done" + std::to_string(done));
        auto [o1, d1] = read(h, 10);
        Report("read.after_write", o1, d1);
        Report("size.after_overwrite", Took(SizeOf(h) == "5"), SizeOf(h));
        CloseHandle(h);
    }
    struct FlushCase {
        const char* name;
        DWORD access;
    };
    for (const FlushCase& fc : {FlushCase{"read", GENERIC_READ}, FlushCase{"write", GENERIC_WRITE},
                                FlushCase{"rw", GENERIC_READ | GENERIC_WRITE}}) {
        HANDLE h = Open(f, fc.access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        Report(std::string("flush.file.") + fc.name, Took(FlushFileBuffers(h) != FALSE));
        CloseHandle(h);
    }
    {
        HANDLE h = Open(f, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        CloseHandle(h);
        Report("flush.closed_handle", Took(FlushFileBuffers(h) != FALSE));
        Report("close.twice", Took(CloseHandle(h) != FALSE));
        char buf[4];
        DWORD got = 0;
        Report("read.closed_handle", Took(ReadFile(h, buf, 4, &got, nullptr) != FALSE));
        Report("size.closed_handle", Took(GetFileSize(h, nullptr) != INVALID_FILE_SIZE));
    }
    {
        HANDLE m = CreateMutexW(nullptr, FALSE, u"LumenframeRulesFlush");
        Report("flush.mutex", Took(FlushFileBuffers(m) != FALSE));
        char buf[4];
        DWORD got = 0;
        Report("read.mutex", Took(ReadFile(m, buf, 4, &got, nullptr) != FALSE));
        CloseHandle(m);
    }
    {
        PROCESS_INFORMATION pi = {};
        if (StartChild("exit 0", &pi)) {
            Report("flush.process", Took(FlushFileBuffers(pi.hProcess) != FALSE));
            WaitForSingleObject(pi.hProcess, kChildWaitMs);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        } else {
            Report("flush.process", {false, kChildLost});
        }
    }
}

// --- Cases: mutexes --------------------------------------------------------------------

void MutexCases() {
    const Text name = u"LumenframeRulesMutex";
    SetLastError(0);
    HANDLE m1 = CreateMutexW(nullptr, TRUE, name.c_str());
    ReportWithError("mutex.create.new_owned", Took(m1 != nullptr));
    SetLastError(0);
    HANDLE m2 = CreateMutexW(nullptr, FALSE, name.c_str());
    ReportWithError("mutex.create.existing", Took(m2 != nullptr));
    {
        const DWORD r = WaitForSingleObject(m1, 0);
        Report("mutex.owner.wait_same_handle", {r == WAIT_OBJECT_0, 0}, std::to_string(r));
        if (r == WAIT_OBJECT_0) ReleaseMutex(m1);
    }
    {
        // Windows grants a thread's second wait through another handle at once.
        const DWORD r = WaitForSingleObject(m2, 0);
        Report("mutex.owner.wait_other_handle", {r == WAIT_OBJECT_0, 0}, std::to_string(r));
        Report("mutex.owner.release_other_handle", Took(ReleaseMutex(m2) != FALSE));
    }
    {
        DWORD waited = 0;
        DWORD releaseError = 0;
        bool released = true;
        std::thread other([&] {
            waited = WaitForSingleObject(m2, 0);
            released = ReleaseMutex(m2) != FALSE;
            releaseError = GetLastError();
        });
        other.join();
        Report("mutex.other_thread.wait", {waited == WAIT_OBJECT_0, 0}, std::to_string(waited));
        Report("mutex.other_thread.release", {released, releaseError});
    }
    {
        const DWORD r = RunChild("mutexwait " + A(name) + " 0");
        Report("mutex.across.wait_owned", {r == WAIT_OBJECT_0, 0}, std::to_string(r));
        const DWORD e = RunChild("mutexcreate " + A(name));
        Report("mutex.across.create_existing", {e < kChildLost, 0}, std::to_string(e));
    }
    Report("mutex.release.owned", Took(ReleaseMutex(m1) != FALSE));
    Report("mutex.release.once_more", Took(ReleaseMutex(m1) != FALSE));
    {
        const DWORD r = RunChild("mutexwait " + A(name) + " 0");
        Report("mutex.across.wait_free", {r == WAIT_OBJECT_0, 0}, std::to_string(r));
    }
    {
        // The other process takes it and ends without letting go.
        const DWORD e = RunChild("mutexabandon " + A(name));
        const DWORD r = WaitForSingleObject(m1, 0);
        Report("mutex.across.abandoned", {e == 0 && r != WAIT_TIMEOUT && r != WAIT_FAILED, e},
               std::to_string(r));
        if (r != WAIT_TIMEOUT && r != WAIT_FAILED) ReleaseMutex(m1);
    }
    CloseHandle(m2);
    CloseHandle(m1);
    SetLastError(0);
    HANDLE again = CreateMutexW(nullptr, FALSE, name.c_str());
    ReportWithError("mutex.create.after_last_close", Took(again != nullptr));
    SetLastError(0);
    HANDLE upper = CreateMutexW(nullptr, FALSE, u"LUMENFRAMERULESMUTEX");
    ReportWithError("mutex.create.other_case", Took(upper != nullptr));
    CloseHandle(upper);
    CloseHandle(again);
    {
        SetLastError(0);
        HANDLE b = CreateMutexW(nullptr, FALSE, u"Lumenframe\\Rules");
        ReportWithError("mutex.name.backslash", Took(b != nullptr));
        if (b) CloseHandle(b);
        SetLastError(0);
        const Text longName(MAX_PATH + 1, u'm');
        HANDLE l = CreateMutexW(nullptr, FALSE, longName.c_str());
        ReportWithError("mutex.name.longer_than_max_path", Took(l != nullptr));
        if (l) CloseHandle(l);
        SetLastError(0);
        const char16_t* const noName = nullptr;
        HANDLE u1 = CreateMutexW(nullptr, TRUE, noName);
        ReportWithError("mutex.unnamed", Took(u1 != nullptr));
        Report("mutex.unnamed.release", Took(ReleaseMutex(u1) != FALSE));
        CloseHandle(u1);
        const DWORD r = WaitForSingleObject(u1, 0);
        Report("mutex.wait_closed_handle", Took(r != WAIT_FAILED), std::to_string(r));
        Report("mutex.release_closed_handle", Took(ReleaseMutex(u1) != FALSE));
    }
}

// --- Cases: processes ------------------------------------------------------------------

void ProcessCases() {
    {
        PROCESS_INFORMATION pi = {};
        Outcome o = Took(StartChild("exit 7", &pi));
        Report("proc.start", o);
        if (o.ok) {
            const DWORD w = WaitForSingleObject(pi.hProcess, kChildWaitMs);
            Report("proc.wait", Took(w == WAIT_OBJECT_0), std::to_string(w));
            DWORD code = 0;
            Outcome e = Took(GetExitCodeProcess(pi.hProcess, &code) != FALSE);
            Report("proc.exit_code", e, std::to_string(code));
            const DWORD wt = WaitForSingleObject(pi.hThread, 0);
            Report("proc.wait_thread", Took(wt == WAIT_OBJECT_0), std::to_string(wt));
            Report("proc.ids", Took(pi.dwProcessId != 0 && pi.dwProcessId != GetCurrentProcessId()));
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            Report("proc.exit_code.closed_handle", Took(GetExitCodeProcess(pi.hProcess, &code) != FALSE));
            Report("proc.wait.closed_handle", Took(WaitForSingleObject(pi.hProcess, 0) != WAIT_FAILED));
        }
    }
    {
        // The platform's exit codes are 32 bits wide.
        PROCESS_INFORMATION pi = {};
        DWORD code = 0;
        if (StartChild("exit 258", &pi)) {
            WaitForSingleObject(pi.hProcess, kChildWaitMs);
            Outcome o = Took(GetExitCodeProcess(pi.hProcess, &code) != FALSE);
            Report("proc.exit_code.above_255", o, std::to_string(code));
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    {
        auto [ready, go] = Signals();
        PROCESS_INFORMATION pi = {};
        if (StartChild("waitgo " + A(ready) + " " + A(go), &pi) && AwaitFile(ready)) {
            DWORD code = 0;
            Outcome e = Took(GetExitCodeProcess(pi.hProcess, &code) != FALSE);
            Report("proc.running.exit_code", e, std::to_string(code));
            const DWORD w = WaitForSingleObject(pi.hProcess, 50);
            Report("proc.running.wait", {w == WAIT_OBJECT_0, 0}, std::to_string(w));
            MakeFile(go);
            const DWORD end = WaitForSingleObject(pi.hProcess, kChildWaitMs);
            GetExitCodeProcess(pi.hProcess, &code);
            Report("proc.running.ends", {end == WAIT_OBJECT_0, 0}, std::to_string(code));
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        } else {
            Report("proc.running", {false, kChildLost});
        }
    }
    MakeDir(Path("proc"));
    MakeFile(Path("proc\\text.exe"), "this is no program\r\n");
    auto start = [](const std::string& name, const Text& program) {
        PROCESS_INFORMATION pi = {};
        Outcome o = Took(CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, nullptr, &pi) != FALSE);
        Report(name, o);
        if (o.ok) {
            WaitForSingleObject(pi.hProcess, kChildWaitMs);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    };
    start("proc.missing_program", Path("proc\\none.exe"));
    start("proc.missing_folder", Path("proc\\nodir\\none.exe"));
    start("proc.not_a_program", Path("proc\\text.exe"));
    start("proc.folder", Path("proc"));
    {
        Text line = u"os_rules child exit 3";
        std::vector<char16_t> buffer(line.begin(), line.end());
        buffer.push_back(0);
        PROCESS_INFORMATION pi = {};
        Outcome o = Took(CreateProcessW(kSelf, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, nullptr, &pi) != FALSE);
        Report("proc.inherit_handles", o);
        if (o.ok) {
            WaitForSingleObject(pi.hProcess, kChildWaitMs);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
}

// --- Cases: registry -------------------------------------------------------------------

Text RegPath(const std::string& sub) { return Text(kRegBase) + (sub.empty() ? u"" : u"\\" + U(sub)); }

// Removes what an earlier run may have left (Wine's registry outlives a run): leaves first,
// since Windows deletes only keys without subkeys.
void RegCleanUp() {
    for (const char* sub : {"tree\\a\\b", "tree\\a", "tree", "open", "closed", "xopen", "vals", "ro", "Case",
                            "new", ""})
        RegDeleteKeyW(HKEY_CURRENT_USER, RegPath(sub).c_str());
}

HKEY CreateKey(const std::string& sub, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    DWORD d = 0;
    RegCreateKeyExW(HKEY_CURRENT_USER, RegPath(sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, &d);
    if (disposition) *disposition = d;
    return key;
}

Outcome RegTook(LONG rc) { return {rc == ERROR_SUCCESS, static_cast<DWORD>(rc)}; }

void RegistryCases() {
    RegCleanUp();
    HKEY out = nullptr;
    Report("reg.open.missing", RegTook(RegOpenKeyExW(HKEY_CURRENT_USER, RegPath("new").c_str(), 0,
                                                     KEY_READ, &out)));
    {
        HKEY key = nullptr;
        DWORD d = 0;
        LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, RegPath("new").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, &d);
        Report("reg.create.new", RegTook(rc), "disp" + std::to_string(d));
        RegCloseKey(key);
        rc = RegCreateKeyExW(HKEY_CURRENT_USER, RegPath("new").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, &d);
        Report("reg.create.existing", RegTook(rc), "disp" + std::to_string(d));
        RegCloseKey(key);
        rc = RegOpenKeyExW(HKEY_CURRENT_USER, RegPath("NEW").c_str(), 0, KEY_READ, &key);
        Report("reg.open.other_case", RegTook(rc));
        if (rc == ERROR_SUCCESS) RegCloseKey(key);
    }
    {
        HKEY key = CreateKey("vals");
        const char16_t text[] = u"abc";
        Report("reg.set.sz", RegTook(RegSetValueExW(key, u"Text", 0, REG_SZ,
                                                    reinterpret_cast<const BYTE*>(text), sizeof text)));
        DWORD type = 0, size = 0;
        LONG rc = RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size);
        Report("reg.query.size_only", RegTook(rc), "type" + std::to_string(type) + "size" + std::to_string(size));
        BYTE small[2];
        size = sizeof small;
        rc = RegQueryValueExW(key, u"Text", nullptr, &type, small, &size);
        Report("reg.query.small_buffer", RegTook(rc), "size" + std::to_string(size));
        BYTE big[64] = {};
        size = sizeof big;
        rc = RegQueryValueExW(key, u"TEXT", nullptr, &type, big, &size);
        Report("reg.query.other_case", RegTook(rc),
               "size" + std::to_string(size) + (std::memcmp(big, text, sizeof text) == 0 ? "same" : "differs"));
        const DWORD value = 42;
        Report("reg.set.dword", RegTook(RegSetValueExW(key, u"Number", 0, REG_DWORD,
                                                       reinterpret_cast<const BYTE*>(&value), sizeof value)));
        DWORD read = 0;
        size = sizeof read;
        rc = RegQueryValueExW(key, u"Number", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size);
        Report("reg.query.dword", RegTook(rc), "type" + std::to_string(type) + "value" + std::to_string(read));
        Report("reg.set.dword_of_3_bytes", RegTook(RegSetValueExW(key, u"Short", 0, REG_DWORD,
                                                                  reinterpret_cast<const BYTE*>(&value), 3)));
        const char16_t unterminated[] = {u'a', u'b'};
        Report("reg.set.sz_without_zero",
               RegTook(RegSetValueExW(key, u"Open", 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated)));
        Report("reg.set.binary_empty", RegTook(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0)));
        Report("reg.query.missing_value", RegTook(RegQueryValueExW(key, u"None", nullptr, &type, nullptr, &size)));
        Report("reg.delete_value", RegTook(RegDeleteValueW(key, u"Number")));
        Report("reg.delete_value.missing", RegTook(RegDeleteValueW(key, u"Number")));
        RegCloseKey(key);
        Report("reg.close.twice", RegTook(RegCloseKey(key)));
        Report("reg.close.root", RegTook(RegCloseKey(HKEY_CURRENT_USER)));
    }
    {
        HKEY key = CreateKey("ro");
        RegCloseKey(key);
        RegOpenKeyExW(HKEY_CURRENT_USER, RegPath("ro").c_str(), 0, KEY_READ, &key);
        const DWORD value = 1;
        Report("reg.read_only_key.set", RegTook(RegSetValueExW(key, u"V", 0, REG_DWORD,
                                                               reinterpret_cast<const BYTE*>(&value), 4)));
        Report("reg.closehandle_on_key", Took(CloseHandle(reinterpret_cast<HANDLE>(key)) != FALSE));
        RegCloseKey(key);
    }
    {
        RegCloseKey(CreateKey("tree\\a\\b"));
        Report("reg.delete_key.with_subkeys", RegTook(RegDeleteKeyW(HKEY_CURRENT_USER, RegPath("tree").c_str())));
        Report("reg.delete_key.missing", RegTook(RegDeleteKeyW(HKEY_CURRENT_USER, RegPath("none").c_str())));
        HKEY parent = CreateKey("");
        Report("reg.delete_key.empty_subkey", RegTook(RegDeleteKeyW(parent, u"")));
        RegCloseKey(parent);
    }
    {
        HKEY key = CreateKey("open");
        Report("reg.delete_key.open_in_this_process",
               RegTook(RegDeleteKeyW(HKEY_CURRENT_USER, RegPath("open").c_str())));
        RegCloseKey(key);
        RegDeleteKeyW(HKEY_CURRENT_USER, RegPath("open").c_str());
        RegCloseKey(CreateKey("closed"));
        Report("reg.delete_key.closed", RegTook(RegDeleteKeyW(HKEY_CURRENT_USER, RegPath("closed").c_str())));
    }
    {
        RegCloseKey(CreateKey("xopen"));
        auto [ready, go] = Signals();
        HeldChild child("reghold " + A(RegPath("xopen")) + " " + A(ready) + " " + A(go), ready, go);
        Outcome o = child.Ready() ? RegTook(RegDeleteKeyW(HKEY_CURRENT_USER, RegPath("xopen").c_str()))
                                  : Outcome{false, kChildLost};
        Report("reg.delete_key.open_in_other_process", o);
    }
    RegCleanUp();
}

// --- Cases: the serial port ------------------------------------------------------------
//
// The test's end of the line (tests/os_rules/rules_peer.py) answers commands written to the
// port: "@D1:N1,D2:N2;" sends N1 bytes D1 ms after the command came, then N2 at D2 ms.

HANDLE OpenPort() {
    return CreateFileW(kPort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool Command(HANDLE port, const std::string& text) {
    DWORD done = 0;
    return WriteFile(port, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
           done == text.size();
}

// Takes whatever is still on its way (up to `ms` from now) off the line.
void Drain(HANDLE port, DWORD ms) {
    COMMTIMEOUTS now = {MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(port, &now);
    Sleep(ms);
    char buf[256];
    DWORD got = 0;
    while (ReadFile(port, buf, sizeof buf, &got, nullptr) && got > 0) {
    }
}

std::string TimeoutsText(const COMMTIMEOUTS& t) {
    return std::to_string(t.ReadIntervalTimeout) + "," + std::to_string(t.ReadTotalTimeoutMultiplier) +
           "," + std::to_string(t.ReadTotalTimeoutConstant) + "," +
           std::to_string(t.WriteTotalTimeoutMultiplier) + "," +
           std::to_string(t.WriteTotalTimeoutConstant);
}

// One timed read: the peer is asked to send, then `ask` bytes are read with `t` in force.
// The detail is the count that came.
void ReadCase(const std::string& name, const COMMTIMEOUTS& t, const std::string& sends, DWORD ask,
              DWORD settleMs, DWORD drainMs, bool useDefaults = false) {
    HANDLE port = OpenPort();
    if (!IsValid(port)) {
        Report(name, Took(false), "noport");
        return;
    }
    COMMTIMEOUTS copy = t;
    if (!useDefaults && !SetCommTimeouts(port, &copy)) {
        Report(name, Took(false), "set");
        CloseHandle(port);
        return;
    }
    Command(port, "@" + sends + ";");
    if (settleMs) Sleep(settleMs);
    char buf[64];
    DWORD got = 0;
    Outcome o = Took(ReadFile(port, buf, ask, &got, nullptr) != FALSE);
    Report(name, o, "got" + std::to_string(got));
    Drain(port, drainMs);
    CloseHandle(port);
}

void SerialCases() {
    {
        HANDLE port = OpenPort();
        Outcome o = Took(IsValid(port));
        Report("serial.open", o);
        if (!o.ok) return;
        HANDLE second = OpenPort();
        Report("serial.open.second", Took(IsValid(second)));
        if (IsValid(second)) CloseHandle(second);
        COMMTIMEOUTS t = {};
        Outcome g = Took(GetCommTimeouts(port, &t) != FALSE);
        Report("serial.defaults", g, TimeoutsText(t));
        COMMTIMEOUTS all = {MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
        Report("serial.set.all_read_fields_maxdword", Took(SetCommTimeouts(port, &all) != FALSE));
        COMMTIMEOUTS mine = {5, 6, 7, 8, 9};
        SetCommTimeouts(port, &mine);
        COMMTIMEOUTS back = {};
        GetCommTimeouts(port, &back);
        Report("serial.set_then_get", Took(true), TimeoutsText(back));
        DWORD done = 0;
        Outcome w = Took(WriteFile(port, "0123456789", 10, &done, nullptr) != FALSE);
        Report("serial.write", w, "done" + std::to_string(done));
        Report("flush.serial", Took(FlushFileBuffers(port) != FALSE));
        Report("size.serial", Took(GetFileSize(port, nullptr) != INVALID_FILE_SIZE));
        CloseHandle(port);
        port = OpenPort();
        GetCommTimeouts(port, &back);
        Report("serial.reopen.defaults", Took(IsValid(port)), TimeoutsText(back));
        CloseHandle(port);
    }
    {
        HANDLE f = Open(Path("io\\five.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        COMMTIMEOUTS t = {MAXDWORD, 0, 0, 0, 0};
        Report("serial.set.on_a_file", Took(SetCommTimeouts(f, &t) != FALSE));
        CloseHandle(f);
    }
    // The driver's defaults: 2 bytes at once and 2 more after 400 ms, 4 asked.
    ReadCase("serial.read.defaults", {}, "0:2,400:2", 4, 0, 100, true);
    // Return at once with what has come.
    ReadCase("serial.read.immediate.nothing", {MAXDWORD, 0, 0, 0, 0}, "600:1", 8, 0, 800);
    ReadCase("serial.read.immediate.waiting_bytes", {MAXDWORD, 0, 0, 0, 0}, "0:3", 8, 300, 100);
    // Bytes there at once; else the first to come within the constant.
    ReadCase("serial.read.first_byte.waiting_bytes", {MAXDWORD, MAXDWORD, 1000, 0, 0}, "0:3", 8, 300, 100);
    ReadCase("serial.read.first_byte.comes", {MAXDWORD, MAXDWORD, 1000, 0, 0}, "100:1,600:1", 8, 0, 800);
    ReadCase("serial.read.first_byte.none", {MAXDWORD, MAXDWORD, 300, 0, 0}, "900:1", 8, 0, 1000);
    // Total time-outs.
    ReadCase("serial.read.total_constant", {0, 0, 400, 0, 0}, "100:1,900:1", 4, 0, 1000);
    ReadCase("serial.read.total_multiplier", {0, 100, 0, 0, 0}, "100:1,900:1", 4, 0, 1000);
    ReadCase("serial.read.total_count_arrives", {0, 0, 2000, 0, 0}, "100:2,200:2", 4, 0, 100);
    // The gap between bytes.
    ReadCase("serial.read.interval.gap", {200, 0, 0, 0, 0}, "0:1,50:1,900:1", 4, 0, 1000);
    ReadCase("serial.read.interval.before_first_byte", {200, 0, 0, 0, 0}, "700:1,750:1", 4, 0, 900);
    ReadCase("serial.read.interval_and_total.before_first_byte", {200, 0, 1500, 0, 0}, "700:1", 4, 0, 900);
}

// --- The child's side ------------------------------------------------------------------

// The other process's part: the code of its outcome (the exit code for "exit").
DWORD ChildMain(const std::vector<std::string>& w) {
    auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    auto num = [&](size_t i) { return static_cast<DWORD>(std::strtoul(arg(i).c_str(), nullptr, 10)); };
    const std::string role = arg(0);
    if (role == "exit") return num(1);
    if (role == "sharetry") return ChildShareTry(U(arg(1)), arg(2), U(arg(3)));
    if (role == "delete") return DeleteFileW(U(arg(1)).c_str()) ? 0 : GetLastError();
    if (role == "move")
        return MoveFileW(U(arg(1)).c_str(), U(arg(2)).c_str()) ? 0 : GetLastError();
    if (role == "hold") {  // hold PATH ACCESS-BITS(1 r, 2 w) SHARE READY GO
        const DWORD bits = num(2);
        const DWORD access = (bits & 1 ? GENERIC_READ : 0) | (bits & 2 ? GENERIC_WRITE : 0);
        HANDLE h = Open(U(arg(1)), access, num(3), OPEN_EXISTING);
        const DWORD err = IsValid(h) ? 0 : GetLastError();
        MakeFile(U(arg(4)));
        const bool told = AwaitFile(U(arg(5)));
        if (IsValid(h)) CloseHandle(h);
        return told ? err : kChildLost;
    }
    if (role == "waitgo") {  // waitgo READY GO
        MakeFile(U(arg(1)));
        return AwaitFile(U(arg(2))) ? 5 : kChildLost;
    }
    if (role == "mutexcreate") {
        SetLastError(0);
        HANDLE m = CreateMutexW(nullptr, FALSE, U(arg(1)).c_str());
        const DWORD err = GetLastError();
        if (!m) return kChildLost + 1;
        CloseHandle(m);
        return err;
    }
    if (role == "mutexwait") {
        HANDLE m = CreateMutexW(nullptr, FALSE, U(arg(1)).c_str());
        if (!m) return kChildLost;
        const DWORD r = WaitForSingleObject(m, num(2));
        if (r == WAIT_OBJECT_0) ReleaseMutex(m);
        CloseHandle(m);
        return r;
    }
    if (role == "mutexabandon") {
        HANDLE m = CreateMutexW(nullptr, FALSE, U(arg(1)).c_str());
        if (!m || WaitForSingleObject(m, kChildWaitMs) != WAIT_OBJECT_0) return kChildLost;
        return 0;  // ends owning it
    }
    if (role == "reghold") {  // reghold SUBKEY READY GO
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, U(arg(1)).c_str(), 0, KEY_READ, &key);
        MakeFile(U(arg(2)));
        const bool told = AwaitFile(U(arg(3)));
        if (rc == ERROR_SUCCESS) RegCloseKey(key);
        return told ? static_cast<DWORD>(rc) : kChildLost;
    }
    return kChildLost + 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "child") continue;
        const Text report = U(args[i + 1]);
        const std::vector<std::string> words(args.begin() + static_cast<long>(i) + 2, args.end());
        const DWORD code = ChildMain(words);
        if (!words.empty() && words[0] == "exit") return static_cast<int>(code);
        return MakeFile(report, std::to_string(code)) ? 0 : 1;
    }
    int drivePrefix = 0;
    for (size_t i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--drive-prefix") drivePrefix = std::atoi(args[i + 1].c_str());
        if (args[i] == "--only") g_only = args[i + 1];
    }
    MakeDir(kBase);
    MakeDir(Path("sig"));
    const std::vector<std::pair<const char*, std::function<void()>>> groups = {
        {"share", ShareCases},
        {"open", OpenFileCases},
        {"move", MoveCases},
        {"disp", DispositionCases},
        {"name", [&] { NameCases(drivePrefix); }},
        {"attr", AttributeCases},
        {"io", IoCases},
        {"mutex", MutexCases},
        {"proc", ProcessCases},
        {"reg", RegistryCases},
        {"serial", SerialCases},
    };
    for (const auto& [name, run] : groups) {
        (void)name;
        run();
    }
    std::printf("end %d\n", g_printed);
    return 0;
}
