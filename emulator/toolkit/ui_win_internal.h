// What the toolkit knows of a control beyond the platform's UiWin: the window hosting
// it, its children and content offset, its gesture settings, its texts for the dump.
// The state itself is UiWin's own (ui_win.cpp); the rest of the toolkit (the windows,
// the input router, the dump, the controls) reads and sets it only through these calls,
// so UiWin's layout and slot order stay the platform's.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/toolkit/ui_win.h"
#include "platform/types.h"

class CMzWnd;

namespace emu {

// What a control asks of the window that hosts it (directly, or through its parents).
// The toolkit's windows implement it (mz_wnd.cpp).
class ControlHost {
public:
    virtual CMzWnd& Window() = 0;
    virtual HWND Handle() const = 0;
    // The window's OnControlCommand, and its MzDefWndProc (a control's notification).
    virtual void Command(WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Adds an area (window coordinates) to what waits for painting.
    virtual void InvalidateArea(const RECT& area) = 0;
    // Paints what is invalid now and presents it.
    virtual void PaintNow() = 0;
    virtual UiWin* FocusedControl() const = 0;
    // Moves the keyboard focus (null: none), telling the old control OnLostFocus and the
    // new one OnFocused.
    virtual void SetFocusControl(UiWin* control) = 0;
    // Takes back a control it hosts directly (CMzWndEx::RemoveUiWin).
    virtual void Unhost(UiWin* control) = 0;
    // A control inside the window (and whatever is inside it) leaves it or goes away:
    // nothing may keep it for later (focus, the press under way).
    virtual void ForgetControl(UiWin* control) = 0;

protected:
    ~ControlHost() = default;
};

// A part of a control that shows a text and can be tapped on its own (a toolbar button, a
// list row), in the control's coordinates. The dump lists them so that a script can tap
// "the button whose text is X".
struct ControlPart {
    ControlPart(std::u16string t, RECT r, std::vector<std::u16string> m = {})
        : text(std::move(t)), rect(r), more(std::move(m)) {}
    std::u16string text;
    RECT rect;  // control coordinates
    std::vector<std::u16string> more;  // what else it shows (a list row's second line)
};

// --- Hosting (the toolkit's windows) ------------------------------------------------------

// The host of a control hosted directly (CMzWndEx::AddUiWin), or null.
ControlHost* DirectHost(const UiWin& control);
void SetDirectHost(UiWin& control, ControlHost* host);
// The host through the control's parents, or null while it is not hosted.
ControlHost* HostOf(const UiWin& control);
CMzWnd* HostWindow(const UiWin& control);
// The window's focus bookkeeping: what IsFocused answers.
void SetFocusedFlag(UiWin& control, bool focused);

// --- Geometry (painting, hit testing, the dump) -------------------------------------------

// Not owned, in the order added (painted first to last).
const std::vector<UiWin*>& ChildrenOf(const UiWin& control);
// The control is `ancestor` or inside it (through its parents).
bool IsWithin(const UiWin* control, const UiWin* ancestor);
// A child at content position (cx, cy) shows at (cx - offset.x, cy - offset.y) inside the
// control. Scrolling containers move it; a control that scrolls content of its own (a
// list's rows) sets it itself.
POINT ContentOffset(const UiWin& control);
void SetContentOffsetY(UiWin& control, int y);
// The child whose rectangle (content offset applied) holds the point, given in the
// control's coordinates: the last added visible one; null if none.
UiWin* ChildAt(const UiWin& control, int x, int y);
// The control's top-left corner, and its rectangle, in its host window's coordinates.
POINT OriginInWindow(const UiWin& control);
RECT RectInWindow(const UiWin& control);
// Children are painted (and dumped) clipped to the control's rectangle unless this is set
// (UiScrollWin::EnableClipExtend).
bool ClipExtend(const UiWin& control);
void SetClipExtend(UiWin& control, bool extend);

// --- Gestures (the input router) ----------------------------------------------------------

bool HoldSupport(const UiWin& control);  // EnablePressedHoldSupport
int HoldTimeMs(const UiWin& control);    // SetPressedHoldTime
bool DragModeH(const UiWin& control);    // EnableDragModeH: horizontal drags are its own
// Between ScrollStart and ScrollStop: a press then counts as a press "at scrolling".
bool IsScrolling(const UiWin& control);
// The controls of this process between ScrollStart and ScrollStop (a list moving by
// itself after a fling).
const std::unordered_set<const UiWin*>& ScrollingControls();

// --- Texts ----------------------------------------------------------------------------------

// The text of the base SetText/GetText; controls that show it may edit it in place.
std::u16string& OwnText(UiWin& control);
const std::u16string& OwnText(const UiWin& control);
// For the dump: the texts the control shows, in display order (unset: its own text, when
// not empty), and its tappable parts with their texts (unset: none). A control that sets
// them clears them in its destructor.
void SetDumpTexts(UiWin& control, std::function<std::vector<std::u16string>()> texts);
void SetDumpParts(UiWin& control, std::function<std::vector<ControlPart>()> parts);
std::vector<std::u16string> DumpTexts(const UiWin& control);
bool HasDumpParts(const UiWin& control);
std::vector<ControlPart> DumpParts(const UiWin& control);

// --- To the host window ---------------------------------------------------------------------

// Calls the host window's OnControlCommand(wParam, lParam) at once (a control passes
// MAKEWPARAM(its ID, 0) and its code). False when the control is not hosted.
bool SendCommand(const UiWin& control, WPARAM wParam, LPARAM lParam);
// Calls the host window's MzDefWndProc at once, only when EnableNotifyMessage is on (else 0).
LRESULT SendNotify(const UiWin& control, UINT message, WPARAM wParam, LPARAM lParam);

// --- Posted messages (UiWin::PostUiMessage) ---------------------------------------------------

// Calls the oldest posted message's UiWinProc; false when none waits. The message loop
// drains them before the windows' posted messages.
bool DispatchUiMessage();
// Drops every posted message (the loop starts afresh).
void DropUiMessages();

}  // namespace emu
