// Reading texts and their places out of a window's control tree (the "controls" array of
// the dump): every control is an object with "type", "rect" [x, y, w, h] in screen
// pixels, "texts" (display order), optionally "visible" and "parts" (or "items")
// [{"text", "rect"}] for its tappable texts (toolbar buttons, list rows), and optionally
// "controls" (its children). The toolkit lists children after their parent in the same
// array, so a later control lies in front of an earlier one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

class ControlTexts;

// A window's control tree as the searches read it, built straight from the JSON text: the
// visible controls in painting order (each followed by its visible children) with their
// classes, rectangles, texts and parts. A dump may be megabytes of list rows, so the tree
// keeps no object per JSON value: the texts lie end to end in one buffer, and it holds at
// most about 3.5 bytes for each byte of the JSON text, never one per value as a generic
// JSON tree does (that took 35 bytes for each of a dump's empty texts).
class ControlTree {
public:
    // nullopt when the text is not JSON; a tree of no controls when it is, but no array.
    static std::optional<ControlTree> Parse(std::string_view json);

    bool IsArray() const { return m_array; }
    size_t ControlCount() const { return m_controls.size(); }
    // The bytes it holds.
    size_t Bytes() const;

private:
    friend class ControlTexts;
    friend class ControlTreeParser;
    friend struct ControlTreeWalk;
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Range {
        uint32_t begin = 0, end = 0;
        uint32_t Size() const { return end - begin; }
    };
    struct Part {
        uint32_t text = kNone;  // a string, or kNone when it has no text string
        uint32_t rect = kNone;  // into m_rects, or kNone when it has no usable rectangle
    };
    struct Control {
        uint32_t type = kNone;
        uint32_t rect = kNone;
        Range texts;  // into m_texts: strings, kNone for an entry that is no string
        Range parts;  // "parts", into m_parts
        Range items;  // "items", into m_parts
    };
    struct Rect {
        double x, y, w, h;
    };

    std::string_view Text(uint32_t id) const {
        uint32_t begin = id == 0 ? 0 : m_ends[id - 1];
        return std::string_view(m_chars).substr(begin, m_ends[id] - begin);
    }
    bool TextIs(uint32_t id, std::string_view text) const { return id != kNone && Text(id) == text; }

    bool m_array = false;
    std::string m_chars;          // every string, end to end
    std::vector<uint32_t> m_ends; // where string i ends in m_chars
    std::vector<uint32_t> m_texts;
    std::vector<Part> m_parts;
    std::vector<Rect> m_rects;
    std::vector<Control> m_controls;
};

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
    static void Collect(const ControlTree& controls, std::vector<std::string>* out);
    // Whether some text the tree shows contains `part`.
    static bool ShowsTextContaining(const ControlTree& controls, std::string_view part);
    // The centre of the front-most place showing exactly `text`: a matching part's
    // rectangle; for a text of the control's "texts" that no part shows, the part of its
    // group when the texts come in equal groups per part (a list's two texts per row);
    // else the control's rectangle. Controls later in the array
    // (and children) lie in front of earlier ones. False when nothing matches.
    // `reachable`, when given, refuses places that something else covers.
    static bool FindTarget(const ControlTree& controls, std::string_view text, int* x, int* y,
                           const std::function<bool(int x, int y)>& reachable = {});
    // The place FindTarget's search finds, among controls of class `type` only (any
    // class when it is empty), and only places that `accept` (when given) takes.
    static bool FindPlace(const ControlTree& controls, std::string_view text, std::string_view type,
                          const Filter& accept, Place* out);
    // The rectangle of the front-most control of class `type` that `accept` takes.
    static bool FindControl(const ControlTree& controls, std::string_view type, const Filter& accept,
                            Place* out);
    // The edit fields (controls whose class names an Edit) labelled `label`, back to
    // front: those showing it as a text of their own (the toolkit's edit shows its label
    // and hint beside its value), else those on the row of a control that shows exactly
    // `label` (its vertical centre within the field's height).
    static std::vector<Place> FindFields(const ControlTree& controls, std::string_view label);
};

}  // namespace emu
