#include "emulator/screen/phone.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "emulator/device/device_controls.h"
#include "emulator/device/device_root.h"
#include "emulator/device/exec_wrapper.h"
#include "emulator/device/utf_text.h"
#include "emulator/screen/headless_backend.h"
#if LUMENFRAME_SDL
#include "emulator/screen/sdl_backend.h"
#endif

namespace emu {
namespace {

volatile sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) { g_stopSignal = 1; }

uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

constexpr uint64_t kFirstFrameTimeoutMs = 60000;

}  // namespace

Phone::~Phone() { StopApps(); }

int Phone::Run(PhoneOptions options) {
    m_opt = std::move(options);
    std::string error;
    if (!Start(&error)) {
        std::fprintf(stderr, "lumenframe-phone: %s\n", error.c_str());
        StopApps();
        return 1;
    }
    Loop();
    StopApps();
    // The terminal goes with the phone: COM9: must not name a stale one.
    SetSerialPortPath(u"COM9:", "");
    return m_exitCode;
}

bool Phone::Start(std::string* error) {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    g_stopSignal = 0;

    std::optional<std::string> state = EmulatorStateDir();
    if (!state) {
        *error = "cannot make the emulator's folder in " + m_opt.deviceRoot;
        return false;
    }
    chmod(state->c_str(), 0700);
    if (!m_server.Listen(m_opt.deviceRoot, error)) return false;
    if (m_opt.prepare && !m_opt.prepare(error)) return false;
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
    m_modem.onLine = [this](const std::string& line) {
        m_status.modem.push_back(line);
        while (m_status.modem.size() > 8) m_status.modem.pop_front();
        m_statusChanged = true;
    };
    m_modem.onDial = [this](const std::string& number) {
        m_status.lastDial = number;
        std::printf("lumenframe-phone: dialled %s\n", number.c_str());
        std::fflush(stdout);
    };
    if (m_opt.modemDevice.empty() && !SetSerialPortPath(u"COM9:", m_modem.PortPath())) {
        *error = "cannot publish the modem as COM9:";
        return false;
    }
    // The phone starts unlocked; the gate keeps what it was set to.
    SetShellLocked(false);
    switch (GetSwitchGateState()) {
        case SwitchGateState::Open: m_status.gate = "open"; break;
        case SwitchGateState::Closed: m_status.gate = "closed"; break;
        case SwitchGateState::Absent: m_status.gate = "absent"; break;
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
    m_startMs = NowMs();
    m_lastShotMs = m_startMs;
    StartApp();
    return true;
}

void Phone::StartApp() {
    if (m_opt.app.empty()) return;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // Should the phone be killed outright, its app goes too, even one that is blocked.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<std::string> command = WrappedCommand(m_opt.app);
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "lumenframe-phone: cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    if (pid > 0) {
        setpgid(pid, pid);
        m_app = pid;
    }
}

void Phone::StopApps() {
    // Apps that still have windows on the screen, and the started app's process group.
    std::vector<pid_t> pids;
    for (const auto& sw : m_server.Windows().BackToFront())
        if (const ScreenWindow* w = AsScreenWindow(sw.get()); w->pid != 0 && pid_t(w->pid) != getpid())
            pids.push_back(pid_t(w->pid));
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    for (pid_t p : pids) kill(p, SIGTERM);
    if (m_app > 0) {
        kill(-m_app, SIGTERM);
        uint64_t deadline = NowMs() + 3000;
        int st = 0;
        while (waitpid(m_app, &st, WNOHANG) == 0 && NowMs() < deadline) usleep(10000);
        kill(-m_app, SIGKILL);
        waitpid(m_app, &st, WNOHANG);
        m_app = -1;
    }
}

std::string Phone::ShotPath(const std::string& stem) const {
    std::string dir = m_opt.deviceRoot + "/.emulator/shots";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir + "/" + stem + ".png";
}

