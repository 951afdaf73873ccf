// GDI's alpha blending of one device context onto another (coredll on the phone).
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's AlphaBlend, BLENDFUNCTION and AC_SRC_* (wingdi.h).
#else

// The one blend operation: the source is laid over the destination.
constexpr BYTE AC_SRC_OVER = 0x00;
// AlphaFormat: the source's pixels carry their own (premultiplied) alpha.
constexpr BYTE AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
    BYTE BlendOp;              // AC_SRC_OVER
    BYTE BlendFlags;           // 0
    BYTE SourceConstantAlpha;  // applied to the whole source: 0 transparent, 255 opaque
    BYTE AlphaFormat;          // 0: the source counts as opaque; AC_SRC_ALPHA: its own alpha
};

// Blends the source rectangle (xSrc, ySrc, wSrc, hSrc) of hdcSrc onto the destination
// rectangle (xDest, yDest, wDest, hDest) of hdcDest. With AlphaFormat 0 every channel
// becomes src * a + dst * (1 - a), a = SourceConstantAlpha / 255; with AC_SRC_ALPHA the
// source, scaled by a, is laid OVER the destination. The destination is clipped to its
// clip rectangle. FALSE with ERROR_INVALID_PARAMETER for a null context, a negative or
// zero size, a source rectangle not wholly inside its surface, sizes that differ, an
// operation, flags or format other than those above, or rectangles that overlap on one
// surface.
BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, BLENDFUNCTION blendFunction);

#endif  // _WIN32
