// A process that someone waits on (the screen server, for an app's hello; an app, for the
// automation to go on): is it still there, and is it still at work? A wait built on it
// gives up only when the process has ended or has used no processor time for a quiet
// spell, so a slow or loaded machine is never a reason to fail, while a process that is
// stuck is found and named. The quiet spell stretches with emu::TimeScale().
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace emu {

class ProcessWatch {
public:
    enum class State {
        Working,  // alive, and it used processor time within the quiet spell
        Ended,    // gone (or a zombie)
        Stalled,  // alive, but it used no processor time for the whole quiet spell
    };

    // No process: Check says Working until quietMs (stretched) has passed since nowMs.
    ProcessWatch() = default;
    ProcessWatch(pid_t pid, uint64_t quietMs, uint64_t nowMs);
    ~ProcessWatch();
    ProcessWatch(ProcessWatch&& other) noexcept;
    ProcessWatch& operator=(ProcessWatch&& other) noexcept;
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Samples the process. Call it at least every kSampleMs while waiting.
    State Check(uint64_t nowMs);
    pid_t Pid() const { return m_pid; }
    // The program and its pid, for messages: "lumenframe-phone (pid 123)".
    std::string Name() const;
    // What the wait came to, after a Check that did not say Working: "it has ended" or "it
    // used no processor time for 10 s", with how long was waited in all.
    std::string Why(uint64_t nowMs) const;
    // Whether the quiet spell has passed since the process last worked (or since the wait
    // began): for a wait that gives an ended process's last messages time to arrive.
    bool QuietSpellPassed(uint64_t nowMs) const { return nowMs - m_lastWork >= m_quietMs; }

    static constexpr uint64_t kSampleMs = 250;

private:
    void Close();

    pid_t m_pid = 0;
    std::string m_program;  // its name when the watch began
    int m_pidfd = -1;
    uint64_t m_quietMs = 0;
    uint64_t m_since = 0;       // when the wait began
    uint64_t m_lastWork = 0;    // when its processor time last grew
    int64_t m_cpu = -1;         // its processor time then, in clock ticks
    State m_state = State::Working;
};

// The processor time (user and system, all threads) a process has used, in clock ticks;
// -1 when it cannot be read (gone). *zombie tells an ended process not yet reaped.
int64_t ProcessCpuTicks(pid_t pid, bool* zombie = nullptr);

}  // namespace emu
