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

int FillPictureRect(int32_t areaW, int32_t areaH, int32_t photoW, int32_t photoH, RECT* rect) {
    if (!rect || areaW <= 0 || areaH <= 0 || photoW <= 0 || photoH <= 0) return 0;
    const int64_t W = areaW, H = areaH, w = photoW, h = photoH;
    // Products of two 31-bit sizes fit in 64 bits.
    int64_t fw, fh;
    if (H * w > W * h) {  // wider, in proportion: the heights match
        fw = (H * w) / h;
        fh = H;
    } else {
        fw = W;
        fh = (W * h) / w;
    }
    constexpr int64_t kMaxSide = int64_t{1} << 30;
    if (fw > kMaxSide) fw = kMaxSide;
    if (fh > kMaxSide) fh = kMaxSide;
    // |W - fw| and W + fw stay below 2^31.
    rect->left = static_cast<LONG>((W - fw) / 2);
    rect->top = static_cast<LONG>((H - fh) / 2);
    rect->right = static_cast<LONG>((W + fw) / 2);
    rect->bottom = static_cast<LONG>((H + fh) / 2);
    return 1;
}

int PlacePicture(int32_t areaW, int32_t areaH, int32_t photoW, int32_t photoH, int32_t border,
                 bool fill, PicturePlacement* out) {
    if (!out) return 0;
    *out = PicturePlacement();
    if (!fill) {
        RECT fitted;
        if (!FitPictureRect(areaW, areaH, photoW, photoH, &fitted)) return 0;
        out->photo = fitted;
        if (border != 0) {
            out->hasFrame = true;
            out->frame = fitted;
            if (!InsetPictureRect(&out->photo, border)) return 1;
        }
        out->hasPhoto = true;
        out->clip = out->photo;
        return 1;
    }
    if (areaW <= 0 || areaH <= 0 || photoW <= 0 || photoH <= 0) return 0;
    RECT inner = {0, 0, areaW, areaH};
    if (border != 0) {
        out->hasFrame = true;
        out->frame = inner;
        if (!InsetPictureRect(&inner, border)) return 1;
    }
    RECT cover;
    FillPictureRect(inner.right - inner.left, inner.bottom - inner.top, photoW, photoH, &cover);
    // Moved to the inner area's corner, held to 32 bits (only for areas near 2^31).
    auto at = [](LONG v, LONG offset) {
        const int64_t s = int64_t{v} + offset;
        constexpr int64_t lo = std::numeric_limits<int32_t>::min();
        constexpr int64_t hi = std::numeric_limits<int32_t>::max();
        return static_cast<LONG>(s < lo ? lo : s > hi ? hi : s);
    };
    out->photo = {at(cover.left, inner.left), at(cover.top, inner.top),
                  at(cover.right, inner.left), at(cover.bottom, inner.top)};
    out->clip = inner;
    out->hasPhoto = true;
    return 1;
}
