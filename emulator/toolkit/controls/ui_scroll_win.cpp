/*
 * Lets a finger drag a window's content vertically. A press records the pointer's y and the
 * content's top; once the movement counts as a drag, each move sets a new top from those two
 * values until the release clears the state. The bottom inset counts as content height, so it
 * widens the scroll range. The mouse handlers end by passing the event to UiWin.
 */
#include <algorithm>
#include <cstdlib>

#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/gesture_limits.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/surface.h"

class UiScrollWinPrivate {
public:
    bool down = false;
    bool dragging = false;
    int downY = 0;
    int downTop = 0;
    int bottomInset = 0;
};

UiScrollWin::UiScrollWin() : m_p(new UiScrollWinPrivate) {}

UiScrollWin::~UiScrollWin() { delete m_p; }

void UiScrollWin::EnableClipExtend(bool bEnable) {
    emu::SetClipExtend(*this, bEnable);
    Invalidate();
}

void UiScrollWin::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    hdcDst->FillRect(*prcWin, emu::style::kWindowBack);
}

bool UiScrollWin::IsScrollable() { return true; }

void UiScrollWin::SetBottomInset(int pixels) {
    m_p->bottomInset = std::max(0, pixels);
    SetTopPos(CalcContentTopPosV());  // held within the new content height
}

int UiScrollWin::GetBottomInset() const { return m_p->bottomInset; }

int UiScrollWin::CalcContentHeight() { return UiWin::CalcContentHeight() + m_p->bottomInset; }

int UiScrollWin::OnLButtonDown(UINT fwKeys, int xPos, int yPos) {
    m_p->down = true;
    m_p->dragging = false;
    m_p->downY = yPos;
    m_p->downTop = CalcContentTopPosV();
    return UiWin::OnLButtonDown(fwKeys, xPos, yPos);
}

int UiScrollWin::OnMouseMove(UINT fwKeys, int xPos, int yPos) {
    if (m_p->down) {
        int dy = yPos - m_p->downY;
        // Once the press is a drag (the router marks the children moved, so they give up
        // their tap), the content follows the finger.
        if (!m_p->dragging && (IsMouseMoved() || std::abs(dy) > emu::kDragThresholdPx))
            m_p->dragging = true;
        if (m_p->dragging) {
            int before = CalcContentTopPosV();
            // Measured from the press, not from the previous move, so steps lost at the ends of
            // the range leave no drift. With downTop 100 and the finger 30 pixels up, dy is -30
            // and the top asked for is 130.
            SetTopPos(m_p->downTop - dy);
            // SetTopPos may hold the value at a limit, so the position is read back and an
            // unchanged one costs no update.
            if (CalcContentTopPosV() != before) Update();
        }
    }
    return UiWin::OnMouseMove(fwKeys, xPos, yPos);
}

int UiScrollWin::OnLButtonUp(UINT fwKeys, int xPos, int yPos) {
    m_p->down = false;
    m_p->dragging = false;
    return UiWin::OnLButtonUp(fwKeys, xPos, yPos);
}
