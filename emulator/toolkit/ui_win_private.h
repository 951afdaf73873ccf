// The toolkit's own state of a UiWin, and the services controls use on top of UiWin.
//
// Controls (emulator/toolkit/controls) reach this through UiWin::Private(). Everything a
// control needs from the toolkit that is not a platform virtual lives here, so UiWin's
// slot order stays the platform's. Code outside libmzfc that reads these fields inline
// must be rebuilt when this layout changes.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/ui_win.h"
#include "platform/types.h"

class CMzWnd;

// A part of a control that shows a text and can be tapped on its own (a toolbar button, a
// list row), in the control's coordinates. The dump lists them so that a script can tap
// "the button whose text is X".
struct UiWinPart {
    UiWinPart(std::u16string t, RECT r, std::vector<std::u16string> m = {})
        : text(std::move(t)), rect(r), more(std::move(m)) {}
    std::u16string text;
    RECT rect;  // control coordinates
    std::vector<std::u16string> more;  // what else it shows (a list row's second line)
};

class UiWinPrivate {
public:
    explicit UiWinPrivate(UiWin* owner) : self(owner) {}

    UiWin* self;

    // Geometry: position in the parent's content coordinates (or the host window's for a
    // hosted control), size.
    int x = 0, y = 0, width = 0, height = 0;
    DWORD id = 0;

    UiWin* parent = nullptr;
    std::vector<UiWin*> children;  // not owned, in the order added (painted first to last)
    CMzWnd* host = nullptr;        // set on the control AddUiWin hosted directly

    bool visible = true;
    bool enabled = true;
    bool focused = false;
    bool locked = false;

    // Text of the base SetText/GetText (controls may keep their own).
    std::u16string text;

    // Gestures.
    bool holdSupport = false;
    int holdTimeMs = 500;
    bool dragModeH = false;   // horizontal drags are for this control (list row swipe)
    int dragMode = 0;
    bool dragScroll = true;
    bool passDown = false;
    bool notify = false;      // EnableNotifyMessage: send notifications to the host window

    // Set by the input router for every control on the path of the current press: moved
    // farther than the drag threshold, and the press came while the control (or a
    // scrollable parent) was scrolling.
    bool mouseMoved = false;
    bool mouseDownAtScrolling = false;
    // Set by the press-and-hold of the current press (OnPressedHold was called): a control
    // should not treat the release as a tap then.
    bool holdFired = false;
    // Controls that scroll set this while they move on their own (fling, animation), so
    // that a press then counts as a press "at scrolling".
    bool scrolling = false;

    // Content offset: a child at content position (cx, cy) shows at (cx - scrollX,
    // cy - scrollY) inside this control. Scrolling containers move it.
    int scrollX = 0, scrollY = 0;
    // Children are painted clipped to this control's rectangle unless this is set.
    bool clipExtend = false;

    // The child a press went to; its moves and release follow it (UiWin's default routing).
    UiWin* capturedChild = nullptr;

    // For the dump: the texts the control shows, in display order. Unset: the base text,
    // when not empty.
    std::function<std::vector<std::u16string>()> textsHook;
    // For the dump: the tappable parts with their texts. Unset: none.
    std::function<std::vector<UiWinPart>()> partsHook;

    // --- Services -------------------------------------------------------------------

    // The window hosting this control (through its parents), or null.
    CMzWnd* HostWindow() const;
    // The control's top-left corner in its host window's coordinates.
    POINT WindowOrigin() const;
    // The rectangle of the control in its host window's coordinates.
    RECT WindowRect() const;
    // The child whose rectangle (shown position, content offset applied) holds the point
    // given in this control's coordinates: the last added visible one; null if none.
    UiWin* ChildAt(int px, int py) const;
    // Calls the host window's OnControlCommand(wParam, lParam) at once (a control passes
    // MAKEWPARAM(its ID, 0) and its code). False when the control is not hosted.
    bool SendCommand(WPARAM wParam, LPARAM lParam) const;
    // Calls the host window's MzDefWndProc at once, only when notify is on (else 0).
    LRESULT SendNotify(UINT message, WPARAM wParam, LPARAM lParam) const;
    // The texts for the dump (textsHook or the base text).
    std::vector<std::u16string> Texts() const;
};
