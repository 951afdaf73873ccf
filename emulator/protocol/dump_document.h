// The dump of what is on the screen, as JSON, front window first; rectangles are
// [x, y, width, height] in screen pixels:
//   {"windows": [{"pid": 123, "class": "CMainWnd", "title": "...", "rect": [0, 0, 480, 720],
//     "visible": true, "controls": [{"type": "UiToolbar_Text", "id": 100,
//     "rect": [0, 655, 480, 65], "texts": ["退出", "关于", "预览"], "enabled": true,
//     "parts": [{"text": "退出", "rect": [0, 655, 160, 65]}, ...]}]}]}
// "type" is the control's class name from RTTI; "texts" come from the control's dump hook
// (emu::SetDumpTexts, emulator/toolkit/ui_win_internal.h); "parts", present on the
// controls that have tappable parts (toolbar buttons, list rows, keys), are those on view,
// each with its "text" and, when it shows more (a list row's second line), "texts" listing
// all it shows; such a control's "texts" are its content, on view or not (every row of a list). "shown", when
// it differs from "rect", is the part of the control on view (clipped by its window and
// its parents); "focused": true marks the control that has its window's keyboard focus.
// Visible children of a control follow it in the array, with their on-screen rectangles;
// hidden controls, and controls and parts wholly outside their window or scrolled out of
// their parent's sight, are left out.
//
// Split in two: an app turns each window's controls into the "controls" array (the
// toolkit's ControlsJson, emulator/toolkit/screen_dump.h, sent with the window's frames),
// the screen assembles the document from the arrays it holds (DocumentJson), so the dump
// never waits for an app. The screen reads the arrays back with ControlTree
// (control_texts.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace emu {

struct DumpWindow {
    int pid = 0;
    std::u16string className;
    std::u16string title;
    RECT rect = {0, 0, 0, 0};
    bool visible = false;
    std::string controlsJson;  // a JSON array, as ControlsJson makes it; empty: []
};

std::string DocumentJson(const std::vector<DumpWindow>& frontFirst);

// The dump's texts: UTF-16 in the toolkit, UTF-8 in the JSON (a lone surrogate becomes
// U+FFFD).
std::string Utf8(std::u16string_view text);
std::u16string Utf16(std::string_view utf8);
void AppendJsonString(std::string& out, std::u16string_view text);
void AppendJsonRect(std::string& out, const RECT& rect);

}  // namespace emu
