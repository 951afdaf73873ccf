// Limits against hostile images, checked before anything is allocated.
#pragma once

#include <cstdint>

namespace emu {

// Largest image (and surface) accepted: 64 million pixels.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;
// Largest single dimension accepted; keeps every byte count within 32-bit int arithmetic.
constexpr int64_t kMaxDimension = 65535;

// True when width x height pixels (both >= 0) are within the limits.
inline bool PixelCountAllowed(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension)
        return false;
    return width * height <= kMaxPixels;
}

}  // namespace emu
