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

// What one decode may hold: the full-size pixels it cannot avoid (formats that do not
// scale while decoding, a full-size request) and, separately, a library's own working
// memory (libjpeg's coefficient buffers of a progressive file, libpng's chunks, libheif's
// image). 80 MiB holds a 20-Mpixel picture at full size; a bomb over it is refused.
constexpr int64_t kDecodeBudgetBytes = 80LL * 1024 * 1024;

// True when a full-size width x height ARGB image fits the decode budget.
inline bool FullImageAllowed(int64_t width, int64_t height) {
    return PixelCountAllowed(width, height) && width * height * 4 <= kDecodeBudgetBytes;
}

}  // namespace emu
