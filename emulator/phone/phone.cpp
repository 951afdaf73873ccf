/*
 * Runs one emulated phone from start to end around a single poll loop. Run calls Start, Loop and
 * StopApps in that order, and goes straight to StopApps when Start fails. Start claims the socket
 * before it prepares the device or starts a program. Loop then sleeps until a descriptor or a due
 * time wakes it, serves apps, modem, links and input, moves the current command on and redraws
 * what changed. Handlers mostly leave marks in shared members (m_status with m_statusChanged,
 * m_socketQueue, m_quit) that a later step of the loop picks up.
 */
#include "emulator/phone/phone.h"

#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/exec_wrapper.h"
#include "emulator/device/time_scale.h"
#include "emulator/device/utf_text.h"
#include "emulator/screen/headless_backend.h"
#if LUMENFRAME_SDL
#include "emulator/screen/sdl_backend.h"
#endif

namespace emu {
namespace {

// The type the language lets a signal handler write while the main code reads it.
volatile sig_atomic_t g_stopSignal = 0;
int g_stopFd = -1;  // readable once a stop signal came, so the loop's wait sees it

// Runs in signal context, so it keeps to a flag and write(), which is async-signal-safe. The flag
// goes first: whoever is woken by the descriptor finds it set.
void OnStopSignal(int) {
    g_stopSignal = 1;
    uint64_t one = 1;
    ssize_t n = write(g_stopFd, &one, sizeof one);
    (void)n;
}

// Called as a raw system call. The result is negative when the process no longer exists, and
// callers take that as ended. A pidfd stays tied to its process, where a bare pid may be reused.
int PidFd(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

// Asks without waiting (timeout 0). A pidfd turns readable when its process exits, even before it
// is reaped, so true does not replace waitpid.
bool Ended(int pidfd) {
    if (pidfd < 0) return true;
    pollfd p = {pidfd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Monotonic, so setting the wall clock neither shortens nor stretches a deadline. Compare these
// values only with each other, never with wall time.
uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// How long a script waits for the home screen's first frame, and how long the apps are
// given to end once asked, as a phone's shutdown gives them: both in the phone's own time,
// stretched where its programs run emulated.
constexpr uint64_t kFirstFrameTimeoutMs = 60000;
constexpr uint64_t kQuitGraceMs = 5000;

// The next change of the status bar's clock (the start of the next minute, wall time).
uint64_t MsToNextMinute() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // At 59.2 s into a minute this is 59200, and the result is 60000 - 59200 + 5 = 805 ms. The
    // extra 5 ms put the wake-up just past the change, so the new minute is what gets drawn.
    uint64_t intoMinute = uint64_t(ts.tv_sec % 60) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
    return 60000 - intoMinute + 5;
}

}  // namespace

Phone::~Phone() { StopApps(); }

int Phone::Run(PhoneOptions options) {
    m_opt = std::move(options);
    std::string error;
    if (!Start(&error)) {
        std::fprintf(stderr, "lumenframe-phone: %s\n", error.c_str());
        // The app is the last thing Start launches, so after a failed start only apps that
        // connected by themselves can be left to end.
        StopApps();
        return 1;
    }
    Loop();
    StopApps();
    // The terminal goes with the phone: COM9: must not name a stale one.
    SetSerialPortPath(u"COM9:", "");
    return m_exitCode;
}

// Brings the parts up in an order that matters: signals, socket, folder, device preparation,
// modem, display and finally the app. On false the parts already up stay as they are, and Run
// cleans up.
bool Phone::Start(std::string* error) {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a socket whose app has gone then fails with EPIPE instead of ending the phone.
    signal(SIGPIPE, SIG_IGN);
    g_stopSignal = 0;
    // Made once per process and kept for a later Run. Non-blocking, so the handler's write cannot
    // hang; close-on-exec, so started programs do not inherit it.
    if (g_stopFd < 0) g_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // The socket's listen checks the emulator's folder (this user's, no link) before it
    // makes it private; nothing here changes it before that.
    if (!m_server.Listen(m_opt.deviceRoot, error)) return false;
    std::optional<std::string> state = EmulatorStateDir();
    if (!state) {
        *error = "cannot make the emulator's folder in " + m_opt.deviceRoot + ": " + std::strerror(errno);
        return false;
    }
    // Before the preparation, which a linked folder may stop.
    TellLinks(m_links.Start());
    if (m_links.Bounded())
        std::fprintf(stderr, "lumenframe-phone: \\Disk\\photo or \\widgets\\photo holds more than a start looks "
                             "through (%zu entries, %zu folders); links beyond go untold\n",
                     DeviceLinkWatch::kMaxEntries, DeviceLinkWatch::kMaxFolders);
    if (m_opt.prepare && !m_opt.prepare(error)) return false;
    // Only parses and queues. A line that does not parse is answered here; a good one gets its
    // reply from Loop once the command has finished, which is why client and request travel with
    // it.
    m_server.onCommand = [this](int client, uint32_t request, const std::string& line) {
        std::string why;
        std::optional<ScriptCommand> cmd = Script::ParseLine(line, 0, "", &why);
        if (!cmd) {
            m_server.ReplyCommand(client, request, false, why.empty() ? "empty command" : why);
            return;
        }
        m_socketQueue.push_back({client, request, std::move(*cmd)});
    };

    if (!m_opt.modemDevice.empty()) {
        // A real modem answers on COM9:; the emulated one stays closed.
        if (access(m_opt.modemDevice.c_str(), R_OK | W_OK) != 0) {
            *error = "cannot use " + m_opt.modemDevice + " as the modem: " + std::strerror(errno);
            return false;
        }
        if (!SetSerialPortPath(u"COM9:", m_opt.modemDevice)) {
            *error = "cannot publish " + m_opt.modemDevice + " as COM9:";
            return false;
        }
        m_status.modem.push_back("COM9: " + m_opt.modemDevice);
    } else if (!m_modem.Open(*state + "/modem.log", error)) {
        return false;
    }
    // Set after Open, yet before Loop first calls OnReadable, which is what takes the bytes.
    // m_modemLines is given each line, while the strip's list keeps the latest 8.
    m_modem.onLine = [this](const std::string& line) {
        m_modemLines.Add(line);
        m_status.modem.push_back(line);
        while (m_status.modem.size() > 8) m_status.modem.pop_front();
        m_statusChanged = true;
    };
    m_modem.onDial = [this](const std::string& number) {
        m_status.lastDial = number;
        m_status.dials.push_back(number);
        while (m_status.dials.size() > 4) m_status.dials.pop_front();
        m_statusChanged = true;
        std::printf("lumenframe-phone: dialled %s\n", number.c_str());
        // Flushed at once, since stdout is buffered in blocks when it goes to a pipe or file.
        std::fflush(stdout);
    };
    if (m_opt.modemDevice.empty() && !SetSerialPortPath(u"COM9:", m_modem.PortPath())) {
        *error = "cannot publish the modem as COM9:";
        return false;
    }
    // The phone starts unlocked; the gate keeps what it was set to, which an earlier run
    // may have left closed: then no picture changes, so the start says so.
    SetShellLocked(false);
    switch (GetSwitchGateState()) {
        case SwitchGateState::Open: m_status.gate = "open"; break;
        case SwitchGateState::Closed:
            m_status.gate = "closed";
            std::fprintf(stderr, "lumenframe-phone: the switch gate is closed, as an earlier run left it: "
                                 "the picture does not change until it opens (F2, or 'gate open' in a script)\n");
            break;
        case SwitchGateState::Absent:
            m_status.gate = "absent";
            std::fprintf(stderr, "lumenframe-phone: the switch gate is absent, as an earlier run left it "
                                 "(F2, or 'gate open' in a script, brings it back)\n");
            break;
    }

    if (!m_opt.headless) {
        std::string why;
#if LUMENFRAME_SDL
        m_backend = SdlBackend::Open(&why);
#else
        why = "built without SDL2";
#endif
        if (!m_backend) {
            std::fprintf(stderr, "lumenframe-phone: no display (%s); running headless\n", why.c_str());
            // Reached when a window was wanted but could not be opened. Without a script, a time
            // limit or periodic shots the run would show nothing, so it gets a screenshot every 5
            // s.
            if (!m_opt.script && m_opt.seconds == 0 && m_opt.shotEverySeconds == 0) {
                m_opt.shotEverySeconds = 5;
                std::printf("lumenframe-phone: a screenshot every 5 s goes to %s (Ctrl+C ends)\n",
                            ShotPath("latest").c_str());
                std::fflush(stdout);
            }
        }
    }
    if (!m_backend) m_backend = std::make_unique<HeadlessBackend>();
    m_automation = std::make_unique<Automation>(m_server, *this);
    // Taken right before the app starts, so the first frame's limit and the run time do not count
    // the preparation. The first periodic shot comes one full interval later.
    m_startMs = NowMs();
    m_lastShotMs = m_startMs;
    StartApp();
    return true;
}

void Phone::StartApp() {
    if (m_opt.app.empty()) return;
    pid_t pid = fork();
    if (pid == 0) {
        // Set here and again in the parent, because either may run first after the fork. Whichever
        // it is, the group exists by the time StopApps signals it.
        setpgid(0, 0);
        // Should the phone be killed outright, its app goes too, even one that is blocked.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // argv points into these strings, so the vector must stay alive and unchanged until
        // execvp. The null pointer at the end is what marks the end of the arguments.
        std::vector<std::string> command = WrappedCommand(m_opt.app);
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "lumenframe-phone: cannot start %s: %s\n", argv[0], std::strerror(errno));
        // _exit skips the exit handlers and the stdio buffers copied from the phone, which would
        // otherwise run or be written twice. 127 is the shell's status for a command that cannot
        // be run.
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);
        m_app = pid;
        m_appPidfd = PidFd(pid);
    }
}

// May be called again, as the destructor does after Run: m_app and m_appPidfd are -1 by then, so
// the started app is not signalled or closed twice.
void Phone::StopApps() {
    // As the phone's shutdown: every app is asked to end (the toolkit takes SIGTERM as a
    // quit request between two units of work, so a save under way completes) and is
    // served meanwhile, since an app that ends may still present or ask; then whatever is
    // left is ended.
    std::vector<pid_t> pids;
    for (uint32_t p : m_server.AppPids())
        if (pid_t(p) != getpid()) pids.push_back(pid_t(p));
    // The started app may never have connected to the screen, so the server's list alone could
    // miss it. The search keeps it from being asked twice.
    if (m_app > 0 && std::find(pids.begin(), pids.end(), m_app) == pids.end()) pids.push_back(m_app);
    std::vector<int> watch;  // pidfds, parallel to asked
    std::vector<pid_t> asked;
    for (pid_t p : pids) {
        // Opened before the signal, so that the end can be watched for however quickly it comes.
        int fd = PidFd(p);
        if (fd < 0) continue;  // gone already
        watch.push_back(fd);
        asked.push_back(p);
        kill(p, SIGTERM);
    }
    uint64_t deadline = NowMs() + ScaledMs(kQuitGraceMs);
    std::vector<pollfd> fds;
    for (;;) {
        // True for an empty list as well: with no app to end, the loop stops at once.
        bool all = std::all_of(watch.begin(), watch.end(), Ended);
        uint64_t now = NowMs();
        if (all || now >= deadline) break;
        fds.clear();
        m_server.AddPollFds(fds);
        // The pidfds are there to cut the sleep short when an app ends; the test at the top of the
        // loop decides who is still running.
        for (int fd : watch) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), int(deadline - now)) < 0 && errno != EINTR) break;
        m_server.OnPoll(fds);
    }
    for (size_t i = 0; i < watch.size(); ++i) {
        // A process that has not ended still owns its pid, so the kill below cannot hit a newer
        // process with the same number.
        if (!Ended(watch[i])) {
            std::fprintf(stderr, "lumenframe-phone: pid %d did not end when asked (within %llu s); "
                         "ending it\n", int(asked[i]),
                         static_cast<unsigned long long>(ScaledMs(kQuitGraceMs) / 1000));
            kill(asked[i], SIGKILL);
        }
        close(watch[i]);
    }
    if (m_app > 0) {
        // The started app's group (a program it started that is no app of the screen).
        kill(-m_app, SIGKILL);
        int st = 0;
        waitpid(m_app, &st, 0);
        m_app = -1;
    }
    if (m_appPidfd >= 0) close(m_appPidfd);
    m_appPidfd = -1;
}

