// The home screen's window: the wallpaper over the whole work area (0, 30, 480, 720 on the
// screen) and a grid of 116 x 138 pixel cells, 4 across and 5 down, whose origin is
// (8, 0) in the window, (8, 30) on the screen. It hosts the picture widget
// \widgets\photo\Lumenframe.dll at the grid's origin; when the widget cannot be hosted,
// a card on the home screen says why.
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

    CHomeWnd();
    ~CHomeWnd() override;

    LPCWSTR GetMzClassName() override { return u"CHomeWnd"; }
    BOOL OnInitDialog() override;
    void PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate) override;

private:
    void ShowProblem(const char16_t* text);

    emu::WidgetHostPiece m_host;
    Surface m_wallpaper;
    UiCaption m_problem;      // what went wrong
    UiCaption m_problemPath;  // with which library
    bool m_showProblem = false;
};
