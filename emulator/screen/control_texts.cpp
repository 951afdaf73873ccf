#include "emulator/screen/control_texts.h"

#include <cmath>

namespace emu {
namespace {

using Place = ControlTexts::Place;

bool Hidden(const JsonValue& c) {
    const JsonValue* v = c.Get("visible");
    return v && v->GetType() == JsonValue::Type::Bool && !v->Bool();
}

// The visible controls in the order they are painted: each followed by its children.
void Flatten(const JsonValue& controls, std::vector<const JsonValue*>* out) {
    if (!controls.IsArray()) return;
    for (const JsonValue& c : controls.Items()) {
        if (!c.IsObject() || Hidden(c)) continue;
        out->push_back(&c);
        if (const JsonValue* kids = c.Get("controls")) Flatten(*kids, out);
    }
}

// Front-most first.
std::vector<const JsonValue*> FrontToBack(const JsonValue& controls) {
    std::vector<const JsonValue*> all;
    Flatten(controls, &all);
    return {all.rbegin(), all.rend()};
}

bool ToPlace(const JsonValue* rect, Place* out) {
    if (!rect || !rect->IsArray() || rect->Items().size() != 4) return false;
    const auto& r = rect->Items();
    // An app's numbers are outside input: anything no window could hold is refused
    // before it is converted (a huge or non-finite double is undefined as an int).
    constexpr double kLimit = 1 << 20;
    for (const auto& v : r)
        if (!v.IsNumber() || !(std::fabs(v.Number()) <= kLimit)) return false;
    if (r[2].Number() <= 0 || r[3].Number() <= 0) return false;
    *out = {r[0].Number(), r[1].Number(), r[2].Number(), r[3].Number()};
    return true;
}

bool Take(const JsonValue* rect, const ControlTexts::Filter& accept, Place* out) {
    Place p;
    if (!ToPlace(rect, &p) || (accept && !accept(p))) return false;
    *out = p;
    return true;
}

bool IsText(const JsonValue* v, std::string_view text) {
    return v && v->IsString() && v->String() == text;
}

bool ShowsText(const JsonValue& c, std::string_view text) {
    if (const JsonValue* texts = c.Get("texts"); texts && texts->IsArray())
        for (const JsonValue& t : texts->Items())
            if (IsText(&t, text)) return true;
    return false;
}

bool IsEdit(const JsonValue& c) {
    const JsonValue* type = c.Get("type");
    return type && type->IsString() && type->String().find("Edit") != std::string::npos;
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

bool ControlTexts::FindTarget(const JsonValue& controls, std::string_view text, int* x, int* y,
                              const std::function<bool(int, int)>& reachable) {
    Filter accept;
    if (reachable) accept = [&](const Place& p) { return reachable(p.CentreX(), p.CentreY()); };
    Place p;
    if (!FindPlace(controls, text, {}, accept, &p)) return false;
    *x = p.CentreX();
    *y = p.CentreY();
    return true;
}

bool ControlTexts::FindPlace(const JsonValue& controls, std::string_view text, std::string_view type,
                             const Filter& accept, Place* out) {
    for (const JsonValue* cp : FrontToBack(controls)) {
        const JsonValue& c = *cp;
        if (!type.empty() && !IsText(c.Get("type"), type)) continue;
        for (const char* key : {"parts", "items"})
            if (const JsonValue* rows = c.Get(key); rows && rows->IsArray())
                for (const JsonValue& i : rows->Items())
                    if (IsText(i.Get("text"), text) && Take(i.Get("rect"), accept, out)) return true;
        const JsonValue* texts = c.Get("texts");
        if (!texts || !texts->IsArray()) continue;
        // Texts beyond the parts' own (a list row's second text) belong to the part of
        // their group when the texts come in equal groups per part.
        const JsonValue* parts = c.Get("parts");
        size_t nParts = parts && parts->IsArray() ? parts->Items().size() : 0;
        size_t nTexts = texts->Items().size();
        for (size_t i = 0; i < nTexts; ++i) {
            if (!IsText(&texts->Items()[i], text)) continue;
            if (nParts > 0 && nTexts % nParts == 0 &&
                Take(parts->Items()[i / (nTexts / nParts)].Get("rect"), accept, out))
                return true;
            if (Take(c.Get("rect"), accept, out)) return true;
        }
    }
    return false;
}

bool ControlTexts::FindControl(const JsonValue& controls, std::string_view type, const Filter& accept,
                               Place* out) {
    for (const JsonValue* c : FrontToBack(controls))
        if (IsText(c->Get("type"), type) && Take(c->Get("rect"), accept, out)) return true;
    return false;
}

std::vector<ControlTexts::Place> ControlTexts::FindFields(const JsonValue& controls, std::string_view label) {
    std::vector<const JsonValue*> all;
    Flatten(controls, &all);
    std::vector<Place> fields;
    for (const JsonValue* c : all) {
        Place p;
        if (IsEdit(*c) && ShowsText(*c, label) && ToPlace(c->Get("rect"), &p)) fields.push_back(p);
    }
    if (!fields.empty()) return fields;
    // The label is a control of its own: the fields level with it.
    std::vector<double> rows;
    for (const JsonValue* c : all) {
        if (IsEdit(*c)) continue;
        Place p;
        for (const char* key : {"parts", "items"})
            if (const JsonValue* items = c->Get(key); items && items->IsArray())
                for (const JsonValue& i : items->Items())
                    if (IsText(i.Get("text"), label) && ToPlace(i.Get("rect"), &p)) rows.push_back(p.y + p.h / 2);
        if (ShowsText(*c, label) && ToPlace(c->Get("rect"), &p)) rows.push_back(p.y + p.h / 2);
    }
    for (const JsonValue* c : all) {
        Place p;
        if (!IsEdit(*c) || !ToPlace(c->Get("rect"), &p)) continue;
        for (double row : rows)
            if (row >= p.y && row < p.y + p.h) {
                fields.push_back(p);
                break;
            }
    }
    return fields;
}

}  // namespace emu
