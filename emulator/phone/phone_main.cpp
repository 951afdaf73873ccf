// lumenframe-phone: the emulated phone. Prepares the device root, starts the screen
// server and the home screen, and ends them all when it ends.
//
//   lumenframe-phone [--device DIR] [--headless] [--script FILE] [--seconds N] [--seed N]
//                    [--modem DEVICE] [--app PROGRAM] [--no-home] [--help]

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/phone/phone.h"
#include "emulator/phone/setup/device_setup.h"

namespace {

namespace fs = std::filesystem;

// The same flags, in the same order and words, as the README's table of flags.
void Usage(FILE* to) {
    // Goes to stdout when asked for with --help, and to stderr after an unknown argument.
    std::fprintf(to,
                 "usage: lumenframe-phone [FLAGS]\n"
                 "  --device DIR    the device root (default $XDG_DATA_HOME/lumenframe/device,\n"
                 "                  else ~/.local/share/lumenframe/device)\n"
                 "  --headless      no window, even with a display\n"
                 "  --script FILE   run an automation script, then end the phone with the script's status\n"
                 "  --seconds N     run N seconds, save a screenshot in <device>/.emulator/shots/,\n"
                 "                  print its path, exit 0\n"
                 "  --seed N        seed the phone's random generator with N in every program, so that\n"
                 "                  a run repeats (the first picture shown, say)\n"
                 "  --modem DEVICE  use a real serial device as the modem port COM9:\n"
                 "  --app PROGRAM   start PROGRAM instead of the home screen (tests)\n"
                 "  --no-home       start no app (the phone is driven from outside, over the socket)\n"
                 "  --help          print this and exit\n");
}

std::string DefaultDeviceRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts, as the XDG convention asks. Unset, empty or relative falls
    // through to HOME, and an unset or empty HOME to /tmp.
    if (xdg && *xdg == '/') return std::string(xdg) + "/lumenframe/device";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/lumenframe/device";
}

fs::path ExeDir() {
    char buf[PATH_MAX];
    // readlink does not end the string with a zero, so one byte is held back for the line below.
    // On failure the result is ".", and Find then looks from the current folder.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return fs::path(buf).parent_path();
}

// A file built beside this program, or installed into the emulator's library folder.
std::string Find(const std::string& name) {
    if (name.empty()) return {};
    // Tried in this order, so a file in the build folder wins over an installed one. Not found
    // gives an empty string, which callers must check for or pass on.
    fs::path dir = ExeDir();
    for (const fs::path& p : {dir / name, dir / ".." / "lib" / name,
                              dir / ".." / LUMENFRAME_INSTALL_LIBDIR / name}) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    }
    return {};
}

