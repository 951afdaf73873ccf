// Decoders of each format into premultiplied ARGB surfaces, from bytes in memory. Each
// returns false (out left empty) on any fault; none throws, none leaks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emulator/toolkit/imaging/image_probe.h"

class Surface;

namespace emu {

// Decodes an image that ProbeImage accepted. Formats that can scale while decoding decode
// to the smallest size that still covers targetW x targetH (stored orientation; 0 x 0 for
// the full size): JPEG by its DCT scaling, WebP by its rescaler, non-interlaced PNG by
// area averaging row by row (exactly to the target along each shrinking axis). Others
// decode at full size. HEIF comes out with its transformations applied.
bool DecodeImage(const uint8_t* data, size_t size, const ImageInfo& info, int targetW,
                 int targetH, Surface* out);

// libjpeg-turbo; any libjpeg warning fails the decode. CMYK and YCCK are converted.
bool DecodeJpeg(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out);
bool DecodePng(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out);
bool DecodeGif(const uint8_t* data, size_t size, Surface* out);
bool DecodeWebP(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out);
bool DecodeHeif(const uint8_t* data, size_t size, Surface* out);

}  // namespace emu
