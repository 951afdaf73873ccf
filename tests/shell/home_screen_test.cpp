// The real home screen on the real phone: the picture widget in its tile at the grid's
// origin, and a visible message instead of a crash when the widget library is broken.
#include <gtest/gtest.h>

#include "emulator/shell/home/wallpaper.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/surface.h"
#include "store/home_cell.h"
#include "tests/common/phone_harness.h"

namespace {

using screentest::PhoneHarness;

const emu::JsonValue* FindWidget(const emu::JsonValue& dump) {
    for (const auto& w : dump.Get("windows")->Items()) {
        if (w.Get("class")->String() != "CHomeWnd") continue;
        for (const auto& c : w.Get("controls")->Items())
            if (c.Get("type")->String() == "CPictureWidget") return c.Get("rect");
    }
    return nullptr;
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s : {0, 8, 16}) d += std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
    return d;
}

TEST(HomeScreen, HostsTheWidgetInItsTileAtTheGridOrigin) {
    PhoneHarness phone(PhoneHarness::Start::Home, {});
    ASSERT_TRUE(phone.Connect());
    std::optional<emu::JsonValue> dump;
    const emu::JsonValue* rect = nullptr;
    testenv::WaitUntil(
        [&] {
            dump = phone.Dump();
            rect = dump ? FindWidget(*dump) : nullptr;
            return rect != nullptr;
        },
        30000);
    ASSERT_TRUE(rect) << "no widget on the home screen after " << testenv::ScaledMs(30000)
                      << " ms: " << phone.Phone().Err();
    // The starting settings make a 3 x 3 tile; the grid starts at (8, 30) on the screen.
    std::vector<int> r;
    for (const auto& v : rect->Items()) r.push_back(int(v.Number()));
    EXPECT_EQ(r, (std::vector<int>{8, 30, 3 * kCellWidth, 3 * kCellHeight}));

    ASSERT_TRUE(phone.Command("shot " + (phone.Root() / "shot.png").string()));
    ImagingHelper shot;
    ASSERT_TRUE(shot.LoadImageW(u"\\shot.png", false, false, false));
    Surface* s = shot.GetDC();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Width(), 480);
    ASSERT_EQ(s->Height(), 720);
    Surface wallpaper = emu::Wallpaper::Paint(480, 690);
    // The tile's 10-pixel margin shows the wallpaper; inside it, the widget's picture.
    EXPECT_LT(Distance(s->Pixel(8 + 4, 30 + 4), wallpaper.Pixel(8 + 4, 4)), 12);
    int differing = 0;
    for (int y = 60; y < 400; y += 20)
        for (int x = 40; x < 330; x += 20)
            differing += Distance(s->Pixel(x, y), wallpaper.Pixel(x, y - 30)) > 40;
    EXPECT_GT(differing, 200) << "the tile does not show the widget's picture";
}

TEST(HomeScreen, BrokenWidgetLibraryGivesAMessageNotACrash) {
    PhoneHarness phone(PhoneHarness::Start::NoApp, {});
    ASSERT_TRUE(phone.Connect());
    // The phone has installed the real library; spoil it before the home screen starts.
    std::ofstream(phone.Root() / "widgets/photo/Lumenframe.dll", std::ios::trunc) << "not a library";
    screentest::Child home({LUMENFRAME_HOME_EXE}, phone.Root().string(), phone.Out("home"));
    EXPECT_TRUE(phone.WaitFor("无法加载相框插件")) << home.Err();
    EXPECT_EQ(home.Wait(0), -1) << "the home screen ended";
}

}  // namespace
