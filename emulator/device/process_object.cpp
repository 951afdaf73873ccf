#include "emulator/device/process_object.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "emulator/device/blocking_wait.h"
#include "emulator/device/exit_record.h"
#include "platform/os/sync.h"

namespace emu {

ChildProcess::ChildProcess(pid_t pid, std::string exitRecord)
    : m_pid(pid), m_exitRecord(std::move(exitRecord)) {
#ifdef SYS_pidfd_open
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    m_pidfd = -1;
#endif
    // pidfd_open gives a close-on-exec descriptor by itself.
}

ChildProcess::~ChildProcess() {
    if (m_pidfd >= 0) close(m_pidfd);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_exited) {
        // Nobody waits any more; reaping it later keeps it from lingering as a zombie.
        pid_t pid = m_pid;
        std::string record = m_exitRecord;
        std::thread([pid, record] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            TakeExitRecord(record, 0);
        }).detach();
    }
}

bool ChildProcess::Reap(bool block) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_exited) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != m_pid) return false;
    m_exited = true;
    // The host keeps 8 bits of an exit code; the record the process wrote has them all.
    const std::optional<DWORD> recorded =
        TakeExitRecord(m_exitRecord, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (WIFEXITED(status)) m_code = recorded.value_or(static_cast<DWORD>(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status)) m_code = 128 + static_cast<DWORD>(WTERMSIG(status));
    return true;
}

DWORD ChildProcess::Wait(DWORD limitMs) {
    using namespace std::chrono;
    if (Reap(false)) return WAIT_OBJECT_0;
    if (limitMs == 0) return Reap(false) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    BlockingWaitScope scope({m_pid, limitMs,
                             "waiting for process " + std::to_string(m_pid) + " to end"});
    auto deadline = steady_clock::now() + limitMs * 1ms;
    while (true) {
        int timeout = -1;
        if (limitMs != INFINITE) {
            auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            if (left <= 0) return Reap(false) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            timeout = static_cast<int>(left);
        }
        if (m_pidfd >= 0) {
            pollfd p = {m_pidfd, POLLIN, 0};
            poll(&p, 1, timeout);
        } else {
            std::this_thread::sleep_for(timeout < 0 ? 5ms : std::min(5ms, milliseconds(timeout)));
        }
        if (Reap(false)) return WAIT_OBJECT_0;
    }
}

bool ChildProcess::ExitCode(DWORD* code) {
    if (!Reap(false)) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    *code = m_code;
    return true;
}

}  // namespace emu
