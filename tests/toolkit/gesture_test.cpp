// Touches from the screen to the control under the finger: taps, double-taps, holds and
// drags with their thresholds, routing into children, capture, keys and focus.
#include <cstdlib>
#include <string>

#include "emulator/toolkit/input_router.h"
#include "platform/toolkit/mz_wnd.h"
#include "tests/toolkit/probe_control.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// A window at (0, 52) with one probe control at (40, 100) of 200 x 100: screen point
// (50, 162) is the control's (10, 10).
class GestureTest : public ToolkitTest {
protected:
    // The message loop runs dry after Show, so each test starts with the window already in place.
    // The probe is declared after the window and so is destroyed first, while it is still attached
    // to it.
    void SetUp() override {
        ASSERT_TRUE(wnd.Create(0, 52, 480, 668));
        probe.SetPos(40, 100, 200, 100);
        wnd.AddUiWin(&probe);
        wnd.Show();
        screen.RunUntilIdle();
    }
    CMzWndEx wnd;
    ProbeControl probe;
};

TEST_F(GestureTest, TapReachesTheControlInItsCoordinates) {
    ASSERT_TRUE(screen.Tap(50, 162));
    EXPECT_EQ(probe.events, (std::vector<ProbeEvent>{{"down", 10, 10}, {"up", 10, 10}}));
    EXPECT_FALSE(probe.IsMouseMoved());
    EXPECT_FALSE(probe.movedAtUp);
}

// The point is (260, 248) from the probe's corner: inside the window, but beyond the probe's 200 x
// 100.
TEST_F(GestureTest, PressOutsideEveryControlReachesNone) {
    screen.Tap(300, 400);
    EXPECT_TRUE(probe.events.empty());
}

// The finger leaves the probe, yet the move and the release still go to it. Their coordinates stay
// relative to its corner and may lie outside its bounds: 400 - 40 = 360 and 600 - 52 - 100 = 448.
TEST_F(GestureTest, PressKeepsItsControlWhereverTheFingerGoes) {
    screen.TouchDown(50, 162);
    screen.TouchMove(400, 600);
    screen.TouchUp(400, 600);
    EXPECT_EQ(probe.Names(), (std::vector<std::string>{"down", "move", "up"}));
    EXPECT_EQ(probe.events.back(), (ProbeEvent{"up", 360, 448}));
    EXPECT_TRUE(probe.movedAtUp);
}

TEST_F(GestureTest, DisabledControlGetsNothing) {
    probe.SetEnable(false);
    screen.Tap(50, 162);
    EXPECT_TRUE(probe.events.empty());
}

struct DoubleTapCase {
    uint64_t gapMs;  // from the first release to the second press
    int dx;          // the second tap's offset from the first, both axes
    bool isDouble;
    // GoogleTest finds this by the argument's type and uses it to describe the case when a check
    // fails.
    friend void PrintTo(const DoubleTapCase& c, std::ostream* os) {
        *os << c.gapMs << " ms, " << c.dx << " px";
    }
};

class DoubleTapThreshold : public GestureTest,
                           public ::testing::WithParamInterface<DoubleTapCase> {};

// The first tap is at the probe's (60, 48), and an offset of up to 21 px keeps the second one
// inside it. Both taps therefore hit the same control, and only time and distance decide. A
// double-tap's second press arrives as "dbl" in place of "down", followed by an ordinary "up".
TEST_P(DoubleTapThreshold, SecondPressSoonAndNear) {
    const DoubleTapCase& c = GetParam();
    screen.Tap(100, 200);
    screen.Advance(c.gapMs);
    screen.Tap(100 + c.dx, 200 + c.dx);
    if (c.isDouble) {
        EXPECT_EQ(probe.Names(), (std::vector<std::string>{"down", "up", "dbl", "up"}));
        EXPECT_EQ(probe.events[2], (ProbeEvent{"dbl", 60 + c.dx, 48 + c.dx}));
    } else {
        EXPECT_EQ(probe.Names(), (std::vector<std::string>{"down", "up", "down", "up"}));
    }
}

