// What the toolkit knows of a window beyond the platform's CMzWnd. The state itself is
// CMzWnd's own (mz_wnd.cpp); CMzWndEx, the controls and the tests read it through these
// calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/toolkit/screen_dump.h"
#include "platform/types.h"

class CMzWnd;
class UiWin;

namespace emu {

// What the toolkit holds of a window that the rest of it may read (a copy).
struct WindowProps {
    uint32_t id = 0;  // screen-wide window ID (the HWND); 0 until Create, and once destroyed
    std::u16string className;
    std::u16string title;
    RECT rect = {0, 0, 0, 0};  // screen coordinates
    HWND owner = nullptr;
    DWORD style = 0;
    bool visible = false;
    int animateShow = 0;
    int animateHide = 0;
};
struct WindowState : WindowProps {
    bool acceptsInput = false;  // no modal loop keeps input from it
    bool needsPaint = false;    // something waits for painting
};
WindowState StateOf(const CMzWnd& wnd);
// The parts of it controls ask often: its rectangle on the screen, its owner.
RECT ScreenRect(const CMzWnd& wnd);
HWND OwnerOf(const CMzWnd& wnd);

// The controls it hosts (CMzWndEx::AddUiWin), in hosting order; not owned.
const std::vector<UiWin*>& HostedControls(const CMzWnd& wnd);
void HostControl(CMzWnd& wnd, UiWin* control);
void UnhostControl(CMzWnd& wnd, UiWin* control);
// The hosted control under a point (window coordinates): the last added visible one.
UiWin* HostedControlAt(const CMzWnd& wnd, int x, int y);
// The control keys go to, or null.
UiWin* FocusedControl(const CMzWnd& wnd);
// CMzWndEx's routing: the hosted control the current press went to, which keeps it.
UiWin* PressedControl(const CMzWnd& wnd);
void SetPressedControl(CMzWnd& wnd, UiWin* control);

// The window's visible controls for the dump (screen_dump.h).
std::vector<DumpControl> CollectControls(const CMzWnd& wnd);

}  // namespace emu
