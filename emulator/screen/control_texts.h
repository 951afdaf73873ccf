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
    // A rectangle of the tree in screen pixels; only rectangles of a positive size whose
    // numbers a window could hold become places.
    struct Place {
        double x = 0, y = 0, w = 0, h = 0;
        int CentreX() const { return int(x + w / 2); }
        int CentreY() const { return int(y + h / 2); }
        bool Contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    };
    // Says whether a found place will do (say, a tap there reaches it).
    using Filter = std::function<bool(const Place&)>;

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
    // The place FindTarget's search finds, among controls of class `type` only (any
    // class when it is empty), and only places that `accept` (when given) takes.
    static bool FindPlace(const JsonValue& controls, std::string_view text, std::string_view type,
                          const Filter& accept, Place* out);
    // The rectangle of the front-most control of class `type` that `accept` takes.
    static bool FindControl(const JsonValue& controls, std::string_view type, const Filter& accept,
                            Place* out);
    // The edit fields (controls whose class names an Edit) labelled `label`, back to
    // front: those showing it as a text of their own (the toolkit's edit shows its label
    // and hint beside its value), else those on the row of a control that shows exactly
    // `label` (its vertical centre within the field's height).
    static std::vector<Place> FindFields(const JsonValue& controls, std::string_view label);
};

}  // namespace emu
