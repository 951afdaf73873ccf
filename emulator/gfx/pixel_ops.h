// Pixel arithmetic on premultiplied ARGB (0xAARRGGBB in a uint32_t).
#pragma once

#include <cstdint>

namespace emu {

// x * a / 255, rounded, for each of the two 8-bit lanes held in 0x00FF00FF.
inline uint32_t MulLanes(uint32_t lanes, uint32_t a) {
    uint32_t t = (lanes & 0x00FF00FF) * a + 0x00800080;
    return ((t + ((t >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
}

// Scales all four channels by a / 255.
inline uint32_t MulPixel(uint32_t p, uint32_t a) {
    return MulLanes(p, a) | (MulLanes(p >> 8, a) << 8);
}

// Porter-Duff OVER: src over dst, both premultiplied.
inline uint32_t Over(uint32_t src, uint32_t dst) {
    uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0 && src == 0) return dst;
    return src + MulPixel(dst, 255 - sa);
}

// Non-premultiplied 0xAARRGGBB to premultiplied.
inline uint32_t Premultiply(uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255) return argb;
    return (a << 24) | (MulPixel(argb, a) & 0x00FFFFFF);
}

// Premultiplied to non-premultiplied 0xAARRGGBB.
inline uint32_t Unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255 || a == 0) return a == 0 ? 0 : p;
    auto ch = [&](int shift) {
        uint32_t c = (p >> shift) & 0xFF;
        uint32_t v = (c * 255 + a / 2) / a;
        return (v > 255 ? 255 : v) << shift;
    };
    return (a << 24) | ch(16) | ch(8) | ch(0);
}

}  // namespace emu
