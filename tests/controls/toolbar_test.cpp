// The text toolbar: which presses become commands, and what the dump shows.
#include "tests/controls/controls_fixture.h"

namespace ctest {
namespace {

class ToolbarTest : public ControlsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.Open());
        bar.SetID(100);
        bar.SetPos(0, wnd.GetHeight() - 65, wnd.GetWidth(), 65);
        bar.SetButton(0, true, true, u"退出");
        bar.SetButton(1, false, true, u"关于");
        bar.SetButton(2, true, true, u"预览");
        wnd.AddUiWin(&bar);
        screen.RunUntilIdle();
    }
    void TearDown() override {
        wnd.RemoveUiWin(&bar);
        ControlsTest::TearDown();
    }
    HostWnd wnd;
    UiToolbar_Text bar;
};

TEST_F(ToolbarTest, EnabledButtonsGiveIdAndIndexDisabledOneNothing) {
    struct Case {
        const char16_t* text;
        bool command;
        LPARAM index;
    } cases[] = {{u"退出", true, 0}, {u"关于", false, 1}, {u"预览", true, 2}};
    for (const Case& c : cases) {
        wnd.commands.clear();
        ASSERT_TRUE(screen.TapText(c.text)) << "no button shows it";
        if (c.command) {
            ASSERT_EQ(wnd.commands.size(), 1u);
            EXPECT_EQ(wnd.commands[0], (Command{MAKEWPARAM(100, 0), c.index}));
        } else {
            EXPECT_TRUE(wnd.commands.empty());
        }
    }
    // Enabled later, the same button gives its command.
    bar.EnableButton(1, true);
    wnd.commands.clear();
    ASSERT_TRUE(screen.TapText(u"关于"));
    ASSERT_EQ(wnd.commands.size(), 1u);
    EXPECT_EQ(wnd.commands[0].lParam, 1);
}

TEST_F(ToolbarTest, PressMustEndOnTheSameButton) {
    POINT left = wnd.Screen(40, wnd.GetHeight() - 30), right = wnd.Screen(440, wnd.GetHeight() - 30);
    screen.Drag(left.x, left.y, right.x, right.y);
    EXPECT_TRUE(wnd.commands.empty());
    // Disabled while pressed: the release gives nothing.
    screen.TouchDown(right.x, right.y);
    bar.EnableButton(2, false);
    screen.TouchUp(right.x, right.y);
    EXPECT_TRUE(wnd.commands.empty());
}

TEST_F(ToolbarTest, DumpListsShownButtonsInOrderAndHidesUnsetOnes) {
    bar.SetButton(1, true, false, u"关于");
    bar.SetButtonText(2, u"返回");
    auto found = screen.FindText(u"返回");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.type, "UiToolbar_Text");
    EXPECT_EQ(found->control.texts, (std::vector<std::u16string>{u"退出", u"返回"}));
    EXPECT_FALSE(screen.FindText(u"关于"));
    EXPECT_EQ(bar.GetButtonText(2), CMzStringW(u"返回"));
}

TEST_F(ToolbarTest, DisabledButtonIsDrawnDimmed) {
    // The darkest pixel of each button's text: the enabled accent is much darker.
    const Surface& px = screen.Pixels();
    auto darkest = [&](int index) {
        RECT r = bar.GetButtonRect(index);
        int best = 255 * 3;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                POINT p = wnd.Screen(x, bar.GetPosY() + y);
                uint32_t v = px.Pixel(p.x, p.y);
                best = std::min<int>(best, ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF));
            }
        return best;
    };
    EXPECT_LT(darkest(0) + 150, darkest(1));
}

}  // namespace
}  // namespace ctest
