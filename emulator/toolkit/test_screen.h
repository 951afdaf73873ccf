// The test API of the toolkit: drives this process's windows on the in-process screen
// with a virtual clock. Link `mzfc_testing`.
//
//   emu::test::TestScreen screen;          // virtual clock + fresh screen + fresh queue
//   CMainWnd wnd; wnd.Create(0, 0, 480, 720); wnd.Show();
//   screen.RunUntilIdle();                  // paints
//   screen.TapText(u"预览");                // the toolbar button whose text is 预览
//   screen.Advance(6000);                   // timers fire at their times, in order
//
// Every input helper feeds the screen at screen coordinates, then runs the loop until
// idle. Time only moves through Advance and the gesture helpers (Tap presses for 50 ms).
//
// Modal loops: DoModal blocks the caller, so a test scripts what happens inside it.
// WhenIdle queues actions; whenever a nested loop (DoModal, a message box, WinMain's Run)
// runs out of work it takes the next action and runs it there:
//   screen.WhenIdle([&] { screen.TapText(u"完成"); });   // runs inside the modal loop
//   screen.TapText(u"图片列表--->");                       // opens the modal window
// A nested loop that goes idle with no action left would wait for ever: the screen then
// records an error (Errors()) and ends the innermost modal loop with -1, or, outside
// any modal loop, posts the quit message with -1. Fixtures check Errors() is empty.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/device/clock.h"
#include "emulator/toolkit/in_process_screen.h"
#include "emulator/toolkit/screen_dump.h"
#include "platform/types.h"

class CMzWnd;

namespace emu::test {

// A control (or a tappable part of one: a toolbar button, a list row) found by its text.
struct FoundText {
    uint32_t window = 0;
    DumpControl control;       // the control showing the text
    RECT rect = {0, 0, 0, 0};  // screen rectangle of the control or part, the part on view
    bool part = false;         // the text is one of the control's parts
    POINT Centre() const { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }
};

class TestScreen {
public:
    explicit TestScreen(uint64_t startMs = 1000);
    ~TestScreen();
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    VirtualClock& Clock() { return m_clock; }
    uint64_t Now() const;
    InProcessScreen& Screen() { return *m_screen; }

    // Runs the loop until it has nothing left to do (no time passes).
    void RunUntilIdle();
    // Moves time forward by ms, stopping at every timer and gesture deadline on the way
    // so that each fires at its own time.
    void Advance(uint64_t ms);

    // Touches at screen coordinates; false when no window was there (or is pressed).
    bool TouchDown(int x, int y);
    bool TouchMove(int x, int y);
    bool TouchUp(int x, int y);
    // Down, pressMs, up.
    bool Tap(int x, int y, uint64_t pressMs = 50);
    // Two taps, the second down gapMs after the first up.
    bool DoubleTap(int x, int y, uint64_t gapMs = 100);
    // Down, held ms without moving, up.
    bool Hold(int x, int y, uint64_t ms);
    // Down at (x1, y1), `steps` moves spread over ms to (x2, y2), up there.
    bool Drag(int x1, int y1, int x2, int y2, uint64_t ms = 300, int steps = 10);
    // The same drag by the finger, read by an app busy until it ended: every touch keeps
    // its own time, and they are handled after the drag, one a millisecond after another.
    bool DragReadLate(int x1, int y1, int x2, int y2, uint64_t ms = 300, int steps = 10);

    // Keyboard input to the front window's focused control.
    bool Type(const std::u16string& text);
    bool Key(int virtualKey);  // backspace 8, enter 13

    // The composed screen (premultiplied ARGB) and one of its pixels.
    const Surface& Pixels();
    uint32_t Pixel(int x, int y);
    bool SavePng(const std::string& path);

    // The dump document, front window first (emulator/protocol/dump_document.h).
    std::string DumpJson();
    // The front-most visible window's control, toolbar button or row showing exactly
    // this text; nullopt when nothing shows it.
    std::optional<FoundText> FindText(const std::u16string& text);
    // Taps the centre of what FindText finds; false when nothing shows the text.
    bool TapText(const std::u16string& text);

    // The window object of the front-most visible window, null for none.
    CMzWnd* FrontWindow();

    // Actions for nested loops (see above); run one per idle moment, in order.
    void WhenIdle(std::function<void()> action);
    size_t PendingActions() const { return m_script.size(); }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    bool Feed(ScreenEvent::Kind kind, int x, int y);
    bool OnLoopIdle();

    VirtualClock m_clock;
    InProcessScreen* m_screen;  // owned by the screen link slot
    std::deque<std::function<void()>> m_script;
    std::vector<std::string> m_errors;
};

}  // namespace emu::test
