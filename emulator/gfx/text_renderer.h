// Drawing one line of UTF-16 text onto a surface: FreeType glyphs (anti-aliased, cached),
// from a font that fontconfig finds covering Chinese (fonts-wqy-microhei). Every text of
// the system is Chinese: when no such font is installed, the first use prints a setup
// error naming the package on stderr and drawing reports failure.
//
// All functions are thread-safe; the font and the glyph cache are shared by the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

class Surface;

namespace emu {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    int pixelSize = 20;                // the font's em size in pixels
    uint32_t color = 0xFF000000;       // non-premultiplied 0xAARRGGBB
    TextAlign align = TextAlign::Left;
    bool verticalCenter = true;        // centred in the rectangle, else on its top edge
    bool ellipsis = true;              // a line too wide ends in "…" that fits
};

struct TextMetrics {
    int width = 0;     // advance width of the line, pixels
    int ascent = 0;    // baseline below the line's top, pixels
    int height = 0;    // line height (ascent + descent), pixels
};

// True when a font covering Chinese was found (prints the setup error once when not).
bool TextFontAvailable();

// Measures a line at a pixel size. Line breaks are not interpreted.
TextMetrics MeasureText(std::u16string_view text, int pixelSize);

// Draws a line inside rect (clipped to rect and to the surface's clip), blended over the
// surface. Returns false when no font is available or pixelSize is not positive; an
// empty text draws nothing and returns true.
bool DrawText(Surface& surface, const RECT& rect, std::u16string_view text,
              const TextStyle& style);

// The text as drawn into a width: itself when it fits, else cut and ended in "…".
std::u16string FitText(std::u16string_view text, int pixelSize, int width);

}  // namespace emu
