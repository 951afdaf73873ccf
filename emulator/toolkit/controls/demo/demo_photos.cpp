/*
 * Paints a small landscape on a Surface and saves it as a PNG. The layers go from back to front,
 * sky, sun, far hills, near hills, each covering part of the one before. The index picks the
 * palette and also shifts the hill curves, so the pictures differ in shape as well as colour.
 */
#include "emulator/toolkit/controls/demo/demo_photos.h"

#include <cmath>
#include <cstdint>

#include "emulator/toolkit/imaging/paint.h"
#include "emulator/toolkit/imaging/png_writer.h"
#include "platform/toolkit/surface.h"

namespace demo {

namespace {

struct Palette {
    uint32_t skyTop, skyBottom, sun, far, near;
};

constexpr Palette kPalettes[] = {
    {0xFF4A90E2, 0xFFB8DBFF, 0xFFFFE27A, 0xFF6BAF6B, 0xFF3C7D3F},   // summer day
    {0xFFFF7E5F, 0xFFFEB47B, 0xFFFFF1C1, 0xFF8E5572, 0xFF4B2E45},   // sunset
    {0xFF1E3C72, 0xFF2A5298, 0xFFF5F5DC, 0xFF34506B, 0xFF1B2A3A},   // night
    {0xFF89F7FE, 0xFF66A6FF, 0xFFFFFFFF, 0xFFDCE7F2, 0xFF9FB4C7},   // snow
};

// Blends each colour channel separately with rounding and makes the result opaque. Channels 74 and
// 184 at t = 0.5 give 129.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
        return static_cast<uint32_t>(v + 0.5) << s;
    };
    return 0xFF000000 | ch(16) | ch(8) | ch(0);
}

}  // namespace

bool WriteSamplePhoto(const std::string& hostPath, int index, int w, int h) {
    const Palette& p = kPalettes[index % 4];
    Surface s(w, h);
    for (int y = 0; y < h; ++y) s.FillRect({0, y, w, y + 1}, Mix(p.skyTop, p.skyBottom, static_cast<double>(y) / h));
    int r = h / 8;
    // A corner radius of half the side turns the square into a circle. At 320 x 240 its centre is
    // (213, 60) and its radius 30.
    emu::FillRoundRect(s, {w * 2 / 3 - r, h / 4 - r, w * 2 / 3 + r, h / 4 + r}, r, p.sun);
    // Two rows of hills, drawn column by column.
    for (int x = 0; x < w; ++x) {
        double fx = static_cast<double>(x) / w;
        // The far crest stays between 0.47 and 0.63 of the height and the near one between 0.66
        // and 0.78, so far hills show above the near ones in every column.
        int farTop = static_cast<int>(h * (0.55 + 0.08 * std::sin(fx * 6.0 + index)));
        int nearTop = static_cast<int>(h * (0.72 + 0.06 * std::sin(fx * 9.0 + 2.0 * index)));
        s.FillRect({x, farTop, x + 1, h}, p.far);
        s.FillRect({x, nearTop, x + 1, h}, p.near);
    }
    return emu::SaveSurfacePng(s, hostPath);
}

}  // namespace demo
