#include "emulator/shell/widget_host/widget_host_piece.h"

#include <algorithm>
#include <string>

#include "emulator/gfx/rect_ops.h"
#include "platform/os/library.h"
#include "platform/toolkit/win_api.h"

namespace emu {
namespace {

// A tile is one to four cells each way; anything else a widget reports is held there.
void GridSize(UiWidget* widget, int* across, int* down) {
    int a = 0, d = 0;
    widget->GetGridSize(&a, &d);
    *across = std::clamp(a, 1, 4);
    *down = std::clamp(d, 1, 4);
}

}  // namespace

WidgetHostPiece::WidgetHostPiece(CMzWndEx* host) : m_host(host) {}

WidgetHostPiece::~WidgetHostPiece() { Stop(); }

WidgetHostPiece::Result WidgetHostPiece::Start(std::u16string_view devicePath, int x, int y) {
    if (m_widget) return Result::Busy;
    std::u16string path(devicePath);
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module) return Result::NoLibrary;
    m_module = module;  // never freed: the widget's code and settings stay loaded
    auto create = reinterpret_cast<CreateWidgetInstanceFn>(
        GetProcAddressW(module, u"CreateWidgetInstance"));
    if (!create) return Result::NoExport;
    UiWidget* widget = create();
    if (!widget) return Result::NoWidget;
    return Adopt(widget, x, y);
}

WidgetHostPiece::Result WidgetHostPiece::Adopt(UiWidget* widget, int x, int y) {
    if (!widget) return Result::NoWidget;
    if (m_widget) {
        delete widget;
        return Result::Busy;
    }
    GridSize(widget, &m_cellsAcross, &m_cellsDown);
    widget->SetPos(x, y, m_cellsAcross * kCellWidth, m_cellsDown * kCellHeight, 0);
    m_widget = widget;
    if (m_host) m_host->AddUiWin(widget);
    return widget->StartWidget() ? Result::Started : Result::NotStarted;
}

void WidgetHostPiece::SetGrid(const RECT& grid, std::vector<RECT> neighbours) {
    m_hasGrid = true;
    m_grid = grid;
    m_neighbours = std::move(neighbours);
}

bool WidgetHostPiece::FollowGridSize() {
    if (!m_widget) return false;
    int across = 0, down = 0;
    GridSize(m_widget, &across, &down);
    if (across == m_cellsAcross && down == m_cellsDown) return false;
    const int x = m_widget->GetPosX(), y = m_widget->GetPosY();
    const RECT tile = {x, y, x + across * kCellWidth, y + down * kCellHeight};
    if (m_host && !RectWithin(tile, {0, 0, m_host->GetWidth(), m_host->GetHeight()})) return false;
    if (m_hasGrid && !RectWithin(tile, m_grid)) return false;
    for (const RECT& other : m_neighbours)
        if (!RectEmpty(RectIntersect(tile, other))) return false;
    m_cellsAcross = across;
    m_cellsDown = down;
    m_widget->SetPos(x, y, tile.right - x, tile.bottom - y, 0);
    return true;
}

void WidgetHostPiece::Stop() {
    UiWidget* widget = m_widget;
    if (!widget) return;
    m_widget = nullptr;
    UINT_PTR id = widget->GetID();
    if (m_host) m_host->RemoveUiWin(widget);
    widget->EndWidget();
    // See the header: the widget could no longer reach its timer on this window.
    if (m_host && m_host->m_hWnd && id) KillTimer(m_host->m_hWnd, id);
    delete widget;
}

}  // namespace emu
