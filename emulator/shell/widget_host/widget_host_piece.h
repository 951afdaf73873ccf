// The host side of the widget contract, as one reusable piece for the home screen and
// the tests. In the contract's order:
//
//   Start: load the widget library by device path (it stays loaded for the life of the
//          process), look up CreateWidgetInstance and call it; GetGridSize; SetPos at
//          (x, y) with cells across x 116 by cells down x 138 pixels; AddUiWin on the host
//          window; StartWidget.
//   While hosted, the host window (CMzWndEx) paints the widget, passes it every timer
//   event of the window, double-taps and presses held for the hold time.
//   Stop:  RemoveUiWin; EndWidget; delete through the virtual destructor.
//
// The tile is the host's: a widget never resizes it. A widget may report another size
// after a call into it (its settings program changed the cells and it restarted itself);
// FollowGridSize, called by the host after such a call, resizes the tile where the new
// size fits at its place on the grid, and otherwise keeps it until the widget is added
// again, as the phone's shell does.
//
// The widget stops its timer in EndWidget on GetParentWnd(), which the removal before it
// has already cleared; Stop therefore also stops the window's timer with the widget's ID
// itself, so that no timer of a widget outlives it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/mz_wnd.h"
#include "platform/types.h"
#include "platform/widget_host/ui_widget.h"

namespace emu {

class WidgetHostPiece {
public:
    enum class Result {
        Started,      // hosted, StartWidget returned 1
        NotStarted,   // hosted, but StartWidget returned 0 (for example no free ID)
        NoLibrary,    // the library could not be loaded
        NoExport,     // it has no CreateWidgetInstance
        NoWidget,     // CreateWidgetInstance returned null
        Busy,         // this piece already hosts a widget
    };

    // host must outlive the piece (or its Stop). Not owned.
    explicit WidgetHostPiece(CMzWndEx* host);
    ~WidgetHostPiece();  // Stop()
    WidgetHostPiece(const WidgetHostPiece&) = delete;
    WidgetHostPiece& operator=(const WidgetHostPiece&) = delete;

    // Loads the library at devicePath ("\widgets\photo\Lumenframe.dll") and hosts a new
    // widget of it with its top-left corner at (x, y) of the host window.
    Result Start(std::u16string_view devicePath, int x, int y);
    // Hosts a widget made by the caller (taken over; deleted through its destructor).
    Result Adopt(UiWidget* widget, int x, int y);
    // Ends and deletes the hosted widget; nothing when none is hosted.
    void Stop();

    // The grid the tile keeps to, in the host window's coordinates, and the tiles of the
    // other items on it. Without a grid, the tile keeps to the host window.
    void SetGrid(const RECT& grid, std::vector<RECT> neighbours = {});
    // Asks the widget for its grid size again and resizes the tile, in place, when that
    // size differs and fits there: within the grid and the host window, over no
    // neighbour. True when the tile changed. Cheap: a started widget reads no file.
    bool FollowGridSize();

    UiWidget* Widget() const { return m_widget; }  // null when none is hosted
    HMODULE Module() const { return m_module; }     // the last library loaded
    int CellsAcross() const { return m_cellsAcross; }
    int CellsDown() const { return m_cellsDown; }

    static constexpr int kCellWidth = 116;
    static constexpr int kCellHeight = 138;

private:
    CMzWndEx* m_host;
    UiWidget* m_widget = nullptr;
    HMODULE m_module = nullptr;
    int m_cellsAcross = 0;
    int m_cellsDown = 0;
    bool m_hasGrid = false;
    RECT m_grid = {0, 0, 0, 0};
    std::vector<RECT> m_neighbours;
};

}  // namespace emu
