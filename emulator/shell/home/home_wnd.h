// The home screen's window: the wallpaper over the whole work area (0, 30, 480, 720 on the
// screen) and a grid of 116 x 138 pixel cells, 4 across and 5 down, whose origin is
// (8, 0) in the window, (8, 30) on the screen. It hosts the picture widget
// \widgets\photo\Lumenframe.dll at the grid's origin (or the cell it is given); when the
// widget cannot be hosted, a card on the home screen says why.
//
// The tile is the home screen's: after a double-tap or a timer event reaches the widget
// (its settings program runs from a double-tap, and it restarts itself with the cells it
// saved) the home screen asks the widget's grid size again and resizes the tile when the
// new size fits the grid at its place; otherwise the tile keeps its size until the widget
// is added again.
#pragma once

#include <memory>

#include "emulator/shell/widget_host/widget_host_piece.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"

class CHomeWnd : public CMzWndEx {
public:
    static constexpr int kGridLeft = 8;
    static constexpr int kGridTop = 0;

    static constexpr int kGridColumns = 4;
    static constexpr int kGridRows = 5;

    // The widget's top-left cell on the grid (column 0..3, row 0..4).
    explicit CHomeWnd(int column = 0, int row = 0);
    ~CHomeWnd() override;

    LPCWSTR GetMzClassName() override { return u"CHomeWnd"; }
    BOOL OnInitDialog() override;
    void PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate) override;
    void OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) override;
    void OnTimer(UINT_PTR nIDEvent) override;

    UiWidget* Widget() const { return m_host.Widget(); }

private:
    void ShowProblem(const char16_t* text);

    int m_column;
    int m_row;
    emu::WidgetHostPiece m_host;
    Surface m_wallpaper;
    UiCaption m_problem;      // what went wrong
    UiCaption m_problemPath;  // with which library
    bool m_showProblem = false;
};
