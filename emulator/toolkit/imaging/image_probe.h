// Structure checks of image files: told by content, sizes read, nothing decoded.
//
// What a probe catches (LoadImageW then fails): an unknown format; a size of zero, above
// the pixel budget or overflowing; truncation anywhere in the file's structure; JPEG:
// markers out of order or running past the end from SOI to EOI, a missing frame or scan
// header, a precision other than 8 bits (12-bit), lossless or hierarchical coding; PNG: a
// bad signature, an invalid IHDR, any chunk's CRC (IDAT's included), an unknown critical
// chunk, a missing PLTE or IDAT, a missing IEND; GIF: a bad header, block chains running
// past the end, no image before the trailer; BMP: header fields and pixel data against
// the file's size; WebP: RIFF size against the file, an invalid bitstream header,
// animation; HEIC: an invalid box structure, no primary image, no HEVC decoder.
// What only decoding reveals (Draw then draws nothing): corrupt entropy-coded or
// compressed data (JPEG Huffman/arithmetic data, PNG deflate streams, GIF LZW, WebP and
// HEVC bitstreams) and libjpeg's warnings, such as premature end of data in a scan.
#pragma once

#include <cstddef>
#include <cstdint>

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
bool ProbeImage(const uint8_t* data, size_t size, ImageInfo* info);

bool ProbeJpeg(const uint8_t* data, size_t size, bool readExif, ImageInfo* info);
bool ProbePng(const uint8_t* data, size_t size, ImageInfo* info);
bool ProbeGif(const uint8_t* data, size_t size, ImageInfo* info);
bool ProbeWebP(const uint8_t* data, size_t size, ImageInfo* info);
bool ProbeHeif(const uint8_t* data, size_t size, ImageInfo* info);

}  // namespace emu
