// Structure checks of image files: told by content, sizes read, nothing decoded.
//
// A probe reads only the structure its answer needs: the headers, and the tail where it
// shows that the file is whole.
// What a probe catches (LoadImageW then fails): an unknown format; a size of zero, above
// the pixel budget or overflowing; a full-size decode over the decode budget (interlaced
// PNG, GIF, BMP, HEIF); a decode over the work bound (image_limits.h: PNG, WebP and HEIF,
// which decode every pixel whatever the size drawn); JPEG: markers out of order or running
// past the end up to the first scan, a missing frame or scan header, a precision other
// than 8 bits (12-bit), lossless or hierarchical coding, no end marker at the tail (then
// the scans are walked: data after the end is allowed, a cut is not); PNG: a bad
// signature, an invalid IHDR, the CRCs of IHDR and PLTE, an unknown critical chunk or a
// missing PLTE before the image data, no IDAT, no IEND at the tail; GIF: a bad header, block chains running past the end, no
// image before the trailer; BMP: header fields and pixel data against the file's size;
// WebP: RIFF size against the file, an invalid bitstream header, animation; HEIC: an
// invalid box structure, no primary image, no HEVC decoder.
// What only decoding reveals (Draw then draws nothing): corrupt entropy-coded or
// compressed data (JPEG Huffman/arithmetic data, PNG deflate streams and the CRCs and
// chunks from the image data on, GIF LZW, WebP and HEVC bitstreams), libjpeg's warnings,
// such as premature end of data in a scan, and a decode over the budget (the coefficient
// buffers of a large progressive JPEG, a full-size JPEG over 20 Mpixel).
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/gfx/byte_source.h"

namespace emu {

enum class ImageFormat { None, Jpeg, Png, Gif, Bmp, WebP, Heif };

struct ImageInfo {
    ImageFormat format = ImageFormat::None;
    int width = 0;          // as stored (HEIF: with its transformations applied)
    int height = 0;
    int orientation = 1;    // EXIF orientation 1..8, to be applied after decoding
    bool hasAlpha = false;
    bool progressive = false;
    // JPEG: the EXIF thumbnail (a baseline JPEG inside the file), when there is one.
    size_t thumbnailOffset = 0;
    size_t thumbnailLength = 0;
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
};

// Checks the file's structure and reads its size. False when refused.
bool ProbeImage(ByteSource& source, ImageInfo* info);
bool ProbeImage(const uint8_t* data, size_t size, ImageInfo* info);

bool ProbeJpeg(ByteSource& source, bool readExif, ImageInfo* info);
bool ProbeJpeg(const uint8_t* data, size_t size, bool readExif, ImageInfo* info);
bool ProbePng(ByteSource& source, ImageInfo* info);
bool ProbeGif(ByteSource& source, ImageInfo* info);
bool ProbeWebP(ByteSource& source, ImageInfo* info);
bool ProbeHeif(ByteSource& source, ImageInfo* info);

}  // namespace emu
