#include "widget/picture_fit.h"

#include <cstdint>
#include <limits>

int FitPictureRect(int32_t areaW, int32_t areaH, int32_t photoW, int32_t photoH, RECT* rect) {
    if (!rect || areaW <= 0 || areaH <= 0 || photoW <= 0 || photoH <= 0) return 0;
    const int64_t W = areaW, H = areaH, w = photoW, h = photoH;
    int64_t fw, fh;
    if (H * w > W * h) {  // wider, in proportion, than the area
        fw = W;
        fh = (W * h) / w;
    } else {
        fw = (H * w) / h;
        fh = H;
    }
    // A thin picture (4000 x 1) still shows as a line of at least one pixel.
    if (fw < 1) fw = 1;
    if (fh < 1) fh = 1;
    // fw <= W and fh <= H, so every coordinate fits in 32 bits.
    rect->left = static_cast<LONG>((W - fw) / 2);
    rect->top = static_cast<LONG>((H - fh) / 2);
    rect->right = static_cast<LONG>((W + fw) / 2);
    rect->bottom = static_cast<LONG>((H + fh) / 2);
    return 1;
}

int InsetPictureRect(RECT* rect, int32_t border) {
    if (!rect) return 0;
    const int64_t b = border;
    const int64_t left = int64_t{rect->left} + b;
    const int64_t top = int64_t{rect->top} + b;
    const int64_t right = int64_t{rect->right} - b;
    const int64_t bottom = int64_t{rect->bottom} - b;
    if (right <= left || bottom <= top) return 0;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (left < lo || top < lo || right > hi || bottom > hi) return 0;
    rect->left = static_cast<LONG>(left);
    rect->top = static_cast<LONG>(top);
    rect->right = static_cast<LONG>(right);
    rect->bottom = static_cast<LONG>(bottom);
    return 1;
}
