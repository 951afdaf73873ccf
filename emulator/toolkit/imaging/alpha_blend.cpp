// GDI's AlphaBlend on the toolkit's surfaces (32-bit premultiplied ARGB).
#include "platform/os/gdi.h"

#include <algorithm>
#include <cstdint>

#include "emulator/gfx/pixel_ops.h"
#include "platform/os/error.h"
#include "platform/toolkit/surface.h"

namespace {

// Shared way out for arguments that are not accepted; it is reached before any pixel has been
// written.
BOOL Refuse() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// Every channel, the alpha too: src * a + dst * (255 - a), over 255.
inline uint32_t Mix(uint32_t src, uint32_t dst, uint32_t a) {
    // The two weights add up to 255. With a = 51, a source channel of 200 and a destination of 100
    // give 40 + 80 = 120.
    return emu::MulPixel(src, a) + emu::MulPixel(dst, 255 - a);
}

}  // namespace

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, BLENDFUNCTION blendFunction) {
    if (!hdcDest || !hdcSrc || hdcDest->IsEmpty() || hdcSrc->IsEmpty()) return Refuse();
    if (blendFunction.BlendOp != AC_SRC_OVER || blendFunction.BlendFlags != 0 ||
        (blendFunction.AlphaFormat != 0 && blendFunction.AlphaFormat != AC_SRC_ALPHA))
        return Refuse();
    // Whether the phone stretches is not known: unequal sizes are refused.
    if (wDest <= 0 || hDest <= 0 || wSrc != wDest || hSrc != hDest) return Refuse();
    // Added in 64 bits, because an int sum of a large offset and width could overflow and slip
    // past the bounds check.
    const int64_t sx1 = int64_t{xSrc} + wSrc, sy1 = int64_t{ySrc} + hSrc;
    if (xSrc < 0 || ySrc < 0 || sx1 > hdcSrc->Width() || sy1 > hdcSrc->Height()) return Refuse();
    const int64_t dx1 = int64_t{xDest} + wDest, dy1 = int64_t{yDest} + hDest;
    // On one surface, overlapping rectangles would make later reads see pixels this call has
    // already written.
    if (hdcSrc == hdcDest && xDest < sx1 && xSrc < dx1 && yDest < sy1 && ySrc < dy1)
        return Refuse();

    const RECT clip = hdcDest->Clip();
    // Only the destination is clipped; the source start moves by the same amount. With xDest -10
    // and clip.left 0, reading begins 10 columns into the source rectangle.
    const int64_t x0 = std::max<int64_t>(xDest, clip.left), y0 = std::max<int64_t>(yDest, clip.top);
    const int64_t x1 = std::min<int64_t>(dx1, clip.right), y1 = std::min<int64_t>(dy1, clip.bottom);
    if (x0 >= x1 || y0 >= y1) return TRUE;  // nothing of it shows
    const uint32_t a = blendFunction.SourceConstantAlpha;
    const bool ownAlpha = blendFunction.AlphaFormat == AC_SRC_ALPHA;
    const int n = static_cast<int>(x1 - x0);
    for (int64_t y = y0; y < y1; ++y) {
        uint32_t* out = hdcDest->Row(static_cast<int>(y)) + x0;
        const uint32_t* in =
            hdcSrc->Row(static_cast<int>(ySrc + (y - yDest))) + (xSrc + (x0 - xDest));
        if (ownAlpha) {
            // Scaling the premultiplied pixel by the constant alpha scales its own alpha too, so
            // Over then needs no further weight.
            for (int i = 0; i < n; ++i) out[i] = emu::Over(emu::MulPixel(in[i], a), out[i]);
        } else if (a == 255) {
            // At full constant alpha the blend reduces to a copy, and at 0 the destination stays
            // as it is, so neither needs Mix.
            std::copy(in, in + n, out);
        } else if (a != 0) {
            for (int i = 0; i < n; ++i) out[i] = Mix(in[i], out[i], a);
        }
    }
    return TRUE;
}
