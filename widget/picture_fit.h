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
