#include "emulator/shell/home/home_wnd.h"

#include "emulator/gfx/paint.h"
#include "emulator/shell/home/wallpaper.h"

namespace {

const char16_t kWidgetPath[] = u"\\widgets\\photo\\Lumenframe.dll";
constexpr RECT kCard = {40, 240, 440, 400};

}  // namespace

CHomeWnd::CHomeWnd(int column, int row) : m_column(column), m_row(row), m_host(this) {}

// The widget goes first, while the window still exists to take its timer down.
CHomeWnd::~CHomeWnd() { m_host.Stop(); }

BOOL CHomeWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return FALSE;
    m_wallpaper = emu::Wallpaper::Paint(GetWidth(), GetHeight());
    using W = emu::WidgetHostPiece;
    m_host.SetGrid({kGridLeft, kGridTop, kGridLeft + kGridColumns * W::kCellWidth,
                    kGridTop + kGridRows * W::kCellHeight});
    using R = W::Result;
    switch (m_host.Start(kWidgetPath, kGridLeft + m_column * W::kCellWidth,
                         kGridTop + m_row * W::kCellHeight)) {
        case R::Started:
            break;
        case R::NotStarted:
            ShowProblem(u"相框插件未能启动");
            break;
        case R::NoLibrary:
            ShowProblem(u"无法加载相框插件");
            break;
        case R::NoExport:
            ShowProblem(u"相框插件缺少 CreateWidgetInstance");
            break;
        case R::NoWidget:
        case R::Busy:
            ShowProblem(u"相框插件无法创建");
            break;
    }
    return TRUE;
}

void CHomeWnd::ShowProblem(const char16_t* text) {
    m_showProblem = true;
    m_problem.SetText(text);
    m_problem.SetPos(kCard.left + 10, kCard.top + 30, kCard.right - kCard.left - 20, 50);
    AddUiWin(&m_problem);
    m_problemPath.SetText(kWidgetPath);
    m_problemPath.SetPos(kCard.left + 10, kCard.top + 85, kCard.right - kCard.left - 20, 50);
    AddUiWin(&m_problemPath);
}

// Any call into the widget may have restarted it with other cells; asking is cheap.
void CHomeWnd::OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) {
    CMzWndEx::OnLButtonDblClk(fwKeys, xPos, yPos);
    m_host.FollowGridSize();
}

void CHomeWnd::OnTimer(UINT_PTR nIDEvent) {
    CMzWndEx::OnTimer(nIDEvent);
    m_host.FollowGridSize();
}

void CHomeWnd::PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate) {
    if (!hdc) return;
    RECT all = {0, 0, m_wallpaper.Width(), m_wallpaper.Height()};
    emu::CopySurface(*hdc, 0, 0, m_wallpaper, all, false);
    if (m_showProblem) emu::FillRoundRect(*hdc, kCard, 16, 0xE6FFFFFF);
    CMzWndEx::PaintWin(hdc, prcWin, prcUpdate);
}
