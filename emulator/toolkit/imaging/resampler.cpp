#include "emulator/toolkit/imaging/resampler.h"

#include <pixman.h>

#include <algorithm>
#include <cstdlib>

#include "emulator/toolkit/imaging/area_shrinker.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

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

}  // namespace

bool DrawScaled(Surface& dst, const RECT& rect, const Surface& src, int orientation, bool blend) {
    if (dst.IsEmpty() || src.IsEmpty()) return false;
    const int64_t w64 = int64_t{rect.right} - rect.left, h64 = int64_t{rect.bottom} - rect.top;
    if (w64 <= 0 || h64 <= 0 || w64 > (1 << 20) || h64 > (1 << 20)) return false;
    const int dw = static_cast<int>(w64), dh = static_cast<int>(h64);
    const RECT clip = dst.Clip();
    const int cx0 = std::max(clip.left, rect.left), cy0 = std::max(clip.top, rect.top);
    const int cx1 = std::min(clip.right, rect.right), cy1 = std::min(clip.bottom, rect.bottom);
    if (cx0 >= cx1 || cy0 >= cy1) return false;
    if (orientation < 1 || orientation > 8) orientation = 1;

    // Shrinking axes first, exactly, in the source's own orientation.
    const bool swap = orientation >= 5;
    const int tw = swap ? dh : dw, th = swap ? dw : dh;
    Surface shrunk;
    const Surface* from = &src;
    if (src.Width() > tw || src.Height() > th) {
        AreaShrinker shrinker;
        if (!shrinker.Start(src.Width(), src.Height(), std::min(src.Width(), tw),
                            std::min(src.Height(), th), &shrunk))
            return false;
        for (int y = 0; y < src.Height(); ++y) shrinker.PushRow(src.Row(y));
        if (!shrinker.Done()) return false;
        from = &shrunk;
    }

    int uw, uh;
    UprightSize(orientation, from->Width(), from->Height(), &uw, &uh);
    const double sx = static_cast<double>(uw) / dw, sy = static_cast<double>(uh) / dh;
    double m[6];
    OrientedMap(orientation, sx, sy, from->Width(), from->Height(), m);

    pixman_image_t* in = Wrap(*from);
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
    pixman_image_set_transform(in, &t);
    pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
    // What is left is 1:1 (an exact copy, turned) or enlarging (bilinear).
    pixman_image_set_filter(in, (uw == dw && uh == dh) ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                            nullptr, 0);
    pixman_image_composite32(blend ? PIXMAN_OP_OVER : PIXMAN_OP_SRC, in, nullptr, out,
                             cx0 - rect.left, cy0 - rect.top, 0, 0, cx0, cy0, cx1 - cx0,
                             cy1 - cy0);
    pixman_image_unref(in);
    pixman_image_unref(out);
    return true;
}

}  // namespace emu