// Both limits are inclusive: 300 ms and 20 px still pair the taps, 301 ms or 21 px do not. The
// offset applies to both axes at once, so the 20 px case is about 28 px away in a straight line
// and still counts.
INSTANTIATE_TEST_SUITE_P(Thresholds, DoubleTapThreshold,
                         ::testing::Values(DoubleTapCase{0, 0, true}, DoubleTapCase{100, 0, true},
                                           DoubleTapCase{300, 0, true},
                                           DoubleTapCase{301, 0, false},
                                           DoubleTapCase{100, 20, true},
                                           DoubleTapCase{100, 21, false},
                                           DoubleTapCase{100, -21, false}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so a
                             // negative offset is spelled out: {100, -21} becomes
                             // gap100ms_offminus21.
                             const DoubleTapCase& c = info.param;
                             return "gap" + std::to_string(c.gapMs) + "ms_off" +
                                    (c.dx < 0 ? "minus" : "") + std::to_string(std::abs(c.dx));
                         });

// The third tap is soon and near enough to pair with the second, but a completed double-tap is
// used up. The two "down" events are the first and the third press; the second came as "dbl".
TEST_F(GestureTest, ThirdTapStartsNoSecondDoubleTap) {
    screen.DoubleTap(100, 200);
    screen.Advance(100);
    screen.Tap(100, 200);
    EXPECT_EQ(probe.Count("dbl"), 1);
    EXPECT_EQ(probe.Count("down"), 2);
}

// The tap lands where the drag began, 50 ms after it ended, so only the 30 px of movement keeps
// the two from pairing.
TEST_F(GestureTest, DragIsNoFirstTap) {
    screen.Drag(100, 200, 100, 230, 100, 3);
    screen.Advance(50);
    screen.Tap(100, 200);
    EXPECT_EQ(probe.Count("dbl"), 0);
}

TEST_F(GestureTest, DoubleTapNeedsTheSameWindow) {
    CMzWndEx other;
    ProbeControl cover;
    other.Create(0, 0, 480, 720);
    cover.SetPos(0, 0, 480, 720);
    other.AddUiWin(&cover);
    screen.Tap(100, 200);  // on wnd
    other.Show();          // now in front, over the same spot
    screen.Advance(50);
    screen.Tap(100, 200);
    EXPECT_EQ(cover.Names(), (std::vector<std::string>{"down", "up"}));
}

struct MoveCase {
    int dx;
    bool moved;
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.dx << " px"; }
};

class DragThreshold : public GestureTest, public ::testing::WithParamInterface<MoveCase> {};

// The finger returns to its starting point before the release, so comparing only the press and
// release positions would call every case a tap. The flag has to be set during the move and kept.
// It is read both inside the release handler and after it.
TEST_P(DragThreshold, TapOrDrag) {
    const MoveCase& c = GetParam();
    screen.TouchDown(100, 200);
    screen.TouchMove(100 + c.dx, 200);
    screen.TouchMove(100, 200);  // back where it began: a drag stays a drag
    screen.TouchUp(100, 200);
    EXPECT_EQ(probe.movedAtUp, c.moved);
    EXPECT_EQ(probe.IsMouseMoved(), c.moved);
}

// The limit is inclusive in both directions: 10 px is still a tap, 11 px is a drag.
INSTANTIATE_TEST_SUITE_P(Thresholds, DragThreshold,
                         ::testing::Values(MoveCase{0, false}, MoveCase{10, false},
                                           MoveCase{-10, false}, MoveCase{11, true},
                                           MoveCase{-11, true}, MoveCase{60, true}),
                         [](const auto& info) {
                             int dx = info.param.dx;
                             return std::string(dx < 0 ? "minus" : "") + std::to_string(std::abs(dx)) + "px";
                         });

// The moved flag outlives the release so that it can be read afterwards; the next press resets it,
// before any movement.
TEST_F(GestureTest, NextPressClearsMoved) {
    screen.Drag(100, 200, 100, 260);
    EXPECT_TRUE(probe.IsMouseMoved());
    screen.TouchDown(100, 200);
    EXPECT_FALSE(probe.IsMouseMoved());
    // Completes the press, so none is left open when the controls are destroyed.
    screen.TouchUp(100, 200);
}

struct HoldCase {
    bool support;
    int holdTime;  // 0: default
    uint64_t pressMs;
    int moveBy;  // moved this far during the press
    // Either 0 or 1, since the test derives the expected HoldFired from holds == 1.
    int holds;
    friend void PrintTo(const HoldCase& c, std::ostream* os) {
        *os << (c.support ? "on " : "off ") << c.holdTime << " " << c.pressMs << " ms " << c.moveBy
            << " px";
    }
};

