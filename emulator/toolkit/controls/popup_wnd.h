// The base of the toolkit's pop-ups (message box, progress): a window over the whole work
// area that dims what lies under it and shows a card in its middle. Input outside the
// card is swallowed, so the windows below cannot be used while it shows.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/ui_win.h"

namespace emu {

class PopupWnd : public CMzWndEx {
public:
    PopupWnd();
    ~PopupWnd() override;
    // Creates the window over the work area, owned by owner (may be null), and shows it.
    bool Open(HWND owner);
    void PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate) override;
    // Where the card is, in window coordinates; empty while there is none.
    virtual RECT CardRect() const { return {0, 0, 0, 0}; }
    // The cards of this process's other pop-ups on screen, in screen coordinates: a card
    // placed above them is placed clear of them, so that both can be read.
    std::vector<RECT> CardsBelow() const;
};

// The card's drawing, shared by the pop-ups.
void PaintCard(Surface& s, const RECT& card);

}  // namespace emu
