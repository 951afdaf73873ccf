// ImagingHelper's state: what the load learnt, and what drawing keeps.
//
// The flags of LoadImageW(path, orient, deferred, thumbnails):
//   orient      true: the JPEG's EXIF orientation is applied, so the size reported and
//               the picture drawn are upright. HEIF's rotations and mirrorings belong to
//               its image (essential properties) and are always applied.
//   deferred    true: the load only checks the file's structure and reads its size;
//               pixels are decoded by Draw at the scale it needs. false: the whole image
//               is decoded at once (GetDC's surface), so the load catches every fault.
//   thumbnails  true: Draw may decode the JPEG's EXIF thumbnail instead of the photo
//               when the thumbnail has the photo's proportions and is at least as large
//               as the rectangle.
// The flags of Draw(hdc, rect, blend, keep):
//   blend       true: the image is blended OVER what the surface holds (alpha honoured);
//               false: its pixels, alpha included, replace those in the rectangle.
//   keep        true: the scaled picture is kept, so a following Draw of the same size
//               (a list repainting its thumbnails) decodes nothing; false: nothing
//               decoded outlives the call.
// No flag changes the scaling quality: area averaging when shrinking, bilinear when
// enlarging. Draw scales only what shows of its rectangle (sides up to 2^30) under the
// surface's clip, and keeps at most that when the rectangle is larger than the surface:
// a picture filling a tile costs what the tile shows, however far past it the picture runs. Every path is a device path ("\Disk\photo\a.jpg", "/Disk/photo/a.jpg"),
// opened through the device layer, which refuses anything but a regular file inside the
// root.
#pragma once

#include <memory>
#include <string>

#include "emulator/gfx/bounded_file_reader.h"
#include "emulator/gfx/image_probe.h"
#include "platform/toolkit/surface.h"
#include "platform/types.h"

class ImagingHelperImpl {
public:
    int Load(LPCWSTR path, bool orient, bool deferred, bool thumbnails);
    void Unload();
    int Width() const { return m_loaded ? m_width : 0; }
    int Height() const { return m_loaded ? m_height : 0; }
    int Draw(HDC hdc, const RECT* rect, bool blend, bool keep);
    Surface* FullSurface();

private:
    // Opens the file and, when it changed since it was probed, probes it again. False when
    // it no longer opens or no longer passes the checks.
    bool OpenCurrent(emu::BoundedFileReader* file);
    // The picture decoded covering a stored-orientation target (0 x 0: full size), from
    // the process's decode cache while the file is unchanged; null when it cannot be
    // decoded. Read only: shared with the cache.
    std::shared_ptr<const Surface> Decoded(emu::BoundedFileReader& file, int tw, int th,
                                           bool allowThumbnail);
    // Draws the kept part in its place of rect.
    int DrawKept(HDC hdc, const RECT* rect, bool blend);

    bool m_loaded = false;
    std::u16string m_path;
    std::string m_lastError;  // the decoder's message of the last failed decode
    emu::FileStamp m_stamp;
    emu::ImageInfo m_info;
    bool m_orient = true;
    bool m_thumbnails = true;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<Surface> m_full;  // GetDC's surface, upright
    Surface m_kept;                   // the last scaled picture (or its part), when asked to keep it
    emu::FileStamp m_keptStamp;
    int m_keptW = 0, m_keptH = 0;     // the rectangle's size it was scaled to
    RECT m_keptPart = {0, 0, 0, 0};   // where m_kept lies in that rectangle
};
