// faults_store_agent: one side of the settings file for the save-kill test, as its own
// program on the device named by LUMENFRAME_DEVICE_ROOT.
//
//   faults_store_agent save FD   the settings program: saves the two records in turn for
//                                ever through g_widgetConfig; one byte to FD once started
//   faults_store_agent read A B  the loaders: in turn reloads g_widgetConfig (the widget)
//                                and constructs a fresh settings object (the settings
//                                program's start) until SIGTERM, then prints
//                                "reads R held H first F second S bad B" and the first bad
//                                load; A and B (host paths) hold the bytes of the two files
//                                a load may find, whose settings count as first and second
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/common/settings_record.h"

// Constructed before main, reading the file, as in both deliverables.
CWidgetConfig g_widgetConfig;

namespace {

volatile sig_atomic_t g_stop = 0;

void OnTerm(int) { g_stop = 1; }

std::string Describe(const testsettings::Snapshot& s) {
    std::string out = std::to_string(s.across) + "x" + std::to_string(s.down) + " border " +
                      std::to_string(s.border) + " period " + std::to_string(s.period) + ", " +
                      std::to_string(s.paths.size()) + " paths, " +
                      std::to_string(s.phones.size()) + " phones";
    if (!s.paths.empty()) out += ", last path of " + std::to_string(s.paths.back().size()) + " units";
    return out;
}

int Save(int readyFd) {
    const char c = 's';
    if (write(readyFd, &c, 1) != 1) return 2;
    close(readyFd);
    for (bool second = true;; second = !second) {
        testsettings::Apply(g_widgetConfig, second);
        g_widgetConfig.SaveSettings();  // fails now and then while the reader holds the file
    }
}

// The settings that a load of a file holding `bytes` gives.
testsettings::Snapshot SettingsOfBytes(const std::string& bytes) {
    CWidgetConfig c;
    std::u16string text((bytes.size() + 1) / 2 + 1, u'\0');
    bytes.copy(reinterpret_cast<char*>(text.data()), bytes.size());
    text[bytes.size() / 2] = 0;  // an odd last byte is not read
    c.iniFile.ClearLines();
    c.iniFile.ParseText(text.data(), static_cast<int>(bytes.size() / 2));
    c.LoadSettings();
    return testsettings::Take(c);
}

std::string ReadHostFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Read(const char* firstFile, const char* secondFile) {
    struct sigaction sa = {};
    sa.sa_handler = OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
    const testsettings::Snapshot first = SettingsOfBytes(ReadHostFile(firstFile));
    const testsettings::Snapshot second = SettingsOfBytes(ReadHostFile(secondFile));
    const testsettings::Snapshot defaults = testsettings::Defaults();
    long reads = 0, held = 0, seenFirst = 0, seenSecond = 0, bad = 0;
    std::string firstBad;
    for (bool widget = true; !g_stop; widget = !widget) {
        CWidgetConfig* fresh = nullptr;
        if (widget) g_widgetConfig.Reload();
        else fresh = new CWidgetConfig;
        const CWidgetConfig& loaded = widget ? g_widgetConfig : *fresh;
        const testsettings::Snapshot got = testsettings::Take(loaded);
        const bool empty = loaded.iniFile.lines.empty();
        delete fresh;
        ++reads;
        bool ok;
        if (empty) {
            ok = got == defaults;
            ++held;
        } else if (got == first) {
            ok = true;
            ++seenFirst;
        } else {
            ok = got == second;
            seenSecond += ok;
        }
        if (!ok && bad++ == 0) firstBad = Describe(got);
    }
    std::printf("reads %ld held %ld first %ld second %ld bad %ld\n", reads, held, seenFirst,
                seenSecond, bad);
    if (bad) std::printf("first bad load: %s\n", firstBad.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "save") == 0) return Save(std::atoi(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "read") == 0) return Read(argv[2], argv[3]);
    std::fprintf(stderr, "usage: faults_store_agent save FD | read FIRST SECOND\n");
    return 2;
}
