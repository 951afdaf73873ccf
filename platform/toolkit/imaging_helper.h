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
    // no image. The load checks the file's structure and reads its size and orientation.
    // The three flags are our reading of the toolkit's (what they do on the phone is not
    // known); all three true suit every caller:
    //   orient      true: the JPEG's EXIF orientation is applied, so the size reported and
    //               the picture drawn are upright. HEIF's rotations and mirrorings belong
    //               to its image and are always applied.
    //   deferred    true: pixels are decoded only by Draw or GetDC, at the scale they
    //               need. false: the whole image is decoded at once (GetDC's surface), so
    //               the load catches every fault.
    //   thumbnails  true: Draw may decode the JPEG's EXIF thumbnail instead of the photo
    //               when the thumbnail has the photo's proportions and is at least as
    //               large as the rectangle.
    int LoadImageW(LPCWSTR path, bool orient, bool deferred, bool thumbnails);
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    int LoadImageW(const C* path, bool orient, bool deferred, bool thumbnails) {
        return LoadImageW(PlatformText(path), orient, deferred, thumbnails);
    }
#endif
    void UnloadImage();

    // Upright size (orientation applied); 0 when no image is held.
    int GetImageWidth();
    int GetImageHeight();

    // Scales the whole image into rect on the surface (area averaging when shrinking,
    // bilinear when enlarging), upright; no flag changes the quality. Non-zero when
    // something was drawn. A helper that holds no image, or whose file no longer decodes
    // (faults only decoding reveals), draws nothing. The two flags, our reading of the
    // toolkit's as LoadImageW's are:
    //   blend  true: the image is blended OVER what the surface holds (alpha honoured);
    //          false: its pixels, alpha included, replace those in the rectangle.
    //   keep   true: the scaled picture is kept, so that a following Draw of the same size
    //          (a list repainting its thumbnails) decodes nothing; false: nothing decoded
    //          outlives the call.
    int Draw(HDC hdc, RECT* rect, bool blend, bool keep);

    // The image's own surface at its upright size, decoded in full on first call, on which
    // other images can be drawn; later Draws draw from it. Null when no image is held or
    // it does not decode. Valid until the next load, unload or the helper's destruction.
    HDC GetDC();

private:
    ImagingHelperImpl* m_impl;
};