class HoldThreshold : public GestureTest, public ::testing::WithParamInterface<HoldCase> {};

// The move comes before the clock advances, so a drag has to cancel a hold that is still pending.
// The count is checked on both sides of the release because lifting the finger must not add a
// hold. HoldFired is still readable once the press is over.
TEST_P(HoldThreshold, HeldLongEnoughWithoutDragging) {
    const HoldCase& c = GetParam();
    probe.EnablePressedHoldSupport(c.support);
    if (c.holdTime) probe.SetPressedHoldTime(c.holdTime);
    screen.TouchDown(100, 200);
    if (c.moveBy) screen.TouchMove(100 + c.moveBy, 200);
    screen.Advance(c.pressMs);
    EXPECT_EQ(probe.Count("hold"), c.holds);
    screen.TouchUp(100, 200);
    EXPECT_EQ(probe.Count("hold"), c.holds);
    EXPECT_EQ(emu::InputRouter::Instance().HoldFired(&probe), c.holds == 1);
}

// The default time is 500 ms, reached exactly: 499 gives nothing, 500 gives a hold. Pressing for
// 5000 ms still gives one, so a hold does not repeat. Movement has the same limit as a drag: 10 px
// keeps the hold, 11 px loses it.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, HoldThreshold,
    ::testing::Values(HoldCase{true, 0, 499, 0, 0}, HoldCase{true, 0, 500, 0, 1},
                      HoldCase{true, 0, 5000, 0, 1}, HoldCase{false, 0, 5000, 0, 0},
                      HoldCase{true, 800, 799, 0, 0}, HoldCase{true, 800, 800, 0, 1},
                      HoldCase{true, 0, 600, 10, 1}, HoldCase{true, 0, 600, 11, 0}),
    [](const auto& info) {
        const HoldCase& c = info.param;
        return std::string(c.support ? "on" : "off") + "_time" + std::to_string(c.holdTime) +
               "_press" + std::to_string(c.pressMs) + "_moved" + std::to_string(c.moveBy);
    });

// The 600 ms press passes the default hold time. The tap 50 ms after it, on the same spot, would
// pair if the hold counted as a tap.
TEST_F(GestureTest, HoldIsNoFirstTap) {
    probe.EnablePressedHoldSupport(true);
    screen.Hold(100, 200, 600);
    screen.Advance(50);
    screen.Tap(100, 200);
    EXPECT_EQ(probe.Count("dbl"), 0);
    EXPECT_EQ(probe.Count("hold"), 1);
}

// The control is deleted in mid-press without being removed from the window first. The 1000 ms
// that follow exceed the default hold time, so a hold left pending would come due on a dead
// object, and the release would go to it too.
TEST_F(GestureTest, HoldOfADeletedControlIsForgotten) {
    auto* doomed = new ProbeControl;
    doomed->SetPos(0, 300, 100, 100);
    doomed->EnablePressedHoldSupport(true);
    wnd.AddUiWin(doomed);
    screen.TouchDown(10, 362);
    delete doomed;
    screen.Advance(1000);
    screen.TouchUp(10, 362);
    EXPECT_FALSE(emu::InputRouter::Instance().Pressed());
}

// A container taken out of the window mid-press takes its children out of the press: no
// hold reaches a child outside every window, nor anything once the child is gone.
TEST_F(GestureTest, PressLetsGoOfWhatIsInsideARemovedContainer) {
    UiWin box;
    auto* child = new ProbeControl;
    box.SetPos(0, 300, 200, 100);
    child->SetPos(0, 0, 100, 100);
    child->EnablePressedHoldSupport(true);
    box.AddChild(child);
    wnd.AddUiWin(&box);
    screen.TouchDown(10, 362);
    // Without this, a press that missed the child would also give no hold and the test would prove
    // nothing.
    ASSERT_EQ(child->Names(), (std::vector<std::string>{"down"}));
    wnd.RemoveUiWin(&box);
    screen.Advance(1000);
    EXPECT_EQ(child->Count("hold"), 0);
    // The child is counted first and deleted after, so the move, the wait and the release below
    // run with the pressed control gone.
    delete child;
    screen.TouchMove(10, 462);
    screen.Advance(1000);
    screen.TouchUp(10, 462);
    EXPECT_FALSE(emu::InputRouter::Instance().Pressed());
}

