/*
 * Judges whether a process is alive and working by sampling its processor time from /proc. The
 * constructor takes the first sample and starts the quiet spell; each Check compares a new sample
 * with the stored one and restarts the spell when it differs. Check stores its verdict in m_state,
 * which Why turns into words, so Why must come after Check.
 */
#include "emulator/protocol/process_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <utility>

#include "emulator/device/time_scale.h"

namespace emu {

int64_t ProcessCpuTicks(pid_t pid, bool* zombie) {
    if (zombie) *zombie = false;
    if (pid <= 0) return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The program's name may hold spaces and parentheses: the fields start after the last ')'.
    const size_t close = line.rfind(')');
    // For "7 (a) b) S 1", searching from the end finds the parenthesis before S, not the one
    // inside the name.
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    fields >> state;
    if (zombie) *zombie = state == "Z" || state == "X";
    // Fields 4 to 13, then utime and stime (fields 14 and 15 of the line).
    std::string skip;
    for (int i = 0; i < 10; ++i) fields >> skip;
    int64_t user = -1, system = -1;
    if (!(fields >> user >> system)) return -1;
    return user + system;
}

ProcessWatch::ProcessWatch(pid_t pid, uint64_t quietMs, uint64_t nowMs)
    : m_pid(pid), m_quietMs(ScaledMs(quietMs)), m_since(nowMs), m_lastWork(nowMs) {
    if (pid > 0) {
        // A pidfd cannot be fooled by a new process under a reused pid.
        m_pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        // Other errors, such as a kernel without pidfds, leave m_pidfd at -1, and Check falls back
        // to kill.
        if (m_pidfd < 0 && errno == ESRCH) m_state = State::Ended;
        m_cpu = ProcessCpuTicks(pid);
        // Read now: a process that has ended no longer tells its name.
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::getline(in, m_program);
    }
}

ProcessWatch::~ProcessWatch() { Close(); }

// The member defaults are set first, so the assignment's Close sees -1 and closes nothing.
ProcessWatch::ProcessWatch(ProcessWatch&& other) noexcept { *this = std::move(other); }

ProcessWatch& ProcessWatch::operator=(ProcessWatch&& other) noexcept {
    if (this != &other) {
        Close();
        m_pid = other.m_pid;
        m_program = std::move(other.m_program);
        // The source gives up the descriptor; otherwise both objects would close it.
        m_pidfd = std::exchange(other.m_pidfd, -1);
        m_quietMs = other.m_quietMs;
        m_since = other.m_since;
        m_lastWork = other.m_lastWork;
        m_cpu = other.m_cpu;
        m_state = other.m_state;
    }
    return *this;
}

void ProcessWatch::Close() {
    if (m_pidfd >= 0) close(m_pidfd);
    m_pidfd = -1;
}

ProcessWatch::State ProcessWatch::Check(uint64_t nowMs) {
    // Ended is final, while a Stalled process goes back to Working once its ticks change.
    if (m_state == State::Ended) return m_state;
    if (m_pid > 0) {
        bool ended = false;
        if (m_pidfd >= 0) {
            pollfd p = {m_pidfd, POLLIN, 0};
            // A pidfd turns readable when its process ends; the zero timeout keeps Check from
            // waiting.
            ended = poll(&p, 1, 0) > 0;
        } else {
            // Signal 0 sends nothing. Only ESRCH means gone, since EPERM comes from a process that
            // exists.
            ended = kill(m_pid, 0) != 0 && errno == ESRCH;  // no pidfds here
        }
        bool zombie = false;
        const int64_t cpu = ProcessCpuTicks(m_pid, &zombie);
        // The zombie test matters for the fallback, as kill still succeeds on a process that is
        // not yet reaped.
        if (ended || zombie || cpu < 0) return m_state = State::Ended;
        if (cpu != m_cpu) {
            m_cpu = cpu;
            m_lastWork = nowMs;
        }
    }
    // With a 10,000 ms spell and work last seen at 5,000, the verdict is Working at 14,999 and
    // Stalled at 15,000. Without a pid, m_lastWork never moves, so this is a plain time-out.
    m_state = nowMs - m_lastWork >= m_quietMs ? State::Stalled : State::Working;
    return m_state;
}

std::string ProcessWatch::Name() const {
    if (m_pid <= 0) return "(a process of unknown pid)";
    return (m_program.empty() ? std::string("a process") : m_program) + " (pid " +
           std::to_string(m_pid) + ")";
}

std::string ProcessWatch::Why(uint64_t nowMs) const {
    const std::string waited = "; waited " + std::to_string((nowMs - m_since) / 1000) + " s in all";
    if (m_state == State::Ended) return "it has ended" + waited;
    return "it used no processor time for " + std::to_string(m_quietMs / 1000) + " s" + waited;
}

}  // namespace emu
