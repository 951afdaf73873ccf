// Drawing pieces the controls share, on top of the imaging helpers (paint.h, text).
// Colours are non-premultiplied 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/gfx/paint.h"
#include "emulator/gfx/text_renderer.h"
#include "platform/toolkit/surface.h"
#include "platform/types.h"

namespace emu {

// An anti-aliased filled circle.
void FillDisc(Surface& s, float cx, float cy, float radius, uint32_t argb);

// A ">" pointing right, centred on (cx, cy), `size` pixels tall.
void DrawChevronRight(Surface& s, float cx, float cy, float size, float width, uint32_t argb);

// A card: a rounded rectangle filled, with an outline `borderWidth` wide inside its edge
// (none when 0). Only the corners and edges are anti-aliased pixel by pixel.
void PaintCardShape(Surface& s, const RECT& r, int radius, uint32_t fill, uint32_t border, int borderWidth);

// A 1-pixel horizontal line from x0 to x1 (exclusive), a separator.
inline void DrawHLine(Surface& s, int x0, int x1, int y, uint32_t argb) { s.FillRect({x0, y, x1, y + 1}, argb); }

// A line of text in a box, vertically centred, cut with "…" when too wide.
void DrawLabel(Surface& s, const RECT& box, std::u16string_view text, int size, uint32_t argb,
               TextAlign align = TextAlign::Left);

// Width in pixels of a line of text.
int TextWidth(std::u16string_view text, int size);

// Breaks a text into lines no wider than width: at spaces where a line of Latin text
// allows, anywhere between Chinese characters, and at '\n'. Never returns an empty vector
// for a non-empty text; a single character wider than the width gets its own line.
std::vector<std::u16string> WrapText(std::u16string_view text, int size, int width);

// A simple picture glyph (frame, sun, hill) for an image box without image.
void DrawPicturePlaceholder(Surface& s, const RECT& box);
// The same glyph struck through in red, for a picture that cannot be shown.
void DrawBrokenPicture(Surface& s, const RECT& box);

// The shown rectangle of a w x h image fitted into box with its proportions kept, centred;
// at least 1 pixel each way. Empty when a size is not positive.
RECT FitRect(const RECT& box, int w, int h);

}  // namespace emu
