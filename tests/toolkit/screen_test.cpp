// The in-process screen: z-order with owned windows, bring-to-front, window search and
// show, painting of hosted controls, immediate repaint.
#include <memory>

#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "platform/toolkit/win_api.h"
#include "tests/common/pixel_check.h"
#include "tests/common/temp_dir.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// Fills its rectangle with one colour.
class ColourControl : public UiWin {
public:
    uint32_t colour = kRed;
    int paints = 0;
    void PaintWin(HDC hdc, RECT* rc) override {
        ++paints;
        hdc->FillRect(*rc, colour);
    }
};

// A window entirely of one colour, with its own class name.
class ColourWnd : public CMzWndEx {
public:
    ColourWnd(uint32_t c, LPCWSTR name) : m_name(name) { fill.colour = c; }
    LPCWSTR GetMzClassName() override { return m_name; }
    BOOL OnInitDialog() override {
        if (!CMzWndEx::OnInitDialog()) return FALSE;
        ++inits;
        fill.SetPos(0, 0, GetWidth(), GetHeight());
        AddUiWin(&fill);
        return TRUE;
    }
    ColourControl fill;
    int inits = 0;

private:
    LPCWSTR m_name;
};

class ScreenTest : public ToolkitTest {
protected:
    // The whole screen is one colour.
    ::testing::AssertionResult ScreenIs(uint32_t colour, const std::string& label) {
        return pixelcheck::RegionIs(screen.Pixels(), kWhole, colour, label);
    }
    static constexpr RECT kWhole = {0, 0, 480, 720};
};

TEST_F(ScreenTest, OwnedWindowsStayAboveAndComeAlongToTheFront) {
    ColourWnd owner(kRed, u"COwnerWnd"), owned(kGreen, u"COwnedWnd"), other(kBlue, u"COtherWnd");
    owner.Create(0, 0, 480, 720);
    owned.Create(0, 300, 480, 420, owner.m_hWnd, 0, WS_POPUP);
    other.Create(0, 0, 480, 720);
    owner.Show();
    owned.Show();
    other.Show();
    EXPECT_TRUE(ScreenIs(kBlue, "the last shown in front"));
    EXPECT_EQ(screen.FrontWindow(), &other);

    ASSERT_TRUE(SetForegroundWindow(owner.m_hWnd));
    // The owned window came along, above.
    EXPECT_TRUE(pixelcheck::RegionFollows(
        screen.Pixels(), kWhole, [](int, int y) { return y >= 300 ? kGreen : kRed; },
        "owner in front with its owned window"));
    EXPECT_EQ(screen.Screen().FrontToBack(),
              (std::vector<uint32_t>{emu::WindowRegistry::ToId(owned.m_hWnd),
                                     emu::WindowRegistry::ToId(owner.m_hWnd),
                                     emu::WindowRegistry::ToId(other.m_hWnd)}));
    EXPECT_EQ(owner.inits + owned.inits + other.inits, 3);

    // Destroying the owner destroys the window it owns, on the screen and in the toolkit.
    owner.DestroyWindow();
    EXPECT_EQ(owned.m_hWnd, nullptr);
    EXPECT_FALSE(owned.IsVisible());
    EXPECT_EQ(FindWindowW(u"COwnedWnd", nullptr), nullptr);
    EXPECT_EQ(screen.Screen().FrontToBack(),
              (std::vector<uint32_t>{emu::WindowRegistry::ToId(other.m_hWnd)}));
    EXPECT_TRUE(ScreenIs(kBlue, "only the other left"));
}

// A pop-up that changes what the window under it shows, without asking it to repaint
// (the picture list's row text set from the number editor): once the pop-up goes, the
// uncovered window shows the change.
TEST_F(ScreenTest, AWindowUncoveredIsPaintedAgain) {
    for (bool destroy : {false, true}) {
        ColourWnd back(kRed, u"CBackWnd"), front(kBlue, u"CFrontWnd");
        back.Create(0, 0, 480, 720);
        front.Create(0, 0, 480, 720, back.m_hWnd, 0, WS_POPUP);
        back.Show();
        front.Show();
        screen.RunUntilIdle();
        back.fill.colour = kGreen;  // changed behind the pop-up
        if (destroy)
            front.DestroyWindow();
        else
            front.Show(false);
        screen.RunUntilIdle();
        EXPECT_TRUE(ScreenIs(kGreen, destroy ? "destroyed" : "hidden"));
    }
}

