// The dump of what is on the screen, as JSON, front window first; rectangles are
// [x, y, width, height] in screen pixels:
//   {"windows": [{"pid": 123, "class": "CMainWnd", "title": "...", "rect": [0, 0, 480, 720],
//     "visible": true, "controls": [{"type": "UiToolbar_Text", "id": 100,
//     "rect": [0, 655, 480, 65], "texts": ["退出", "关于", "预览"], "enabled": true,
//     "parts": [{"text": "退出", "rect": [0, 655, 160, 65]}, ...]}]}]}
// "type" is the control's class name from RTTI; "texts" come from the control's dump hook
// (UiWinPrivate::textsHook); "parts", present on the controls that have tappable parts
// (toolbar buttons, list rows, keys), are those on view, each with its "text" and, when it
// shows more (a list row's second line), "texts" listing all it shows; such a control's
// "texts" are its content, on view or not (every row of a list). "shown", when
// it differs from "rect", is the part of the control on view (clipped by its window and
// its parents); "focused": true marks the control that has its window's keyboard focus.
// Visible children of a control follow it in the array, with their on-screen rectangles;
// hidden controls, and controls and parts wholly outside their window or scrolled out of
// their parent's sight, are left out.
//
// Split in two: an app turns each window's controls into the "controls" array
// (ControlsJson, sent with the window's frames), the screen assembles the document from
// the arrays it holds (DocumentJson), so the dump never waits for an app. The array is
// kept within the screen's bound (screenproto::kMaxControlsBytes): past it, the texts of
// the controls still to come are left out (a list of a great many rows lists its first
// rows' texts), and should the controls themselves not fit, the last ones.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "emulator/screen/protocol/protocol.h"
#include "platform/types.h"

class CMzWnd;

namespace emu {

struct DumpPart {
    DumpPart(std::u16string t, RECT r, std::vector<std::u16string> m = {})
        : text(std::move(t)), rect(r), more(std::move(m)) {}
    std::u16string text;
    RECT rect;  // screen coordinates (may reach beyond the control's part on view)
    std::vector<std::u16string> more;  // what else it shows
};

struct DumpControl {
    std::string type;
    DWORD id = 0;
    RECT rect = {0, 0, 0, 0};  // screen coordinates
    RECT shown = {0, 0, 0, 0}; // the part of rect on view
    std::vector<std::u16string> texts;
    bool enabled = true;
    bool focused = false;
    bool hasParts = false;  // the control has tappable parts (maybe none on view)
    std::vector<DumpPart> parts;
};

struct DumpWindow {
    int pid = 0;
    std::u16string className;
    std::u16string title;
    RECT rect = {0, 0, 0, 0};
    bool visible = false;
    std::string controlsJson;  // a JSON array, as ControlsJson makes it; empty: []
};

// The window's visible controls, hosted ones in hosting order, each followed by its
// visible children (depth first).
std::vector<DumpControl> CollectControls(const CMzWnd& wnd);
std::string ControlsJson(const std::vector<DumpControl>& controls,
                         size_t limit = screenproto::kMaxControlsBytes);
std::string DocumentJson(const std::vector<DumpWindow>& frontFirst);

// Helpers shared with the screen server.
std::string TypeName(const std::type_info& type);  // demangled, e.g. "UiListEx"
std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);
void AppendJsonString(std::string& out, std::u16string_view text);
void AppendJsonRect(std::string& out, const RECT& rect);

}  // namespace emu
