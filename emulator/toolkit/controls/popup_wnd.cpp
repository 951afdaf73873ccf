#include "emulator/toolkit/controls/popup_wnd.h"

#include <vector>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/surface.h"
#include "platform/toolkit/win_api.h"

namespace emu {

namespace {

std::vector<PopupWnd*>& Popups() {
    static auto* popups = new std::vector<PopupWnd*>;  // never destroyed: used until the process ends
    return *popups;
}

}  // namespace

PopupWnd::PopupWnd() { Popups().push_back(this); }

PopupWnd::~PopupWnd() { std::erase(Popups(), this); }

std::vector<RECT> PopupWnd::CardsBelow() const {
    std::vector<RECT> cards;
    for (const PopupWnd* p : Popups()) {
        if (p == this || !p->m_hWnd || !p->IsVisible()) continue;
        const RECT card = p->CardRect();
        if (card.right <= card.left || card.bottom <= card.top) continue;
        const RECT at = emu::ScreenRect(*p);
        cards.push_back(RectOffset(card, at.left, at.top));
    }
    return cards;
}

bool PopupWnd::Open(HWND owner) {
    RECT wa = MzGetWorkArea();
    if (!Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, owner, 0, WS_POPUP, 0)) return false;
    return true;
}

void PopupWnd::PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate) {
    if (!hdc) return;
    // The window's own background is replaced by a see-through scrim, so the screen shows
    // the windows below dimmed.
    RECT c = hdc->Clip();
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = hdc->Row(y);
        for (int x = c.left; x < c.right; ++x) row[x] = 0;
    }
    hdc->FillRect(c, style::kScrim);
    CMzWndEx::PaintWin(hdc, prcWin, prcUpdate);
}

void PaintCard(Surface& s, const RECT& card) {
    // A soft shadow under the card, then the card.
    for (int i = 6; i >= 1; --i)
        PaintCardShape(s, {card.left - i, card.top - i + 3, card.right + i, card.bottom + i + 3}, 16 + i,
                       0x08000000, 0, 0);
    PaintCardShape(s, card, 16, style::kCardBack, 0, 0);
}

}  // namespace emu
