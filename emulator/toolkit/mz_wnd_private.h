// The toolkit's own state of a CMzWnd: its platform window, surface, hosted controls,
// focus, modal state. Controls and the test API reach it through CMzWnd::Private().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "platform/types.h"

class CMzWndPrivate {
public:
    explicit CMzWndPrivate(CMzWnd* owner) : self(owner) {}

    CMzWnd* self;

    uint32_t id = 0;  // screen-wide window ID; 0 until Create
    std::u16string className;
    std::u16string title;
    RECT rect = {0, 0, 0, 0};  // screen coordinates
    HWND owner = nullptr;
    DWORD style = 0;
    bool visible = false;
    bool initialised = false;  // OnInitDialog has run
    int animateShow = 0;
    int animateHide = 0;

    Surface surface;           // the window's pixels, window coordinates
    RECT dirty = {0, 0, 0, 0}; // what waits for painting
    bool painting = false;
    uint64_t paintCount = 0;   // paints done, so the loop can tell a swallowed WM_PAINT

    std::vector<UiWin*> controls;  // hosted, not owned; painted first to last
    UiWin* focus = nullptr;
    UiWin* captured = nullptr;     // the hosted control the current press went to

    // Modal state: set while DoModal's loop runs for this window.
    bool inModal = false;
    bool endModal = false;
    int modalCode = 0;

    // --- Window handles ------------------------------------------------------------

    static HWND ToHandle(uint32_t windowId) {
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(windowId));
    }
    static uint32_t ToId(HWND hwnd) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    }
    // The window of this process with that handle, or null.
    static CMzWnd* FromHandle(HWND hwnd);
    static CMzWnd* FromId(uint32_t windowId);
    // Every window of this process with a platform window, in creation order.
    static std::vector<CMzWnd*> AllWindows();

    // --- Services ------------------------------------------------------------------

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }

    // Adds a rectangle (window coordinates; null: all) to what waits for painting.
    void Invalidate(const RECT* area);
    // Paints what is invalid now and presents it to the screen.
    void PaintNow();
    bool NeedsPaint() const;

    // Hosted control management (CMzWndEx::AddUiWin / RemoveUiWin).
    void AddControl(UiWin* control);
    void RemoveControl(UiWin* control);
    // The hosted control under a point (window coordinates): the last added visible one.
    UiWin* ControlAt(int x, int y) const;
    // Moves the keyboard focus to a control of this window (null: none), telling the old
    // one OnLostFocus and the new one OnFocused.
    void SetFocusControl(UiWin* control);
    // Forgets every reference to a control that goes away.
    void ForgetControl(UiWin* control);

    // Whether input may reach this window now: when a modal loop runs, only the innermost
    // modal window and the windows it owns (directly or not) take input.
    bool AcceptsInput() const;
    // Whether this window is owned, directly or through other windows, by `other`.
    bool IsOwnedBy(const CMzWnd* other) const;

    // Sends the window's state (title, rectangle, visibility) to the screen.
    void PushState();
};
