// The arithmetic that places a photo in the widget's picture area.
#pragma once

#include "platform/types.h"

// Fits a photo of photoW x photoH into an area of areaW x areaH with its proportions kept
// (scaled up as well as down) and centres it: the result runs from ((W - fw) / 2,
// (H - fh) / 2) to ((W + fw) / 2, (H + fh) / 2). The products are taken in 64 bits, so
// no photo size overflows; quotients truncate towards zero, but neither side of the fit
// falls below 1 pixel. 0 (rect untouched) when a size is not positive, 1 otherwise.
int FitPictureRect(int32_t areaW, int32_t areaH, int32_t photoW, int32_t photoH, RECT* rect);

// Shrinks rect by border pixels on every side (a negative border grows it). 0 when the
// result is empty, inverted or beyond 32 bits: then nothing is to be drawn there and rect
// is left as it was; 1 otherwise.
int InsetPictureRect(RECT* rect, int32_t border);

// Covers an area of areaW x areaH with a photo of photoW x photoH, its proportions kept
// (scaled up as well as down), centred: the side that is narrower in proportion fills the
// area exactly and the other runs past it equally on both ends (quotients truncate, so
// the covering side is at least the area's). A side held at 2^30 keeps the arithmetic in
// 32 bits; no picture the toolkit decodes comes near it. 0 (rect untouched) when a size
// is not positive, 1 otherwise.
int FillPictureRect(int32_t areaW, int32_t areaH, int32_t photoW, int32_t photoH, RECT* rect);

// Where the frame and the photo go in a picture area of areaW x areaH (origin 0, 0).
//   fitted (fill false): the photo fitted and centred (FitPictureRect); with a border the
//     frame is stretched over that rectangle and the photo drawn inside it, inset by the
//     border.
//   filled (fill true): with a border the frame is stretched over the whole area and the
//     photo covers the area inside it, inset by the border; without one the photo covers
//     the area. The photo's rectangle then runs past `clip`, and only `clip` shows.
// A border that leaves no room inside shows the frame alone (hasPhoto false).
struct PicturePlacement {
    bool hasFrame = false;
    RECT frame = {0, 0, 0, 0};
    bool hasPhoto = false;
    RECT photo = {0, 0, 0, 0};  // where the whole photo is scaled into
    RECT clip = {0, 0, 0, 0};   // the part of it that shows; within the area
};
// 0 when a size is not positive (nothing to draw), 1 otherwise.
int PlacePicture(int32_t areaW, int32_t areaH, int32_t photoW, int32_t photoH, int32_t border,
                 bool fill, PicturePlacement* out);
