/*
 * Routes a window's input, timer ticks and painting to the controls it hosts. The control list,
 * the focus and the pressed control live in the base window's state and are reached through the
 * emu calls, so no handler here keeps state of its own. A press or double click picks the control
 * under the point and records it; moves and the release then follow that record, not the pointer.
 */
#include <algorithm>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"

namespace {

// Compares addresses only and never follows c, so it may be asked about a control that has already
// been destroyed.
bool StillHosted(const CMzWnd& wnd, UiWin* c) {
    const std::vector<UiWin*>& hosted = emu::HostedControls(wnd);
    return std::find(hosted.begin(), hosted.end(), c) != hosted.end();
}

}  // namespace

CMzWndEx::CMzWndEx() = default;
CMzWndEx::~CMzWndEx() = default;

void CMzWndEx::AddUiWin(UiWin* control) { emu::HostControl(*this, control); }
void CMzWndEx::RemoveUiWin(UiWin* control) { emu::UnhostControl(*this, control); }

// Keys go to the focused control; everything else to the base.
LRESULT CMzWndEx::MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    UiWin* focus = emu::FocusedControl(*this);
    switch (message) {
    case WM_KEYDOWN:
        return focus ? focus->OnKeyDown(static_cast<int>(wParam), static_cast<DWORD>(lParam)) : 0;
    case WM_KEYUP:
        return focus ? focus->OnKeyUp(static_cast<int>(wParam), static_cast<DWORD>(lParam)) : 0;
    case WM_CHAR:
        return focus ? focus->OnChar(static_cast<WCHAR>(wParam), lParam) : 0;
    default:
        return CMzWnd::MzDefWndProc(message, wParam, lParam);
    }
}

void CMzWndEx::OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) {
    UiWin* c = emu::HostedControlAt(*this, xPos, yPos);
    // Recorded even when c is disabled or null, so the release after a double click never goes to
    // the control of an earlier press.
    emu::SetPressedControl(*this, c);
    if (c && c->IsEnable()) c->OnLButtonDblClk(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

void CMzWndEx::OnLButtonDown(UINT fwKeys, int xPos, int yPos) {
    UiWin* c = emu::HostedControlAt(*this, xPos, yPos);
    emu::SetPressedControl(*this, c);
    if (c && c->IsEnable()) c->OnLButtonDown(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

void CMzWndEx::OnLButtonUp(UINT fwKeys, int xPos, int yPos) {
    UiWin* c = emu::PressedControl(*this);
    // Cleared before the control is called, so a handler that starts a new press or runs a nested
    // loop finds no stale one.
    emu::SetPressedControl(*this, nullptr);
    if (c && c->IsEnable()) c->OnLButtonUp(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

void CMzWndEx::OnMouseMove(UINT fwKeys, int xPos, int yPos) {
    UiWin* c = emu::PressedControl(*this);
    // Coordinates become relative to the control: x 50 over a control at 30 arrives as 20, and
    // left of it they go negative. With no press, moves reach nobody.
    if (c && c->IsEnable()) c->OnMouseMove(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

// Every tick reaches every hosted control; each one ignores IDs that are not its own.
void CMzWndEx::OnTimer(UINT_PTR nIDEvent) {
    // Walks a copy, because a tick handler may add or remove controls and so invalidate the live
    // list's iterators.
    for (UiWin* c : std::vector<UiWin*>(emu::HostedControls(*this)))
        if (StillHosted(*this, c)) c->OnTimer(nIDEvent);
}

void CMzWndEx::PaintWin(HDC hdc, RECT*, RECT* prcUpdate) {
    if (!hdc) return;
    const RECT saved = hdc->Clip();
    for (UiWin* c : std::vector<UiWin*>(emu::HostedControls(*this))) {
        if (!c->IsVisible() || !StillHosted(*this, c)) continue;
        RECT r = emu::MakeRect(c->GetPosX(), c->GetPosY(), c->GetWidth(), c->GetHeight());
        RECT clip = emu::RectIntersect(saved, r);
        // Clip 0..480, control 100..200 and update 150..300 leave 150..200 to paint.
        if (prcUpdate) clip = emu::RectIntersect(clip, *prcUpdate);
        if (emu::RectEmpty(clip)) continue;
        hdc->SetClip(clip);
        c->OnPaint(hdc, &r, prcUpdate);
    }
    hdc->SetClip(saved);
}

BOOL CMzWndEx::OnInitDialog() { return CMzWnd::OnInitDialog(); }
