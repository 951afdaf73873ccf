// Copying pixels between surfaces.
#pragma once

#include "platform/types.h"

// Modes of MzBlt.
constexpr int kMzBltCopy = 1;   // source pixels (alpha included) replace the destination's
constexpr int kMzBltBlend = 2;  // source pixels are blended OVER the destination

// Placements of MzBlt (its last argument), below.
constexpr bool kMzBltAnchored = true;         // src's origin at dstRect's corner
constexpr bool kMzBltFromSourceRect = false;  // srcRect in src's own coordinates

// Copies pixels from src into the rectangle dstRect of dst, unscaled, clipped to both
// surfaces and to dst's clip rectangle. mode is kMzBltCopy or kMzBltBlend; arg1 to arg4
// are reserved and must be 0.
//
// Placement rule, anchored true (kMzBltAnchored, "source anchored to the destination
// rectangle"): src is laid on dst with its origin (0, 0) at dstRect's top-left corner, and
// srcRect, given in dst's coordinates like dstRect, selects the part of dstRect that is
// filled (their intersection). The destination pixel (x, y) of that part takes the source
// pixel (x - dstRect.left, y - dstRect.top). So
// MzBlt(dst, &r, src, &r, kMzBltCopy, 0, 0, 0, 0, kMzBltAnchored) brings src's region
// (0, 0)-(width(r), height(r)) into r wherever r lies on dst: a widget composed at its
// canvas origin paints into its tile, given in the host window's coordinates, without
// knowing where that tile is.
//
// anchored false (kMzBltFromSourceRect): srcRect is in src's own coordinates and its
// pixels go to dstRect's top-left corner; the copied size is the smaller of the two
// rectangles' sizes.
//
// Returns non-zero when the arguments are valid and the rectangles overlap (something
// may still be clipped away entirely by dst's clip); 0 for null surfaces or rectangles,
// an unknown mode, non-zero reserved arguments, coordinates beyond +-2^24 or an empty part.
BOOL MzBlt(HDC dst, const RECT* dstRect, HDC src, const RECT* srcRect, int mode, int arg1,
           int arg2, int arg3, int arg4, bool anchored);
