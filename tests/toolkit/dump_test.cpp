// The dump: windows front first, controls with RTTI class names, screen rectangles,
// texts from the controls' hooks, children with their on-screen places; finding a text
// and tapping it.
#include <unistd.h>

#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/screen_dump.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/win_api.h"
#include "tests/toolkit/probe_control.h"
#include "tests/toolkit/toolkit_fixture.h"

// Small window trees are built at known places, and their dump is compared with exact text or
// searched for a text to tap. A control supplies its texts and parts through hooks, here set in
// the constructor. Places go from a parent's content through its scroll position and the window's
// origin to the screen; a tap takes the way back, so the control receives its own coordinates.
class CDumpBar : public UiWin {
public:
    CDumpBar() {
        emu::SetDumpTexts(*this, [] { return std::vector<std::u16string>{u"退出", u"关于"}; });
        // The halves are worked out from the current size whenever the hook is called, so SetPos
        // may come after construction. Each rectangle is left, top, right, bottom in the bar's own
        // coordinates.
        emu::SetDumpParts(*this, [this] {
            int half = GetWidth() / 2;
            return std::vector<emu::ControlPart>{{u"退出", {0, 0, half, GetHeight()}},
                                                 {u"关于", {half, 0, GetWidth(), GetHeight()}}};
        });
    }
};

class CMainWnd : public CMzWndEx {
public:
    // A window's class in the dump is this name; a plain CMzWndEx gives MzWndClass, as the front
    // window below shows.
    LPCWSTR GetMzClassName() override { return u"CMainWnd"; }
};

namespace {

using DumpTest = ToolkitTest;

TEST_F(DumpTest, DocumentShapeFrontFirst) {
    CMainWnd back;
    CMzWndEx front;
    CDumpBar bar;
    UiWin box, label, hidden;
    back.Create(0, 52, 480, 668);
    back.SetWindowTextW(u"配置 \"v\"");
    bar.SetID(100);
    bar.SetPos(0, 603, 480, 65);
    box.SetID(108);
    box.SetPos(0, 0, 480, 400);
    label.SetPos(40, 400, 100, 48);  // content coordinates
    label.SetText(u"宽度");
    label.SetEnable(false);
    hidden.SetPos(0, 0, 10, 10);
    hidden.SetVisible(false);
    box.AddChild(&label);
    box.AddChild(&hidden);
    back.AddUiWin(&box);
    back.AddUiWin(&bar);
    box.SetTopPos(100);  // held to 48, the content's end
    back.Show();
    front.Create(40, 200, 400, 200, back.m_hWnd, 0, WS_POPUP);
    front.Show();

    std::string pid = std::to_string(::getpid());
    // Rectangles are written as x, y, width, height on the screen. The label is at 52 + 400 - 48 =
    // 404 and the bar at 52 + 603 = 655. A child follows its parent in the same flat list, the
    // hidden one is absent, and "parts" appears just for the control that has them.
    std::string expected =
        "{\"windows\": [{\"pid\": " + pid +
        ", \"class\": \"MzWndClass\", \"title\": \"\", \"rect\": [40, 200, 400, 200], "
        "\"visible\": true, \"controls\": []}, "
        "{\"pid\": " + pid +
        ", \"class\": \"CMainWnd\", \"title\": \"配置 \\\"v\\\"\", \"rect\": [0, 52, 480, 668], "
        "\"visible\": true, \"controls\": ["
        "{\"type\": \"UiWin\", \"id\": 108, \"rect\": [0, 52, 480, 400], \"texts\": [], "
        "\"enabled\": true}, "
        "{\"type\": \"UiWin\", \"id\": 0, \"rect\": [40, 404, 100, 48], \"texts\": [\"宽度\"], "
        "\"enabled\": false}, "
        "{\"type\": \"CDumpBar\", \"id\": 100, \"rect\": [0, 655, 480, 65], "
        "\"texts\": [\"退出\", \"关于\"], \"enabled\": true, \"parts\": ["
        "{\"text\": \"退出\", \"rect\": [0, 655, 240, 65]}, "
        "{\"text\": \"关于\", \"rect\": [240, 655, 240, 65]}]}]}]}\n";
    EXPECT_EQ(screen.DumpJson(), expected);
}

TEST_F(DumpTest, HostedWidgetReportsItsOwnClass) {
    CMzWndEx wnd;
    ProbeControl probe;
    wnd.Create(0, 0, 480, 720);
    probe.SetPos(0, 0, 50, 50);
    wnd.AddUiWin(&probe);
    // The window was never shown: its controls are collected from the object directly.
    std::vector<emu::DumpControl> controls = emu::CollectControls(wnd);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].type, "ProbeControl");
}

