#include <algorithm>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/mz_wnd_private.h"
#include "emulator/toolkit/ui_win_private.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"

namespace {

bool StillHosted(const CMzWndPrivate* wp, UiWin* c) {
    return std::find(wp->controls.begin(), wp->controls.end(), c) != wp->controls.end();
}

}  // namespace

CMzWndEx::CMzWndEx() = default;
CMzWndEx::~CMzWndEx() = default;

void CMzWndEx::AddUiWin(UiWin* control) { Private()->AddControl(control); }
void CMzWndEx::RemoveUiWin(UiWin* control) { Private()->RemoveControl(control); }

// Keys go to the focused control; everything else to the base.
LRESULT CMzWndEx::MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    UiWin* focus = Private()->focus;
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
    CMzWndPrivate* wp = Private();
    UiWin* c = wp->ControlAt(xPos, yPos);
    wp->captured = c;
    if (c && c->IsEnable()) c->OnLButtonDblClk(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

void CMzWndEx::OnLButtonDown(UINT fwKeys, int xPos, int yPos) {
    CMzWndPrivate* wp = Private();
    UiWin* c = wp->ControlAt(xPos, yPos);
    wp->captured = c;
    if (c && c->IsEnable()) c->OnLButtonDown(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

void CMzWndEx::OnLButtonUp(UINT fwKeys, int xPos, int yPos) {
    CMzWndPrivate* wp = Private();
    UiWin* c = wp->captured;
    wp->captured = nullptr;
    if (c && c->IsEnable()) c->OnLButtonUp(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

void CMzWndEx::OnMouseMove(UINT fwKeys, int xPos, int yPos) {
    UiWin* c = Private()->captured;
    if (c && c->IsEnable()) c->OnMouseMove(fwKeys, xPos - c->GetPosX(), yPos - c->GetPosY());
}

// Every tick reaches every hosted control; each one ignores IDs that are not its own.
void CMzWndEx::OnTimer(UINT_PTR nIDEvent) {
    CMzWndPrivate* wp = Private();
    for (UiWin* c : std::vector<UiWin*>(wp->controls))
        if (StillHosted(wp, c)) c->OnTimer(nIDEvent);
}

void CMzWndEx::PaintWin(HDC hdc, RECT*, RECT* prcUpdate) {
    if (!hdc) return;
    CMzWndPrivate* wp = Private();
    const RECT saved = hdc->Clip();
    for (UiWin* c : std::vector<UiWin*>(wp->controls)) {
        UiWinPrivate* cp = c->Private();
        if (!cp->visible || !StillHosted(wp, c)) continue;
        RECT r = emu::MakeRect(cp->x, cp->y, cp->width, cp->height);
        RECT clip = emu::RectIntersect(saved, r);
        if (prcUpdate) clip = emu::RectIntersect(clip, *prcUpdate);
        if (emu::RectEmpty(clip)) continue;
        hdc->SetClip(clip);
        c->OnPaint(hdc, &r, prcUpdate);
    }
    hdc->SetClip(saved);
}

BOOL CMzWndEx::OnInitDialog() { return CMzWnd::OnInitDialog(); }
