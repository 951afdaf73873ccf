// Scaled, oriented drawing of one surface onto another: exact area averaging along an
// axis that shrinks, then pixman for the orientation, bilinear along an axis that grows
// (an exact copy at 1:1) and the compositing.
#pragma once

#include "platform/types.h"

class Surface;

namespace emu {

// Draws the whole of src, turned upright by the EXIF orientation (1..8), scaled into
// rect of dst (each side up to 2^30), clipped to dst's clip. Only the part under the clip
// is scaled: a rectangle far larger than dst costs what shows, and a part gets the same
// pixels as the whole would have there. blend: OVER what dst holds, else the pixels
// (alpha included) replace it. False when nothing could be drawn.
bool DrawScaled(Surface& dst, const RECT& rect, const Surface& src, int orientation, bool blend);

// Upright size of a stored size under an orientation.
inline void UprightSize(int orientation, int w, int h, int* uw, int* uh) {
    bool swap = orientation >= 5 && orientation <= 8;
    *uw = swap ? h : w;
    *uh = swap ? w : h;
}

}  // namespace emu
