#include "emulator/gfx/text_renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "emulator/gfx/png_writer.h"
#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"

namespace {

// Pixels differing from the background inside a rectangle.
int InkIn(const Surface& s, const RECT& r, uint32_t background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += s.Pixel(x, y) != background;
    return n;
}

// Leftmost and rightmost inked columns of the whole surface.
std::pair<int, int> InkColumns(const Surface& s, uint32_t background) {
    int lo = s.Width(), hi = -1;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if (s.Pixel(x, y) != background) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

}  // namespace

TEST(Text, ChineseFontIsFound) {
    ASSERT_TRUE(emu::TextFontAvailable())
        << "install fonts-wqy-microhei (scripts/setup-deps.sh)";
    emu::TextMetrics m = emu::MeasureText(u"照片插件配置", 20);
    EXPECT_GE(m.width, 100);  // six full-width glyphs
    EXPECT_GT(m.height, 18);
    EXPECT_GT(m.ascent, 10);
    EXPECT_EQ(emu::MeasureText(u"", 20).width, 0);
}

// Renders the system's texts, writes text.png to the test output folder for a person to
// look at, and checks that every line left ink, clipped to its rectangle.
TEST(Text, RendersTheSystemsChineseTexts) {
    ASSERT_TRUE(emu::TextFontAvailable());
    const std::u16string lines[] = {u"照片插件配置 v0.7.4", u"图片列表--->", u"关联电话为空",
                                    u"请输入电话号码", u"切换周期(秒)"};
    Surface s(320, 40 * 5);
    s.Clear(0xFFFFFFFF);
    for (int i = 0; i < 5; ++i) {
        RECT r = {10, 40 * i, 310, 40 * i + 40};
        ASSERT_TRUE(emu::DrawText(s, r, lines[i], {24, 0xFF202020, emu::TextAlign::Left}));
        EXPECT_GT(InkIn(s, r, 0xFFFFFFFF), 150) << "line " << i;
        // Grey levels show anti-aliasing.
        bool grey = false;
        for (int y = r.top; y < r.bottom && !grey; ++y)
            for (int x = r.left; x < r.right && !grey; ++x) {
                uint32_t g = s.Pixel(x, y) & 0xFF;
                grey = g > 0x40 && g < 0xC0;
            }
        EXPECT_TRUE(grey) << "line " << i;
    }
    EXPECT_EQ(InkIn(s, {0, 0, 10, 200}, 0xFFFFFFFF), 0);
    const std::filesystem::path out = pixelcheck::OutputFolder();
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(emu::SaveSurfacePng(s, (out / "text.png").string()));
}

TEST(Text, AlignmentPlacesTheLine) {
    const std::u16string text = u"关联电话";
    int width = emu::MeasureText(text, 20).width;
    struct Case {
        emu::TextAlign align;
        int expectedLeft;
    } cases[] = {{emu::TextAlign::Left, 0}, {emu::TextAlign::Center, (200 - width) / 2},
                 {emu::TextAlign::Right, 200 - width}};
    for (const Case& c : cases) {
        Surface s(200, 30);
        emu::DrawText(s, {0, 0, 200, 30}, text, {20, 0xFF000000, c.align});
        auto [lo, hi] = InkColumns(s, 0);
        EXPECT_NEAR(lo, c.expectedLeft, 3) << static_cast<int>(c.align);
        EXPECT_NEAR(hi, c.expectedLeft + width, 4) << static_cast<int>(c.align);
    }
}

TEST(Text, TooLongLineEndsInEllipsisInsideTheRectangle) {
    const std::u16string text = u"图片列表图片列表图片列表图片列表";
    std::u16string fitted = emu::FitText(text, 20, 100);
    ASSERT_FALSE(fitted.empty());
    EXPECT_EQ(fitted.back(), u'\u2026');
    EXPECT_LE(emu::MeasureText(fitted, 20).width, 100);
    EXPECT_EQ(emu::FitText(u"短", 20, 100), u"短");

    Surface s(200, 30);
    emu::DrawText(s, {20, 0, 120, 30}, text, {20, 0xFF000000});
    auto [lo, hi] = InkColumns(s, 0);
    EXPECT_GE(lo, 20);
    EXPECT_LT(hi, 120);
}

TEST(Text, ClipsToTheSurfaceClipAndCentresVertically) {
    Surface s(100, 60);
    s.SetClip({0, 0, 50, 60});
    emu::DrawText(s, {0, 0, 100, 60}, u"电话电话电话", {20, 0xFF000000});
    EXPECT_EQ(InkIn(s, {50, 0, 100, 60}, 0), 0);
    EXPECT_GT(InkIn(s, {0, 0, 50, 60}, 0), 50);
    // Vertically centred: no ink in the top and bottom 15 rows.
    EXPECT_EQ(InkIn(s, {0, 0, 100, 15}, 0), 0);
    EXPECT_EQ(InkIn(s, {0, 45, 100, 60}, 0), 0);
}

// Without a font covering Chinese, the first use says what to install, and drawing fails
// instead of drawing empty boxes. Runs in a fresh process with fontconfig given no fonts.
TEST(TextDeathTest, MissingFontIsASetupErrorNamingThePackage) {
    GTEST_FLAG_SET(death_test_style, testenv::FreshProcessDeathTestStyle());
    const testenv::TempFolder folder("lffonts");
    const std::string conf = (folder.Path() / "no-fonts.conf").string();
    FILE* f = std::fopen(conf.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<?xml version=\"1.0\"?><fontconfig></fontconfig>\n", f);
    std::fclose(f);
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            Surface s(50, 20);
            bool drew = emu::DrawText(s, {0, 0, 50, 20}, u"照片", {16, 0xFF000000});
            std::exit(!emu::TextFontAvailable() && !drew ? 0 : 1);
        },
        testing::ExitedWithCode(0), "fonts-wqy-microhei");
}
