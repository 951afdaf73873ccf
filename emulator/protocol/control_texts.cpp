#include "emulator/protocol/control_texts.h"

#include <algorithm>
#include <cmath>

#include "emulator/protocol/json_reader.h"

namespace emu {

// Builds a ControlTree as the generic JSON tree would read: the same values count (a
// repeated key's last one), the same nesting is refused, and what no search can use (a
// control with no rectangle, texts or parts) is not kept.
class ControlTreeParser {
public:
    ControlTreeParser(std::string_view json, ControlTree* tree) : m_r(json), m_t(*tree) {}

    bool Top() {
        if (m_r.Peek() == '[') {
            m_t.m_array = true;
            if (!Controls(0)) return false;
        } else if (!m_r.SkipValue(0)) {
            return false;
        }
        return m_r.AtEnd();
    }

private:
    using Tree = ControlTree;
    static bool TooDeep(int depth) { return depth > JsonReader::kMaxDepth; }
    static bool Structure(char c) { return c == '{' || c == '[' || c == '"' || c == 't' || c == 'f' || c == 'n'; }

    bool Controls(int depth) {
        if (TooDeep(depth)) return false;
        return m_r.Array([&] { return m_r.Peek() == '{' ? Control(depth + 1) : m_r.SkipValue(depth + 1); });
    }

    bool Control(int depth) {
        if (TooDeep(depth)) return false;
        Tree::Control c;
        // Its children follow it: they are read into place while it is, and it goes
        // before them once complete.
        const size_t kids = m_t.m_controls.size();
        bool hidden = false;
        const int d = depth + 1;
        bool ok = m_r.Object([&](const std::string& key) {
            if (key == "type") return StringOrNone(d, &c.type);
            if (key == "rect") return Rect(d, &c.rect);
            if (key == "shown") return Rect(d, &c.shown);
            if (key == "texts") return Texts(d, &c.texts);
            if (key == "parts" || key == "items") {
                if (m_r.Peek() == '[') c.hasParts = true;
                return Parts(d, key == "parts" ? &c.parts : &c.items);
            }
            if (key == "visible" || key == "focused") {
                int word = -1;
                if (m_r.Peek() != 't' && m_r.Peek() != 'f' && m_r.Peek() != 'n') {
                    if (!m_r.SkipValue(d)) return false;
                } else if (TooDeep(d) || !m_r.Literal(&word)) {
                    return false;
                }
                if (key == "visible") hidden = word == 0;
                else c.focused = word == 1;
                return true;
            }
            if (key == "controls") {
                m_t.m_controls.resize(kids);
                return m_r.Peek() == '[' ? Controls(d) : m_r.SkipValue(d);
            }
            return m_r.SkipValue(d);
        });
        if (!ok) return false;
        if (hidden) {
            m_t.m_controls.resize(kids);
            return true;
        }
        if (c.rect != Tree::kNone || c.texts.Size() || c.parts.Size() || c.items.Size())
            m_t.m_controls.insert(m_t.m_controls.begin() + std::ptrdiff_t(kids), c);
        return true;
    }

    bool String(int depth, uint32_t* id) {
        if (TooDeep(depth) || !m_r.String(&m_t.m_chars)) return false;
        m_t.m_ends.push_back(uint32_t(m_t.m_chars.size()));
        *id = uint32_t(m_t.m_ends.size() - 1);
        return true;
    }

    bool StringOrNone(int depth, uint32_t* id) {
        *id = Tree::kNone;
        return m_r.Peek() == '"' ? String(depth, id) : m_r.SkipValue(depth);
    }

    // Four numbers a window could hold, of a positive size; else no rectangle.
    bool Rect(int depth, uint32_t* out) {
        *out = Tree::kNone;
        if (m_r.Peek() != '[') return m_r.SkipValue(depth);
        if (TooDeep(depth)) return false;
        double v[4] = {};
        size_t n = 0;
        bool numbers = true;
        bool ok = m_r.Array([&] {
            if (Structure(m_r.Peek())) {
                numbers = false;
                ++n;
                return m_r.SkipValue(depth + 1);
            }
            double number = 0;
            if (TooDeep(depth + 1) || !m_r.Number(&number)) return false;
            if (n < 4) v[n] = number;
            ++n;
            return true;
        });
        if (!ok) return false;
        // An app's numbers are outside input: anything no window could hold is refused
        // before it is converted (a huge or non-finite double is undefined as an int).
        constexpr double kLimit = 1 << 20;
        if (!numbers || n != 4) return true;
        for (double x : v)
            if (!(std::fabs(x) <= kLimit)) return true;
        if (v[2] <= 0 || v[3] <= 0) return true;
        m_t.m_rects.push_back({v[0], v[1], v[2], v[3]});
        *out = uint32_t(m_t.m_rects.size() - 1);
        return true;
    }

