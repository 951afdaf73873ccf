// Runs the device_probe helper in a process of its own, talking to it through pipes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "emulator/device/exec_wrapper.h"
#include "emulator/device/time_scale.h"

extern char** environ;

namespace testenv {

class ProbeProcess {
public:
    explicit ProbeProcess(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> all = {LUMENFRAME_DEVICE_PROBE};
        all.insert(all.end(), args.begin(), args.end());
        all = emu::WrappedCommand(std::move(all));
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    ~ProbeProcess() {
        CloseInput();
        if (m_stdout >= 0) close(m_stdout);
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // One line of output, without its newline; what came of it after 20 s (stretched by
    // the time scale) without more, or once the probe has ended.
    std::string ReadLine() {
        std::string line;
        char c;
        while (true) {
            pollfd p = {m_stdout, POLLIN, 0};
            if (poll(&p, 1, int(emu::ScaledMs(20000))) <= 0) return line;
            if (read(m_stdout, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    void CloseInput() {
        if (m_stdin >= 0) close(m_stdin);
        m_stdin = -1;
    }
    // The exit code, or -1 when the process did not exit normally.
    int Wait() {
        CloseInput();
        int status = 0;
        if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    bool m_reaped = false;
};

}  // namespace testenv
