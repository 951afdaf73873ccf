// Composing only a changed area gives, there, what composing the whole screen gives, and
// leaves the rest of the screen as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "emulator/screen/compositor.h"
#include "platform/toolkit/surface.h"

namespace {

using emu::ScreenWindow;

void AddWindow(emu::WindowStack& stack, RECT rect, uint32_t colour) {
    auto w = std::make_unique<ScreenWindow>();
    w->className = std::u16string(1, u'W');  // gcc 12 warns wrongly on a literal here
    w->visible = true;
    w->presented = true;
    w->rect = rect;
    w->width = rect.right - rect.left;
    w->height = rect.bottom - rect.top;
    w->pixels.resize(size_t(w->width) * w->height);
    // Rows of different shades, so that an offset within the window shows.
    for (int y = 0; y < w->height; ++y)
        for (int x = 0; x < w->width; ++x)
            w->pixels[size_t(y) * w->width + x] = colour + uint32_t((x + 3 * y) & 0x3F);
    ASSERT_NE(stack.Create(std::move(w)), nullptr);
}

TEST(Compositor, AnAreaIsComposedAsTheWholeScreenIsAndNothingElseChanges) {
    emu::WindowStack stack;
    AddWindow(stack, {0, 30, 480, 720}, 0xFF204060u);
    AddWindow(stack, {40, 200, 440, 500}, 0x80102030u);  // translucent: drawn OVER the first
    AddWindow(stack, {-30, 600, 100, 760}, 0xFF805000u);  // beyond the screen's edges
    emu::Compositor compositor;
    Surface whole(480, 720);
    compositor.Compose(stack, whole);

    const RECT areas[] = {
        {0, 0, 480, 720}, {10, 40, 200, 300}, {-20, -20, 50, 50}, {470, 700, 600, 800},
        {60, 190, 61, 520}, {100, 100, 100, 300},  // a column; an empty area
    };
    constexpr uint32_t kUntouched = 0x12345678u;
    for (const RECT& a : areas) {
        Surface part(480, 720);
        for (int y = 0; y < 720; ++y)
            std::fill_n(part.Pixels() + size_t(y) * part.Stride(), 480, kUntouched);
        compositor.Compose(stack, part, a);
        int wrong = 0;
        for (int y = 0; y < 720 && wrong == 0; ++y)
            for (int x = 0; x < 480 && wrong == 0; ++x) {
                bool inside = x >= a.left && x < a.right && y >= a.top && y < a.bottom;
                uint32_t want = inside ? whole.Pixels()[size_t(y) * whole.Stride() + x] : kUntouched;
                if (part.Pixels()[size_t(y) * part.Stride() + x] != want) {
                    ADD_FAILURE() << "area " << a.left << "," << a.top << "," << a.right << ","
                                  << a.bottom << ": pixel " << x << "," << y;
                    ++wrong;
                }
            }
    }
}

}  // namespace
