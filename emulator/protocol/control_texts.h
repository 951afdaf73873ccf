// Reading texts and their places out of a window's control tree (the "controls" array of
// the dump): every control is an object with "type", "rect" [x, y, w, h] in screen
// pixels, "texts" (display order), optionally "shown" (the part of rect on view),
// "visible", "focused", "parts" (or "items") [{"text", "rect", optionally "texts"}] for
// its tappable parts on view (toolbar buttons, list rows, keys), and optionally "controls"
// (its children). The toolkit lists children after their parent in the same array, so a
// later control lies in front of an earlier one.
//
// What a tree shows are its spots: each part on view of a control that has parts (its
// "texts" are then its content, shown or not: every row of a list), and every other
// control with its texts, each within the part of the control on view. A text the
// automation looks for is matched against the spots' texts by one rule (Matches).
#pragma once

#include <cstddef>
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
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Range {
        uint32_t begin = 0, end = 0;
        uint32_t Size() const { return end - begin; }
    };
    struct Part {
        uint32_t text = kNone;  // a string, or kNone when it has no text string
        uint32_t rect = kNone;  // into m_rects, or kNone when it has no usable rectangle
        Range texts;            // "texts": all it shows, when it says
    };
    struct Control {
        uint32_t type = kNone;
        uint32_t rect = kNone;
        uint32_t shown = kNone;  // "shown": the part of rect on view, when it says
        Range texts;  // into m_texts: strings, kNone for an entry that is no string
        Range parts;  // "parts", into m_parts
        Range items;  // "items", into m_parts
        bool hasParts = false;  // "parts" or "items" is an array, maybe empty
        bool focused = false;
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
        bool Empty() const { return !(w > 0 && h > 0); }
        Place Intersect(const Place& o) const;
    };
    struct Point {
        int x = 0, y = 0;
    };
    // Says whether a point of the screen is one where a touch reaches this tree's window
    // (no other window covers it there).
    using Reach = std::function<bool(int x, int y)>;

    // The one rule for every text a script names: it matches a text shown when the two
    // are equal, leaving aside blanks at either end of the shown one; a shown text that
    // begins with a mark ("○ " or "● ", a file browser row's) answers to the rest too.
    static bool Matches(std::string_view shown, std::string_view wanted);

    struct Control {
        std::string_view type;
        Place rect;
        Place shown;  // rect clipped to what is on view
        uint32_t tree = 0;  // its index in the tree
        bool hasParts = false;
        bool focused = false;
    };
    struct Spot {
        size_t control = 0;  // index into Controls()
        uint32_t part = kNoPart;  // the tree's part, or kNoPart for the control itself
        Place rect;          // as the tree gives it
        Place shown;         // the part of rect on view
    };
    static constexpr uint32_t kNoPart = UINT32_MAX;

    // Reads a tree, every place clipped to `clip` (its window) when given. The tree must
    // outlive this: texts are read from it.
    explicit ControlTexts(const ControlTree& tree, std::optional<Place> clip = std::nullopt);

    // Back to front: the order the controls are painted in.
    const std::vector<Control>& Controls() const { return m_controls; }
    const std::vector<Spot>& Spots() const { return m_spots; }

    // The texts a spot shows: a part's (its "texts", else its "text"), or a control's;
    // an entry that is no string shows nothing.
    std::vector<std::string_view> Texts(const Spot& spot) const;
    bool Shows(const Spot& spot, std::string_view wanted) const;
    // A control's "texts": for a control with parts, its content, on view or not (every row
    // of a list); an entry that is no string reads as empty.
    size_t TextCount(const Control& c) const;
    std::string_view Text(const Control& c, size_t i) const;
    bool Holds(const Control& c, std::string_view wanted) const;

    // Where a touch on `where` (a rectangle on control `control`) reaches that control:
    // its centre, else the grid point nearest to it of a 5 x 5 grid over it, that no
    // later control of the tree covers and `reach` (when given) accepts. nullopt: none.
    std::optional<Point> TouchPoint(size_t control, const Place& where, const Reach& reach = {}) const;
    // Whether a later control than `control` lies over the point.
    bool Covered(size_t control, double x, double y) const;

    // The edit fields (controls whose class names an Edit) labelled `label`, back to
    // front, as indexes into Controls(): those showing it as a text of their own (the
    // toolkit's edit shows its label and hint beside its value), else those level with a
    // spot showing `label` (its vertical centre within the field's height).
    std::vector<size_t> FindFields(std::string_view label) const;
    static bool IsEdit(const Control& c) { return c.type.find("Edit") != std::string_view::npos; }

private:
    std::string_view TextOf(uint32_t id) const;

    const ControlTree& m_tree;
    std::vector<Control> m_controls;
    std::vector<Spot> m_spots;
};

}  // namespace emu
