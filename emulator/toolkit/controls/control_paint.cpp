/*
 * Draws shapes and text on a Surface, and works out line breaks and picture placement for callers
 * that draw the result themselves. FillDisc blends its own pixels, while the other drawing
 * functions are put together from the imaging helpers for lines, rounded rectangles and text. The
 * one piece of shared state they change is the surface's clip, which PaintCardShape narrows for
 * each part of a card and then puts back. WrapText relies on TextWidth for its measuring, so its
 * breaks match the pixel size passed in.
 */
#include "emulator/toolkit/controls/control_paint.h"

#include <algorithm>
#include <cmath>

#include "emulator/gfx/pixel_ops.h"
#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_style.h"

namespace emu {

void FillDisc(Surface& s, float cx, float cy, float radius, uint32_t argb) {
    if (s.IsEmpty() || radius <= 0) return;
    // One pixel of margin on each side leaves room for the soft edge, which reaches half a pixel
    // beyond the radius.
    RECT box = {static_cast<LONG>(std::floor(cx - radius - 1)), static_cast<LONG>(std::floor(cy - radius - 1)),
                static_cast<LONG>(std::ceil(cx + radius + 1)), static_cast<LONG>(std::ceil(cy + radius + 1))};
    RECT c = RectIntersect(s.Clip(), box);
    uint32_t color = Premultiply(argb);
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = s.Row(y);
        for (int x = c.left; x < c.right; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            // Coverage falls from 1 to 0 over one pixel centred on the radius. With radius 5, a
            // pixel centre 4.5 away gets 1, one 5.0 away gets 0.5, and one 5.5 away gets 0.
            float cov = std::clamp(radius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // The colour is already premultiplied, so scaling the whole pixel by the coverage
            // gives a valid source for Over. A coverage of 0.5 becomes 128 of 255.
            if (cov > 0) row[x] = Over(MulPixel(color, static_cast<uint32_t>(cov * 255 + 0.5f)), row[x]);
        }
    }
}

// Runs the slow rounded drawing only for the top and bottom bands, by clipping to each in turn,
// and fills the straight part between them with plain rectangles.
void PaintCardShape(Surface& s, const RECT& r, int radius, uint32_t fill, uint32_t border, int borderWidth) {
    if (RectEmpty(r)) return;
    const RECT saved = s.Clip();
    // The band must hold both the corner curve and the horizontal border, so that the middle needs
    // nothing but its two vertical border strips.
    int band = std::max(radius, borderWidth);
    // The rounded parts: the bands along the top and the bottom edge.
    RECT top = {r.left, r.top, r.right, std::min(r.bottom, r.top + band)};
    // Starting no higher than top.bottom keeps the bands apart on a low card, so no anti-aliased
    // edge is blended twice. At height 15 with a band of 10, the top gets rows 0 to 9, the bottom
    // 10 to 14, and the middle is empty.
    RECT bottom = {r.left, std::max(top.bottom, r.bottom - band), r.right, r.bottom};
    RECT middle = {r.left, top.bottom, r.right, bottom.top};
    for (const RECT& part : {top, bottom}) {
        s.SetClip(RectIntersect(saved, part));
        FillRoundRect(s, r, radius, fill);
        if (borderWidth > 0) DrawRectOutline(s, r, borderWidth, radius, border);
    }
    s.SetClip(RectIntersect(saved, middle));
    s.FillRect(middle, fill);
    if (borderWidth > 0 && !RectEmpty(middle)) {
        s.FillRect({middle.left, middle.top, middle.left + borderWidth, middle.bottom}, border);
        s.FillRect({middle.right - borderWidth, middle.top, middle.right, middle.bottom}, border);
    }
    // The caller's clip has to come back, or its later drawing would stay confined to the middle
    // part.
    s.SetClip(saved);
}

// Two strokes meet at the tip. For size 20 they run from (cx - 6, cy - 10) to (cx + 6, cy) and
// back to (cx - 6, cy + 10).
void DrawChevronRight(Surface& s, float cx, float cy, float size, float width, uint32_t argb) {
    float half = size / 2, w = size * 0.3f;
    DrawLine(s, cx - w, cy - half, cx + w, cy, width, argb);
    DrawLine(s, cx + w, cy, cx - w, cy + half, width, argb);
}

void DrawLabel(Surface& s, const RECT& box, std::u16string_view text, int size, uint32_t argb,
               TextAlign align) {
    TextStyle st;
    st.pixelSize = size;
    st.color = argb;
    st.align = align;
    st.verticalCenter = true;
    st.ellipsis = true;
    DrawText(s, box, text, st);
}

int TextWidth(std::u16string_view text, int size) { return MeasureText(text, size).width; }

namespace {

// Tests a single UTF-16 unit. Surrogates lie in none of these ranges, so a character made of a
// pair offers no break chance by itself.
bool IsWide(char16_t c) {
    // CJK and full-width forms break anywhere.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

// Closing punctuation never starts a line.
bool IsClosing(char16_t c) {
    return std::u16string_view(u"，。、；：！？）》」』】,.;:!?)").find(c) != std::u16string_view::npos;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

// Splits at '\n' first, then fills each paragraph separately. An empty paragraph yields an empty
// line, so an empty text gives one line and "a\n" gives two.
std::vector<std::u16string> WrapText(std::u16string_view text, int size, int width) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    // The comparison includes text.size() so that a final '\n' still produces its empty last line.
    while (start <= text.size()) {
        size_t nl = text.find(u'\n', start);
        std::u16string_view para = text.substr(start, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - start);
        // Greedy filling: grow the line one unit at a time, remember the last break chance.
        size_t pos = 0;
        while (pos < para.size() || (pos == 0 && para.empty())) {
            if (para.empty()) {
                lines.emplace_back();
                break;
            }
            // A break is possible before a space and on either side of a wide character, unless
            // the next line would then begin with closing punctuation.
            auto breakBefore = [&](size_t i) {
                if (IsClosing(para[i])) return false;
                return para[i] == u' ' || IsWide(para[i]) || (i > 0 && IsWide(para[i - 1]));
            };
            size_t end = pos, lastBreak = std::u16string_view::npos;
            bool full = false;
            while (end < para.size()) {
                // A surrogate pair is taken as one step, so a line never ends between its halves
                // here.
                size_t next = end + (IsHighSurrogate(para[end]) && end + 1 < para.size() ? 2 : 1);
                // The test is skipped for the first character of a line. It is accepted even when
                // it is too wide, which guarantees that each line makes progress.
                if (end > pos && TextWidth(para.substr(pos, next - pos), size) > width) {
                    full = true;
                    break;
                }
                end = next;
                if (end < para.size() && breakBefore(end)) lastBreak = end;
            }
            // A full line goes back to its last break chance unless it may break right where it
            // stopped; a word without any chance is cut there. If "hello wo" of "hello world"
            // fits, end goes from 8 back to 5, and the next line starts at "world" once the space
            // is skipped.
            if (full && !breakBefore(end) && lastBreak != std::u16string_view::npos && lastBreak > pos)
                end = lastBreak;
            if (end == pos) end = pos + 1;
            std::u16string line(para.substr(pos, end - pos));
            while (!line.empty() && line.back() == u' ') line.pop_back();
            lines.push_back(std::move(line));
            pos = end;
            while (pos < para.size() && para[pos] == u' ') ++pos;
        }
        if (nl == std::u16string_view::npos) break;
        start = nl + 1;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// All measures derive from u, a sixth of the shorter side. In a 120 x 60 box u is 10: the sun has
// radius 5 and sits 10 right of and 10 above the centre, and the hill peaks 5 left of it.
void DrawPicturePlaceholder(Surface& s, const RECT& box) {
    FillRoundRect(s, box, 8, style::kProgressTrack);
    int w = box.right - box.left, h = box.bottom - box.top;
    float cx = box.left + w / 2.0f, cy = box.top + h / 2.0f, u = std::min(w, h) / 6.0f;
    FillDisc(s, cx + u, cy - u, u * 0.5f, 0xFFC7C7CC);
    DrawLine(s, cx - 2 * u, cy + 1.5f * u, cx - 0.5f * u, cy, u * 0.45f, 0xFFC7C7CC);
    DrawLine(s, cx - 0.5f * u, cy, cx + 2 * u, cy + 1.5f * u, u * 0.45f, 0xFFC7C7CC);
}

void DrawBrokenPicture(Surface& s, const RECT& box) {
    // The placeholder's glyph struck through: what is there cannot be shown.
    DrawPicturePlaceholder(s, box);
    int w = box.right - box.left, h = box.bottom - box.top;
    float cx = box.left + w / 2.0f, cy = box.top + h / 2.0f, u = std::min(w, h) / 6.0f;
    // The wider stroke in the placeholder's background colour goes first and cuts a gap through
    // the glyph, so the red stroke stands apart from it.
    DrawLine(s, cx - 2.2f * u, cy - 2.2f * u, cx + 2.2f * u, cy + 2.2f * u, u * 1.0f, style::kProgressTrack);
    DrawLine(s, cx - 2.2f * u, cy - 2.2f * u, cx + 2.2f * u, cy + 2.2f * u, u * 0.45f, style::kDanger);
}

// Tries the full box width first and falls back to the full height. A 400 x 300 image in a 100 x
// 50 box would be 75 high, so it becomes 66 x 50 with 17 pixels free on each side.
RECT FitRect(const RECT& box, int w, int h) {
    int bw = box.right - box.left, bh = box.bottom - box.top;
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return {0, 0, 0, 0};
    // The products are formed in 64 bits because an image size times a box size can exceed an int.
    int64_t fw = bw, fh = static_cast<int64_t>(h) * bw / w;
    if (fh > bh) {
        fh = bh;
        fw = static_cast<int64_t>(w) * bh / h;
    }
    // A thin image (4000 x 1) still shows as a line rather than vanishing.
    fw = std::max<int64_t>(fw, 1);
    fh = std::max<int64_t>(fh, 1);
    int x = box.left + static_cast<int>((bw - fw) / 2), y = box.top + static_cast<int>((bh - fh) / 2);
    return {x, y, x + static_cast<int>(fw), y + static_cast<int>(fh)};
}

}  // namespace emu
