#include "emulator/toolkit/input_router.h"

#include <algorithm>
#include <cstdlib>

#include "emulator/device/clock.h"
#include "emulator/toolkit/mz_wnd_private.h"
#include "emulator/toolkit/ui_win_private.h"
#include "platform/toolkit/mz_wnd.h"

namespace emu {

namespace {

LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                      static_cast<WORD>(static_cast<int16_t>(y)));
}

// A window without a focused control (a keypad, a pop-up) passes typing on to the window
// that owns it.
CMzWnd* KeyWindow(CMzWnd* wnd) {
    CMzWnd* w = wnd;
    for (int guard = 0; w && !w->Private()->focus && guard < 64; ++guard) {
        CMzWnd* up = CMzWndPrivate::FromHandle(w->Private()->owner);
        if (!up) break;
        w = up;
    }
    return w && w->Private()->focus ? w : wnd;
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
    CMzWnd* wnd = CMzWndPrivate::FromId(e.window);
    switch (e.kind) {
    case ScreenEvent::Kind::TouchDown:
        if (wnd && wnd->Private()->AcceptsInput()) Down(wnd, e);
        break;
    case ScreenEvent::Kind::TouchMove:
        if (m_pressed && wnd && e.window == m_window) Move(wnd, e);
        break;
    case ScreenEvent::Kind::TouchUp:
        if (m_pressed && wnd && e.window == m_window) Up(wnd, e);
        break;
    case ScreenEvent::Kind::Key:
        if (wnd && wnd->Private()->AcceptsInput()) {
            wnd = KeyWindow(wnd);
            uint32_t id = wnd->Private()->id;
            wnd->MzDefWndProc(WM_KEYDOWN, static_cast<WPARAM>(e.key), 0);
            if (CMzWndPrivate::FromId(id) == wnd)
                wnd->MzDefWndProc(WM_KEYUP, static_cast<WPARAM>(e.key), 0);
        }
        break;
    case ScreenEvent::Kind::Text:
        if (wnd && wnd->Private()->AcceptsInput()) {
            wnd = KeyWindow(wnd);
            uint32_t id = wnd->Private()->id;
            for (char16_t unit : e.text) {
                if (CMzWndPrivate::FromId(id) != wnd) break;
                wnd->MzDefWndProc(WM_CHAR, static_cast<WPARAM>(unit), 0);
            }
        }
        break;
    case ScreenEvent::Kind::Shown:
    case ScreenEvent::Kind::Hidden:
        if (wnd) {
            CMzWndPrivate* wp = wnd->Private();
            wp->visible = e.kind == ScreenEvent::Kind::Shown;
            if (wp->visible) wp->Invalidate(nullptr);
        }
        break;
    case ScreenEvent::Kind::Activated:
        if (wnd) wnd->Private()->Invalidate(nullptr);
        break;
    }
}

void InputRouter::Down(CMzWnd* wnd, const ScreenEvent& e) {
    if (m_pressed) {
        // A second down without an up: end the first press where it was.
        ScreenEvent up = e;
        up.kind = ScreenEvent::Kind::TouchUp;
        if (CMzWnd* old = CMzWndPrivate::FromId(m_window)) Up(old, up);
        m_pressed = false;
    }
    CMzWndPrivate* wp = wnd->Private();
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
    UiWin* c = wp->ControlAt(e.x, e.y);
    int lx = e.x, ly = e.y, sx = 0, sy = 0;
    while (c && m_path.size() < 64) {
        m_path.push_back(c);
        const UiWinPrivate* cp = c->Private();
        lx -= cp->x - sx;
        ly -= cp->y - sy;
        sx = cp->scrollX;
        sy = cp->scrollY;
        c = cp->ChildAt(lx, ly);
    }
    bool atScrolling = false;
    for (UiWin* p : m_path) {
        if (p->Private()->scrolling) atScrolling = true;
        if (UiWin* sp = p->GetScrollableParent(); sp && sp->Private()->scrolling) atScrolling = true;
    }
    for (UiWin* p : m_path) {
        UiWinPrivate* pp = p->Private();
        pp->mouseMoved = false;
        pp->mouseDownAtScrolling = atScrolling;
        pp->holdFired = false;
    }
    for (auto it = m_path.rbegin(); it != m_path.rend(); ++it)
        if ((*it)->Private()->holdSupport && (*it)->IsEnable()) {
            m_holdTarget = *it;
            break;
        }
    if (m_holdTarget) {
        m_holdPending = true;
        // On this process's clock from the press's arrival: the screen's event times
        // need not share its origin.
        m_holdDue = CurrentClock().NowMs() +
                    static_cast<uint64_t>(m_holdTarget->Private()->holdTimeMs);
    }

    UiWin* holdTarget = m_holdTarget;
    wnd->MzDefWndProc(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0, Point(e.x, e.y));
    if (holdTarget && holdTarget == m_holdTarget) holdTarget->OnPressedHoldStart();
}

void InputRouter::Move(CMzWnd* wnd, const ScreenEvent& e) {
    if (!m_moved && !Near(e.x, e.y, m_downX, m_downY, kDragThresholdPx)) {
        m_moved = true;
        m_holdPending = false;
        for (UiWin* p : m_path) p->Private()->mouseMoved = true;
    }
    wnd->MzDefWndProc(WM_MOUSEMOVE, 0, Point(e.x, e.y));
}

void InputRouter::Up(CMzWnd* wnd, const ScreenEvent& e) {
    if (!m_moved && !Near(e.x, e.y, m_downX, m_downY, kDragThresholdPx)) {
        m_moved = true;
        for (UiWin* p : m_path) p->Private()->mouseMoved = true;
    }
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
    for (UiWin* p : m_path) p->Private()->holdFired = true;
    m_holdTarget->OnPressedHold();
    return true;
}

void InputRouter::ForgetWindow(CMzWnd* window) {
    uint32_t id = window->Private()->id;
    if (m_pressed && m_window == id) {
        m_pressed = false;
        m_holdPending = false;
        m_path.clear();
        m_holdTarget = nullptr;
    }
    if (m_tapWindow == id) m_tapValid = false;
}

void InputRouter::ForgetControl(UiWin* control) {
    std::erase(m_path, control);
    if (m_holdTarget == control) {
        m_holdTarget = nullptr;
        m_holdPending = false;
    }
}

}  // namespace emu