    bool Texts(int depth, Tree::Range* out) {
        *out = {};
        if (m_r.Peek() != '[') return m_r.SkipValue(depth);
        if (TooDeep(depth)) return false;
        Tree::Range r{uint32_t(m_t.m_texts.size()), 0};
        bool ok = m_r.Array([&] {
            uint32_t id = Tree::kNone;
            if (!StringOrNone(depth + 1, &id)) return false;
            m_t.m_texts.push_back(id);
            return true;
        });
        r.end = uint32_t(m_t.m_texts.size());
        *out = r;
        return ok;
    }

    bool Parts(int depth, Tree::Range* out) {
        *out = {};
        if (m_r.Peek() != '[') return m_r.SkipValue(depth);
        if (TooDeep(depth)) return false;
        Tree::Range r{uint32_t(m_t.m_parts.size()), 0};
        bool ok = m_r.Array([&] {
            Tree::Part p;
            if (m_r.Peek() != '{') {
                if (!m_r.SkipValue(depth + 1)) return false;
            } else {
                if (TooDeep(depth + 1)) return false;
                const int d = depth + 2;
                bool partOk = m_r.Object([&](const std::string& key) {
                    if (key == "text") return StringOrNone(d, &p.text);
                    if (key == "rect") return Rect(d, &p.rect);
                    if (key == "texts") return Texts(d, &p.texts);
                    return m_r.SkipValue(d);
                });
                if (!partOk) return false;
            }
            m_t.m_parts.push_back(p);
            return true;
        });
        r.end = uint32_t(m_t.m_parts.size());
        *out = r;
        return ok;
    }

