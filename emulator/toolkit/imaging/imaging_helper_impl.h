// ImagingHelper's state: what the load learnt, and what drawing keeps.
//
// What LoadImageW's flags (orient, deferred, thumbnails) and Draw's (blend, keep) mean is
// said where they are declared, in platform/toolkit/imaging_helper.h.
//
// Draw scales only what shows of its rectangle (sides up to 2^30) under the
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
