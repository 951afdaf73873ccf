// One command of the automation language, as parsed from a script line or a line sent on
// the screen socket. Coordinates are screen pixels (or count from an anchor); times are
// milliseconds.
#pragma once

#include <string>
#include <vector>

namespace emu {

struct ScriptCommand {
    enum class Op {
        Wait,     // n: ms
        Tap,      // n: x y
        DblTap,   // n: x y
        Hold,     // n: x y ms
        Drag,     // n: x1 y1 x2 y2 ms
        Type,     // text
        Key,      // n: virtual key code; text: its name
        TapText,  // text
        TapIn,    // text; scope: the class of control it must be in
        TapField, // text: the field's label
        Lock,     // n: 1 on, 0 off
        Gate,     // text: open, closed, absent
        Shot,     // text: host path of the PNG
        Dump,     // text: host path of the JSON
        WaitFor,  // text, n: ms
        ScrollTo, // text
        WaitModem,  // text, n: ms
        Quit,
    };
    // What a gesture's coordinates count from: the screen, or the top-left corner of a
    // control of class `scope` (in) or of the place showing the text `scope` (on).
    enum class Anchor { Screen, Control, Text };
    Op op = Op::Wait;
    Anchor anchor = Anchor::Screen;
    std::string scope;
    int line = 0;  // 1-based line in its script; 0 for a socket command
    std::vector<int> n;
    std::string text;
    std::string source;  // the line as written, for messages
};

}  // namespace emu
