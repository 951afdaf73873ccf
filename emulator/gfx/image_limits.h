// Limits against hostile images, checked before anything is allocated.
#pragma once

#include <algorithm>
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

// What one decode may work through, whatever it holds (a PNG shrunk row by row holds little
// but still inflates and converts every row): the samples it decodes, in bytes as the file
// stores them (pixels x bytes per pixel: 8-bit RGBA 4, 16-bit RGB 6), each pixel counted at
// no less than the 4 bytes of the ARGB pixel it becomes, since converting and shrinking it
// costs that much. The bound is what the budget holds at full size at 8 bits per sample,
// 80 MiB: a 20-Mpixel RGBA picture (5120 x 4096) decodes; a 16-bit RGB one above 13.98
// Mpixel, or a picture of more than 20 Mpixel at any depth, needs more work and is refused.
// Counted are the pixels actually decoded: JPEG's DCT scaling decodes fewer, libwebp's
// rescaler decodes them all.
constexpr int64_t kDecodeWorkBytes = kDecodeBudgetBytes;

// True when decoding width x height pixels stored at bitsPerPixel keeps within the work bound.
inline bool DecodeWorkAllowed(int64_t width, int64_t height, int64_t bitsPerPixel) {
    if (!PixelCountAllowed(width, height) || bitsPerPixel <= 0 || bitsPerPixel > 256) return false;
    const int64_t rowBytes = std::max((width * bitsPerPixel + 7) / 8, width * 4);
    return rowBytes * height <= kDecodeWorkBytes;
}

}  // namespace emu
