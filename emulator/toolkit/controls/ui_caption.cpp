#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"


UiCaption::UiCaption() {}

UiCaption::~UiCaption() {}

void UiCaption::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    Surface& s = *hdcDst;
    const RECT& r = *prcWin;
    s.FillRect(r, emu::style::kCaptionBack);
    emu::DrawLabel(s, {r.left + 16, r.top, r.right - 16, r.bottom - 1}, emu::OwnText(*this),
                   emu::style::kTextSizeTitle, emu::style::kText, emu::TextAlign::Center);
    emu::DrawHLine(s, r.left, r.right, r.bottom - 1, emu::style::kSeparator);
}
