// How much slower than native this build's programs run: LUMENFRAME_TEST_TIME_SCALE, a
// whole number from 1 to 100 (default 1), set where the programs run emulated (the ARM
// build under qemu starts them about ten times slower). Every bound that the emulator and
// the tests wait within is stretched by it; it is never a measure of speed.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace emu {

inline int TimeScale() {
    const char* text = std::getenv("LUMENFRAME_TEST_TIME_SCALE");
    const int scale = text ? std::atoi(text) : 1;
    return scale > 1 && scale <= 100 ? scale : 1;
}

// A bound of ms milliseconds as this build's programs need it.
inline uint64_t ScaledMs(uint64_t ms) { return ms * uint64_t(TimeScale()); }

}  // namespace emu
