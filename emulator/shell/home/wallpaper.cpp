#include "emulator/shell/home/wallpaper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace emu {
namespace {

uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    auto ch = [&](int s) {
        float v = float((a >> s) & 0xFF) + (float((b >> s) & 0xFF) - float((a >> s) & 0xFF)) * t;
        return uint32_t(std::clamp(int(v + 0.5f), 0, 255)) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

}  // namespace

Surface Wallpaper::Paint(int width, int height) {
    Surface s(width, height);
    const uint32_t top = 0xFF1D3557, middle = 0xFF3D5A80, bottom = 0xFFE07A5F;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = s.Pixels() + size_t(y) * s.Stride();
        for (int x = 0; x < width; ++x) {
            // A diagonal gradient, deep blue at the top left to a warm glow at the bottom.
            float t = std::clamp((float(y) / float(height)) * 0.85f + (float(x) / float(width)) * 0.15f, 0.0f, 1.0f);
            row[x] = t < 0.6f ? Lerp(top, middle, t / 0.6f) : Lerp(middle, bottom, (t - 0.6f) / 0.4f);
        }
    }
    // Out-of-focus lights: soft discs blended over the gradient.
    struct Light {
        float x, y, r, a;
    } lights[] = {{0.18f, 0.22f, 60, 0.10f}, {0.82f, 0.12f, 40, 0.12f}, {0.7f, 0.45f, 90, 0.07f},
                  {0.25f, 0.7f, 70, 0.09f},  {0.9f, 0.8f, 55, 0.11f},  {0.5f, 0.92f, 100, 0.08f},
                  {0.05f, 0.5f, 35, 0.12f},  {0.6f, 0.3f, 25, 0.14f}};
    for (const Light& l : lights) {
        float cx = l.x * float(width), cy = l.y * float(height);
        int x0 = std::max(0, int(cx - l.r)), x1 = std::min(width, int(cx + l.r) + 1);
        int y0 = std::max(0, int(cy - l.r)), y1 = std::min(height, int(cy + l.r) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                float d = std::hypot(float(x) - cx, float(y) - cy) / l.r;
                if (d >= 1) continue;
                float a = l.a * std::clamp((1 - d) * 4, 0.0f, 1.0f);
                uint32_t& p = s.Pixels()[size_t(y) * s.Stride() + x];
                p = Lerp(p, 0xFFFFF4E0, a);
            }
    }
    return s;
}

}  // namespace emu
