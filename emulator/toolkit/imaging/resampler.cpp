#include "emulator/toolkit/imaging/resampler.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

// Exact area averaging along each axis that shrinks: every output pixel is the mean of
// the source area it covers, partly covered source pixels weighted by their share.
// Weights are integers summing to kOne per output pixel, so a solid colour stays exact.
constexpr int kShift = 12;
constexpr uint32_t kOne = 1u << kShift;

struct Tap {
    int first = 0;                 // first source index
    std::vector<uint32_t> weights;  // one per source index from first on
};

std::vector<Tap> AreaTaps(int srcLen, int dstLen) {
    std::vector<Tap> taps(dstLen);
    const double f = static_cast<double>(srcLen) / dstLen;
    for (int i = 0; i < dstLen; ++i) {
        const double a = i * f, b = (i + 1) * f;
        Tap& t = taps[i];
        t.first = static_cast<int>(a);
        const int last = std::min(srcLen - 1, static_cast<int>(std::ceil(b)) - 1);
        uint32_t sum = 0;
        for (int j = t.first; j <= last; ++j) {
            const double overlap = std::min<double>(b, j + 1) - std::max<double>(a, j);
            uint32_t w = static_cast<uint32_t>(std::lround(overlap / f * kOne));
            t.weights.push_back(w);
            sum += w;
        }
        // Rounding leftovers go to the largest weight.
        auto big = std::max_element(t.weights.begin(), t.weights.end());
        *big = *big + kOne - sum;
    }
    return taps;
}

// Shrinks src to w x h (each no larger than src's), premultiplied channels averaged.
bool AreaShrink(const Surface& src, int w, int h, Surface* out) {
    if (!out->Resize(w, h)) return false;
    const int sw = src.Width(), sh = src.Height();
    const std::vector<Tap> xt = AreaTaps(sw, w);
    const std::vector<Tap> yt = AreaTaps(sh, h);
    // Rows of horizontally averaged channels (scaled by kOne), and per-output-row sums.
    std::vector<uint32_t> row(static_cast<size_t>(w) * 4);
    std::vector<uint32_t> acc(static_cast<size_t>(w) * 4);
    int oy = 0;
    for (int sy = 0; sy < sh && oy < h; ++sy) {
        const uint32_t* in = src.Row(sy);
        for (int x = 0; x < w; ++x) {
            const Tap& t = xt[x];
            uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uint32_t p = in[t.first + k], wgt = t.weights[k];
                c0 += (p & 0xFF) * wgt;
                c1 += ((p >> 8) & 0xFF) * wgt;
                c2 += ((p >> 16) & 0xFF) * wgt;
                c3 += (p >> 24) * wgt;
            }
            uint32_t* r = &row[static_cast<size_t>(x) * 4];
            r[0] = c0, r[1] = c1, r[2] = c2, r[3] = c3;
        }
        // This source row feeds output row oy, and possibly oy + 1 with the rest.
        while (oy < h) {
            const Tap& t = yt[oy];
            const int k = sy - t.first;
            if (k < 0 || k >= static_cast<int>(t.weights.size())) break;
            const uint32_t wgt = t.weights[k];
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += row[i] * wgt;
            if (k + 1 < static_cast<int>(t.weights.size())) break;  // row not complete yet
            uint32_t* o = out->Row(oy);
            for (int x = 0; x < w; ++x) {
                const uint32_t* a = &acc[static_cast<size_t>(x) * 4];
                const uint32_t half = 1u << (2 * kShift - 1);
                o[x] = ((a[3] + half) >> 24) << 24 | ((a[2] + half) >> 24) << 16 |
                       ((a[1] + half) >> 24) << 8 | ((a[0] + half) >> 24);
            }
            std::fill(acc.begin(), acc.end(), 0);
            ++oy;
            // The same source row may begin the next output row too.
        }
    }
    return oy == h;
}

}  // namespace

bool DrawScaled(Surface& dst, const RECT& rect, const Surface& src, int orientation, bool blend) {
    if (dst.IsEmpty() || src.IsEmpty()) return false;
    const int dw = rect.right - rect.left, dh = rect.bottom - rect.top;
    if (dw <= 0 || dh <= 0) return false;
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
        if (!AreaShrink(src, std::min(src.Width(), tw), std::min(src.Height(), th), &shrunk))
            return false;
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
