// faults_store_agent: one side of the settings file for the save-kill test, as its own
// program on the device named by LUMENFRAME_DEVICE_ROOT.
//
//   faults_store_agent save FD   the settings program: saves the two records in turn for
//                                ever through g_widgetConfig; one byte to FD once started
//   faults_store_agent read      the loaders: in turn reloads g_widgetConfig (the widget)
//                                and constructs a fresh settings object (the settings
//                                program's start) until SIGTERM, then prints
//                                "reads R held H first F second S bad B" and the first bad load
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/faults/fault_settings.h"

// Constructed before main, reading the file, as in both deliverables.
CWidgetConfig g_widgetConfig;

namespace {

volatile sig_atomic_t g_stop = 0;

void OnTerm(int) { g_stop = 1; }

std::string Describe(const faults::Snapshot& s) {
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
        faults::Apply(g_widgetConfig, second);
        g_widgetConfig.SaveSettings();  // fails now and then while the reader holds the file
    }
}

int Read() {
    struct sigaction sa = {};
    sa.sa_handler = OnTerm;
    sigaction(SIGTERM, &sa, nullptr);
    const faults::Snapshot first = faults::Record(false), second = faults::Record(true);
    const faults::Snapshot defaults = faults::Defaults();
    long reads = 0, held = 0, seenFirst = 0, seenSecond = 0, bad = 0;
    std::string firstBad;
    for (bool widget = true; !g_stop; widget = !widget) {
        CWidgetConfig* fresh = nullptr;
        if (widget) g_widgetConfig.Reload();
        else fresh = new CWidgetConfig;
        const CWidgetConfig& loaded = widget ? g_widgetConfig : *fresh;
        const faults::Snapshot got = faults::Take(loaded);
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
    if (argc == 2 && std::strcmp(argv[1], "read") == 0) return Read();
    std::fprintf(stderr, "usage: faults_store_agent save FD | read\n");
    return 2;
}
