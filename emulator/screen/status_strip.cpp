#include "emulator/screen/status_strip.h"

#include <optional>

#include "emulator/device/utf_text.h"
#include "emulator/gfx/text_renderer.h"
#include "emulator/protocol/protocol.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

constexpr int kLeft = 14;
constexpr int kTextWidth = kStripWidth - kLeft - 10;
constexpr int kHeadingSize = 18;
constexpr int kTextSize = 15;
constexpr int kKeysTop = screenproto::kScreenHeight - 170;
// The links named one by one; the rest are counted.
constexpr size_t kLinksNamed = 3;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int SizeOf(StripLine::Style style) {
    return style == StripLine::Style::Heading ? kHeadingSize : kTextSize;
}

uint32_t ColourOf(StripLine::Style style) {
    switch (style) {
        case StripLine::Style::Heading: return 0xFFFFFFFF;
        case StripLine::Style::Warning: return 0xFFFFC857;
        case StripLine::Style::Text: break;
    }
    return 0xFFD5DAE0;
}

}  // namespace

std::u16string ElideMiddle(std::u16string_view text, int pixelSize, int width) {
    if (MeasureText(text, pixelSize).width <= width) return std::u16string(text);
    auto fits = [&](size_t head, size_t tail) {
        if (head > 0 && IsHigh(text[head - 1])) --head;
        if (tail < text.size() && IsLow(text[tail])) ++tail;
        std::u16string cut = std::u16string(text.substr(0, head)) + u"…" + std::u16string(text.substr(tail));
        return MeasureText(cut, pixelSize).width <= width ? std::optional<std::u16string>(cut) : std::nullopt;
    };
    // A path keeps its last name whole when that leaves room for some of its start.
    const size_t name = text.find_last_of(u"/\\");
    if (name != std::u16string_view::npos && name > 0 && name + 1 < text.size() && fits(4, name))
        for (size_t head = name; head >= 4; --head)
            if (auto cut = fits(head, name)) return *cut;
    // Else the most units that fit, half from each end.
    for (size_t keep = text.size(); keep-- > 0;)
        if (auto cut = fits(keep - keep / 2, text.size() - keep / 2)) return *cut;
    return u"…";
}

std::vector<StripLine> StripLines(const PhoneStatus& status) {
    using S = StripLine::Style;
    std::vector<StripLine> lines;
    auto add = [&](S style, const std::string& text, int height) {
        lines.push_back({style, ElideMiddle(ToUtf16(text), SizeOf(style), kTextWidth), height});
    };
    add(S::Heading, "Phone", 28);
    // The gate beside the lock: a gate left closed by an earlier run holds every picture.
    const bool gateOpen = status.gate == "open";
    add(gateOpen ? S::Text : S::Warning,
        std::string(status.locked ? "Locked" : "Unlocked") + " \u00B7 gate " + status.gate, 22);
    if (status.gate == "closed") add(S::Warning, "Pictures stay until F2 opens it", 20);
    if (status.gate == "absent") add(S::Text, "No gate: pictures change", 20);
    if (!status.links.empty()) {
        add(S::Warning, status.links.size() == 1 ? "A link, which the phone ignores"
                                                 : "Links, which the phone ignores", 20);
        for (size_t i = 0; i < status.links.size() && i < kLinksNamed; ++i) add(S::Warning, status.links[i], 20);
        if (status.links.size() > kLinksNamed)
            add(S::Warning, "and " + std::to_string(status.links.size() - kLinksNamed) + " more", 20);
        lines.back().height += 2;
    }
    if (!status.lastShot.empty()) {
        // The folder and the file's name on lines of their own, each whole or cut in its
        // middle: the strip is too narrow for both on one.
        add(S::Text, "Screenshot saved:", 20);
        const size_t slash = status.lastShot.rfind('/');
        if (slash != std::string::npos && slash + 1 < status.lastShot.size()) {
            add(S::Text, status.lastShot.substr(0, slash + 1), 20);
            add(S::Text, status.lastShot.substr(slash + 1), 22);
        } else {
            add(S::Text, status.lastShot, 22);
        }
    }
    lines.push_back({S::Text, u"", 12});
    add(S::Heading, "Modem", 28);
    if (status.dials.empty()) add(S::Text, "No call yet", 22);
    for (const auto& n : status.dials) add(S::Text, "Dialled " + n, 20);
    for (const auto& l : status.modem) add(S::Text, "> " + l, 20);
    return lines;
}

void DrawStatusStrip(Surface& strip, const PhoneStatus& status) {
    const int h = screenproto::kScreenHeight;
    strip.FillRect({0, 0, kStripWidth, h}, 0xFF23272E);
    strip.FillRect({0, 0, 2, h}, 0xFF3A4049);
    int y = 16;
    auto draw = [&](const StripLine& line) {
        TextStyle style;
        style.pixelSize = SizeOf(line.style);
        style.color = ColourOf(line.style);
        DrawText(strip, {kLeft, y, kLeft + kTextWidth, y + line.height}, line.text, style);
        y += line.height;
    };
    for (const StripLine& line : StripLines(status)) {
        if (y + line.height > kKeysTop) break;
        draw(line);
    }
    y = kKeysTop;
    draw({StripLine::Style::Heading, u"Keys", 26});
    for (const char16_t* k : {u"F1  lock / unlock", u"F2  gate open", u"F3  gate closed", u"F4  gate absent",
                              u"F9  screenshot", u"F10 quit"})
        draw({StripLine::Style::Text, k, 20});
}

}  // namespace emu
