#include "emulator/gfx/paint.h"

#include <gtest/gtest.h>

#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"

TEST(Paint, RoundRectFillsInsideAndSoftensOnlyTheCorners) {
    Surface s(40, 40);
    emu::FillRoundRect(s, {0, 0, 40, 40}, 10, 0xFF0000FF);
    // Away from the corners, the straight edges are fully covered.
    EXPECT_TRUE(pixelcheck::RegionIs(s, {0, 10, 40, 30}, 0xFF0000FF, "across"));
    EXPECT_TRUE(pixelcheck::RegionIs(s, {10, 0, 30, 40}, 0xFF0000FF, "down"));
    EXPECT_TRUE(pixelcheck::PixelIs(s, 0, 0, 0, "outside the corner arc"));
    uint32_t a = s.Pixel(2, 3) >> 24;        // on the arc: partial
    EXPECT_GT(a, 0u);
    EXPECT_LT(a, 255u);
}

TEST(Paint, OutlineLeavesTheInsideAlone) {
    Surface s(20, 20);
    emu::DrawRectOutline(s, {0, 0, 20, 20}, 2, 0, 0xFF00FF00);
    EXPECT_TRUE(pixelcheck::RegionFollows(
        s, {0, 0, 20, 20},
        [](int x, int y) {
            const bool band = x < 2 || x >= 18 || y < 2 || y >= 18;
            return band ? 0xFF00FF00u : 0u;
        },
        "outline"));
}

TEST(Paint, HorizontalLineCoversItsRowsOnly) {
    Surface s(20, 10);
    emu::DrawLine(s, 2, 5, 18, 5, 2, 0xFFFFFFFF);
    // The column in the middle: the line's two rows and nothing above or below.
    EXPECT_TRUE(pixelcheck::RegionFollows(
        s, {10, 0, 11, 10}, [](int, int y) { return y == 4 || y == 5 ? 0xFFFFFFFFu : 0u; },
        "middle column"));
}

TEST(Paint, CopySurfaceClipsAtEveryEdge) {
    Surface src(4, 4);
    src.Clear(0xFFABCDEF);
    Surface dst(6, 6);
    emu::CopySurface(dst, 4, -2, src, {0, 0, 4, 4}, false);
    EXPECT_TRUE(pixelcheck::RegionFollows(
        dst, {0, 0, 6, 6}, [](int x, int y) { return x >= 4 && y < 2 ? 0xFFABCDEFu : 0u; },
        "top right corner"));
    // A source rectangle reaching outside the source copies only what exists.
    emu::CopySurface(dst, 0, 3, src, {-1, 0, 2, 1}, false);
    EXPECT_TRUE(pixelcheck::RegionFollows(
        dst, {0, 0, 6, 6},
        [](int x, int y) {
            return (x >= 4 && y < 2) || (y == 3 && (x == 1 || x == 2)) ? 0xFFABCDEFu : 0u;
        },
        "and part of a row"));
}
