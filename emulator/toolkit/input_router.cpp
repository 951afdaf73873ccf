#include "emulator/toolkit/input_router.h"

#include <algorithm>
#include <cstdlib>

#include "emulator/device/clock.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_wnd.h"

namespace emu {

namespace {

LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                      static_cast<WORD>(static_cast<int16_t>(y)));
}

// A window without a focused control (a keypad, a pop-up) passes typing on to the window
// that owns it.
RegisteredWindow* KeyWindow(RegisteredWindow* wnd) {
    RegisteredWindow* w = wnd;
    for (int guard = 0; w && !w->HasFocusedControl() && guard < 64; ++guard) {
        RegisteredWindow* up = WindowRegistry::Find(WindowRegistry::ToId(w->Owner()));
        if (!up) break;
        w = up;
    }
    return w && w->HasFocusedControl() ? w : wnd;
}


bool Near(int ax, int ay, int bx, int by, int slop) {
    return std::abs(ax - bx) <= slop && std::abs(ay - by) <= slop;
}

}  // namespace

// Never destroyed, like the message loop.
InputRouter& InputRouter::Instance() {
    static auto* router = new InputRouter;
    return *router;
}

void InputRouter::Reset() { *this = InputRouter(); }

void InputRouter::Handle(const ScreenEvent& e) {
    RegisteredWindow* w = WindowRegistry::Find(e.window);
    CMzWnd* wnd = w ? &w->Window() : nullptr;
    if (e.kind == ScreenEvent::Kind::TouchDown || e.kind == ScreenEvent::Kind::TouchMove ||
        e.kind == ScreenEvent::Kind::TouchUp)
        m_touchTime = e.timeMs;
    switch (e.kind) {
    case ScreenEvent::Kind::TouchDown:
        if (w && w->AcceptsInput()) Down(wnd, e);
        break;
    case ScreenEvent::Kind::TouchMove:
        if (m_pressed && wnd && e.window == m_window) Move(wnd, e);
        break;
    case ScreenEvent::Kind::TouchUp:
        if (m_pressed && wnd && e.window == m_window) Up(wnd, e);
        break;
    case ScreenEvent::Kind::Key:
        if (w && w->AcceptsInput()) {
            RegisteredWindow* target = KeyWindow(w);
            uint32_t id = WindowRegistry::ToId(target->Window().m_hWnd);
            target->Window().MzDefWndProc(WM_KEYDOWN, static_cast<WPARAM>(e.key), 0);
            if (WindowRegistry::Find(id) == target)
                target->Window().MzDefWndProc(WM_KEYUP, static_cast<WPARAM>(e.key), 0);
        }
        break;
    case ScreenEvent::Kind::Text:
        if (w && w->AcceptsInput()) {
            RegisteredWindow* target = KeyWindow(w);
            uint32_t id = WindowRegistry::ToId(target->Window().m_hWnd);
            for (char16_t unit : e.text) {
                if (WindowRegistry::Find(id) != target) break;
                target->Window().MzDefWndProc(WM_CHAR, static_cast<WPARAM>(unit), 0);
            }
        }
        break;
    case ScreenEvent::Kind::Shown:
    case ScreenEvent::Kind::Hidden:
        if (w) w->ShownByScreen(e.kind == ScreenEvent::Kind::Shown);
        break;
    case ScreenEvent::Kind::Activated:
        if (wnd) wnd->Invalidate(nullptr);
        break;
    }
}

void InputRouter::Down(CMzWnd* wnd, const ScreenEvent& e) {
    if (m_pressed) {
        // A second down without an up: end the first press where it was.
        ScreenEvent up = e;
        up.kind = ScreenEvent::Kind::TouchUp;
        if (CMzWnd* old = WindowRegistry::FromId(m_window)) Up(old, up);
        m_pressed = false;
    }
    bool dbl = m_tapValid && m_tapWindow == e.window && e.timeMs >= m_tapUpTime &&
               e.timeMs - m_tapUpTime <= kDoubleTapMs &&
               Near(e.x, e.y, m_tapX, m_tapY, kDoubleTapSlopPx);
    m_tapValid = false;

    m_pressed = true;
    m_window = e.window;
    m_downX = e.x;
    m_downY = e.y;
    m_downTime = e.timeMs;
    m_moved = false;
    m_wasDoubleTap = dbl;
    m_holdFired = false;
    m_holdPending = false;
    m_holdTarget = nullptr;

    // The path of controls under the finger: hosted control, then children.
    m_path.clear();
    RegisteredWindow* w = WindowRegistry::Find(e.window);
    UiWin* c = w ? w->HostedControlAt(e.x, e.y) : nullptr;
    int lx = e.x, ly = e.y;
    POINT offset = {0, 0};
    while (c && m_path.size() < 64) {
        m_path.push_back(c);
        lx -= c->GetPosX() - offset.x;
        ly -= c->GetPosY() - offset.y;
        offset = ContentOffset(*c);
        c = ChildAt(*c, lx, ly);
    }
    bool atScrolling = false;
    for (UiWin* p : m_path) {
        if (IsScrolling(*p)) atScrolling = true;
        if (UiWin* sp = p->GetScrollableParent(); sp && IsScrolling(*sp)) atScrolling = true;
    }
    for (UiWin* p : m_path) m_marks[p] = Marks{false, atScrolling, false};
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it)
        if (HoldSupport(**it) && (*it)->IsEnable()) {
            m_holdTarget = *it;
            break;
        }
    if (m_holdTarget) {
        m_holdPending = true;
        // On this process's clock from the press's arrival: the screen's event times
        // need not share its origin.
        m_holdDue = CurrentClock().NowMs() + static_cast<uint64_t>(HoldTimeMs(*m_holdTarget));
    }

    UiWin* holdTarget = m_holdTarget;
    wnd->MzDefWndProc(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0, Point(e.x, e.y));
    if (holdTarget && holdTarget == m_holdTarget) holdTarget->OnPressedHoldStart();
}