std::string Phone::NewShotPath() const {
    // Every screenshot the phone names itself: shot-<local date>-<time>, -2, -3... when
    // that second has one already.
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stem[64];
    std::strftime(stem, sizeof stem, "shot-%Y%m%d-%H%M%S", &tm);
    std::string path = ShotPath(stem);
    for (int n = 2; std::filesystem::exists(path); ++n) path = ShotPath(stem + ("-" + std::to_string(n)));
    return path;
}

// Makes the folder on each call. A failure here is not reported; it shows when SaveShot cannot
// write the file.
std::string Phone::ShotPath(const std::string& stem) const {
    std::string dir = m_opt.deviceRoot + "/.emulator/shots";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir + "/" + stem + ".png";
}

// Start passes the links it finds and Loop those that turn up later. The strip's list gets them
// all; of 11 links in one call the terminal names 8 and adds "3 more".
void Phone::TellLinks(const std::vector<DeviceLink>& links) {
    // Told one by one up to a few lines, counted beyond (a folder of linked photos).
    constexpr size_t kLines = 8;
    for (size_t i = 0; i < links.size(); ++i) {
        const std::string path = ToUtf8Lossy(links[i].devicePath);
        m_status.links.push_back(path);
        if (i < kLines)
            std::fprintf(stderr, "lumenframe-phone: %s is a link (to %s): the phone has no links, so it ignores "
                                 "it and what it leads to; copy the file or folder in instead\n",
                         path.c_str(), links[i].target.c_str());
    }
    if (links.size() > kLines)
        std::fprintf(stderr, "lumenframe-phone: and %zu more links, which the phone ignores too\n",
                     links.size() - kLines);
    if (!links.empty()) m_statusChanged = true;
}

