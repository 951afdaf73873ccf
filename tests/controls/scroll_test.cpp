// The scroll window: drags scroll its children, taps reach them where they show.
#include "tests/controls/controls_fixture.h"

#include "emulator/gfx/pixel_ops.h"
#include "tests/common/pixel_check.h"

namespace ctest {
namespace {

class ScrollTest : public ControlsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.Open());
        scroll.SetID(108);
        scroll.EnableClipExtend(false);
        scroll.SetPos(0, 0, wnd.GetWidth(), 400);
        wnd.AddUiWin(&scroll);
        caption.SetPos(0, 0, wnd.GetWidth(), 42);
        caption.SetText(u"照片插件配置 v0.7.4");
        scroll.AddChild(&caption);
        for (int i = 0; i < 8; ++i) {
            buttons[i].SetID(200 + i);
            buttons[i].SetPos(40, 52 + 100 * i, 400, 70);
            buttons[i].SetButtonType(MZC_BUTTON_LIST_ARROW);
            std::u16string t = u"按钮" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            buttons[i].SetText(t.c_str());
            buttons[i].SetText3(u"第二行");
            scroll.AddChild(&buttons[i]);
        }
        screen.RunUntilIdle();
    }
    void TearDown() override {
        ControlsTest::TearDown();
        wnd.RemoveUiWin(&scroll);
    }
    HostWnd wnd;
    UiScrollWin scroll;
    UiCaption caption;
    UiButtonEx buttons[8];
};

TEST_F(ScrollTest, TapOnAChildGivesItsCommand) {
    ASSERT_TRUE(screen.TapText(u"按钮1"));
    ASSERT_EQ(wnd.commands.size(), 1u);
    EXPECT_EQ(wnd.commands[0], (Command{MAKEWPARAM(201, 0), 0}));
    auto found = screen.FindText(u"按钮1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.type, "UiButtonEx");
    EXPECT_EQ(found->control.texts, (std::vector<std::u16string>{u"按钮1", u"第二行"}));
}

TEST_F(ScrollTest, DragScrollsTheContentAndIsNoTap) {
    POINT a = wnd.Screen(240, 290), b = wnd.Screen(240, 90);  // starts on button 2
    screen.Drag(a.x, a.y, b.x, b.y, 400, 10);
    EXPECT_TRUE(wnd.commands.empty()) << "a drag is not a tap";
    EXPECT_EQ(scroll.CalcContentTopPosV(), 200);
    // Children are hit where they show now: button 3 (content y 352) is at y 152.
    auto found = screen.FindText(u"按钮3");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect.top, emu::ScreenRect(wnd).top + 152);
    POINT p = wnd.Screen(240, 180);
    screen.Tap(p.x, p.y);
    ASSERT_EQ(wnd.commands.size(), 1u);
    EXPECT_EQ(LOWORD(wnd.commands[0].wParam), 203);
    // Never past the end of the content; SetTopPos(0) goes back to the top.
    screen.Drag(a.x, a.y, b.x, b.y - 300, 400, 10);
    EXPECT_EQ(scroll.CalcContentTopPosV(), 52 + 700 + 70 - 400);
    scroll.SetTopPos(0);
    screen.RunUntilIdle();
    found = screen.FindText(u"按钮0");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rect.top, emu::ScreenRect(wnd).top + 52);
}

TEST_F(ScrollTest, ChildrenAreClippedToTheScrollWindow) {
    // Button 4 (content y 452..522) lies below the 400-pixel window: nothing of it shows.
    const Surface& s = screen.Pixels();
    const int top = emu::ScreenRect(wnd).top;
    const uint32_t back = emu::Unpremultiply(s.Pixel(10, top + 470));  // the window's own
    EXPECT_TRUE(pixelcheck::RegionIs(s, {40, top + 452, 440, top + 522}, back, "button 4's place"));
}

}  // namespace
}  // namespace ctest
