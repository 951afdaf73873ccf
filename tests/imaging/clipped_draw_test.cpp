// Drawing into a rectangle larger than the surface: only what shows is scaled, with the
// pixels the whole would have there; and GDI's AlphaBlend on the toolkit's surfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "emulator/gfx/pixel_ops.h"
#include "emulator/gfx/resampler.h"
#include "platform/os/error.h"
#include "platform/os/gdi.h"
#include "tests/common/pixel_check.h"
#include "tests/imaging/imaging_fixture.h"

namespace {

// Every pixel different from its neighbours, so a sample one place off shows.
uint32_t Busy(int x, int y) {
    uint32_t n = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 2246822519u;
    n ^= n >> 15;
    return 0xFF000000u | (n & 0x00FFFFFF);
}

Surface Picture(int w, int h) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Row(y)[x] = Busy(x, y);
    return s;
}

std::string Name(const RECT& r, int o) {
    return "rect " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + " orientation " +
           std::to_string(o);
}

}  // namespace

// A surface that shows only part of the rectangle gets exactly the pixels that a surface
// showing all of it has there, enlarging, shrinking and both at once, in every
// orientation, with the clip anywhere.
TEST(ClippedDraw, ThePartIsThePixelsOfTheWhole) {
    const Surface src = Picture(48, 36);
    const RECT rects[] = {
        {-700, -500, 900, 700},  // enlarged about 33 times, far past the small surface
        {-31, -17, 150, 110},    // enlarged a little, off the top-left corner
        {5, 3, 29, 21},          // shrunk
        {-60, 10, 140, 22},      // wider and lower: one axis grows, the other shrinks
        {20, -90, 27, 190},      // thin and tall
    };
    const RECT clips[] = {{0, 0, 120, 90}, {17, 9, 61, 40}, {100, 80, 120, 90}};
    for (int o = 1; o <= 8; ++o) {
        for (const RECT& r : rects) {
            // The whole rectangle on a surface that holds it, shifted to its origin.
            const int w = r.right - r.left, h = r.bottom - r.top;
            Surface whole(w, h);
            ASSERT_TRUE(emu::DrawScaled(whole, {0, 0, w, h}, src, o, false)) << Name(r, o);
            for (const RECT& clip : clips) {
                Surface part(120, 90);
                part.SetClip(clip);
                const bool drawn = emu::DrawScaled(part, r, src, o, false);
                const RECT shown = {std::max(r.left, clip.left), std::max(r.top, clip.top),
                                    std::min(r.right, clip.right), std::min(r.bottom, clip.bottom)};
                if (shown.left >= shown.right || shown.top >= shown.bottom) {
                    EXPECT_FALSE(drawn) << Name(r, o);
                    continue;
                }
                ASSERT_TRUE(drawn) << Name(r, o);
                EXPECT_TRUE(pixelcheck::RegionMatches(part, shown, whole,
                                                      {shown.left - r.left, shown.top - r.top},
                                                      Name(r, o)));
                // Nothing outside the clip is touched.
                for (int y = 0; y < 90; y += 3)
                    for (int x = 0; x < 120; x += 3) {
                        const bool in = x >= shown.left && x < shown.right && y >= shown.top &&
                                        y < shown.bottom;
                        if (!in) {
                            ASSERT_EQ(part.Pixel(x, y), 0u) << Name(r, o) << " at " << x << "," << y;
                        }
                    }
            }
        }
    }
}

// A 1 x 1000 picture covering a 444 x 532 tile is 444 pixels wide and 444,000 high: the
// part at the tile shows the right rows, bilinear between them, and the helper keeps no
// more than that part.
TEST_F(ImagingTest, AThinPictureFillingATileShowsItsMiddleRows) {
    // A level a step every four rows, so interpolation between rows is smooth.
    auto row = [](int, int y) {
        const uint32_t v = static_cast<uint32_t>(y / 4);
        return 0xFF000080u | v << 16 | (255 - v) << 8;
    };
    ImagingHelper image;
    ASSERT_EQ(LoadBytes(image, testimg::MakePng(1, 1000, row), "thin.png"), 1);
    Surface tile(444, 532);
    // The middle of the picture at the tile's middle, as a centred fill places it.
    RECT cover = {0, (532 - 444000) / 2, 444, (532 + 444000) / 2};
    for (bool keep : {false, true}) {
        tile.Clear(0xFFFFFFFF);
        ASSERT_EQ(image.Draw(&tile, &cover, false, keep), 1) << keep;
        EXPECT_TRUE(pixelcheck::RegionFollows(
            tile, {0, 0, 444, 532},
            [&](int, int y) {
                // Source rows are 444 tile rows high; y is row (y - cover.top) of the whole.
                const double pos = (y - cover.top + 0.5) / 444.0 - 0.5;
                const int a = static_cast<int>(pos);
                const double f = pos - a;
                auto ch = [&](int shift) {
                    const double v = ((row(0, a) >> shift) & 0xFF) * (1 - f) +
                                     ((row(0, a + 1) >> shift) & 0xFF) * f;
                    return static_cast<uint32_t>(v + 0.5) << shift;
                };
                return 0xFF000000u | ch(16) | ch(8) | ch(0);
            },
            keep ? "kept" : "drawn", {2}));
    }
    // Drawn again from what was kept: the same pixels, nothing decoded anew.
    Surface again(444, 532);
    ASSERT_EQ(image.Draw(&again, &cover, false, true), 1);
    EXPECT_TRUE(pixelcheck::ImageMatches(again, tile, "from the kept part"));
}

