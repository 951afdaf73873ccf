#include <cstdlib>
#include <vector>

#include "emulator/device/clock.h"
#include "emulator/device/device_controls.h"
#include "platform/os/time.h"
#include "tests/common/test_env.h"

namespace {

std::vector<int> Draw(unsigned int seed, int count) {
    std::srand(seed);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) values.push_back(std::rand());
    return values;
}

TEST(TimeTest, TickCountAndSleepFollowTheDeviceClock) {
    emu::VirtualClock clock(5000);
    emu::SetClock(&clock);
    EXPECT_EQ(GetTickCount(), 5000u);
    Sleep(250);
    EXPECT_EQ(GetTickCount(), 5250u);
    clock.Advance(1000);
    EXPECT_EQ(GetTickCount(), 6250u);
    emu::SetClock(nullptr);
}

TEST(TimeTest, GeneratorHasTheRunTimeLibrarySemantics) {
    // The classic generator: seed 1 gives 41, 18467, 6334, ...; the same seed repeats.
    EXPECT_EQ(Draw(1, 3), (std::vector<int>{41, 18467, 6334}));
    EXPECT_EQ(Draw(12345, 50), Draw(12345, 50));
    EXPECT_NE(Draw(12345, 10), Draw(12346, 10));
    for (int v : Draw(0xFFFFFFFFu, 2000)) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
}

TEST(TimeTest, FixedSeedSettingMakesEverySeedingRepeatable) {
    std::vector<int> withSeven = Draw(7, 10);
    emu::SetFixedRandomSeed(7u);
    EXPECT_EQ(Draw(GetTickCount(), 10), withSeven);
    EXPECT_EQ(Draw(99, 10), withSeven);
    emu::SetFixedRandomSeed(std::nullopt);
    EXPECT_EQ(Draw(99, 10), Draw(99, 10));
    EXPECT_NE(Draw(99, 10), withSeven);
}

}  // namespace
