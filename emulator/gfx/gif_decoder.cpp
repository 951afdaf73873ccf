/*
 * Decodes the first image of a GIF through giflib onto a surface of the logical screen's size, or
 * of the frame's extent when the screen is empty. DecodeGif opens the stream on a SequentialReader
 * that giflib pulls from through ReadBytes. DecodeFirstFrame then takes the records in stream
 * order: extensions, which may name a transparent index, the image descriptor, and the rows.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/gfx/decoders.h"
#include "emulator/gfx/image_limits.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

// Keeps asking until n bytes are in, as ReadSome may give fewer at a time; a short count tells
// giflib that the data has ended.
int ReadBytes(GifFileType* gif, GifByteType* out, int n) {
    auto* r = static_cast<SequentialReader*>(gif->UserData);
    size_t got = 0, want = static_cast<size_t>(n < 0 ? 0 : n);
    while (got < want) {
        size_t k = r->ReadSome(out + got, want - got);
        if (k == 0) break;
        got += k;
    }
    return static_cast<int>(got);
}

bool DecodeFirstFrame(GifFileType* gif, Surface* out) {
    int transparent = -1;
    int canvasW = gif->SWidth, canvasH = gif->SHeight;
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK) return false;
            // giflib puts the sub-block's length in ext[0], so the flags are ext[1] and the
            // transparent index is ext[4], present only when the length is at least 4.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks must be drained before the next record type can be read.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK) return false;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            break;
        } else {
            return false;
        }
    }
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0) return false;
    if (canvasW == 0 || canvasH == 0) {
        canvasW = d.Left + d.Width;
        canvasH = d.Top + d.Height;
    }
    // The frame's own colour map takes precedence over the screen's.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !FullImageAllowed(canvasW, canvasH) || !out->Resize(canvasW, canvasH))
        return false;
    // The frame is clipped to the screen before any pixel is walked: rows below the screen
    // are never decoded. Rows are decoded at their full declared width (LZW runs row after
    // row), so the rows walked are bounded too; an interlaced frame that reaches below the
    // screen is walked whole, as its later passes follow the hidden rows.
    const int visibleRows = std::max(0, std::min(d.Height, canvasH - d.Top));
    if (visibleRows == 0 || d.Left >= canvasW) return true;
    const bool whole = d.Interlace && visibleRows < d.Height;
    if (!DecodeWorkAllowed(d.Width, whole ? d.Height : visibleRows, 8)) return false;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        // All 256 entries are filled, so no pixel byte can index past the palette; those beyond
        // the map become opaque black.
        const GifColorType c = i < map->ColorCount ? map->Colors[i] : GifColorType{0, 0, 0};
        palette[i] = 0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
    }
    if (transparent >= 0) palette[transparent] = 0;

    std::vector<GifPixelType> line(d.Width);
    // Writes the row last read into line, clipped at the right and bottom: on a canvas 100 wide, a
    // frame 30 wide at left 90 stores 10 pixels.
    auto store = [&](int y) {
        int cy = d.Top + y;
        if (cy >= canvasH) return;
        uint32_t* row = out->Row(cy);
        int n = std::min(d.Width, canvasW - d.Left);
        for (int x = 0; x < n; ++x) row[d.Left + x] = palette[line[x]];
    };
    if (d.Interlace) {
        // Rows arrive in four passes. For a height of 10 they are 0 8, then 4, then 2 6, then 1 3
        // 5 7 9.
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < d.Height; y += kStep[pass]) {
                if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
                store(y);
            }
    } else {
        for (int y = 0; y < visibleRows; ++y) {
            if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK) return false;
            store(y);
        }
    }
    return true;
}

}  // namespace

bool DecodeGif(ByteSource& source, Surface* out, std::string* message) {
    auto reader = std::make_unique<SequentialReader>(source);
    int error = 0;
    // giflib keeps the raw reader pointer, so the reader has to live until DGifCloseFile.
    GifFileType* gif = DGifOpen(reader.get(), ReadBytes, &error);
    if (!gif) {
        if (message) *message = GifErrorString(error) ? GifErrorString(error) : "giflib error";
        return false;
    }
    bool ok = DecodeFirstFrame(gif, out);
    if (!ok && message) {
        // The text is fetched before closing, which frees gif. With no giflib error recorded, one
        // of this decoder's own checks failed, hence "refused".
        const char* text = GifErrorString(gif->Error);
        *message = text ? text : "refused";
    }
    DGifCloseFile(gif, &error);
    // A failure part way through the rows would otherwise leave a partly drawn surface.
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace emu
