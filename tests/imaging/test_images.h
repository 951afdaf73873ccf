// Test images made by the tests themselves: JPEGs through libjpeg-turbo (with an EXIF
// block), PNG, BMP, GIF, WebP and HEIC writers, and small pixel helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Surface;

namespace testimg {

using Bytes = std::vector<uint8_t>;
// Non-premultiplied 0xAARRGGBB of pixel (x, y).
using PixelFn = std::function<uint32_t(int x, int y)>;

struct JpegOptions {
    int quality = 95;
    int orientation = 0;    // 0: no EXIF block
    bool progressive = false;
    bool arithmetic = false;
    bool grey = false;
    bool cmyk = false;      // Adobe-style inverted CMYK
    bool fullChroma = false;  // 4:4:4 instead of libjpeg's 4:2:0
    Bytes thumbnail;        // a JPEG put in the EXIF block's IFD1
};

// "Exif\0\0" and a little-endian TIFF block: IFD0 with the orientation, IFD1 with the
// thumbnail's offset and length when there is one, then the thumbnail.
Bytes MakeExifBlock(int orientation, const Bytes& thumbnail);

Bytes MakeJpeg(int w, int h, const PixelFn& pixel, const JpegOptions& options = {});
Bytes MakePng(int w, int h, const PixelFn& pixel);
// A PNG of any depth and colour type from raw rows (as the file stores them), row by row,
// so that large ones cost no full-size buffer; `row` is given each row zeroed. Palette
// images get a grey ramp.
using PngRowFn = std::function<void(int y, uint8_t* row)>;
Bytes MakePngRows(int w, int h, int depth, int colorType, const PngRowFn& row);
// bpp 1, 4, 8 (palette of the first colours met), 24 or 32; rle: RLE8 or RLE4 for 8 / 4.
Bytes MakeBmp(int w, int h, const PixelFn& pixel, int bpp, bool rle = false);
Bytes MakeGif(int w, int h, const PixelFn& pixel, int transparentIndex = -1);
Bytes MakeWebP(int w, int h, const PixelFn& pixel, bool lossless);

struct HeicOptions {
    bool alpha = false;
    int orientation = 1;  // the EXIF-style orientation written as HEIF's irot/imir (1: none)
    bool tenBit = false;  // 10-bit 4:2:0 of the pixels' grey (their luma), without alpha
};
// True when libheif here can both write and read HEVC (MakeHeic needs an encoder).
bool CanMakeHeic();
// An HEIC through libheif's HEVC encoder at its fastest preset; throws when it cannot.
Bytes MakeHeic(int w, int h, const PixelFn& pixel, const HeicOptions& options = {});

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// The device path ("\\img\\a.png") of a host path inside the current device root, as
// the UTF-16 text LoadImageW takes; any other path is given as it is.
std::u16string PathText(const std::filesystem::path& path);

// The CRC-32 of PNG chunks.
uint32_t Crc32(const uint8_t* data, size_t n);

// Channel distance (max over R, G, B, A) between a premultiplied surface pixel and a
// non-premultiplied colour.
int Distance(uint32_t premultiplied, uint32_t argb);

}  // namespace testimg
