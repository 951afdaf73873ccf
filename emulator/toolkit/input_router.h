// From the screen's touch and key events to the windows and controls of this process.
//
// A press goes to the window the screen found under the finger (dropped when a modal
// loop makes that window refuse input), as the window's pointer messages, which the
// window and its controls route down to the control under the finger (CMzWndEx, UiWin).
// The router keeps the press itself: the path of controls under the finger at the press
// (hosted control first, deepest last), whether it became a drag, its hold, the last tap.
// What a control asks of it (IsMouseMoved, IsMouseDownAtScrolling, HoldFired) is of the
// latest press that reached that control. Thresholds (gesture_limits.h), as a phone:
//   - drag: a move of more than kDragThresholdPx (either axis) from the press point makes
//     the press a drag: IsMouseMoved() turns true for every control of the path, and the
//     press can no longer be a hold or the first tap of a double-tap;
//   - double-tap: a press that comes at most kDoubleTapMs after the release of a tap (a
//     press that was neither a drag nor a hold) and at most kDoubleTapSlopPx (either
//     axis) from that tap's press point, on the same window, is delivered as
//     WM_LBUTTONDBLCLK (OnLButtonDblClk) instead of WM_LBUTTONDOWN; its release is a
//     normal WM_LBUTTONUP. It cannot start another double-tap;
//   - press-and-hold: on the deepest control of the path that has
//     EnablePressedHoldSupport, OnPressedHoldStart at the press and OnPressedHold once
//     the press has lasted its hold time (SetPressedHoldTime, 500 ms by default) without
//     becoming a drag; the release still comes as WM_LBUTTONUP, with HoldFired true. The
//     hold is timed on this process's device clock from the press's arrival; double-tap
//     gaps, and the speed a list measures for its fling, compare the events' own times.
// Keys go to the window's focused control, or, when the window has none (a keypad, a
// pop-up), to that of the nearest window up its owner chain that has one: a Text event
// gives OnChar for each UTF-16 unit; a Key event gives OnKeyDown then OnKeyUp with the
// virtual key (backspace 8, enter 13), never an OnChar.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "emulator/toolkit/gesture_limits.h"
#include "emulator/toolkit/screen_link.h"

class CMzWnd;
class UiWin;

namespace emu {

class InputRouter {
public:
    static InputRouter& Instance();
    void Reset();

    // Handles one event of the screen.
    void Handle(const ScreenEvent& event);
    // When the current press's hold falls due (device clock), if one is pending.
    std::optional<uint64_t> HoldDeadline() const;
    // While the last tap may still become the first half of a double-tap: the time (event
    // clock) when it no longer can. A gesture not yet told apart keeps the app from idle.
    std::optional<uint64_t> TapDeadline(uint64_t now) const;
    // Fires the hold if due; true when it did.
    bool FireHoldIfDue(uint64_t now);

    // The press currently down (tests and controls may ask).
    bool Pressed() const { return m_pressed; }
    // The screen's time of the touch being handled, or of the latest one. Speeds are
    // measured between these: an app that reads a burst of moves late still measures
    // the finger's own speed, not that of its reading.
    uint64_t TouchTimeMs() const { return m_touchTime; }
    // Of the latest press that reached the control: it moved beyond the drag threshold; it
    // came while the control or a scrollable parent was scrolling; its hold fired (a
    // control should not treat the release as a tap then). False for a control no press
    // has reached since it entered its window.
    bool Moved(const UiWin* control) const;
    bool AtScrolling(const UiWin* control) const;
    bool HoldFired(const UiWin* control) const;

    // A window that goes away, a control that leaves its window (with what is inside it)
    // or goes away: the press lets go of them.
    void ForgetWindow(uint32_t window);
    void ForgetControl(UiWin* control);

private:
    struct Marks {
        bool moved = false;
        bool atScrolling = false;
        bool holdFired = false;
    };

    InputRouter() = default;
    void Down(CMzWnd* wnd, const ScreenEvent& e);
    void Move(CMzWnd* wnd, const ScreenEvent& e);
    void Up(CMzWnd* wnd, const ScreenEvent& e);
    void MarkMoved();

    bool m_pressed = false;
    uint64_t m_touchTime = 0;
    uint32_t m_window = 0;     // window of the current press
    int m_downX = 0, m_downY = 0;
    uint64_t m_downTime = 0;
    bool m_moved = false;
    bool m_wasDoubleTap = false;
    std::vector<UiWin*> m_path;     // hosted control first, deepest last
    UiWin* m_holdTarget = nullptr;
    bool m_holdPending = false;
    uint64_t m_holdDue = 0;
    bool m_holdFired = false;
    // The marks of the latest press that reached each control; only controls inside a
    // window (leaving it forgets them).
    std::unordered_map<const UiWin*, Marks> m_marks;

    // The last tap, a candidate first half of a double-tap.
    bool m_tapValid = false;
    uint32_t m_tapWindow = 0;
    int m_tapX = 0, m_tapY = 0;
    uint64_t m_tapUpTime = 0;
};

}  // namespace emu
