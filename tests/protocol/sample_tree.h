// A window's control tree: a list of four rows with two on view (the second reaches beyond
// the list), a toolbar, a hidden edit and a control half out of its parent's sight. Read
// back by the protocol's tests (control_texts_test) and searched by the screen's
// (tests/screen/screen_texts_test).
#pragma once

namespace {

const char* const kTree = R"([
  {"type": "UiScrollWin", "rect": [0, 30, 480, 625], "texts": []},
  {"type": "UiButtonEx", "rect": [40, 100, 400, 70], "texts": ["图片列表--->", "当前共有4 张"]},
  {"type": "UiSingleLineEdit", "rect": [40, 300, 400, 48], "texts": ["3", "宽度格数"], "visible": false},
  {"type": "UiStatic", "rect": [40, 360, 400, 40], "shown": [40, 360, 400, 10], "texts": ["half"]},
  {"type": "UiListEx", "rect": [0, 400, 480, 240],
   "texts": ["10086", "\\Disk\\a.jpg", "", "\\Disk\\b.jpg", "", "\\Disk\\c.jpg", "", "\\Disk\\d.jpg"],
   "parts": [{"text": "10086", "rect": [0, 400, 480, 120], "texts": ["10086", "\\Disk\\a.jpg"]},
             {"text": "", "rect": [0, 520, 480, 200], "texts": ["", "\\Disk\\b.jpg"]}]},
  {"type": "UiToolbar_Text", "rect": [0, 655, 480, 65], "texts": ["返回", "当前共有4 张"],
   "parts": [{"text": "返回", "rect": [0, 655, 160, 65]}, {"text": "当前共有4 张", "rect": [320, 655, 160, 65]}]}
])";

}  // namespace
