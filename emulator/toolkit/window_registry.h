// The windows of this process by their screen-wide IDs (an HWND is the ID), and what the
// parts of the toolkit beneath the window classes (the input router, the message loop) ask
// of a window. A window registers here when the screen gives it its ID (CMzWnd::Create) and
// leaves when it is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

class CMzWnd;
class UiWin;

namespace emu {

// The toolkit's windows implement it (mz_wnd.cpp).
class RegisteredWindow {
public:
    virtual CMzWnd& Window() = 0;

    // Input (the input router).
    // When a modal loop runs, only the innermost modal window and the windows it owns
    // (directly or not) take input.
    virtual bool AcceptsInput() const = 0;
    // The hosted control under a point (window coordinates): the last added visible one.
    virtual UiWin* HostedControlAt(int x, int y) const = 0;
    virtual bool HasFocusedControl() const = 0;
    virtual HWND Owner() const = 0;
    // The screen showed or hid the window (on anyone's request).
    virtual void ShownByScreen(bool shown) = 0;

    // Painting (the message loop).
    virtual bool NeedsPaint() const = 0;
    // Paints done, so the loop can tell a paint that MzDefWndProc swallowed.
    virtual uint64_t PaintCount() const = 0;
    // Forgets what waits for painting.
    virtual void DropInvalid() = 0;

protected:
    ~RegisteredWindow() = default;
};

class WindowRegistry {
public:
    static void Add(uint32_t id, RegisteredWindow* window);
    static void Remove(uint32_t id);
    // Null when this process has no such window.
    static RegisteredWindow* Find(uint32_t id);
    static CMzWnd* FromId(uint32_t id);
    static CMzWnd* FromHandle(HWND hwnd) { return FromId(ToId(hwnd)); }
    // Every window of this process with a screen window, in creation order.
    static std::vector<CMzWnd*> AllWindows();
    static std::vector<uint32_t> Ids();

    static HWND ToHandle(uint32_t id) {
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
    }
    static uint32_t ToId(HWND hwnd) {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    }
};

}  // namespace emu