// Shared by the toggle key and the automation. m_status changes only after the write succeeded, so
// the strip does not show a lock that was not set.
bool Phone::SetLocked(bool locked, std::string* error) {
    if (!SetShellLocked(locked)) {
        *error = "cannot write the lock state";
        return false;
    }
    m_status.locked = locked;
    m_statusChanged = true;
    return true;
}

// A word other than "closed" or "absent" selects Open. The strip shows the word as it was given,
// once the gate has been set.
bool Phone::SetGate(const std::string& state, std::string* error) {
    SwitchGateState s = state == "closed" ? SwitchGateState::Closed
                        : state == "absent" ? SwitchGateState::Absent : SwitchGateState::Open;
    if (!SetSwitchGateState(s)) {
        *error = "cannot set the switch gate";
        return false;
    }
    m_status.gate = state;
    m_statusChanged = true;
    return true;
}

bool Phone::SaveShot(const std::string& path, std::string* error) {
    // Composes the whole picture afresh from the current windows, so it works headless too, where
    // Loop does not call Update.
    m_screen.Compose(m_server.Windows(), m_status);
    if (!m_screen.SavePng(path)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

void Phone::HandleInput(const BackendInput& in, uint64_t now) {
    using K = BackendInput::Kind;
    std::string error;
    switch (in.kind) {
        case K::TouchDown: m_server.Touch(screenproto::EventKind::TouchDown, in.x, in.y, now); break;
        case K::TouchMove: m_server.Touch(screenproto::EventKind::TouchMove, in.x, in.y, now); break;
        case K::TouchUp: m_server.Touch(screenproto::EventKind::TouchUp, in.x, in.y, now); break;
        case K::Key: m_server.Key(in.key, now); break;
        case K::Text: m_server.Text(ToUtf16(in.text), now); break;
        // Flips the state last written successfully, so after a failure the next press tries the
        // same change again.
        case K::ToggleLock: SetLocked(!m_status.locked, &error); break;
        case K::GateOpen: SetGate("open", &error); break;
        case K::GateClosed: SetGate("closed", &error); break;
        case K::GateAbsent: SetGate("absent", &error); break;
        case K::Screenshot: {
            std::string path = NewShotPath();
            if (SaveShot(path, &error)) {
                std::printf("lumenframe-phone: screenshot %s\n", path.c_str());
                m_status.lastShot = path;
            } else {
                std::fprintf(stderr, "lumenframe-phone: %s\n", error.c_str());
                // Put where the path would be, so the strip tells of the failure even when nobody
                // sees the terminal.
                m_status.lastShot = "failed: " + error;
            }
            m_statusChanged = true;
            std::fflush(stdout);
            break;
        }
        case K::Quit: m_quit = true; break;
    }
}

// Starts at most one command, and none while another is running. A started script goes before the
// socket's queue; until it starts, socket commands can run. m_runningSocket records who gets the
// result.
void Phone::NextCommand(uint64_t now) {
    if (m_automation->Busy()) return;
    if (m_opt.script && m_scriptStarted && m_scriptNext < m_opt.script->Commands().size()) {
        m_runningSocket = false;
        m_automation->Start(m_opt.script->Commands()[m_scriptNext++], now);
    } else if (!m_socketQueue.empty()) {
        m_current = std::move(m_socketQueue.front());
        // Moved into m_current first, as client and request are needed for the reply long after
        // the queue entry is gone.
        m_socketQueue.erase(m_socketQueue.begin());
        m_runningSocket = true;
        m_automation->Start(m_current.command, now);
    }
}

// Each pass starts a ready command, collects descriptors, sleeps, serves what arrived, advances
// the command, handles the timed jobs and presents. m_quit is tested only at the top, so a pass
// that sets it still runs to its end unless it breaks out.
void Phone::Loop() {
    bool firstPresent = true;
    std::vector<pollfd> fds;
    std::vector<BackendInput> input;
    uint64_t clockDue = NowMs() + MsToNextMinute();
    while (!m_quit && !g_stopSignal) {
        uint64_t now = NowMs();
        // A script with no app to wait for starts at once; a command ready to start
        // begins before the wait below (its first step is due now).
        if (m_opt.script && !m_scriptStarted && m_opt.app.empty()) m_scriptStarted = true;
        NextCommand(now);
        fds.clear();
        m_server.AddPollFds(fds);
        // The four descriptors added next are found by offset: modem 0, app 1, stop 2, links 3.
        // Keep their order when adding one. The stop descriptor is not read; it only ends the
        // sleep.
        size_t modemAt = fds.size();
        fds.push_back({m_modem.Fd(), POLLIN, 0});  // -1 (ignored by poll) with a real modem
        // -1 once the app is reaped: its pidfd stays readable, and polling it would end every
        // later wait at once.
        fds.push_back({m_app > 0 ? m_appPidfd : -1, POLLIN, 0});
        fds.push_back({g_stopFd, POLLIN, 0});
        fds.push_back({m_links.Fd(), POLLIN, 0});
        // Asleep until something is due: a command's next step, the first frame's limit, a
        // screenshot, the clock's next minute on a window. -1: nothing.
        int64_t timeout = -1;
        auto due = [&](uint64_t at) {
            // Keeps the nearest due time. With now at 1000, due(1500) gives 500 and due(1200)
            // lowers it to 200, while a time already past gives 0. The upper bound keeps the value
            // within poll's int.
            int64_t ms = std::clamp<int64_t>(int64_t(at) - int64_t(now), 0, INT32_MAX);
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (m_automation->Busy()) due(m_automation->WakeAt());
        if (m_opt.script && !m_scriptStarted) due(m_startMs + ScaledMs(kFirstFrameTimeoutMs));
        if (m_opt.seconds > 0) due(m_startMs + uint64_t(m_opt.seconds) * 1000);
        if (m_opt.shotEverySeconds > 0) due(m_lastShotMs + uint64_t(m_opt.shotEverySeconds) * 1000);
        if (!m_backend->IsHeadless()) due(clockDue);
        if (!m_backend->Wait(fds, int(timeout))) break;
        // Read again because the wait may have lasted long; the steps below compare against this
        // time.
        now = NowMs();
        m_server.OnPoll(fds);
        if (fds[modemAt].revents & POLLIN) m_modem.OnReadable();
        if (fds[modemAt + 3].revents & POLLIN) TellLinks(m_links.OnReadable());
        input.clear();
        m_backend->PollInput(&input);
        for (const auto& in : input) HandleInput(in, now);
        if (!m_backend->IsHeadless() && now >= clockDue) {
            // Worked out from the wall clock anew, not by adding 60000, so a clock that was set is
            // followed from the next wake-up on.
            clockDue = now + MsToNextMinute();
            m_clockChanged = true;
        }

        if (m_app > 0 && (fds[modemAt + 1].revents & POLLIN)) {
            int st = 0;
            // WNOHANG keeps the loop from blocking. Only when the app was really reaped is m_app
            // cleared; the phone itself goes on unless a script is still waiting for the first
            // frame.
            if (waitpid(m_app, &st, WNOHANG) == m_app) {
                std::fprintf(stderr, "lumenframe-phone: the home screen ended (status %d)\n",
                             WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
                m_app = -1;
                if (m_opt.script && !m_scriptStarted) {
                    std::fprintf(stderr, "lumenframe-phone: the script did not run\n");
                    m_exitCode = 1;
                    break;
                }
            }
        }
        if (m_opt.script && !m_scriptStarted) {
            bool shown = m_server.HasShownFrame(m_opt.app.empty() || m_app <= 0 ? 0 : uint32_t(m_app));
            if (shown || m_opt.app.empty()) {
                m_scriptStarted = true;
            } else if (now - m_startMs > ScaledMs(kFirstFrameTimeoutMs)) {
                std::fprintf(stderr, "lumenframe-phone: the home screen (pid %d) showed nothing "
                             "within %llu s\n", int(m_app),
                             static_cast<unsigned long long>(ScaledMs(kFirstFrameTimeoutMs) / 1000));
                m_exitCode = 1;
                break;
            }
        }

        // Again after the wait: a socket command may just have been queued, or the script just
        // started, and it then takes its first step in this pass.
        NextCommand(now);
        if (m_automation->Step(now)) {
            // A failed socket command is only answered, and the phone runs on. A failed script
            // command ends the phone with status 1.
            if (m_runningSocket) {
                m_server.ReplyCommand(m_current.client, m_current.request, m_automation->Ok(),
                                      m_automation->Message());
            } else if (!m_automation->Ok()) {
                // NextCommand has already moved the index on, so the command that failed is the
                // one before it.
                const ScriptCommand& c = m_opt.script->Commands()[m_scriptNext - 1];
                std::fprintf(stderr, "%s:%d: %s: %s\n", m_opt.script->Name().c_str(), c.line,
                             c.source.c_str(), m_automation->Message().c_str());
                m_exitCode = 1;
                m_quit = true;
            }
            NextCommand(now);
        }
        // m_scriptNext passes the end as soon as the last command starts, so Busy must be tested
        // too or that command would be cut off.
        if (m_opt.script && m_scriptStarted && !m_automation->Busy() &&
            m_scriptNext >= m_opt.script->Commands().size())
            m_quit = true;

        if (m_opt.seconds > 0 && now - m_startMs >= uint64_t(m_opt.seconds) * 1000) {
            std::string error, path = NewShotPath();
            if (SaveShot(path, &error)) std::printf("%s\n", path.c_str());
            else std::fprintf(stderr, "lumenframe-phone: %s\n", error.c_str());
            std::fflush(stdout);
            m_quit = true;
        }
        if (m_opt.shotEverySeconds > 0 && now - m_lastShotMs >= uint64_t(m_opt.shotEverySeconds) * 1000) {
            // Counted from now rather than from the due time, so a late pass is not followed by a
            // burst of shots to catch up.
            m_lastShotMs = now;
            std::string error;
            SaveShot(ShotPath("latest"), &error);
        }

        // Only what changed is composed and shown; headless, a shot composes on its own.
        RECT dirty = m_server.TakeDirtyRect();
        // A new minute redraws the bar alone; a changed status redraws the bar and the strip.
        bool strip = m_statusChanged || firstPresent;
        bool bar = m_statusChanged || m_clockChanged || firstPresent;
        m_statusChanged = m_clockChanged = false;
        if (!m_backend->IsHeadless()) {
            // The window has no picture yet, so the first pass draws the full screen whatever the
            // server reports.
            if (firstPresent) dirty = {0, 0, screenproto::kScreenWidth, screenproto::kScreenHeight};
            firstPresent = false;
            bool windows = dirty.left < dirty.right && dirty.top < dirty.bottom;
            if (windows || bar || strip) {
                RECT changed = m_screen.Update(m_server.Windows(), m_status, dirty, bar);
                m_backend->Present(m_screen.Pixels(), m_status, changed, strip);
            }
        }
    }
}

}  // namespace emu
