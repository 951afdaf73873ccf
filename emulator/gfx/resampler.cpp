#include "emulator/gfx/resampler.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "emulator/gfx/area_shrinker.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

// Far beyond any picture area; keeps the offsets within doubles' exact integers.
constexpr int64_t kMaxScaledSide = int64_t{1} << 30;

pixman_image_t* Wrap(const Surface& s) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, s.Width(), s.Height(),
                                    const_cast<uint32_t*>(s.Pixels()), s.Stride() * 4);
}

// The affine map from destination-local coordinates (u, v) to source coordinates:
// x = m[0] u + m[1] v + m[2], y = m[3] u + m[4] v + m[5].
void OrientedMap(int orientation, double sx, double sy, double sw, double sh, double m[6]) {
    switch (orientation) {
        case 2: m[0] = -sx, m[1] = 0, m[2] = sw, m[3] = 0, m[4] = sy, m[5] = 0; break;
        case 3: m[0] = -sx, m[1] = 0, m[2] = sw, m[3] = 0, m[4] = -sy, m[5] = sh; break;
        case 4: m[0] = sx, m[1] = 0, m[2] = 0, m[3] = 0, m[4] = -sy, m[5] = sh; break;
        case 5: m[0] = 0, m[1] = sy, m[2] = 0, m[3] = sx, m[4] = 0, m[5] = 0; break;
        case 6: m[0] = 0, m[1] = sy, m[2] = 0, m[3] = -sx, m[4] = 0, m[5] = sh; break;
        case 7: m[0] = 0, m[1] = -sy, m[2] = sw, m[3] = -sx, m[4] = 0, m[5] = sh; break;
        case 8: m[0] = 0, m[1] = -sy, m[2] = sw, m[3] = sx, m[4] = 0, m[5] = 0; break;
        default: m[0] = sx, m[1] = 0, m[2] = 0, m[3] = 0, m[4] = sy, m[5] = 0; break;
    }
}

// The stored-orientation rectangle of G (gw x gh) that an upright rectangle of it is.
RECT StoredRect(int orientation, int gw, int gh, int x0, int y0, int x1, int y1) {
    auto map = [&](int X, int Y, int* x, int* y) {
        switch (orientation) {
            case 2: *x = gw - X, *y = Y; break;
            case 3: *x = gw - X, *y = gh - Y; break;
            case 4: *x = X, *y = gh - Y; break;
            case 5: *x = Y, *y = X; break;
            case 6: *x = Y, *y = gh - X; break;
            case 7: *x = gw - Y, *y = gh - X; break;
            case 8: *x = gw - Y, *y = X; break;
            default: *x = X, *y = Y; break;
        }
    };
    int ax, ay, bx, by;
    map(x0, y0, &ax, &ay);
    map(x1, y1, &bx, &by);
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Moves the map so that the composite starts at destination offset (ou, ov) of the
// rectangle and reads from a window whose corner is (wx, wy) of the picture. Near the
// origin in fixed point, as pixman itself would move it for a source offset, so a picture
// drawn whole or clipped gets the very same pixels; far from it in floating point, where
// a fixed-point scale times the offset would drift.
bool ShiftMap(pixman_transform* t, const double m[6], int64_t ou, int64_t ov, int wx, int wy) {
    constexpr int64_t kNear = 4096;
    const bool near = std::llabs(ou) <= kNear && std::llabs(ov) <= kNear;
    for (int i = 0; i < 2; ++i) {
        const int64_t corner = i == 0 ? wx : wy;
        int64_t v;
        if (near) {
            v = int64_t{t->matrix[i][2]} + int64_t{t->matrix[i][0]} * ou +
                int64_t{t->matrix[i][1]} * ov - corner * 65536;
        } else {
            const double x = m[3 * i] * static_cast<double>(ou) +
                             m[3 * i + 1] * static_cast<double>(ov) + m[3 * i + 2] -
                             static_cast<double>(corner);
            if (!(std::fabs(x) < 30000.0)) return false;
            v = std::llround(x * 65536.0);
        }
        if (v < INT32_MIN || v > INT32_MAX) return false;
        t->matrix[i][2] = static_cast<pixman_fixed_t>(v);
    }
    return true;
}

}  // namespace