// The device root, made when missing, and its emulator's folder, made when missing and
// otherwise checked before anything in it is changed: a folder of this user's, never a
// link, since the phone has none. Empty when the root can be used, else why not.
std::string RootProblem(const std::string& device, fs::path* root) {
    std::error_code ec;
    fs::create_directories(device, ec);
    if (ec) return ec.message();
    *root = fs::weakly_canonical(fs::absolute(device), ec);
    if (ec) return ec.message();
    struct stat st {};
    // stat follows links, so the root itself may be reached through one. The state folder is
    // looked at with lstat below, which sees the link itself and lets the check refuse it.
    if (stat(root->c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    const std::string state = (*root / ".emulator").string();
    if (lstat(state.c_str(), &st) != 0) {
        if (errno != ENOENT) return state + ": " + std::strerror(errno);
        // 0700 keeps other users out. EEXIST is accepted because another phone may have made the
        // folder since the lstat; the second lstat then fills st with what is there now, for the
        // checks below.
        if (mkdir(state.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot make " + state + ": " + std::strerror(errno);
        if (lstat(state.c_str(), &st) != 0) return state + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode))
        return state + " is a symbolic link, and the phone has no links: the emulator's folder "
                       "must be a folder of its own";
    if (!S_ISDIR(st.st_mode)) return state + " is not a folder";
    // Compared with the effective user, the one that file access is decided by.
    if (st.st_uid != geteuid()) return state + " belongs to another user";
    return {};
}

}  // namespace

// Reads the flags, settles the device root and loads the script before the phone starts, so
// mistakes there end the program before a socket or an app exists. It returns 2 for a wrong
// command line, 1 when something needed cannot be used, else what Run returns.
int main(int argc, char** argv) {
    std::string device = DefaultDeviceRoot();
    std::string scriptPath, app, modem;
    bool headless = false, noHome = false;
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as a
        // flag. When there is none it ends the program with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumenframe-phone: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--device") device = value();
        else if (a == "--headless") headless = true;
        else if (a == "--script") scriptPath = value();
        else if (a == "--app") app = value();
        else if (a == "--no-home") noHome = true;
        else if (a == "--modem") modem = value();
        else if (a == "--seconds") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // *end is set when text follows the digits, so "10s" is refused. An empty value parses
            // as 0 and is refused as well. The upper bound also catches strtol's overflow result
            // and keeps int(n) exact.
            if (!end || *end || n <= 0 || n > 86400) {
                std::fprintf(stderr, "lumenframe-phone: --seconds needs a positive number\n");
                return 2;
            }
            seconds = int(n);
        } else if (a == "--seed") {
            std::string v = value();
            char* end = nullptr;
            // strtoul sets errno only on failure, so an old ERANGE would otherwise be taken for
            // its own.
            errno = 0;
            unsigned long n = std::strtoul(v.c_str(), &end, 10);
            // Here 0 is a valid number, so an empty value needs its own test. The minus sign is
            // refused because strtoul would accept it and wrap "-1" to a huge value. The last test
            // matters where unsigned long is wider than unsigned int.
            if (v.empty() || v[0] == '-' || !end || *end || errno == ERANGE || n > UINT_MAX) {
                std::fprintf(stderr, "lumenframe-phone: --seed needs a number from 0 to %u\n", UINT_MAX);
                return 2;
            }
            // Every program of the device inherits it (LUMENFRAME_RANDOM_SEED).
            emu::SetFixedRandomSeed(static_cast<unsigned int>(n));
        } else if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "lumenframe-phone: unknown argument %s\n", a.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Programs copied into the device root (config.exe) and the widget library find the
    // emulator's libraries through this when the installed prefix has moved.
    std::string toolkit = Find("libmzfc.so");
    if (!toolkit.empty()) {
        std::string dirs = fs::path(toolkit).parent_path().string();
        const char* old = std::getenv("LD_LIBRARY_PATH");
        // The emulator's folder comes first: with "/a" set before, the result is "<folder>:/a".
        // The loader of this process has read the variable already, so the change serves the
        // programs started later.
        if (old && *old) dirs += std::string(":") + old;
        setenv("LD_LIBRARY_PATH", dirs.c_str(), 1);
    }

    fs::path root;
    if (std::string why = RootProblem(device, &root); !why.empty()) {
        std::fprintf(stderr, "lumenframe-phone: cannot use %s as the device root: %s\n",
                     device.c_str(), why.c_str());
        return 1;
    }
    // Must come before Run: Start asks for the emulator's folder without naming a root.
    emu::SetDeviceRoot(root.string());

    emu::PhoneOptions opt;
    opt.deviceRoot = root.string();
    opt.modemDevice = modem;
    if (!scriptPath.empty()) {
        std::string error;
        opt.script = emu::Script::Load(fs::absolute(scriptPath).string(), &error);
        if (!opt.script) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }

    // Only stored here; Phone::Start calls it once it holds the socket. A file that Find does not
    // locate is handed on as an empty path, and warnings are printed without stopping the start.
    opt.prepare = [](std::string* error) {
        emu::Deliverables files;
        files.widgetLibrary = Find(LUMENFRAME_WIDGET_FILE);
        files.settingsProgram = Find(LUMENFRAME_CONFIG_FILE);
        files.fileBrowser = Find(LUMENFRAME_FILE_BROWSER_FILE);
        std::vector<std::string> warnings;
        if (!emu::DeviceSetup::Prepare(files, &warnings, error)) return false;
        for (const auto& w : warnings) std::fprintf(stderr, "lumenframe-phone: %s\n", w.c_str());
        return true;
    };

    if (app.empty() && !noHome) {
        app = Find("lumenframe-home");
        if (app.empty()) {
            std::fprintf(stderr, "lumenframe-phone: the home screen (lumenframe-home) is not built\n");
            return 1;
        }
    }
    // The value of --app is one program name, not split at spaces, and it gets no arguments. With
    // --no-home the list stays empty, even when --app was given.
    if (!noHome) opt.app = {app};

    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    bool noDisplay = !(display && *display) && !(wayland && *wayland);
    opt.headless = headless || noDisplay;
    opt.seconds = seconds;
    // A script or a time limit gives a headless run its own end and result; without either,
    // periodic screenshots are the way to see the phone.
    if (opt.headless && scriptPath.empty() && seconds == 0) {
        opt.shotEverySeconds = 5;
        std::printf("lumenframe-phone: running headless%s; a screenshot every 5 s goes to %s "
                    "(Ctrl+C ends)\n", noDisplay && !headless ? " (no display)" : "",
                    (root / ".emulator/shots/latest.png").c_str());
        std::fflush(stdout);
    }
    emu::Phone phone;
    return phone.Run(std::move(opt));
}
