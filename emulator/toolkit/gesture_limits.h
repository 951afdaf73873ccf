// The thresholds of the toolkit's gestures, as a phone's (emulator/toolkit/input_router.h
// tells what each decides).
#pragma once

#include <cstdint>

namespace emu {

constexpr int kDragThresholdPx = 10;
constexpr int kDoubleTapSlopPx = 20;
constexpr uint64_t kDoubleTapMs = 300;
constexpr int kDefaultHoldMs = 500;

}  // namespace emu