bool Phone::SetLocked(bool locked, std::string* error) {
    if (!SetShellLocked(locked)) {
        *error = "cannot write the lock state";
        return false;
    }
    m_status.locked = locked;
    m_statusChanged = true;
    return true;
}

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
        case K::ToggleLock: SetLocked(!m_status.locked, &error); break;
        case K::GateOpen: SetGate("open", &error); break;
        case K::GateClosed: SetGate("closed", &error); break;
        case K::GateAbsent: SetGate("absent", &error); break;
        case K::Screenshot: {
            char stem[64];
            std::snprintf(stem, sizeof stem, "shot-%d", ++m_shotCount);
            std::string path = ShotPath(stem);
            if (SaveShot(path, &error)) std::printf("lumenframe-phone: screenshot %s\n", path.c_str());
            std::fflush(stdout);
            break;
        }
        case K::Quit: m_quit = true; break;
    }
}

void Phone::NextCommand(uint64_t now) {
    if (m_automation->Busy()) return;
    if (m_opt.script && m_scriptStarted && m_scriptNext < m_opt.script->Commands().size()) {
        m_runningSocket = false;
        m_automation->Start(m_opt.script->Commands()[m_scriptNext++], now);
    } else if (!m_socketQueue.empty()) {
        m_current = std::move(m_socketQueue.front());
        m_socketQueue.erase(m_socketQueue.begin());
        m_runningSocket = true;
        m_automation->Start(m_current.command, now);
    }
}

void Phone::Loop() {
    uint64_t lastPresent = 0;
    std::vector<pollfd> fds;
    std::vector<BackendInput> input;
    while (!m_quit && !g_stopSignal) {
        uint64_t now = NowMs();
        fds.clear();
        m_server.AddPollFds(fds);
        fds.push_back({m_modem.Fd(), POLLIN, 0});  // -1 (ignored by poll) with a real modem
        int timeout = m_backend->IsHeadless() ? 100 : 15;
        if (m_automation->Busy())
            timeout = int(std::clamp<int64_t>(int64_t(m_automation->WakeAt()) - int64_t(now), 0, timeout));
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        now = NowMs();
        m_server.OnPoll(fds);
        if (fds.back().revents & POLLIN) m_modem.OnReadable();
        input.clear();
        m_backend->PollInput(&input);
        for (const auto& in : input) HandleInput(in, now);

        if (m_app > 0) {
            int st = 0;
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
            } else if (now - m_startMs > kFirstFrameTimeoutMs) {
                std::fprintf(stderr, "lumenframe-phone: the home screen showed nothing within %llu s\n",
                             static_cast<unsigned long long>(kFirstFrameTimeoutMs / 1000));
                m_exitCode = 1;
                break;
            }
        }

        NextCommand(now);
        if (m_automation->Step(now)) {
            if (m_runningSocket) {
                m_server.ReplyCommand(m_current.client, m_current.request, m_automation->Ok(),
                                      m_automation->Message());
            } else if (!m_automation->Ok()) {
                const ScriptCommand& c = m_opt.script->Commands()[m_scriptNext - 1];
                std::fprintf(stderr, "%s:%d: %s: %s\n", m_opt.script->Name().c_str(), c.line,
                             c.source.c_str(), m_automation->Message().c_str());
                m_exitCode = 1;
                m_quit = true;
            }
            NextCommand(now);
        }
        if (m_opt.script && m_scriptStarted && !m_automation->Busy() &&
            m_scriptNext >= m_opt.script->Commands().size())
            m_quit = true;

        if (m_opt.seconds > 0 && now - m_startMs >= uint64_t(m_opt.seconds) * 1000) {
            std::string error, path = ShotPath("screen");
            if (SaveShot(path, &error)) std::printf("%s\n", path.c_str());
            else std::fprintf(stderr, "lumenframe-phone: %s\n", error.c_str());
            std::fflush(stdout);
            m_quit = true;
        }
        if (m_opt.shotEverySeconds > 0 && now - m_lastShotMs >= uint64_t(m_opt.shotEverySeconds) * 1000) {
            m_lastShotMs = now;
            std::string error;
            SaveShot(ShotPath("latest"), &error);
        }

        bool dirty = m_server.TakeDirty() || m_statusChanged;
        m_statusChanged = false;
        if (!m_backend->IsHeadless() && (dirty || now - lastPresent >= 1000)) {
            m_screen.Compose(m_server.Windows(), m_status);
            m_backend->Present(m_screen.Pixels(), m_status);
            lastPresent = now;
        }
    }
}

}  // namespace emu