TEST_F(ScreenTest, ClosingTheFrontWindowShowsWhatWasUnder) {
    ColourWnd back(kRed, u"CBackWnd"), front(kBlue, u"CFrontWnd");
    back.Create(0, 0, 480, 720);
    front.Create(0, 0, 480, 720);
    back.Show();
    front.Show();
    EXPECT_TRUE(ScreenIs(kBlue, "front"));
    front.DestroyWindow();
    EXPECT_TRUE(ScreenIs(kRed, "back"));
    back.Show(false);
    EXPECT_TRUE(ScreenIs(0xFF000000u, "no window: black"));
}

TEST_F(ScreenTest, FindShowAndVisibility) {
    ColourWnd wnd(kRed, u"CMainWnd");
    wnd.Create(0, 0, 480, 720);
    wnd.SetWindowTextW(u"照片");
    HWND found = FindWindowW(u"CMainWnd", nullptr);
    EXPECT_EQ(found, wnd.m_hWnd);
    EXPECT_EQ(FindWindowW(nullptr, u"照片"), wnd.m_hWnd);
    EXPECT_EQ(FindWindowW(u"CMainWnd", u"别的"), nullptr);
    EXPECT_EQ(FindWindowW(u"CNoSuchWnd", nullptr), nullptr);
    EXPECT_EQ(FindWindowW(u"cmainwnd", nullptr), wnd.m_hWnd);  // classes match case-blind

    EXPECT_FALSE(IsWindowVisible(found));
    ShowWindow(found, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(found));
    screen.RunUntilIdle();
    EXPECT_TRUE(wnd.IsVisible());  // the window heard of it
    EXPECT_TRUE(ScreenIs(kRed, "shown"));
    ShowWindow(found, SW_HIDE);
    screen.RunUntilIdle();
    EXPECT_FALSE(wnd.IsVisible());
    EXPECT_FALSE(IsWindowVisible(nullptr));
}

TEST_F(ScreenTest, ControlsPaintInWindowCoordinatesClippedToTheirParent) {
    CMzWndEx wnd;
    ColourControl box, child;
    wnd.Create(0, 52, 480, 668);  // below the status bar
    box.colour = kRed;
    box.SetPos(100, 100, 100, 100);
    child.colour = kBlue;
    child.SetPos(50, 50, 200, 200);  // reaches out of the box: clipped to it
    box.AddChild(&child);
    wnd.AddUiWin(&box);
    wnd.Show();
    // On the screen the box is at (100, 152), the child's part inside it at (150, 202); the
    // window's background around them, black above the window.
    EXPECT_TRUE(pixelcheck::RegionFollows(
        screen.Pixels(), kWhole,
        [](int x, int y) {
            if (y < 52) return 0xFF000000u;
            if (x >= 150 && x < 200 && y >= 202 && y < 252) return kBlue;
            if (x >= 100 && x < 200 && y >= 152 && y < 252) return kRed;
            return 0xFFF4F4F4u;
        },
        "box and clipped child"));
}

TEST_F(ScreenTest, InvalidateThenUpdateWindowRepaintsAtOnce) {
    ColourWnd wnd(kRed, u"CWnd");
    wnd.Create(0, 0, 480, 720);
    wnd.Show();
    screen.RunUntilIdle();
    int paints = wnd.fill.paints;
    wnd.fill.colour = kGreen;
    wnd.Invalidate(nullptr, FALSE);
    wnd.UpdateWindow();
    // Straight from the screen, without running the loop.
    EXPECT_TRUE(pixelcheck::RegionIs(screen.Screen().Compose(), kWhole, kGreen, "repainted"));
    EXPECT_EQ(wnd.fill.paints, paints + 1);
    screen.RunUntilIdle();
    EXPECT_EQ(wnd.fill.paints, paints + 1);  // nothing left to paint
}