void InputRouter::MarkMoved() {
    m_moved = true;
    for (UiWin* p : m_path) m_marks[p].moved = true;
}

void InputRouter::Move(CMzWnd* wnd, const ScreenEvent& e) {
    if (!m_moved && !Near(e.x, e.y, m_downX, m_downY, kDragThresholdPx)) {
        MarkMoved();
        m_holdPending = false;
    }
    wnd->MzDefWndProc(WM_MOUSEMOVE, 0, Point(e.x, e.y));
}

void InputRouter::Up(CMzWnd* wnd, const ScreenEvent& e) {
    if (!m_moved && !Near(e.x, e.y, m_downX, m_downY, kDragThresholdPx)) MarkMoved();
    m_pressed = false;
    m_holdPending = false;
    bool tap = !m_moved && !m_holdFired && !m_wasDoubleTap;
    if (tap) {
        m_tapValid = true;
        m_tapWindow = e.window;
        m_tapX = m_downX;
        m_tapY = m_downY;
        m_tapUpTime = e.timeMs;
    }
    wnd->MzDefWndProc(WM_LBUTTONUP, 0, Point(e.x, e.y));
}

std::optional<uint64_t> InputRouter::HoldDeadline() const {
    if (!m_pressed || !m_holdPending) return std::nullopt;
    return m_holdDue;
}

std::optional<uint64_t> InputRouter::TapDeadline(uint64_t now) const {
    if (!m_tapValid) return std::nullopt;
    uint64_t told = m_tapUpTime + kDoubleTapMs + 1;
    if (told <= now) return std::nullopt;
    return told;
}

bool InputRouter::FireHoldIfDue(uint64_t now) {
    if (!m_pressed || !m_holdPending || now < m_holdDue || !m_holdTarget) return false;
    m_holdPending = false;
    m_holdFired = true;
    for (UiWin* p : m_path) m_marks[p].holdFired = true;
    m_holdTarget->OnPressedHold();
    return true;
}

void InputRouter::ForgetWindow(uint32_t id) {
    if (m_pressed && m_window == id) {
        m_pressed = false;
        m_holdPending = false;
        m_path.clear();
        m_holdTarget = nullptr;
    }
    if (m_tapWindow == id) m_tapValid = false;
}

// Whatever is inside the control goes with it: a child left on the path or kept as the
// hold's target would be reached after it is gone.
void InputRouter::ForgetControl(UiWin* control) {
    std::erase_if(m_path, [control](const UiWin* c) { return IsWithin(c, control); });
    if (m_holdTarget && IsWithin(m_holdTarget, control)) {
        m_holdTarget = nullptr;
        m_holdPending = false;
    }
    std::erase_if(m_marks, [control](const auto& m) { return IsWithin(m.first, control); });
}

bool InputRouter::Moved(const UiWin* control) const {
    auto it = m_marks.find(control);
    return it != m_marks.end() && it->second.moved;
}

bool InputRouter::AtScrolling(const UiWin* control) const {
    auto it = m_marks.find(control);
    return it != m_marks.end() && it->second.atScrolling;
}

bool InputRouter::HoldFired(const UiWin* control) const {
    auto it = m_marks.find(control);
    return it != m_marks.end() && it->second.holdFired;
}

}  // namespace emu

// The press state a control asks about is the router's.
bool UiWin::IsMouseDownAtScrolling() const { return emu::InputRouter::Instance().AtScrolling(this); }
bool UiWin::IsMouseMoved() const { return emu::InputRouter::Instance().Moved(this); }