// Sides past 2^30 are refused; up to it a rectangle is drawn where it meets the surface.
TEST(ClippedDraw, HugeRectanglesAreDrawnWhereTheyShow) {
    const Surface src = Picture(2, 60000);
    Surface s(50, 40);
    const LONG big = 1 << 29;
    EXPECT_TRUE(emu::DrawScaled(s, {-10, -big, 40, big}, src, 1, false));
    EXPECT_NE(s.Pixel(20, 20), 0u);
    EXPECT_FALSE(emu::DrawScaled(s, {0, -big, 50, big + 2}, src, 1, false));  // 2^30 + 2 high
    EXPECT_FALSE(emu::DrawScaled(s, {60, 0, 70, 10}, src, 1, false));         // beside it
}

namespace {

struct BlendCase {
    const char* name;
    uint32_t src, dst;  // premultiplied
    BYTE alpha, format;
    uint32_t expected;  // premultiplied, within 1 per channel
};

bool Near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 32; s += 8) {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

}  // namespace

TEST(AlphaBlend, ConstantAlphaMixesAndOwnAlphaLaysOver) {
    const BlendCase cases[] = {
        {"opaque over opaque, half", 0xFFFF0000, 0xFF0000FF, 128, 0, 0xFF80007F},
        {"a quarter", 0xFFFFFFFF, 0xFF000000, 64, 0, 0xFF404040},
        {"none", 0xFF123456, 0xFF654321, 0, 0, 0xFF654321},
        {"all", 0xFF123456, 0xFF654321, 255, 0, 0xFF123456},
        // Format 0 mixes the alpha channel too.
        {"transparent source, half", 0x00000000, 0xFF00FF00, 128, 0, 0x7F007F00},
        // Own alpha: a half-transparent red at full constant alpha is laid over white.
        {"own alpha", 0x80800000, 0xFFFFFFFF, 255, AC_SRC_ALPHA, 0xFFFF7F7F},
        {"own alpha, halved", 0xFF0000FF, 0xFFFFFFFF, 128, AC_SRC_ALPHA, 0xFF7F7FFF},
    };
    for (const BlendCase& c : cases) {
        Surface src(8, 6), dst(10, 10);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) src.Row(y)[x] = c.src;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) dst.Row(y)[x] = c.dst;
        const BLENDFUNCTION f = {AC_SRC_OVER, 0, c.alpha, c.format};
        ASSERT_TRUE(AlphaBlend(&dst, 2, 3, 5, 4, &src, 1, 1, 5, 4, f)) << c.name;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool in = x >= 2 && x < 7 && y >= 3 && y < 7;
                const uint32_t want = in ? c.expected : c.dst;
                ASSERT_TRUE(Near(dst.Pixel(x, y), want))
                    << c.name << " at " << x << "," << y << ": " << std::hex << dst.Pixel(x, y)
                    << " not " << want;
            }
    }
}

TEST(AlphaBlend, ClipsToTheDestinationAndRefusesWhatTheDocsRuleOut) {
    Surface src(8, 8), dst(10, 10);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src.Row(y)[x] = 0xFFFFFFFF;
    dst.SetClip({0, 0, 5, 5});
    const BLENDFUNCTION half = {AC_SRC_OVER, 0, 255, 0};
    ASSERT_TRUE(AlphaBlend(&dst, 3, 3, 8, 8, &src, 0, 0, 8, 8, half));
    EXPECT_EQ(dst.Pixel(4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(dst.Pixel(5, 4), 0u);
    EXPECT_EQ(dst.Pixel(2, 2), 0u);
    dst.ResetClip();

    const struct {
        const char* name;
        HDC d, s;
        int x, y, w, h, sx, sy, sw, sh;
        BLENDFUNCTION f;
    } refused[] = {
        {"null destination", nullptr, &src, 0, 0, 2, 2, 0, 0, 2, 2, half},
        {"null source", &dst, nullptr, 0, 0, 2, 2, 0, 0, 2, 2, half},
        {"negative width", &dst, &src, 0, 0, -2, 2, 0, 0, -2, 2, half},
        {"zero height", &dst, &src, 0, 0, 2, 0, 0, 0, 2, 0, half},
        {"stretched", &dst, &src, 0, 0, 4, 4, 0, 0, 2, 2, half},
        {"source past its surface", &dst, &src, 0, 0, 4, 4, 6, 0, 4, 4, half},
        {"source before its surface", &dst, &src, 0, 0, 4, 4, -1, 0, 4, 4, half},
        {"other operation", &dst, &src, 0, 0, 2, 2, 0, 0, 2, 2, {1, 0, 255, 0}},
        {"flags", &dst, &src, 0, 0, 2, 2, 0, 0, 2, 2, {AC_SRC_OVER, 1, 255, 0}},
        {"other format", &dst, &src, 0, 0, 2, 2, 0, 0, 2, 2, {AC_SRC_OVER, 0, 255, 2}},
        {"overlapping on one surface", &src, &src, 1, 1, 4, 4, 0, 0, 4, 4, half},
    };
    for (const auto& c : refused) {
        SetLastError(0);
        EXPECT_FALSE(AlphaBlend(c.d, c.x, c.y, c.w, c.h, c.s, c.sx, c.sy, c.sw, c.sh, c.f)) << c.name;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
    }
    // Apart on one surface is fine.
    EXPECT_TRUE(AlphaBlend(&src, 4, 4, 4, 4, &src, 0, 0, 4, 4, half));
}