TEST_F(DumpTest, TapTextFindsTheFrontMostPart) {
    CMzWndEx back, front;
    CDumpBar backBar, frontBar;
    back.Create(0, 0, 480, 720);
    backBar.SetPos(0, 655, 480, 65);
    back.AddUiWin(&backBar);
    back.Show();
    front.Create(0, 0, 480, 400, back.m_hWnd, 0, WS_POPUP);
    frontBar.SetPos(0, 300, 480, 100);
    front.AddUiWin(&frontBar);
    front.Show();

    auto found = screen.FindText(u"关于");
    ASSERT_TRUE(found);
    // Both bars carry this text, so the window tells which one was found.
    EXPECT_EQ(found->window, emu::WindowRegistry::ToId(front.m_hWnd));
    EXPECT_TRUE(found->part);
    // The right half of the front bar covers 240 to 480 across and 300 to 400 down, so its centre
    // is 360, 350.
    EXPECT_EQ(found->Centre().x, 360);
    EXPECT_EQ(found->Centre().y, 350);
    EXPECT_FALSE(screen.FindText(u"关"));  // exact texts only
    EXPECT_FALSE(screen.TapText(u"预览"));

    struct Recorder : CDumpBar {
        std::vector<ProbeEvent> ev;
        int OnLButtonDown(UINT, int x, int y) override {
            ev.push_back({"down", x, y});
            return 0;
        }
    } target;
    target.SetPos(0, 100, 480, 50);
    front.AddUiWin(&target);
    ASSERT_TRUE(screen.TapText(u"退出"));  // the later control, painted on top
    ASSERT_EQ(target.ev.size(), 1u);
    // The left half is 240 wide and 50 high, so the tap falls at 120, 25 within the control, which
    // is 120, 125 on the screen.
    EXPECT_EQ(target.ev[0], (ProbeEvent{"down", 120, 25}));
}

TEST(DumpText, Utf8RoundTripAndEscapes) {
    // The emoji lies beyond U+FFFF, so the round trip also covers a surrogate pair.
    std::u16string text = u"照片\U0001F600\"\\\n";
    EXPECT_EQ(emu::Utf16(emu::Utf8(text)), text);
    std::string json;
    emu::AppendJsonString(json, u"a\"b\\c\x01");
    EXPECT_EQ(json, "\"a\\\"b\\\\c\\u0001\"");
    std::u16string lone = u"x";
    lone += static_cast<char16_t>(0xD800);
    // A high surrogate with no partner has no UTF-8 form; it becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(emu::Utf8(lone), "x\xEF\xBF\xBD");
}

}  // namespace

namespace {

// What a scroll has taken out of sight is not in the dump and cannot be tapped; what is
// half in sight is tapped in its visible part.
TEST_F(DumpTest, ScrolledOutChildrenAreLeftOutAndHalfShownOnesTappedInView) {
    CMzWndEx wnd;
    UiWin box;
    ProbeControl gone, half;
    wnd.Create(0, 0, 480, 720);
    box.SetPos(0, 100, 480, 200);
    gone.SetPos(0, 0, 480, 100);
    gone.SetText(u"上面");
    half.SetPos(0, 250, 480, 100);  // after the scroll: 150 .. 250 of a 200 high box
    half.SetText(u"一半");
    box.AddChild(&gone);
    box.AddChild(&half);
    wnd.AddUiWin(&box);
    // The content ends at 350 and the box is 200 high, so 100 is within the scroll limit of 150.
    // The first child moves to -100 .. 0, wholly above the box.
    box.SetTopPos(100);
    wnd.Show();
    EXPECT_FALSE(screen.FindText(u"上面"));
    auto found = screen.FindText(u"一半");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.rect.bottom, 350);  // the whole control, on screen
    // On screen the control spans 250 to 350, but the box ends at 300, so the middle of 250 .. 300
    // is used. The whole control's middle, 300, would already lie outside the box.
    EXPECT_EQ(found->Centre().y, 275);           // the middle of what shows
    ASSERT_TRUE(screen.TapText(u"一半"));
    EXPECT_EQ(half.Count("down"), 1);
    EXPECT_EQ(screen.DumpJson().find("上面"), std::string::npos);
}

}  // namespace
