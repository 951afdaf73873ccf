// Simple shapes for controls: colours are non-premultiplied 0xAARRGGBB, blended over the
// surface, clipped to its clip rectangle. Edges of rounded shapes are anti-aliased.
#pragma once

#include <cstdint>

#include "platform/types.h"

class Surface;

namespace emu {

// A rectangle with corners of the given radius (0: square corners).
void FillRoundRect(Surface& surface, const RECT& rect, int radius, uint32_t argb);

// The outline of a rectangle, `thickness` pixels wide inside it, rounded when radius > 0.
void DrawRectOutline(Surface& surface, const RECT& rect, int thickness, int radius,
                     uint32_t argb);

// A line from (x0, y0) to (x1, y1), `width` pixels wide, anti-aliased.
void DrawLine(Surface& surface, float x0, float y0, float x1, float y1, float width,
              uint32_t argb);

// Copies (blend false) or blends OVER (blend true) the part srcRect of src onto dst with
// its top-left corner at (dx, dy); clipped to both surfaces and to dst's clip.
void CopySurface(Surface& dst, int dx, int dy, const Surface& src, const RECT& srcRect,
                 bool blend);

}  // namespace emu
