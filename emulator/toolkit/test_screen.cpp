/*
 * Drives the toolkit's windows from a test, on an in-process screen and a virtual clock. The
 * constructor installs the clock, the screen and an idle hook in process-wide places, so two of
 * these objects must not be in use at once. Input goes to the screen, which routes it to a window,
 * and the message loop then runs until idle so that its effects are complete when the helper
 * returns. When the loop calls the idle hook, the hook runs the next scripted action or ends a
 * loop that would otherwise wait for ever.
 */
#include "emulator/toolkit/test_screen.h"

#include <cstdio>

#include "emulator/gfx/png_writer.h"
#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/modal_stack.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/win_api.h"

namespace emu::test {

TestScreen::TestScreen(uint64_t startMs) : m_clock(startMs) {
    SetClock(&m_clock);
    auto screen = std::make_unique<InProcessScreen>();
    // The link slot takes ownership on the next line, so this pointer is good only until the link
    // is replaced. A test that calls SetScreenLink itself must not use this object's screen
    // afterwards.
    m_screen = screen.get();
    SetScreenLink(std::move(screen));
    MessageLoop::Instance().Reset();
    InputRouter::Instance().Reset();
    MessageLoop::Instance().SetIdleHook([this] { return OnLoopIdle(); });
}

TestScreen::~TestScreen() {
    MessageLoop::Instance().Reset();
    InputRouter::Instance().Reset();
    // Windows that outlive the test still find a screen, never a server.
    SetScreenLink(std::make_unique<InProcessScreen>());
    // The clock is a member and is destroyed after this body, so the global pointer to it has to
    // be withdrawn here.
    SetClock(nullptr);
}

uint64_t TestScreen::Now() const { return const_cast<VirtualClock&>(m_clock).NowMs(); }

void TestScreen::RunUntilIdle() { MessageLoop::Instance().RunUntilIdle(); }

void TestScreen::Advance(uint64_t ms) {
    MessageLoop& loop = MessageLoop::Instance();
    const uint64_t end = m_clock.NowMs() + ms;
    for (;;) {
        // Running the loop before the time check means that work due exactly at the end is still
        // done, and that an advance of 0 handles what is pending.
        loop.RunUntilIdle();
        uint64_t now = m_clock.NowMs();
        if (now >= end) break;
        std::optional<uint64_t> next = loop.NextDeadline();
        // From 1000 with ms 6000 the end is 7000; a deadline at 3000 gives a step of 2000, and the
        // loop runs there before time moves on. A deadline not later than now is ignored, so each
        // step moves the clock forward.
        uint64_t target = (next && *next > now && *next < end) ? *next : end;
        m_clock.Advance(target - now);
    }
}

bool TestScreen::Feed(ScreenEvent::Kind kind, int x, int y) {
    bool taken = m_screen->Touch(kind, x, y);
    RunUntilIdle();
    return taken;
}

bool TestScreen::TouchDown(int x, int y) { return Feed(ScreenEvent::Kind::TouchDown, x, y); }
bool TestScreen::TouchMove(int x, int y) { return Feed(ScreenEvent::Kind::TouchMove, x, y); }
bool TestScreen::TouchUp(int x, int y) { return Feed(ScreenEvent::Kind::TouchUp, x, y); }

bool TestScreen::Tap(int x, int y, uint64_t pressMs) {
    if (!TouchDown(x, y)) return false;
    Advance(pressMs);
    return TouchUp(x, y);
}

// With the defaults the touches fall at 0 (down), 50 (up), 150 (down) and 200 (up) ms.
bool TestScreen::DoubleTap(int x, int y, uint64_t gapMs) {
    if (!Tap(x, y)) return false;
    Advance(gapMs);
    return Tap(x, y);
}

bool TestScreen::Hold(int x, int y, uint64_t ms) {
    if (!TouchDown(x, y)) return false;
    Advance(ms);
    return TouchUp(x, y);
}

bool TestScreen::Drag(int x1, int y1, int x2, int y2, uint64_t ms, int steps) {
    if (steps < 1) steps = 1;
    if (!TouchDown(x1, y1)) return false;
    for (int i = 1; i <= steps; ++i) {
        Advance(ms / steps);
        // Multiplying before dividing makes the last move land exactly on the end point. The
        // results of the moves are ignored; the down and the up decide what is returned.
        TouchMove(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    }
    return TouchUp(x2, y2);
}

bool TestScreen::DragReadLate(int x1, int y1, int x2, int y2, uint64_t ms, int steps) {
    if (steps < 1) steps = 1;
    const uint64_t start = m_clock.NowMs();
    // The whole drag's time passes before any touch is delivered. With start 1000, ms 300 and 10
    // steps, the down is stamped 1000 but handled at 1301, the first move is stamped 1030 and
    // handled at 1302, and the up is stamped 1300 and handled at 1312.
    m_clock.Advance(ms);
    using K = ScreenEvent::Kind;
    auto read = [&](K kind, int x, int y, uint64_t at) {
        const bool taken = m_screen->Touch(kind, x, y, at);
        m_clock.Advance(1);
        RunUntilIdle();
        return taken;
    };
    bool taken = read(K::TouchDown, x1, y1, start);
    for (int i = 1; i <= steps; ++i)
        taken = read(K::TouchMove, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps,
                     start + ms * uint64_t(i) / uint64_t(steps)) && taken;
    return read(K::TouchUp, x2, y2, start + ms) && taken;
}

bool TestScreen::Type(const std::u16string& text) {
    bool taken = m_screen->Text(text);
    RunUntilIdle();
    return taken;
}

bool TestScreen::Key(int virtualKey) {
    bool taken = m_screen->Key(virtualKey);
    RunUntilIdle();
    return taken;
}

const Surface& TestScreen::Pixels() {
    // Handles pending paints first, so the picture shows the windows' current state.
    RunUntilIdle();
    return m_screen->Compose();
}

uint32_t TestScreen::Pixel(int x, int y) { return Pixels().Pixel(x, y); }

bool TestScreen::SavePng(const std::string& path) { return SaveSurfacePng(Pixels(), path); }

std::string TestScreen::DumpJson() {
    RunUntilIdle();
    return m_screen->DumpJson();
}

CMzWnd* TestScreen::FrontWindow() { return emu::WindowRegistry::FromId(m_screen->FrontWindow()); }

std::optional<FoundText> TestScreen::FindText(const std::u16string& text) {
    RunUntilIdle();
    for (uint32_t id : m_screen->FrontToBack()) {
        const WindowDesc* desc = m_screen->Describe(id);
        CMzWnd* wnd = emu::WindowRegistry::FromId(id);
        // Hidden windows are passed over, as are those with no window object here; the search then
        // goes on to the next window behind.
        if (!desc || !desc->visible || !wnd) continue;
        std::vector<DumpControl> controls = CollectControls(*wnd);
        // Later controls are painted over earlier ones: look from the top down.
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
            // Parts are matched before the control's own texts, so the result is the button or row
            // and not the whole control. Clipping to the visible area keeps the centre tappable: a
            // row from y 0 to 100 with only 60 to 100 on view gives 80.
            for (const DumpPart& part : it->parts)
                if (part.text == text)
                    return FoundText{id, *it, RectIntersect(part.rect, it->shown), true};
            // A control with parts on view is matched by those alone; its own texts count only
            // when it has none.
            if (!it->parts.empty()) continue;
            for (const std::u16string& t : it->texts)
                if (t == text) return FoundText{id, *it, it->shown, false};
        }
    }
    return std::nullopt;
}

bool TestScreen::TapText(const std::u16string& text) {
    std::optional<FoundText> found = FindText(text);
    if (!found) return false;
    POINT c = found->Centre();
    return Tap(c.x, c.y);
}

void TestScreen::WhenIdle(std::function<void()> action) { m_script.push_back(std::move(action)); }

bool TestScreen::OnLoopIdle() {
    if (!m_script.empty()) {
        // Taken off the queue before it runs, because the action may start a nested loop that
        // comes back here and must find the next action, not this one.
        std::function<void()> action = std::move(m_script.front());
        m_script.pop_front();
        action();
        return true;
    }
    if (MessageLoop::Instance().Depth() == 0) return false;
    // Nothing scripted and nothing to do: waiting would never end.
    std::string what;
    // Only the innermost modal loop is ended, with its error recorded below.
    if (CMzWnd* modal = ModalStack::Innermost()) {
        what = "a modal loop went idle with no scripted action left; ended with -1";
        modal->EndModal(-1);
    } else {
        what = "the message loop went idle with no scripted action left; quit with -1";
        PostQuitMessage(-1);
    }
    std::fprintf(stderr, "TestScreen: %s\n", what.c_str());
    m_errors.push_back(what);
    return true;
}

}  // namespace emu::test
