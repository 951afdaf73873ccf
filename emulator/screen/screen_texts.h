// What the phone's screen shows and where a touch reaches it, read from the control trees
// the apps presented with their latest frames: the search behind every automation command
// that names a text, a label or a control. A text shows only where a touch reaches it: in
// the part of its control on view (not scrolled away or clipped by a parent), where no
// later control of its window and no window in front lies over it. Texts match by
// ControlTexts::Matches; a text showing in two places of the front-most window that shows
// it is ambiguous, and the search fails naming both rather than choose.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/protocol/control_texts.h"
#include "emulator/screen/screen_window.h"

namespace emu {

class ScreenTexts {
public:
    using Point = ControlTexts::Point;
    using Place = ControlTexts::Place;

    // Reads the visible windows' trees as they are now.
    explicit ScreenTexts(const WindowStack& stack);

    // Some place on screen shows `text`.
    bool Shows(std::string_view text) const;
    // Where to tap the one place showing `text`, among controls of class `type` only when
    // it is not empty. False with the reason in *why: nothing shows it, or it shows in more
    // than one place of the front-most window that shows it (the places named).
    bool Target(std::string_view text, std::string_view type, Point* at, std::string* why) const;
    // The edit field labelled `label` (ControlTexts::FindFields) in the front-most window
    // that has one where a touch reaches it; false when there is none, or when that window
    // has more than one so labelled.
    bool Field(std::string_view label, Point* at, std::string* why) const;
    // The top-left corner of the front-most control of class `name` (byControl), or of the
    // one place showing `name`, that holds the point (dx, dy) from that corner where a
    // touch there reaches it.
    bool Anchor(bool byControl, std::string_view name, int dx, int dy, Point* corner, std::string* why) const;
    // Where keys and typing go: the front window's focused control, or, when it has none,
    // the nearest window's up its owner chain (as the toolkit routes them). False, with
    // the reason, unless that is an edit field.
    bool KeysReachAField(std::string* why) const;
    // Whether a touch at the point lands on a window.
    bool TouchLands(int x, int y) const;

    // What scrollto needs: the list (a control with parts) whose content holds `text`
    // although no row on view shows it whole.
    struct Scroll {
        bool whole = false;           // the text shows whole already: nothing to do
        Place list;                   // the list's part on view
        Point grip;                   // a point of the list a touch reaches
        int direction = 0;            // +1: the text lies after the rows on view, -1 before, 0 unknown
        std::optional<Place> partly;  // the row showing it, when it is partly on view
        std::string rows;             // the rows on view, to tell whether the list moved
    };
    bool FindScroll(std::string_view text, Scroll* out, std::string* why) const;

private:
    struct Window {
        const ScreenWindow* window;
        ControlTexts tree;
    };
    struct Found {
        const Window* window;
        const ControlTexts::Spot* spot;
        Point at;
    };
    // The places of the front-most window that shows `text` where a touch reaches them;
    // at most a few.
    std::vector<Found> Find(std::string_view text, std::string_view type) const;
    ControlTexts::Reach ReachOf(const Window& w) const;
    static std::string Describe(const Found& f);
    std::string Candidates(const std::vector<Found>& found) const;
    std::string HeldOutOfView(std::string_view text) const;

    const WindowStack& m_stack;
    std::vector<Window> m_windows;  // the visible ones with a tree, front first
};

}  // namespace emu
