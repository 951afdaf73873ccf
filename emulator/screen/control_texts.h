// Reading texts and their places out of a window's control tree (the "controls" array of
// the dump): every control is an object with "type", "rect" [x, y, w, h] in screen
// pixels, "texts" (display order), optionally "visible" and "parts" (or "items")
// [{"text", "rect"}] for its tappable texts (toolbar buttons, list rows), and optionally
// "controls" (its children). The toolkit lists children after their parent in the same
// array, so a later control lies in front of an earlier one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/screen/json_value.h"

namespace emu {

class ControlTexts {
public:
    // Every text the tree shows, in order.
    static void Collect(const JsonValue& controls, std::vector<std::string>* out);
    // The centre of the front-most place showing exactly `text`: a matching part's
    // rectangle; for a text of the control's "texts" that no part shows, the part of its
    // group when the texts come in equal groups per part (a list's two texts per row);
    // else the control's rectangle. Controls later in the array
    // (and children) lie in front of earlier ones. False when nothing matches.
    // `reachable`, when given, refuses places that something else covers.
    static bool FindTarget(const JsonValue& controls, std::string_view text, int* x, int* y,
                           const std::function<bool(int x, int y)>& reachable = {});

private:
    static bool Centre(const JsonValue* rect, int* x, int* y);
    static bool Accept(const JsonValue* rect, int* x, int* y,
                       const std::function<bool(int, int)>& reachable);
};

}  // namespace emu
