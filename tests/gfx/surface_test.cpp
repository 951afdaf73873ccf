/*
 * Checks a pixel surface's size limits, clipped and blended fills, and moves. The tests share no
 * surface, but steps within one build on the pixels and clip left by earlier steps.
 */
#include "platform/toolkit/surface.h"

#include <gtest/gtest.h>

#include <utility>

TEST(Surface, StartsTransparentAndRefusesHugeOrNegativeSizes) {
    Surface s(5, 3);
    ASSERT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.Width(), 5);
    EXPECT_EQ(s.Height(), 3);
    EXPECT_GE(s.Stride(), 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(s.Pixel(x, y), 0u);
    EXPECT_EQ(s.Pixel(-1, 0), 0u);
    EXPECT_EQ(s.Pixel(5, 0), 0u);

    EXPECT_FALSE(s.Resize(-1, 10));
    EXPECT_FALSE(s.Resize(10000, 10000));  // 100 Mpixel
    // Only 70,000 pixels in all, so one side's length is enough for a refusal.
    EXPECT_FALSE(s.Resize(70000, 1));
    EXPECT_EQ(s.Width(), 5);  // unchanged after a refusal
    EXPECT_TRUE(s.Resize(0, 7));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Width(), 0);
}

TEST(Surface, FillRectClipsAndBlendsPremultiplied) {
    Surface s(10, 10);
    // Right and bottom are exclusive: after clipping, columns 0 to 3 and rows 0 to 2 are filled.
    s.FillRect({-5, -5, 4, 3}, 0xFFFF0000);
    EXPECT_EQ(s.Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(s.Pixel(3, 2), 0xFFFF0000u);
    EXPECT_EQ(s.Pixel(4, 2), 0u);
    EXPECT_EQ(s.Pixel(3, 3), 0u);

    // Half-transparent blue over the red: premultiplied (128, 127, 0, 128).
    s.FillRect({0, 0, 1, 1}, 0x800000FF);
    uint32_t p = s.Pixel(0, 0);
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);

    // On a transparent pixel the colour stays premultiplied.
    s.FillRect({5, 5, 6, 6}, 0x80FFFFFF);
    // The fill colour is passed unmultiplied: 255 * 128 / 255 = 128, so every channel holds 0x80.
    EXPECT_EQ(s.Pixel(5, 5), 0x80808080u);

    s.SetClip({6, 6, 100, 100});
    // The clip is cut to the surface, 100 becoming 10.
    EXPECT_EQ(s.Clip().right, 10);
    s.FillRect({0, 0, 10, 10}, 0xFF00FF00);
    EXPECT_EQ(s.Pixel(5, 5), 0x80808080u);
    EXPECT_EQ(s.Pixel(6, 6), 0xFF00FF00u);
    s.ResetClip();
    EXPECT_EQ(s.Clip().left, 0);
}

TEST(Surface, MoveLeavesSourceEmpty) {
    Surface a(4, 4);
    a.Clear(0xFF112233);
    Surface b(std::move(a));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.Pixel(3, 3), 0xFF112233u);
    Surface c;
    // Assigning to an existing surface tests move assignment, apart from the constructor above.
    c = std::move(b);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(c.Pixel(0, 0), 0xFF112233u);
}
