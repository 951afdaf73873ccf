// A test program's child processes: a role, a named function of the test program, run in a
// process of its own that the test can talk to (one byte at a time both ways), wait for, or
// kill at any moment. On Linux the child is a fork of the test; on Windows it is a new
// process of the same program (CreateProcessW), which tests/win32/test_main.cpp starts in
// the role instead of the tests. The child keeps the parent's device root.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#ifdef _WIN32
#include "platform/win32/sdk.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testenv {

using ChildRoleFn = void (*)();

inline std::map<std::string, ChildRoleFn>& ChildRoles() {
    static std::map<std::string, ChildRoleFn> roles;
    return roles;
}

struct ChildRoleRegistrar {
    ChildRoleRegistrar(const char* name, ChildRoleFn fn) { ChildRoles()[name] = fn; }
};

// Defines the role `name`: LUMENFRAME_CHILD_ROLE(holder) { ... }. A role that returns ends
// its process with exit code 0.
#define LUMENFRAME_CHILD_ROLE(name)                                               \
    void ChildRole_##name();                                                      \
    const ::testenv::ChildRoleRegistrar childRoleRegistrar_##name(#name, ChildRole_##name); \
    void ChildRole_##name()

// The command-line switch that starts a Windows test program in a role.
constexpr char kChildRoleSwitch[] = "--lumenframe-child-role=";

namespace child_detail {
#ifdef _WIN32
inline HANDLE& ToParent() { static HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE); return h; }
inline HANDLE& FromParent() { static HANDLE h = GetStdHandle(STD_INPUT_HANDLE); return h; }
#else
inline int& ToParent() { static int fd = -1; return fd; }
inline int& FromParent() { static int fd = -1; return fd; }
#endif
}  // namespace child_detail

// In a role: one byte to the parent, one byte from it (false when the parent is gone).
inline bool SendToParent(char c) {
#ifdef _WIN32
    DWORD n = 0;
    return WriteFile(child_detail::ToParent(), &c, 1, &n, nullptr) && n == 1;
#else
    return write(child_detail::ToParent(), &c, 1) == 1;
#endif
}
inline bool ReceiveFromParent(char* c) {
#ifdef _WIN32
    DWORD n = 0;
    return ReadFile(child_detail::FromParent(), c, 1, &n, nullptr) && n == 1;
#else
    return read(child_detail::FromParent(), c, 1) == 1;
#endif
}

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (Running()) {
            Kill();
            Wait();
        }
        CloseChannel();
    }

    // Starts the role in a new process. False when it could not be started.
    bool Start(const char* role) {
        if (!ChildRoles().count(role)) return false;
#ifdef _WIN32
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        if (!CreatePipe(&childIn, &m_toChild, &inherit, 0)) return false;
        if (!CreatePipe(&m_fromChild, &childOut, &inherit, 0)) {
            CloseHandle(childIn);
            return false;
        }
        // The parent's ends stay in the parent.
        SetHandleInformation(m_toChild, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_fromChild, HANDLE_FLAG_INHERIT, 0);
        wchar_t program[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
        std::wstring commandLine = L"\"" + std::wstring(program, length) + L"\" ";
        for (const char* p = kChildRoleSwitch; *p; ++p) commandLine += static_cast<wchar_t>(*p);
        for (const char* p = role; *p; ++p) commandLine += static_cast<wchar_t>(*p);
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION pi = {};
        const BOOL started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, TRUE,
                                            0, nullptr, nullptr, &startup, &pi);
        CloseHandle(childIn);
        CloseHandle(childOut);
        if (!started) {
            CloseChannel();
            return false;
        }
        CloseHandle(pi.hThread);
        m_process = pi.hProcess;
        return true;
#else
        int up[2], down[2];
        if (pipe(up) != 0) return false;
        if (pipe(down) != 0) {
            close(up[0]);
            close(up[1]);
            return false;
        }
        m_pid = fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            close(up[0]);
            close(down[1]);
            child_detail::ToParent() = up[1];
            child_detail::FromParent() = down[0];
            ChildRoles()[role]();
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        m_fromChild = up[0];
        m_toChild = down[1];
        return true;
#endif
    }

    bool Send(char c) {
#ifdef _WIN32
        DWORD n = 0;
        return WriteFile(m_toChild, &c, 1, &n, nullptr) && n == 1;
#else
        return write(m_toChild, &c, 1) == 1;
#endif
    }
    // False when the child ended without sending.
    bool Receive(char* c) {
#ifdef _WIN32
        DWORD n = 0;
        return ReadFile(m_fromChild, c, 1, &n, nullptr) && n == 1;
#else
        return read(m_fromChild, c, 1) == 1;
#endif
    }

    // Ends the child at once, wherever it is (SIGKILL; TerminateProcess).
    void Kill() {
#ifdef _WIN32
        TerminateProcess(m_process, kKilledExitCode);
#else
        kill(m_pid, SIGKILL);
#endif
    }

    enum class End { Exited, Killed, Other };
    // Waits for the child to end: Exited with exit code 0, Killed by Kill, Other for any
    // other end (another exit code, a crash).
    End Wait() {
#ifdef _WIN32
        WaitForSingleObject(m_process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        CloseHandle(m_process);
        m_process = nullptr;
        return code == 0 ? End::Exited : code == kKilledExitCode ? End::Killed : End::Other;
#else
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return End::Exited;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return End::Killed;
        return End::Other;
#endif
    }

private:
#ifdef _WIN32
    // An exit code no role and no crash gives.
    static constexpr DWORD kKilledExitCode = 0x4B494C4C;
    bool Running() const { return m_process != nullptr; }
    void CloseChannel() {
        for (HANDLE* h : {&m_toChild, &m_fromChild}) {
            if (*h) CloseHandle(*h);
            *h = nullptr;
        }
    }
    HANDLE m_process = nullptr;
    HANDLE m_toChild = nullptr;
    HANDLE m_fromChild = nullptr;
#else
    bool Running() const { return m_pid > 0; }
    void CloseChannel() {
        for (int* fd : {&m_toChild, &m_fromChild}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
    }
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
#endif
};

}  // namespace testenv
