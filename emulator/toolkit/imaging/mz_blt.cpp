#include "platform/toolkit/mz_blt.h"

#include <algorithm>

#include "emulator/gfx/paint.h"
#include "platform/toolkit/surface.h"

namespace {

// Far beyond any surface; keeps the rectangle arithmetic from overflowing.
bool Sane(const RECT& r) {
    constexpr LONG kFar = 1 << 24;
    return r.left > -kFar && r.top > -kFar && r.right < kFar && r.bottom < kFar;
}

}  // namespace

BOOL MzBlt(HDC dst, const RECT* dstRect, HDC src, const RECT* srcRect, int mode, int arg1,
           int arg2, int arg3, int arg4, bool flag) {
    if (!dst || !src || !dstRect || !srcRect || dst->IsEmpty() || src->IsEmpty()) return FALSE;
    if ((mode != kMzBltCopy && mode != kMzBltBlend) || arg1 || arg2 || arg3 || arg4)
        return FALSE;
    if (!Sane(*dstRect) || !Sane(*srcRect)) return FALSE;
    const bool blend = mode == kMzBltBlend;
    if (flag) {
        // The source's origin lies on dstRect's top-left corner; srcRect, in the
        // destination's coordinates, selects what part of dstRect is filled.
        const RECT part = {std::max(dstRect->left, srcRect->left), std::max(dstRect->top, srcRect->top),
                           std::min(dstRect->right, srcRect->right),
                           std::min(dstRect->bottom, srcRect->bottom)};
        if (part.left >= part.right || part.top >= part.bottom) return FALSE;
        const RECT from = {part.left - dstRect->left, part.top - dstRect->top,
                           part.right - dstRect->left, part.bottom - dstRect->top};
        emu::CopySurface(*dst, part.left, part.top, *src, from, blend);
        return TRUE;
    }
    // srcRect in the source's coordinates, unscaled, to dstRect's top-left corner.
    const RECT from = {srcRect->left, srcRect->top,
                       srcRect->left + std::min(srcRect->right - srcRect->left, dstRect->right - dstRect->left),
                       srcRect->top + std::min(srcRect->bottom - srcRect->top, dstRect->bottom - dstRect->top)};
    if (from.left >= from.right || from.top >= from.bottom) return FALSE;
    emu::CopySurface(*dst, dstRect->left, dstRect->top, *src, from, blend);
    return TRUE;
}
