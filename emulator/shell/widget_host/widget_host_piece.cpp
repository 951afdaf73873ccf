#include "emulator/shell/widget_host/widget_host_piece.h"

#include <algorithm>
#include <string>

#include "platform/os/library.h"
#include "platform/toolkit/win_api.h"

namespace emu {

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
    int across = 0, down = 0;
    widget->GetGridSize(&across, &down);
    // A tile is one to four cells each way; anything else a widget reports is held there.
    m_cellsAcross = std::clamp(across, 1, 4);
    m_cellsDown = std::clamp(down, 1, 4);
    widget->SetPos(x, y, m_cellsAcross * kCellWidth, m_cellsDown * kCellHeight, 0);
    m_widget = widget;
    if (m_host) m_host->AddUiWin(widget);
    return widget->StartWidget() ? Result::Started : Result::NotStarted;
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
