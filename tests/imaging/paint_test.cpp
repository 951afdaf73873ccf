/*
 * Draws each shape or copy on a small surface and probes single pixels on both sides of its edges,
 * where an error of one pixel shows. Checks for 0 rely on a new surface being transparent black.
 */
#include "emulator/toolkit/imaging/paint.h"

#include <gtest/gtest.h>

#include "platform/toolkit/surface.h"

TEST(Paint, RoundRectFillsInsideAndSoftensOnlyTheCorners) {
    Surface s(40, 40);
    emu::FillRoundRect(s, {0, 0, 40, 40}, 10, 0xFF0000FF);
    EXPECT_EQ(s.Pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(s.Pixel(20, 0), 0xFF0000FFu);  // straight edge fully covered
    EXPECT_EQ(s.Pixel(0, 0), 0u);            // outside the corner arc
    // The pixel's centre (2.5, 3.5) is about 9.92 from the arc's centre (10, 10), so the radius of
    // 10 cuts through it.
    uint32_t a = s.Pixel(2, 3) >> 24;        // on the arc: partial
    EXPECT_GT(a, 0u);
    EXPECT_LT(a, 255u);
}

TEST(Paint, OutlineLeavesTheInsideAlone) {
    Surface s(20, 20);
    emu::DrawRectOutline(s, {0, 0, 20, 20}, 2, 0, 0xFF00FF00);
    EXPECT_EQ(s.Pixel(0, 10), 0xFF00FF00u);
    EXPECT_EQ(s.Pixel(1, 10), 0xFF00FF00u);
    EXPECT_EQ(s.Pixel(2, 10), 0u);
    EXPECT_EQ(s.Pixel(10, 10), 0u);
}

TEST(Paint, HorizontalLineCoversItsRowsOnly) {
    Surface s(20, 10);
    // A width of 2 centred on y = 5 covers rows 4 and 5.
    emu::DrawLine(s, 2, 5, 18, 5, 2, 0xFFFFFFFF);
    EXPECT_EQ(s.Pixel(10, 4), 0xFFFFFFFFu);
    EXPECT_EQ(s.Pixel(10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(s.Pixel(10, 2), 0u);
    EXPECT_EQ(s.Pixel(10, 7), 0u);
}

TEST(Paint, CopySurfaceClipsAtEveryEdge) {
    Surface src(4, 4);
    src.Clear(0xFFABCDEF);
    Surface dst(6, 6);
    // Source rows 2 and 3 land in rows 0 and 1, source columns 0 and 1 in columns 4 and 5.
    emu::CopySurface(dst, 4, -2, src, {0, 0, 4, 4}, false);
    EXPECT_EQ(dst.Pixel(4, 0), 0xFFABCDEFu);
    EXPECT_EQ(dst.Pixel(5, 1), 0xFFABCDEFu);
    EXPECT_EQ(dst.Pixel(4, 2), 0u);
    EXPECT_EQ(dst.Pixel(3, 0), 0u);
    // A source rectangle reaching outside the source copies only what exists.
    emu::CopySurface(dst, 0, 3, src, {-1, 0, 2, 1}, false);
    // Source column -1 would land here; columns 0 and 1 land in 1 and 2.
    EXPECT_EQ(dst.Pixel(0, 3), 0u);
    EXPECT_EQ(dst.Pixel(1, 3), 0xFFABCDEFu);
    EXPECT_EQ(dst.Pixel(2, 3), 0xFFABCDEFu);
    EXPECT_EQ(dst.Pixel(3, 3), 0u);
}
