#include "emulator/screen/control_texts.h"

#include <cmath>

#include "emulator/screen/json_reader.h"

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
            if (key == "texts") return Texts(d, &c.texts);
            if (key == "parts") return Parts(d, &c.parts);
            if (key == "items") return Parts(d, &c.items);
            if (key == "visible") {
                hidden = false;
                if (m_r.Peek() != 't' && m_r.Peek() != 'f' && m_r.Peek() != 'n') return m_r.SkipValue(d);
                int word = 0;
                if (TooDeep(d) || !m_r.Literal(&word)) return false;
                hidden = word == 0;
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

using Place = ControlTexts::Place;

// The searches walk the tree's own arrays; front-most first is its controls backwards.
struct ControlTreeWalk {
    const ControlTree& t;
    using Control = ControlTree::Control;

    bool TakeRect(uint32_t rect, const ControlTexts::Filter& accept, Place* out) const {
        if (rect == ControlTree::kNone) return false;
        const ControlTree::Rect& r = t.m_rects[rect];
        Place p{r.x, r.y, r.w, r.h};
        if (accept && !accept(p)) return false;
        *out = p;
        return true;
    }
    bool ToPlace(uint32_t rect, Place* out) const { return TakeRect(rect, {}, out); }
    bool ShowsText(const Control& c, std::string_view text) const {
        for (uint32_t i = c.texts.begin; i < c.texts.end; ++i)
            if (t.TextIs(t.m_texts[i], text)) return true;
        return false;
    }
    bool IsEdit(const Control& c) const {
        return c.type != ControlTree::kNone && t.Text(c.type).find("Edit") != std::string_view::npos;
    }
    // Calls f(text) for every text the tree shows, in order, until f returns true.
    template <class F> bool AnyText(F&& f) const {
        for (const Control& c : t.m_controls) {
            for (uint32_t i = c.texts.begin; i < c.texts.end; ++i)
                if (t.m_texts[i] != ControlTree::kNone && f(t.Text(t.m_texts[i]))) return true;
            for (const ControlTree::Range& r : {c.parts, c.items})
                for (uint32_t i = r.begin; i < r.end; ++i)
                    if (t.m_parts[i].text != ControlTree::kNone && f(t.Text(t.m_parts[i].text))) return true;
        }
        return false;
    }
};

void ControlTexts::Collect(const ControlTree& controls, std::vector<std::string>* out) {
    ControlTreeWalk{controls}.AnyText([out](std::string_view s) {
        out->emplace_back(s);
        return false;
    });
}

bool ControlTexts::ShowsTextContaining(const ControlTree& controls, std::string_view part) {
    return ControlTreeWalk{controls}.AnyText(
        [part](std::string_view s) { return s.find(part) != std::string_view::npos; });
}

bool ControlTexts::FindTarget(const ControlTree& controls, std::string_view text, int* x, int* y,
                              const std::function<bool(int, int)>& reachable) {
    Filter accept;
    if (reachable) accept = [&](const Place& p) { return reachable(p.CentreX(), p.CentreY()); };
    Place p;
    if (!FindPlace(controls, text, {}, accept, &p)) return false;
    *x = p.CentreX();
    *y = p.CentreY();
    return true;
}

bool ControlTexts::FindPlace(const ControlTree& controls, std::string_view text, std::string_view type,
                             const Filter& accept, Place* out) {
    const ControlTreeWalk w{controls};
    const ControlTree& t = controls;
    for (auto it = t.m_controls.rbegin(); it != t.m_controls.rend(); ++it) {
        const ControlTree::Control& c = *it;
        if (!type.empty() && !t.TextIs(c.type, type)) continue;
        for (const ControlTree::Range& r : {c.parts, c.items})
            for (uint32_t i = r.begin; i < r.end; ++i)
                if (t.TextIs(t.m_parts[i].text, text) && w.TakeRect(t.m_parts[i].rect, accept, out))
                    return true;
        // Texts beyond the parts' own (a list row's second text) belong to the part of
        // their group when the texts come in equal groups per part.
        const size_t nParts = c.parts.Size(), nTexts = c.texts.Size();
        for (size_t i = 0; i < nTexts; ++i) {
            if (!t.TextIs(t.m_texts[c.texts.begin + i], text)) continue;
            if (nParts > 0 && nTexts % nParts == 0 &&
                w.TakeRect(t.m_parts[c.parts.begin + i / (nTexts / nParts)].rect, accept, out))
                return true;
            if (w.TakeRect(c.rect, accept, out)) return true;
        }
    }
    return false;
}

bool ControlTexts::FindControl(const ControlTree& controls, std::string_view type, const Filter& accept,
                               Place* out) {
    const ControlTreeWalk w{controls};
    for (auto it = controls.m_controls.rbegin(); it != controls.m_controls.rend(); ++it)
        if (controls.TextIs(it->type, type) && w.TakeRect(it->rect, accept, out)) return true;
    return false;
}

std::vector<ControlTexts::Place> ControlTexts::FindFields(const ControlTree& controls, std::string_view label) {
    const ControlTreeWalk w{controls};
    const ControlTree& t = controls;
    std::vector<Place> fields;
    for (const ControlTree::Control& c : t.m_controls) {
        Place p;
        if (w.IsEdit(c) && w.ShowsText(c, label) && w.ToPlace(c.rect, &p)) fields.push_back(p);
    }
    if (!fields.empty()) return fields;
    // The label is a control of its own: the fields level with it.
    std::vector<double> rows;
    for (const ControlTree::Control& c : t.m_controls) {
        if (w.IsEdit(c)) continue;
        Place p;
        for (const ControlTree::Range& r : {c.parts, c.items})
            for (uint32_t i = r.begin; i < r.end; ++i)
                if (t.TextIs(t.m_parts[i].text, label) && w.ToPlace(t.m_parts[i].rect, &p))
                    rows.push_back(p.y + p.h / 2);
        if (w.ShowsText(c, label) && w.ToPlace(c.rect, &p)) rows.push_back(p.y + p.h / 2);
    }
    for (const ControlTree::Control& c : t.m_controls) {
        Place p;
        if (!w.IsEdit(c) || !w.ToPlace(c.rect, &p)) continue;
        for (double row : rows)
            if (row >= p.y && row < p.y + p.h) {
                fields.push_back(p);
                break;
            }
    }
    return fields;
}

}  // namespace emu