// A container passes the press to the child under it, through its scroll offset; the
// hold goes to the deepest control that asked for it.
TEST_F(GestureTest, ContainerRoutesToChildThroughScrollOffset) {
    // The content ends at 200 + 60 = 260 and the box shows 90, so scrolling stops at 170 and the
    // child's top appears at 200 - 170 = 30. The touch is at y 60 in the box, hence (30 - 10, 60 -
    // 30) = (20, 30) in the child.
    UiWin box;
    ProbeControl child, other;
    box.SetPos(0, 0, 480, 90);
    child.SetPos(10, 200, 100, 60);  // content coordinates
    other.SetPos(10, 0, 100, 60);
    box.AddChild(&other);
    box.AddChild(&child);
    wnd.AddUiWin(&box);
    box.SetTopPos(500);  // held to the content's end: child shows at y 30 .. 90
    EXPECT_EQ(box.CalcContentTopPosV(), 170);
    child.EnablePressedHoldSupport(true);
    screen.Hold(30, 52 + 60, 600);
    EXPECT_EQ(child.events.front(), (ProbeEvent{"down", 20, 30}));
    EXPECT_EQ(child.Count("hold"), 1);
    EXPECT_TRUE(other.events.empty());
}

// The mark is set at the press on both the container and the child, and survives the release. A
// press after ScrollStop clears it.
TEST_F(GestureTest, PressWhileScrollingIsMarked) {
    UiWin box;
    ProbeControl child;
    box.SetPos(0, 0, 480, 90);
    child.SetPos(0, 0, 480, 60);
    box.AddChild(&child);
    wnd.AddUiWin(&box);
    box.ScrollStart();
    screen.Tap(10, 62);
    EXPECT_TRUE(child.IsMouseDownAtScrolling());
    EXPECT_TRUE(box.IsMouseDownAtScrolling());
    box.ScrollStop();
    screen.Tap(10, 62);
    EXPECT_FALSE(child.IsMouseDownAtScrolling());
}

TEST_F(GestureTest, KeysGoToTheFocusedControl) {
    ProbeControl second;
    second.SetPos(0, 300, 100, 50);
    wnd.AddUiWin(&second);
    second.SetFocus(true);
    EXPECT_TRUE(second.IsFocused());
    screen.Type(u"13八");
    screen.Key(8);
    EXPECT_EQ(second.typed, u"13八");
    EXPECT_EQ(second.keys, (std::vector<int>{8}));  // a key gives no OnChar
    probe.SetFocus(true);
    EXPECT_FALSE(second.IsFocused());
    screen.Type(u"9");
    EXPECT_EQ(probe.typed, u"9");
    EXPECT_EQ(second.typed, u"13八");
    // Giving up the focus leaves the probe without keys, so the "0" does not reach it.
    probe.SetFocus(false);
    screen.Type(u"0");
    EXPECT_EQ(probe.typed, u"9");
}

// Taking a control out of its window also ends its focus; the control itself lives on and can
// still be asked.
TEST_F(GestureTest, RemovedFocusTakesNoKeys) {
    probe.SetFocus(true);
    wnd.RemoveUiWin(&probe);
    EXPECT_FALSE(probe.IsFocused());
    screen.Type(u"1");
    EXPECT_TRUE(probe.typed.empty());
}

}  // namespace

namespace {

// Typing while a pop-up without focus (a keypad) is in front reaches the field of the
// window that owns the pop-up.
TEST_F(GestureTest, KeysPassFromAnOwnedPopupToItsOwnersFocus) {
    CMzWndEx pad;
    pad.Create(0, 400, 480, 255, wnd.m_hWnd, 0, WS_POPUP);
    pad.Show();
    probe.SetFocus(true);
    // Makes sure the pop-up really is in front; otherwise the keys could reach the probe simply
    // because its own window was.
    ASSERT_EQ(screen.FrontWindow(), &pad);
    screen.Type(u"12");
    screen.Key(8);
    EXPECT_EQ(probe.typed, u"12");
    EXPECT_EQ(probe.keys, (std::vector<int>{8}));
}

}  // namespace
