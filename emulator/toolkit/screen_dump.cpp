/*
 * Flattens a window's control tree into records, then writes the records as a JSON array that is
 * kept to a byte limit. The walk adds up positions and narrows the clip rectangle on its way down,
 * so a record holds both a control's full screen rectangle and the part on view. The writer takes
 * the records in the same order and gives up texts before it gives up controls. The two steps
 * share only the vector of records.
 */
#include "emulator/toolkit/screen_dump.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/ui_win.h"

namespace emu {

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. When it fails the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string out = status == 0 && name ? std::string(name.get()) : std::string(type.name());
    // Classes local to a source file keep their plain name.
    const std::string anon = "(anonymous namespace)::";
    for (size_t at; (at = out.find(anon)) != std::string::npos;) out.erase(at, anon.size());
    return out;
}

namespace {

// clip: the part of the screen the control can show in (its window, its parents).
void Collect(UiWin* c, int originX, int originY, const RECT& clip,
             std::vector<DumpControl>& out) {
    // Returning here also skips the children, so a hidden control hides its whole subtree. The
    // size test bounds the walk: it still admits a record when 10000 are held, so the list ends at
    // 10001.
    if (!c->IsVisible() || out.size() > 10000) return;
    DumpControl d;
    d.type = TypeName(typeid(*c));
    d.id = c->GetID();
    d.rect = MakeRect(originX, originY, c->GetWidth(), c->GetHeight());
    d.shown = RectIntersect(d.rect, clip);
    if (RectEmpty(d.shown)) return;  // scrolled out of sight, children with it
    d.texts = DumpTexts(*c);
    d.enabled = c->IsEnable();
    d.focused = c->IsFocused();
    d.hasParts = HasDumpParts(*c);
    for (ControlPart& part : DumpParts(*c)) {
        RECT r = RectOffset(part.rect, originX, originY);
        // A part that touches the visible area keeps its full rectangle, not the clipped one. The
        // rest are dropped, and hasParts still tells that the control has some.
        if (!RectEmpty(RectIntersect(r, d.shown))) d.parts.push_back({part.text, r, std::move(part.more)});
    }
    // Children are normally confined to what shows of their parent; where ClipExtend holds they
    // get the parent's own clip and may show outside it.
    RECT inner = ClipExtend(*c) ? clip : d.shown;
    const POINT offset = ContentOffset(*c);
    out.push_back(std::move(d));
    // The loop runs over a copy of the child list, so a change to that list cannot upset it. The
    // content offset shifts children only: with originY 50, a child at 300 and an offset of 120 it
    // lands at 50 + 300 - 120 = 230.
    for (UiWin* child : std::vector<UiWin*>(ChildrenOf(*c)))
        Collect(child, originX + child->GetPosX() - offset.x, originY + child->GetPosY() - offset.y,
                inner, out);
}

}  // namespace

std::vector<DumpControl> CollectControls(const std::vector<UiWin*>& hosted, const RECT& windowRect) {
    std::vector<DumpControl> out;
    for (UiWin* c : hosted)
        Collect(c, windowRect.left + c->GetPosX(), windowRect.top + c->GetPosY(), windowRect, out);
    return out;
}

std::string ControlsJson(const std::vector<DumpControl>& controls, size_t limit) {
    // Texts stop where they would leave less than a 32nd of the limit for the controls
    // still to come (a window's controls without their texts take a few kilobytes); a
    // control that no longer fits even without them ends the array.
    const size_t textsUpTo = limit - limit / 32;
    // Once set this stays set, so no later text is written, however short. With a limit of 3200,
    // texts may fill the array up to 3100 bytes.
    bool textsCut = false;
    std::string out = "[";
    std::string head, texts, tail;
    for (const DumpControl& c : controls) {
        head = "{\"type\": ";
        AppendJsonString(head, Utf16(c.type));
        head += ", \"id\": " + std::to_string(c.id) + ", \"rect\": ";
        AppendJsonRect(head, c.rect);
        head += ", \"texts\": [";
        tail = "], \"enabled\": ";
        tail += c.enabled ? "true" : "false";
        if (c.shown.left != c.rect.left || c.shown.top != c.rect.top || c.shown.right != c.rect.right ||
            c.shown.bottom != c.rect.bottom) {
            tail += ", \"shown\": ";
            AppendJsonRect(tail, c.shown);
        }
        if (c.focused) tail += ", \"focused\": true";
        // A control whose parts are all out of view gets an empty array, which sets it apart from
        // one without parts.
        if (c.hasParts || !c.parts.empty()) {
            tail += ", \"parts\": [";
            for (size_t k = 0; k < c.parts.size(); ++k) {
                const DumpPart& part = c.parts[k];
                if (k) tail += ", ";
                tail += "{\"text\": ";
                AppendJsonString(tail, part.text);
                tail += ", \"rect\": ";
                AppendJsonRect(tail, part.rect);
                if (!part.more.empty()) {
                    tail += ", \"texts\": [";
                    AppendJsonString(tail, part.text);
                    for (const std::u16string& t : part.more) {
                        tail += ", ";
                        AppendJsonString(tail, t);
                    }
                    tail += ']';
                }
                tail += '}';
            }
            tail += ']';
        }
        tail += '}';
        // ", " before it and the closing bracket.
        const size_t bare = out.size() + 2 + head.size() + tail.size() + 1;
        // Head and tail are built before this test so that the control's size without texts is
        // known exactly. Stopping instead of skipping means the array always holds an unbroken run
        // of controls from the start.
        if (bare > limit) break;
        texts.clear();
        for (size_t k = 0; k < c.texts.size() && !textsCut; ++k) {
            const size_t mark = texts.size();
            if (k) texts += ", ";
            AppendJsonString(texts, c.texts[k]);
            // Measured after escaping, in bytes. Cutting back to the mark removes the separator
            // along with the text, so the JSON stays valid.
            if (bare + texts.size() > textsUpTo) {
                texts.resize(mark);
                textsCut = true;
            }
        }
        if (out.size() > 1) out += ", ";
        out += head;
        out += texts;
        out += tail;
    }
    out += ']';
    return out;
}

}  // namespace emu
