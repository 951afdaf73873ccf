#include "emulator/screen/control_texts.h"

#include <cmath>

namespace emu {
namespace {

bool Hidden(const JsonValue& c) {
    const JsonValue* v = c.Get("visible");
    return v && v->GetType() == JsonValue::Type::Bool && !v->Bool();
}

}  // namespace

void ControlTexts::Collect(const JsonValue& controls, std::vector<std::string>* out) {
    if (!controls.IsArray()) return;
    for (const JsonValue& c : controls.Items()) {
        if (!c.IsObject() || Hidden(c)) continue;
        if (const JsonValue* texts = c.Get("texts"); texts && texts->IsArray())
            for (const JsonValue& t : texts->Items())
                if (t.IsString()) out->push_back(t.String());
        for (const char* key : {"parts", "items"})
            if (const JsonValue* items = c.Get(key); items && items->IsArray())
                for (const JsonValue& i : items->Items())
                    if (const JsonValue* t = i.Get("text"); t && t->IsString())
                        out->push_back(t->String());
        if (const JsonValue* kids = c.Get("controls")) Collect(*kids, out);
    }
}

bool ControlTexts::Centre(const JsonValue* rect, int* x, int* y) {
    if (!rect || !rect->IsArray() || rect->Items().size() != 4) return false;
    const auto& r = rect->Items();
    // An app's numbers are outside input: anything no window could hold is refused
    // before it is converted (a huge or non-finite double is undefined as an int).
    constexpr double kLimit = 1 << 20;
    for (const auto& v : r)
        if (!v.IsNumber() || !(std::fabs(v.Number()) <= kLimit)) return false;
    if (r[2].Number() <= 0 || r[3].Number() <= 0) return false;
    *x = int(r[0].Number() + r[2].Number() / 2);
    *y = int(r[1].Number() + r[3].Number() / 2);
    return true;
}

bool ControlTexts::Accept(const JsonValue* rect, int* x, int* y,
                          const std::function<bool(int, int)>& reachable) {
    int cx, cy;
    if (!Centre(rect, &cx, &cy) || (reachable && !reachable(cx, cy))) return false;
    *x = cx;
    *y = cy;
    return true;
}

bool ControlTexts::FindTarget(const JsonValue& controls, std::string_view text, int* x, int* y,
                              const std::function<bool(int, int)>& reachable) {
    if (!controls.IsArray()) return false;
    const auto& items = controls.Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const JsonValue& c = *it;
        if (!c.IsObject() || Hidden(c)) continue;
        if (const JsonValue* kids = c.Get("controls"); kids && FindTarget(*kids, text, x, y, reachable))
            return true;
        for (const char* key : {"parts", "items"})
            if (const JsonValue* rows = c.Get(key); rows && rows->IsArray())
                for (const JsonValue& i : rows->Items())
                    if (const JsonValue* t = i.Get("text");
                        t && t->IsString() && t->String() == text && Accept(i.Get("rect"), x, y, reachable))
                        return true;
        const JsonValue* texts = c.Get("texts");
        if (!texts || !texts->IsArray()) continue;
        // Texts beyond the parts' own (a list row's second text) belong to the part of
        // their group when the texts come in equal groups per part.
        const JsonValue* parts = c.Get("parts");
        size_t nParts = parts && parts->IsArray() ? parts->Items().size() : 0;
        size_t nTexts = texts->Items().size();
        for (size_t i = 0; i < nTexts; ++i) {
            const JsonValue& t = texts->Items()[i];
            if (!t.IsString() || t.String() != text) continue;
            if (nParts > 0 && nTexts % nParts == 0 &&
                Accept(parts->Items()[i / (nTexts / nParts)].Get("rect"), x, y, reachable))
                return true;
            if (Accept(c.Get("rect"), x, y, reachable)) return true;
        }
    }
    return false;
}

}  // namespace emu
