/*
 * Finds where a tap or gesture on a named text, label or control would land, and explains in words
 * why when it finds no single answer. The constructor turns the visible windows' control trees
 * into a front-first list, and the searches walk that list, asking the window stack which window
 * is on top at a point. Results point into that list and its trees, so it stays unchanged once
 * built, and the stack and its windows must outlive the object. The searches that act on one place
 * prefer failing with a reason to picking among several.
 */
#include "emulator/screen/screen_texts.h"

#include <algorithm>

#include "emulator/protocol/dump_document.h"
#include "emulator/protocol/protocol.h"

namespace emu {
namespace {

using Place = ControlTexts::Place;

// Enough places to name when a text is ambiguous; the search stops there, so that a tree
// of many equal texts costs no more than a few.
constexpr size_t kMaxFound = 8;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string At(const ControlTexts::Point& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Turns the window's edges into the x, y, width, height form of Place: edges 0, 26, 240, 320 give
// 0, 26, 240, 294.
Place WindowPlace(const ScreenWindow& w) {
    return {double(w.rect.left), double(w.rect.top), double(w.rect.right - w.rect.left),
            double(w.rect.bottom - w.rect.top)};
}

}  // namespace

ScreenTexts::ScreenTexts(const WindowStack& stack) : m_stack(stack) {
    const auto& ws = stack.BackToFront();
    for (auto it = ws.rbegin(); it != ws.rend(); ++it) {
        const ScreenWindow* w = AsScreenWindow(it->get());
        // A visible window without a tree is left out of the searches, yet it can still cover
        // others, because ReachOf asks the stack and not this list.
        if (!w->visible || !w->controls) continue;
        m_windows.push_back({w, ControlTexts(*w->controls, WindowPlace(*w))});
    }
}

// The returned test compares window identity at a point. It captures this object, so it must not
// be kept longer than the object lives.
ControlTexts::Reach ScreenTexts::ReachOf(const Window& w) const {
    return [this, window = w.window](int x, int y) { return m_stack.VisibleAt(x, y) == window; };
}

// Stops at the front-most window with a reachable match, so the same text in a window behind it
// does not make the result ambiguous. An empty `type` accepts controls of any class.
std::vector<ScreenTexts::Found> ScreenTexts::Find(std::string_view text, std::string_view type) const {
    for (const Window& w : m_windows) {
        std::vector<Found> found;
        const auto& spots = w.tree.Spots();
        const ControlTexts::Reach reach = ReachOf(w);
        for (auto it = spots.rbegin(); it != spots.rend() && found.size() < kMaxFound; ++it) {
            if (!type.empty() && w.tree.Controls()[it->control].type != type) continue;
            if (!w.tree.Shows(*it, text)) continue;
            // A spot that matches but has no point a touch reaches is dropped here, so callers see
            // it as not showing.
            std::optional<Point> at = w.tree.TouchPoint(it->control, it->shown, reach);
            if (!at) continue;
            // Two spots a touch reaches at the same point are one place (a control and a
            // child of it showing the same text).
            bool same = std::any_of(found.begin(), found.end(),
                                    [&](const Found& f) { return f.at.x == at->x && f.at.y == at->y; });
            if (!same) found.push_back({&w, &*it, *at});
        }
        if (!found.empty()) return found;
    }
    return {};
}

bool ScreenTexts::Shows(std::string_view text) const { return !Find(text, {}).empty(); }

std::string ScreenTexts::Describe(const Found& f) {
    std::string texts;
    for (std::string_view t : f.window->tree.Texts(*f.spot)) {
        if (!texts.empty()) texts += " / ";
        texts += t;
        // The length is tested after a whole text is added, so no text is cut in the middle and
        // the result can pass 60: two texts of 40 characters give 83 with the separator, then the
        // dots.
        if (texts.size() > 60) {
            texts += " ...";
            break;
        }
    }
    return std::string(f.window->tree.Controls()[f.spot->control].type) + " (" + texts + ") at " + At(f.at);
}

std::string ScreenTexts::Candidates(const std::vector<Found>& found) const {
    std::string out;
    for (const Found& f : found) out += (out.empty() ? "" : "; ") + Describe(f);
    // A full result means the search stopped at its limit, so there may be more places than those
    // named.
    if (found.size() >= kMaxFound) out += "; ...";
    return out;
}

// Builds a tail for Target's failure message, hence the leading semicolon; it is empty when no
// list's content holds the text. It does not change the outcome of the search.
std::string ScreenTexts::HeldOutOfView(std::string_view text) const {
    for (const Window& w : m_windows)
        for (const ControlTexts::Control& c : w.tree.Controls())
            if (c.hasParts && w.tree.Holds(c, text))
                return "; a row of the " + std::string(c.type) + " out of view holds it (scrollto " +
                       std::string(text) + " brings it into view)";
    return {};
}

// Writes *at on success and *why on failure, leaving the other untouched.
bool ScreenTexts::Target(std::string_view text, std::string_view type, Point* at, std::string* why) const {
    std::vector<Found> found = Find(text, type);
    if (found.empty()) {
        *why = (type.empty() ? "nothing on screen shows " : "no control of class " + Quoted(type) + " on screen shows ") +
               Quoted(text) + HeldOutOfView(text);
        return false;
    }
    if (found.size() > 1) {
        *why = Quoted(text) + " shows in " + std::to_string(found.size()) + " places, a tap on one would be a guess: " +
               Candidates(found);
        return false;
    }
    *at = found.front().at;
    return true;
}

bool ScreenTexts::Field(std::string_view label, Point* at, std::string* why) const {
    for (const Window& w : m_windows) {
        // Fields are counted before their reach is tested, so two with the same label fail the
        // search even if one of them is covered.
        std::vector<size_t> fields = w.tree.FindFields(label);
        // Two fields answering to one label: a tap on either would be a guess.
        if (fields.size() > 1) {
            *why = std::to_string(fields.size()) + " edit fields are labelled " + Quoted(label);
            return false;
        }
        if (fields.size() == 1) {
            const ControlTexts::Control& c = w.tree.Controls()[fields[0]];
            // A single field that no touch reaches does not end the search; the windows behind are
            // tried next.
            if (std::optional<Point> p = w.tree.TouchPoint(fields[0], c.shown, ReachOf(w))) {
                *at = *p;
                return true;
            }
        }
    }
    *why = "no edit field on screen is labelled " + Quoted(label);
    return false;
}

// The offset point is what must take the touch; the corner itself may be clipped or covered.
// Places failing that test are dropped before counting, so a text showing twice is not ambiguous
// when one place alone takes a touch at the offset.
bool ScreenTexts::Anchor(bool byControl, std::string_view name, int dx, int dy, Point* corner,
                         std::string* why) const {
    for (const Window& w : m_windows) {
        const ControlTexts::Reach reach = ReachOf(w);
        // In doubles: a script's offsets may be as large as an int holds.
        auto holds = [&](size_t control, const Place& rect, const Place& shown) {
            // The corner is cut to whole pixels first, as it is in the result, so the point tested
            // is the one a caller gets by adding the offset: x 10.6 with dx 5 tests 15. Contains
            // must stay ahead of reach, since it rejects huge values before they are converted to
            // int.
            const double px = double(int(rect.x)) + dx, py = double(int(rect.y)) + dy;
            return shown.Contains(px, py) && !w.tree.Covered(control, px, py) && reach(int(px), int(py));
        };
        if (byControl) {
            const auto& controls = w.tree.Controls();
            // Counts down from the last control and takes the first that holds the point; unlike a
            // text, a class name matching several controls is not treated as ambiguous.
            for (size_t i = controls.size(); i-- > 0;)
                if (controls[i].type == name && holds(i, controls[i].rect, controls[i].shown)) {
                    *corner = {int(controls[i].rect.x), int(controls[i].rect.y)};
                    return true;
                }
            continue;
        }
        std::vector<Found> found;
        const auto& spots = w.tree.Spots();
        for (auto it = spots.rbegin(); it != spots.rend() && found.size() < kMaxFound; ++it) {
            if (!w.tree.Shows(*it, name) || !holds(it->control, it->rect, it->shown)) continue;
            Point c{int(it->rect.x), int(it->rect.y)};
            bool same = std::any_of(found.begin(), found.end(),
                                    [&](const Found& f) { return f.at.x == c.x && f.at.y == c.y; });
            if (!same) found.push_back({&w, &*it, c});
        }
        if (found.size() > 1) {
            *why = Quoted(name) + " shows in " + std::to_string(found.size()) +
                   " places that take a touch there, a gesture on one would be a guess: " + Candidates(found);
            return false;
        }
        if (found.size() == 1) {
            *corner = found.front().at;
            return true;
        }
    }
    *why = std::string(byControl ? "no control of class " : "nothing showing ") + Quoted(name) +
           " on screen takes a touch at " + std::to_string(dx) + " " + std::to_string(dy) +
           " from its top-left corner";
    return false;
}

// Reads the trees straight from the stack's windows, not from m_windows, because an owner on the
// chain need not be visible.
bool ScreenTexts::KeysReachAField(std::string* why) const {
    const StackWindow* front = m_stack.FrontVisible();
    if (!front) {
        *why = "no window is on screen to take keys";
        return false;
    }
    const StackWindow* w = front;
    // The limit of 64 steps ends the walk even if the owners form a loop.
    for (int guard = 0; w && guard < 64; ++guard) {
        const ScreenWindow* sw = AsScreenWindow(w);
        if (sw->controls) {
            ControlTexts tree(*sw->controls);
            for (const ControlTexts::Control& c : tree.Controls()) {
                // The first focused control found settles the answer: if it is not an edit field
                // the search fails without going on to the owner.
                if (!c.focused) continue;
                if (ControlTexts::IsEdit(c)) return true;
                *why = "the focus is on a " + std::string(c.type) + " of " + Utf8(sw->className) +
                       ", not on an edit field";
                return false;
            }
        }
        // A window without a focused control (a keypad, a pop-up) passes keys to its owner.
        w = w->owner ? m_stack.Find(w->owner) : nullptr;
    }
    *why = "no edit field has the focus in " + Utf8(front->className) + " (tap one first: tapfield LABEL)";
    return false;
}

bool ScreenTexts::TouchLands(int x, int y) const {
    return x >= 0 && y >= 0 && x < screenproto::kScreenWidth && y < screenproto::kScreenHeight &&
           m_stack.VisibleAt(x, y) != nullptr;
}

// Tries three cases in turn: the text is whole on view, a row shows it partly, or a list holds it
// out of view. On failure *out may already be partly filled, so the return value has to be checked
// first.
bool ScreenTexts::FindScroll(std::string_view text, Scroll* out, std::string* why) const {
    *out = {};
    const Window* window = nullptr;
    size_t list = 0;
    // On view already: whole, or partly (a row at the list's edge).
    std::vector<Found> found = Find(text, {});
    for (const Found& f : found) {
        const ControlTexts::Control& c = f.window->tree.Controls()[f.spot->control];
        const Place& r = f.spot->rect;
        // A row taller than the list is as whole as it gets once it fills the list's height.
        const bool within = r.y >= c.shown.y && r.y + r.h <= c.shown.y + c.shown.h;
        const bool fills = r.y <= c.shown.y && r.y + r.h >= c.shown.y + c.shown.h;
        // With a list on view from y 50 to 150, a row from 60 to 80 is within, one from 40 to 160
        // fills it, and one from 140 to 160 is neither. A text that is not part of a list counts
        // as whole once found.
        const bool whole = f.spot->part == ControlTexts::kNoPart || within || fills;
        if (whole) {
            out->whole = true;
            return true;
        }
    }
    if (!found.empty()) {
        const Found& f = found.front();
        window = f.window;
        list = f.spot->control;
        out->partly = f.spot->rect;
        // A row cut at the top starts above the list's shown part and gives -1; otherwise it is
        // cut at the bottom and gives 1.
        out->direction = f.spot->rect.y < window->tree.Controls()[list].shown.y ? -1 : 1;
    } else {
        // The list whose content holds it, in the front-most window that has one.
        std::vector<size_t> holders;
        for (const Window& w : m_windows) {
            const auto& controls = w.tree.Controls();
            for (size_t i = controls.size(); i-- > 0;)
                if (controls[i].hasParts && w.tree.Holds(controls[i], text)) holders.push_back(i);
            // Holders are gathered from one window, so lists in windows further back do not add to
            // the ambiguity.
            if (!holders.empty()) {
                window = &w;
                break;
            }
        }
        if (!window) {
            *why = "nothing on screen shows " + Quoted(text) + " and no list on screen holds it";
            return false;
        }
        if (holders.size() > 1) {
            std::string names;
            for (size_t i : holders) names += (names.empty() ? "" : ", ") + std::string(window->tree.Controls()[i].type);
            *why = std::to_string(holders.size()) + " lists hold " + Quoted(text) + " (" + names +
                   "), scrolling one would be a guess";
            return false;
        }
        list = holders.front();
    }
    const ControlTexts::Control& c = window->tree.Controls()[list];
    out->list = c.shown;
    std::optional<Point> grip = window->tree.TouchPoint(list, c.shown, ReachOf(*window));
    if (!grip) {
        *why = "the " + std::string(c.type) + " that holds " + Quoted(text) + " is covered where a touch would scroll it";
        return false;
    }
    out->grip = *grip;
    // The rows on view, and where they and the text stand in the list's content.
    const ControlTexts& tree = window->tree;
    const size_t count = tree.TextCount(c);
    int first = -1, last = -1;
    for (const ControlTexts::Spot& s : tree.Spots()) {
        if (s.control != list || s.part == ControlTexts::kNoPart) continue;
        const std::vector<std::string_view> texts = tree.Texts(s);
        // The row's position goes in with its texts, so a scroll of less than a row still changes
        // the string.
        out->rows += std::to_string(int(s.rect.y));
        for (std::string_view t : texts) (out->rows += "\n") += t;
        out->rows += "\n\n";
        // Looks for the row's texts as a consecutive run in the list's content and takes the first
        // such run. With content a, b, c, d, e, f and a row of c and d, the run starts at 2, so
        // first is 2 and last is 3.
        for (size_t k = 0; k + texts.size() <= count; ++k) {
            size_t j = 0;
            while (j < texts.size() && tree.Text(c, k + j) == texts[j]) ++j;
            if (j < texts.size()) continue;
            first = first < 0 ? int(k) : std::min(first, int(k));
            last = std::max(last, int(k + texts.size()) - 1);
            break;
        }
    }
    // A partly shown row already gave the direction from its position. If no row on view was
    // located in the content, the direction stays 0, unknown.
    if (!out->partly && first >= 0) {
        for (size_t k = 0; k < count; ++k)
            if (ControlTexts::Matches(tree.Text(c, k), text)) {
                // With rows on view covering indexes 2 to 3, a text at index 0 gives -1 and one at
                // index 4 gives 1.
                out->direction = int(k) < first ? -1 : int(k) > last ? 1 : 0;
                break;
            }
    }
    return true;
}

}  // namespace emu