    JsonReader m_r;
    Tree& m_t;
};

std::optional<ControlTree> ControlTree::Parse(std::string_view json) {
    ControlTree tree;
    if (!ControlTreeParser(json, &tree).Top()) return std::nullopt;
    tree.m_chars.shrink_to_fit();
    tree.m_ends.shrink_to_fit();
    tree.m_texts.shrink_to_fit();
    tree.m_parts.shrink_to_fit();
    tree.m_rects.shrink_to_fit();
    tree.m_controls.shrink_to_fit();
    return tree;
}

size_t ControlTree::Bytes() const {
    return sizeof *this + m_chars.capacity() + m_ends.capacity() * sizeof(uint32_t) +
           m_texts.capacity() * sizeof(uint32_t) + m_parts.capacity() * sizeof(Part) +
           m_rects.capacity() * sizeof(Rect) + m_controls.capacity() * sizeof(Control);
}

namespace {

using Place = ControlTexts::Place;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

Place Place::Intersect(const Place& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(x + w, o.x + o.w), b = std::min(y + h, o.y + o.h);
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
}

bool ControlTexts::Matches(std::string_view shown, std::string_view wanted) {
    shown = Trim(shown);
    if (shown == wanted) return true;
    // A file browser row's selection mark does not stand in the way of its name.
    for (std::string_view mark : {"\u25CB ", "\u25CF "})
        if (shown.size() > mark.size() && shown.substr(0, mark.size()) == mark &&
            Trim(shown.substr(mark.size())) == wanted)
            return true;
    return false;
}

std::string_view ControlTexts::TextOf(uint32_t id) const {
    return id == ControlTree::kNone ? std::string_view() : m_tree.Text(id);
}

ControlTexts::ControlTexts(const ControlTree& tree, std::optional<Place> clip) : m_tree(tree) {
    auto place = [&](uint32_t rect) -> std::optional<Place> {
        if (rect == ControlTree::kNone) return std::nullopt;
        const ControlTree::Rect& r = tree.m_rects[rect];
        return Place{r.x, r.y, r.w, r.h};
    };
    for (uint32_t i = 0; i < tree.m_controls.size(); ++i) {
        const ControlTree::Control& c = tree.m_controls[i];
        std::optional<Place> rect = place(c.rect);
        if (!rect) continue;
        Control control;
        control.type = TextOf(c.type);
        control.rect = *rect;
        control.shown = c.shown == ControlTree::kNone ? *rect : rect->Intersect(*place(c.shown));
        if (clip) control.shown = control.shown.Intersect(*clip);
        control.tree = i;
        control.hasParts = c.hasParts;
        control.focused = c.focused;
        // Out of sight: nothing of it shows, and it covers nothing.
        if (control.shown.Empty()) continue;
        const size_t index = m_controls.size();
        for (const ControlTree::Range& r : {c.parts, c.items})
            for (uint32_t k = r.begin; k < r.end; ++k) {
                const ControlTree::Part& p = tree.m_parts[k];
                std::optional<Place> pr = place(p.rect);
                if (!pr || (p.text == ControlTree::kNone && p.texts.Size() == 0)) continue;
                const Place shown = pr->Intersect(control.shown);
                if (!shown.Empty()) m_spots.push_back({index, k, *pr, shown});
            }
        // A control with parts shows its texts through them; another shows them itself.
        if (!control.hasParts && c.texts.Size() > 0) m_spots.push_back({index, kNoPart, control.rect, control.shown});
        m_controls.push_back(control);
    }
}

std::vector<std::string_view> ControlTexts::Texts(const Spot& spot) const {
    std::vector<std::string_view> out;
    const ControlTree::Range r = spot.part != kNoPart ? m_tree.m_parts[spot.part].texts
                                                      : m_tree.m_controls[m_controls[spot.control].tree].texts;
    for (uint32_t i = r.begin; i < r.end; ++i)
        if (m_tree.m_texts[i] != ControlTree::kNone) out.push_back(m_tree.Text(m_tree.m_texts[i]));
    if (spot.part != kNoPart && r.Size() == 0) out.push_back(TextOf(m_tree.m_parts[spot.part].text));
    return out;
}

bool ControlTexts::Shows(const Spot& spot, std::string_view wanted) const {
    if (spot.part != kNoPart) {
        const ControlTree::Part& p = m_tree.m_parts[spot.part];
        if (p.texts.Size() == 0) return p.text != ControlTree::kNone && Matches(m_tree.Text(p.text), wanted);
        for (uint32_t i = p.texts.begin; i < p.texts.end; ++i)
            if (m_tree.m_texts[i] != ControlTree::kNone && Matches(m_tree.Text(m_tree.m_texts[i]), wanted)) return true;
        return false;
    }
    return Holds(m_controls[spot.control], wanted);
}

size_t ControlTexts::TextCount(const Control& c) const { return m_tree.m_controls[c.tree].texts.Size(); }

std::string_view ControlTexts::Text(const Control& c, size_t i) const {
    return TextOf(m_tree.m_texts[m_tree.m_controls[c.tree].texts.begin + i]);
}

bool ControlTexts::Holds(const Control& c, std::string_view wanted) const {
    const ControlTree::Range r = m_tree.m_controls[c.tree].texts;
    for (uint32_t i = r.begin; i < r.end; ++i)
        if (m_tree.m_texts[i] != ControlTree::kNone && Matches(m_tree.Text(m_tree.m_texts[i]), wanted)) return true;
    return false;
}

bool ControlTexts::Covered(size_t control, double x, double y) const {
    for (size_t i = control + 1; i < m_controls.size(); ++i)
        if (m_controls[i].shown.Contains(x, y)) return true;
    return false;
}

std::optional<ControlTexts::Point> ControlTexts::TouchPoint(size_t control, const Place& where,
                                                            const Reach& reach) const {
    if (where.Empty()) return std::nullopt;
    // The grid's points, nearest to the centre first (the centre is the grid's middle).
    struct Candidate {
        int dist, x, y;
    };
    std::vector<Candidate> grid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            grid.push_back({(i - 2) * (i - 2) + (j - 2) * (j - 2), int(where.x + where.w * (2 * i + 1) / 10),
                            int(where.y + where.h * (2 * j + 1) / 10)});
    std::stable_sort(grid.begin(), grid.end(), [](const Candidate& a, const Candidate& b) { return a.dist < b.dist; });
    for (const Candidate& c : grid) {
        if (!where.Contains(c.x, c.y) || Covered(control, c.x, c.y)) continue;
        if (reach && !reach(c.x, c.y)) continue;
        return Point{c.x, c.y};
    }
    return std::nullopt;
}

std::vector<size_t> ControlTexts::FindFields(std::string_view label) const {
    std::vector<size_t> fields;
    for (size_t i = 0; i < m_controls.size(); ++i)
        if (IsEdit(m_controls[i]) && Holds(m_controls[i], label)) fields.push_back(i);
    if (!fields.empty()) return fields;
    // The label is a control or part of its own: the fields level with it.
    std::vector<double> rows;
    for (const Spot& s : m_spots)
        if (!IsEdit(m_controls[s.control]) && Shows(s, label)) rows.push_back(s.shown.y + s.shown.h / 2);
    for (size_t i = 0; i < m_controls.size(); ++i) {
        const Control& c = m_controls[i];
        if (!IsEdit(c)) continue;
        for (double row : rows)
            if (row >= c.shown.y && row < c.shown.y + c.shown.h) {
                fields.push_back(i);
                break;
            }
    }
    return fields;
}

}  // namespace emu
