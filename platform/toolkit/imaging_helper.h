// Loading and drawing images (JPEG, PNG, GIF, BMP, WebP, HEIC), told by content.
#pragma once

#include "platform/types.h"

class ImagingHelperImpl;

class ImagingHelper {
public:
    ImagingHelper();
    ~ImagingHelper();
    ImagingHelper(const ImagingHelper&) = delete;
    ImagingHelper& operator=(const ImagingHelper&) = delete;

    // Loads the image at a device path. Non-zero on success; on failure the helper holds
    // no image. The load checks the file's structure and reads its size and orientation;
    // with flag2 true pixels are decoded only by Draw or GetDC, at the scale they need.
    // The meaning of the three flags (orient, deferred, thumbnails) is documented in
    // emulator/toolkit/imaging/imaging_helper_impl.h; all three true suit every caller.
    int LoadImageW(LPCWSTR path, bool flag1, bool flag2, bool flag3);
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    int LoadImageW(const C* path, bool flag1, bool flag2, bool flag3) {
        return LoadImageW(PlatformText(path), flag1, flag2, flag3);
    }
#endif
    void UnloadImage();

    // Upright size (orientation applied); 0 when no image is held.
    int GetImageWidth();
    int GetImageHeight();

    // Scales the whole image into rect on the surface (area averaging when shrinking,
    // bilinear when enlarging), upright. flag1 true blends alpha over the surface, false
    // replaces its pixels; flag2 true keeps the scaled picture for a following Draw of the
    // same size. Non-zero when something was drawn. A helper that holds no image, or whose
    // file no longer decodes (faults only decoding reveals), draws nothing.
    int Draw(HDC hdc, RECT* rect, bool flag1, bool flag2);

    // The image's own surface at its upright size, decoded in full on first call, on which
    // other images can be drawn; later Draws draw from it. Null when no image is held or
    // it does not decode. Valid until the next load, unload or the helper's destruction.
    HDC GetDC();

private:
    ImagingHelperImpl* m_impl;
};
