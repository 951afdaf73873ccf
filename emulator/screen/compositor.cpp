#include "emulator/screen/compositor.h"

#include <algorithm>

#include "platform/toolkit/surface.h"

namespace emu {

void Compositor::Compose(const WindowStack& stack, Surface& screen) const {
    Compose(stack, screen, {0, 0, screen.Width(), screen.Height()});
}

void Compositor::Compose(const WindowStack& stack, Surface& screen, const RECT& area) const {
    RECT a = {std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
              std::min<LONG>(area.right, screen.Width()), std::min<LONG>(area.bottom, screen.Height())};
    if (a.left >= a.right || a.top >= a.bottom) return;
    uint32_t* px = screen.Pixels();
    for (int y = a.top; y < a.bottom; ++y)
        std::fill(px + size_t(y) * screen.Stride() + a.left, px + size_t(y) * screen.Stride() + a.right,
                  0xFF101418u);
    for (const auto& w : stack.BackToFront())
        if (const ScreenWindow& sw = *AsScreenWindow(w.get()); sw.visible && sw.presented)
            DrawWindow(sw, screen, a);
}

void Compositor::DrawWindow(const ScreenWindow& w, Surface& screen, const RECT& area) {
    // The window's frame is drawn at its rectangle's top-left corner, cut to the rectangle.
    int width = std::min<int>(w.width, w.rect.right - w.rect.left);
    int height = std::min<int>(w.height, w.rect.bottom - w.rect.top);
    int x0 = std::max(int(area.left), int(w.rect.left)), y0 = std::max(int(area.top), int(w.rect.top));
    int x1 = std::min(int(area.right), int(w.rect.left) + width);
    int y1 = std::min(int(area.bottom), int(w.rect.top) + height);
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src = w.pixels.data() + size_t(y - w.rect.top) * w.width + (x0 - w.rect.left);
        uint32_t* dst = screen.Pixels() + size_t(y) * screen.Stride() + x0;
        for (int x = x0; x < x1; ++x, ++src, ++dst) {
            uint32_t s = *src;
            uint32_t a = s >> 24;
            if (a == 255) {
                *dst = s;
            } else if (a != 0 || (s & 0xFFFFFF)) {
                uint32_t d = *dst, inv = 255 - a;
                auto ch = [&](int shift) {
                    uint32_t v = ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * inv + 127) / 255;
                    return std::min<uint32_t>(v, 255) << shift;
                };
                *dst = ch(24) | ch(16) | ch(8) | ch(0);
            }
        }
    }
}

}  // namespace emu
