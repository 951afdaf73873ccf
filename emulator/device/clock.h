// The device's clock. Everything that waits or measures time (tick count, Sleep, window
// timers, gesture thresholds) reads this clock, so tests can install a virtual clock
// and step time instead of sleeping.
#pragma once

#include <cstdint>

namespace emu {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;         // milliseconds since an arbitrary start
    virtual void SleepMs(uint64_t ms) = 0;
};

// The clock in force: the real monotonic clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (not owned); null puts the real clock back.
void SetClock(Clock* clock);

// A clock that moves only when told to; SleepMs advances it.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 1000) : m_now(startMs) {}
    uint64_t NowMs() override { return m_now; }
    void SleepMs(uint64_t ms) override { m_now += ms; }
    void Advance(uint64_t ms) { m_now += ms; }

private:
    uint64_t m_now;
};

}  // namespace emu