bool DrawScaled(Surface& dst, const RECT& rect, const Surface& src, int orientation, bool blend) {
    if (dst.IsEmpty() || src.IsEmpty()) return false;
    const int64_t dw = int64_t{rect.right} - rect.left, dh = int64_t{rect.bottom} - rect.top;
    if (dw <= 0 || dh <= 0 || dw > kMaxScaledSide || dh > kMaxScaledSide) return false;
    const RECT clip = dst.Clip();
    const int cx0 = std::max(clip.left, rect.left), cy0 = std::max(clip.top, rect.top);
    const int cx1 = std::min(clip.right, rect.right), cy1 = std::min(clip.bottom, rect.bottom);
    if (cx0 >= cx1 || cy0 >= cy1) return false;
    if (orientation < 1 || orientation > 8) orientation = 1;

    // G: the whole picture at the rectangle's scale along the axes that shrink (exact area
    // averaging, in the source's own orientation), the source's own pixels along the rest.
    const bool swap = orientation >= 5;
    const int64_t tw = swap ? dh : dw, th = swap ? dw : dh;
    const bool shrink = src.Width() > tw || src.Height() > th;
    const int gw = static_cast<int>(std::min<int64_t>(src.Width(), tw));
    const int gh = static_cast<int>(std::min<int64_t>(src.Height(), th));
    int uw, uh;
    UprightSize(orientation, gw, gh, &uw, &uh);
    const double sx = static_cast<double>(uw) / static_cast<double>(dw);
    const double sy = static_cast<double>(uh) / static_cast<double>(dh);

    // Only the part of G under the clip is made, two pixels wider on every side for the
    // bilinear filter's neighbours: what a rectangle far larger than the surface costs is
    // what shows.
    const int64_t ou = cx0 - int64_t{rect.left}, ov = cy0 - int64_t{rect.top};
    auto span = [](int64_t a, int64_t b, double s, int len, int* lo, int* hi) {
        *lo = static_cast<int>(std::clamp<int64_t>(
            static_cast<int64_t>(std::floor(static_cast<double>(a) * s)) - 2, 0, len));
        *hi = static_cast<int>(std::clamp<int64_t>(
            static_cast<int64_t>(std::ceil(static_cast<double>(b) * s)) + 2, 0, len));
    };
    int ux0, ux1, uy0, uy1;
    span(ou, cx1 - int64_t{rect.left}, sx, uw, &ux0, &ux1);
    span(ov, cy1 - int64_t{rect.top}, sy, uh, &uy0, &uy1);
    if (ux0 >= ux1 || uy0 >= uy1) return false;
    const RECT win = StoredRect(orientation, gw, gh, ux0, uy0, ux1, uy1);

    Surface shrunk;
    pixman_image_t* in = nullptr;
    if (shrink) {
        AreaShrinker shrinker;
        if (!shrinker.Start(src.Width(), src.Height(), gw, gh, win, &shrunk)) return false;
        for (int y = 0; y < src.Height() && !shrinker.Done(); ++y) shrinker.PushRow(src.Row(y));
        if (!shrinker.Done()) return false;
        in = Wrap(shrunk);
    } else {
        // G is the source: its window's pixels in place.
        in = pixman_image_create_bits(PIXMAN_a8r8g8b8, win.right - win.left, win.bottom - win.top,
                                      const_cast<uint32_t*>(src.Row(win.top) + win.left),
                                      src.Stride() * 4);
    }
    double m[6];
    OrientedMap(orientation, sx, sy, gw, gh, m);

    pixman_image_t* out = pixman_image_create_bits(PIXMAN_a8r8g8b8, dst.Width(), dst.Height(),
                                                   dst.Pixels(), dst.Stride() * 4);
    if (!in || !out) {
        if (in) pixman_image_unref(in);
        if (out) pixman_image_unref(out);
        return false;
    }
    pixman_f_transform ft = {{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {0, 0, 1}}};
    pixman_transform t;
    pixman_transform_from_pixman_f_transform(&t, &ft);
    const bool mapped = ShiftMap(&t, m, ou, ov, win.left, win.top);
    if (mapped) {
        pixman_image_set_transform(in, &t);
        pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
        // What is left is 1:1 (an exact copy, turned) or enlarging (bilinear).
        pixman_image_set_filter(
            in, (uw == dw && uh == dh) ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, in, nullptr, out, 0, 0, 0,
                                 0, cx0, cy0, cx1 - cx0, cy1 - cy0);
    }
    pixman_image_unref(in);
    pixman_image_unref(out);
    return mapped;
}

}  // namespace emu
