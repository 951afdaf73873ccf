// The store agent (faults_store_agent) started as a program of its own on the current
// device root, for the kill tests: a saver to kill, or a loader that loads the settings
// throughout and reports what it saw.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/device/exec_wrapper.h"

namespace faults {

// Starts the agent with `args` (it inherits our open descriptors); its stdout goes to the
// pipe *outFd when given.
inline pid_t StartAgent(std::vector<std::string> args, int* outFd) {
    int out[2] = {-1, -1};
    if (outFd && pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (outFd) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        }
        std::vector<std::string> full{FAULTS_STORE_AGENT};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<std::string> command = emu::WrappedCommand(std::move(full));
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (outFd) {
        close(out[1]);
        *outFd = out[0];
    }
    return pid;
}

// A loader that loads the settings as the widget and the settings program do, from its
// start until Stop(), and counts every load that gives neither the settings of `first`
// nor of `second` (the bytes of the two files it may find), nor, while a save holds the
// file, the defaults.
class LoaderAgent {
public:
    struct Report {
        bool ok = false;  // the loader ended by itself when told, and its report was read
        long reads = 0, held = 0, first = 0, second = 0, bad = -1;
        std::string text;
    };

    LoaderAgent(const std::filesystem::path& folder, const std::string& first,
                const std::string& second) {
        const std::string a = (folder / "loader-first.bytes").string();
        const std::string b = (folder / "loader-second.bytes").string();
        std::ofstream(a, std::ios::binary) << first;
        std::ofstream(b, std::ios::binary) << second;
        m_pid = StartAgent({"read", a, b}, &m_out);
    }
    ~LoaderAgent() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) close(m_out);
    }
    LoaderAgent(const LoaderAgent&) = delete;
    LoaderAgent& operator=(const LoaderAgent&) = delete;

    bool Started() const { return m_pid > 0; }

    Report Stop() {
        Report r;
        if (m_pid <= 0 || kill(m_pid, SIGTERM) != 0) return r;
        char buf[256];
        for (ssize_t n; (n = read(m_out, buf, sizeof buf)) > 0;) r.text.append(buf, static_cast<size_t>(n));
        int status = 0;
        const bool exited = waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) &&
                            WEXITSTATUS(status) == 0;
        m_pid = -1;
        r.ok = exited && std::sscanf(r.text.c_str(), "reads %ld held %ld first %ld second %ld bad %ld",
                                     &r.reads, &r.held, &r.first, &r.second, &r.bad) == 5;
        return r;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

}  // namespace faults
