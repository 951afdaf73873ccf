#include "platform/toolkit/mz_blt.h"

#include <gtest/gtest.h>

#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"

namespace {

// A canvas whose every pixel tells its own position.
Surface Canvas(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Row(y)[x] = 0xFF000000u | uint32_t(x) << 12 | uint32_t(y);
    return s;
}

RECT Shrunk(RECT r) { return {r.left + 10, r.top + 10, r.right - 10, r.bottom - 10}; }

}  // namespace

// The widget's paint: both rectangles are the tile shrunk by 10 pixels, in the host
// window's coordinates; the canvas region (0, 0)-(w, h) lands in it, wherever the tile is.
TEST(MzBlt, BringsTheCanvasOriginIntoTheShrunkTileAnywhere) {
    const struct {
        RECT tile;
    } cases[] = {
        {{0, 0, 232, 276}},      // 2 x 2 cells at the origin
        {{116, 138, 348, 414}},  // 2 x 2 cells one cell in
        {{0, 276, 464, 828}},    // 4 x 4 reaching past the window's bottom
        {{348, 0, 464, 138}},    // 1 x 1 at the right edge
    };
    for (const auto& c : cases) {
        const RECT r = Shrunk(c.tile);
        const int w = r.right - r.left, h = r.bottom - r.top;
        Surface canvas = Canvas(444, 532);  // the background is at least the picture area
        Surface host(480, 720);
        host.Clear(0xFF777777);
        ASSERT_TRUE(MzBlt(&host, &r, &canvas, &r, 1, 0, 0, 0, 0, true));
        // The canvas is opaque: its stored pixels are the straight colours.
        EXPECT_TRUE(pixelcheck::RegionFollows(
            host, {0, 0, 480, 720},
            [&](int x, int y) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                return inside ? canvas.Pixel(x - r.left, y - r.top) : 0xFF777777u;
            },
            "tile at " + std::to_string(c.tile.left) + "," + std::to_string(c.tile.top), {0, 3}));
        EXPECT_EQ(host.Pixel(r.left, r.top), canvas.Pixel(0, 0));
        if (r.bottom <= 720) {
            EXPECT_EQ(host.Pixel(r.right - 1, r.bottom - 1), canvas.Pixel(w - 1, h - 1));
        }
    }
}

TEST(MzBlt, SourceRectangleSelectsPartOfTheDestinationRectangle) {
    Surface canvas = Canvas(100, 100);
    Surface host(200, 200);
    RECT dst = {50, 50, 150, 150};
    RECT part = {100, 60, 300, 70};  // right half of dst, rows 60..69
    ASSERT_TRUE(MzBlt(&host, &dst, &canvas, &part, 1, 0, 0, 0, 0, true));
    // (100, 60)-(150, 70) shows the canvas from (50, 10); nothing else is touched.
    EXPECT_TRUE(pixelcheck::RegionFollows(
        host, {0, 0, 200, 200},
        [&](int x, int y) {
            const bool inside = x >= 100 && x < 150 && y >= 60 && y < 70;
            return inside ? canvas.Pixel(x - 50, y - 50) : 0u;
        },
        "part of the destination"));
}

TEST(MzBlt, WithoutTheFlagTheSourceRectangleIsInSourceCoordinates) {
    Surface canvas = Canvas(100, 100);
    Surface host(200, 200);
    RECT dst = {10, 20, 40, 40};
    RECT src = {5, 6, 95, 16};  // 90 x 10: clipped to dst's 30 x 20
    ASSERT_TRUE(MzBlt(&host, &dst, &canvas, &src, 1, 0, 0, 0, 0, false));
    // (10, 20)-(40, 30) shows the canvas from (5, 6); nothing else is touched.
    EXPECT_TRUE(pixelcheck::RegionFollows(
        host, {0, 0, 200, 200},
        [&](int x, int y) {
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 30;
            return inside ? canvas.Pixel(x - 5, y - 14) : 0u;
        },
        "source rectangle"));
}

TEST(MzBlt, BlendModeClipAndBadArguments) {
    Surface src(10, 10);
    src.Clear(0x80000000);  // half-transparent black
    Surface dst(10, 10);
    dst.Clear(0xFFFFFFFF);
    RECT r = {0, 0, 10, 10};
    dst.SetClip({0, 0, 5, 10});
    ASSERT_TRUE(MzBlt(&dst, &r, &src, &r, 2, 0, 0, 0, 0, true));
    EXPECT_TRUE(pixelcheck::RegionIs(dst, {0, 0, 5, 10}, 0xFF7F7F7F, "blended", {1}));
    EXPECT_TRUE(pixelcheck::RegionIs(dst, {5, 0, 10, 10}, 0xFFFFFFFF, "outside the clip"));
    dst.ResetClip();
    ASSERT_TRUE(MzBlt(&dst, &r, &src, &r, 1, 0, 0, 0, 0, true));
    EXPECT_TRUE(pixelcheck::RegionIs(dst, r, 0x80000000, "copy replaces, alpha included"));

    RECT away = {20, 20, 30, 30};
    EXPECT_FALSE(MzBlt(&dst, &r, &src, &away, 1, 0, 0, 0, 0, true));
    EXPECT_FALSE(MzBlt(nullptr, &r, &src, &r, 1, 0, 0, 0, 0, true));
    EXPECT_FALSE(MzBlt(&dst, &r, nullptr, &r, 1, 0, 0, 0, 0, true));
    EXPECT_FALSE(MzBlt(&dst, nullptr, &src, &r, 1, 0, 0, 0, 0, true));
    EXPECT_FALSE(MzBlt(&dst, &r, &src, &r, 7, 0, 0, 0, 0, true));
    EXPECT_FALSE(MzBlt(&dst, &r, &src, &r, 1, 1, 0, 0, 0, true));
}
