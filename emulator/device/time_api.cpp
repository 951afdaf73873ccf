// Tick count, Sleep and the run-time pseudo-random generator.
#include <atomic>
#include <cstdlib>
#include <string>

#include "emulator/device/blocking_wait.h"
#include "emulator/device/clock.h"
#include "emulator/device/device_controls.h"
#include "platform/os/time.h"

namespace {

constexpr const char* kSeedVariable = "LUMENFRAME_RANDOM_SEED";

// The run-time library's classic linear congruential generator: srand/rand semantics,
// values 0 to 32767, seed 1 before the first srand.
std::atomic<uint32_t> g_randState{1};

std::optional<unsigned int> FixedSeed() {
    const char* env = std::getenv(kSeedVariable);
    if (!env || !*env) return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(env, &end, 0);
    if (end == env || *end) return std::nullopt;
    return static_cast<unsigned int>(value);
}

}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(emu::CurrentClock().NowMs()); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) return emu::CurrentClock().SleepMs(0);
    emu::BlockingWaitScope scope({0, milliseconds, "sleeping " + std::to_string(milliseconds) + " ms"});
    emu::CurrentClock().SleepMs(milliseconds);
}

// The phone's run-time library in place of the host's: these definitions come before the
// C library's in every process of the device, since each links this library ahead of it.
extern "C" __attribute__((visibility("default"))) void srand(unsigned int seed) noexcept {
    std::optional<unsigned int> fixed = FixedSeed();
    g_randState.store(fixed ? *fixed : seed, std::memory_order_relaxed);
}

extern "C" __attribute__((visibility("default"))) int rand() noexcept {
    uint32_t state = g_randState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = state * 214013u + 2531011u;
    } while (!g_randState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFF);
}

namespace emu {

void SetFixedRandomSeed(std::optional<unsigned int> seed) {
    if (seed) setenv(kSeedVariable, std::to_string(*seed).c_str(), 1);
    else unsetenv(kSeedVariable);
}

}  // namespace emu
