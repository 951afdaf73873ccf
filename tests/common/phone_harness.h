// Runs a real lumenframe-phone (headless) on a temporary device root for a test, with
// the screen test app or no app, and drives it through the socket's automation commands.
// Every process started here is ended when the harness goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator/device/exec_wrapper.h"
#include "emulator/protocol/json_value.h"
#include "emulator/toolkit/screen_client.h"
#include "tests/common/test_env.h"

namespace screentest {

inline uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A started process whose output goes to files; killed (with its group) when it goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& root, const std::string& outPrefix) {
        m_out = outPrefix + ".out";
        m_err = outPrefix + ".err";
        m_pid = fork();
        if (m_pid == 0) {
            setpgid(0, 0);
            // A test that dies on the spot takes its phone along.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("LUMENFRAME_DEVICE_ROOT", root.c_str(), 1);
            int o = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int e = open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<std::string> command = emu::WrappedCommand(argv);
            std::vector<char*> args;
            for (auto& a : command) args.push_back(a.data());
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        setpgid(m_pid, m_pid);
    }
    ~Child() {
        if (m_pid > 0) {
            // Gently first, so that the phone ends the apps it started.
            kill(m_pid, SIGTERM);
            if (Wait(10000) >= 0) return;
            kill(-m_pid, SIGKILL);
            int st;
            waitpid(m_pid, &st, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    // The exit status, or -1 when it has not ended within timeoutMs (0: looks once).
    int Wait(int timeoutMs) {
        if (m_pid <= 0) return m_status;
        uint64_t deadline = NowMs() + uint64_t(testenv::ScaledMs(timeoutMs));
        int st = 0;
        for (;;) {
            pid_t r = waitpid(m_pid, &st, WNOHANG);
            if (r == m_pid) {
                m_pid = -1;
                m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return m_status;
            }
            if (NowMs() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::string Out() const { return ReadFile(m_out); }
    std::string Err() const { return ReadFile(m_err); }

private:
    pid_t m_pid = -1;
    int m_status = -1;  // once it has ended
    std::string m_out, m_err;
};

class PhoneHarness {
public:
    enum class Start { Home, NoApp, App };
    // Starts the phone with `app` (the test app with its arguments; empty: none).
    explicit PhoneHarness(std::vector<std::string> appArgs = {})
        : PhoneHarness(appArgs.empty() ? Start::NoApp : Start::App, appArgs) {}
    PhoneHarness(Start start, std::vector<std::string> appArgs) {
        std::vector<std::string> argv = {LUMENFRAME_PHONE_EXE, "--headless", "--device",
                                         m_root.Path().string()};
        if (start == Start::Home) {
            // The real home screen, found by the phone itself.
        } else if (start == Start::App) {
            std::string script = (m_root.Path() / "app.sh").string();
            // --app takes one program: a small script passes the arguments on.
            std::ofstream sh(script);
            sh << "#!/bin/sh\nexec $LUMENFRAME_EXEC_WRAPPER";
            for (const auto& a : appArgs) sh << " '" << a << "'";
            sh << "\n";
            sh.close();
            chmod(script.c_str(), 0755);
            argv.push_back("--app");
            argv.push_back(script);
        } else {
            argv.push_back("--no-home");
        }
        m_phone = std::make_unique<Child>(argv, m_root.Path().string(), Out("phone"));
    }

    const std::filesystem::path& Root() const { return m_root.Path(); }
    Child& Phone() { return *m_phone; }
    std::string Out(const std::string& name) const { return (m_root.Path() / name).string(); }

    // Connects the automation driver, waiting for the server to listen while the phone
    // runs (the hello's answer is waited for while the server works). On failure, says on
    // stderr what it waited for.
    bool Connect(int timeoutMs = 30000) {
        uint64_t deadline = NowMs() + uint64_t(testenv::ScaledMs(timeoutMs));
        std::string error;
        while (NowMs() < deadline) {
            m_driver = emu::ScreenClient::Connect(m_root.Path().string(), &error);
            if (m_driver) {
                m_driver->SetEndOnLoss(false);
                return true;
            }
            const int status = m_phone->Wait(0);
            if (status >= 0) {
                std::fprintf(stderr, "the phone ended (status %d) before its screen server "
                             "answered: %s\n", status, m_phone->Err().c_str());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::fprintf(stderr, "no screen server answered on %s within %d ms: %s\n",
                     m_root.Path().c_str(), testenv::ScaledMs(timeoutMs), error.c_str());
        return false;
    }

    // Runs one automation command; the server's message goes to *message. A command that
    // fails without its caller asking why says on stderr what it waited for.
    bool Command(const std::string& line, std::string* message = nullptr, int timeoutMs = 30000) {
        std::string m;
        bool ok = m_driver && m_driver->RunCommand(line, &m, testenv::ScaledMs(timeoutMs));
        if (!ok && !message)
            std::fprintf(stderr, "phone command '%s' failed: %s\n", line.c_str(),
                         m_driver ? m.c_str() : "no connection to the phone");
        if (message) *message = m;
        return ok;
    }

    std::optional<emu::JsonValue> Dump() {
        std::string path = Out("dump.json");
        if (!Command("dump " + path)) return std::nullopt;
        return emu::JsonValue::Parse(ReadFile(path));
    }

    // Waits until some text on screen contains `text`.
    bool WaitFor(const std::string& text, int timeoutMs = 30000) {
        return Command("waitfor " + text + " " + std::to_string(testenv::ScaledMs(timeoutMs)), nullptr,
                       timeoutMs + 5000);
    }

    // Starts another test app on this device.
    std::unique_ptr<Child> StartApp(std::vector<std::string> args, const std::string& name) {
        std::vector<std::string> full{SCREEN_TEST_APP};
        full.insert(full.end(), args.begin(), args.end());
        return std::make_unique<Child>(full, m_root.Path().string(), Out(name));
    }

    emu::ScreenClient* Driver() { return m_driver.get(); }

private:
    testenv::TempDeviceRoot m_root;
    std::unique_ptr<emu::ScreenClient> m_driver;
    std::unique_ptr<Child> m_phone;
};

// The classes of the dump's windows, front first.
inline std::vector<std::string> WindowClasses(const emu::JsonValue& dump) {
    std::vector<std::string> out;
    if (const emu::JsonValue* ws = dump.Get("windows"))
        for (const auto& w : ws->Items())
            if (const emu::JsonValue* c = w.Get("class")) out.push_back(c->String());
    return out;
}

}  // namespace screentest
