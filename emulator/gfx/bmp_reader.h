// A small reader of Windows bitmaps: 1, 4, 8 (palette), 16, 24, 32 bits per pixel,
// uncompressed, bit fields, RLE8 and RLE4; OS/2 core headers too. Fuzzed (fuzz/imaging).
#pragma once

#include <cstddef>
#include <cstdint>

class Surface;

namespace emu {

struct BmpHeader {
    int width = 0;
    int height = 0;            // positive; topDown tells the row order
    bool topDown = false;
    int bitsPerPixel = 0;
    int compression = 0;       // 0 none, 1 RLE8, 2 RLE4, 3/6 bit fields
    size_t dataOffset = 0;
    size_t paletteOffset = 0;
    int paletteCount = 0;
    int paletteEntrySize = 4;  // 3 in core headers
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

// Checks the headers, the palette and (uncompressed) the pixel data against the file's
// size. False when refused.
bool ParseBmpHeader(const uint8_t* data, size_t size, BmpHeader* header);
// The same on the file's first `size` bytes, with the pixel data checked against fileSize.
bool ParseBmpHeader(const uint8_t* data, size_t size, uint64_t fileSize, BmpHeader* header);

// Decodes the whole bitmap into out (premultiplied ARGB, its own size). False when the
// file is refused, its pixels exceed the decode budget or the RLE data is broken; out is
// then empty.
bool DecodeBmp(const uint8_t* data, size_t size, Surface* out);

}  // namespace emu
