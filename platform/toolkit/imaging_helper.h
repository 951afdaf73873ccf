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
    // no image. The meaning of the three flags is documented in the implementation's header.
    int LoadImageW(LPCWSTR path, bool flag1, bool flag2, bool flag3);
    void UnloadImage();

    // Upright size (orientation applied); 0 when no image is held.
    int GetImageWidth();
    int GetImageHeight();

    // Scales the whole image into rect on the surface, blending alpha over it. Non-zero
    // when something was drawn. Drawing a helper that holds no image draws nothing.
    int Draw(HDC hdc, RECT* rect, bool flag1, bool flag2);

    // The image's own surface at its own size, on which other images can be drawn. Null
    // when no image is held. Valid until the next load or the helper's destruction.
    HDC GetDC();

private:
    ImagingHelperImpl* m_impl;
};