TEST_F(ScreenTest, ControlUpdateRepaintsOnlyItsPart) {
    CMzWndEx wnd;
    ColourControl left, right;
    wnd.Create(0, 0, 480, 720);
    left.SetPos(0, 0, 240, 100);
    right.SetPos(240, 0, 240, 100);
    wnd.AddUiWin(&left);
    wnd.AddUiWin(&right);
    wnd.Show();
    screen.RunUntilIdle();
    int leftPaints = left.paints;
    right.colour = kBlue;
    right.Invalidate();
    right.Update();
    EXPECT_TRUE(pixelcheck::RegionFollows(
        screen.Screen().Compose(), {0, 0, 480, 100},
        [](int x, int) { return x < 240 ? kRed : kBlue; }, "right repainted"));
    EXPECT_EQ(left.paints, leftPaints);
}

TEST_F(ScreenTest, WindowBitmapHoldsTheWindowsPixels) {
    ColourWnd wnd(kGreen, u"CWnd");
    wnd.Create(0, 0, 200, 100);
    std::unique_ptr<Surface> all(wnd.GetWindowBitmap());
    ASSERT_EQ(all->Width(), 200);
    EXPECT_TRUE(pixelcheck::RegionIs(*all, {0, 0, 200, 100}, kGreen, "whole window"));
    RECT part = {10, 10, 30, 20};
    std::unique_ptr<Surface> some(wnd.GetWindowBitmap(&part));
    EXPECT_EQ(some->Width(), 20);
    EXPECT_EQ(some->Height(), 10);
    EXPECT_TRUE(pixelcheck::RegionIs(*some, {0, 0, 20, 10}, kGreen, "part of the window"));
}

TEST_F(ScreenTest, GeometryOfTheWindow) {
    CMzWndEx wnd;
    wnd.Create(0, 52, 480, 668);
    EXPECT_EQ(wnd.GetWidth(), 480);
    EXPECT_EQ(wnd.GetHeight(), 668);
    RECT rc;
    wnd.MzGetClientRect(&rc);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, 480);
    EXPECT_EQ(rc.bottom, 668);
    EXPECT_FALSE(wnd.Create(0, 0, 10, 10));  // only once
}

TEST_F(ScreenTest, SavesTheScreenAsPng) {
    ColourWnd wnd(kRed, u"CWnd");
    wnd.Create(0, 0, 480, 720);
    wnd.Show();
    const testenv::TempFolder folder("lfscreen");
    std::string path = (folder.Path() / "toolkit_screen.png").string();
    ASSERT_TRUE(screen.SavePng(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
}

}  // namespace

namespace {

// A control that asks for another frame from inside its paint (an animation) gets it
// on the next round of the loop; a window that swallows WM_PAINT does not make the loop
// spin.
TEST_F(ScreenTest, InvalidateDuringPaintIsKeptAndSwallowedPaintEnds) {
    struct Animated : ColourControl {
        int framesLeft = 3;
        void PaintWin(HDC hdc, RECT* rc) override {
            ColourControl::PaintWin(hdc, rc);
            if (framesLeft-- > 0) Invalidate();
        }
    } anim;
    CMzWndEx wnd;
    wnd.Create(0, 0, 480, 720);
    anim.SetPos(0, 0, 10, 10);
    wnd.AddUiWin(&anim);
    screen.RunUntilIdle();
    EXPECT_EQ(anim.paints, 4);

    struct Mute : CMzWndEx {
        LRESULT MzDefWndProc(UINT m, WPARAM w, LPARAM l) override {
            return m == WM_PAINT ? 0 : CMzWndEx::MzDefWndProc(m, w, l);
        }
    } mute;
    mute.Create(0, 0, 480, 720);
    mute.Invalidate();
    screen.RunUntilIdle();  // returns
    EXPECT_FALSE(emu::StateOf(mute).needsPaint);
}

}  // namespace
