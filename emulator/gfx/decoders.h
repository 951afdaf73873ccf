// Decoders of each format into premultiplied ARGB surfaces, reading a source in bounded
// pieces. Each returns false (out left empty) on any fault, the library's message in
// *error when given; none throws, none leaks, none writes to the terminal. Every decode
// keeps within the decode budget (image_limits.h); one over it is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "emulator/gfx/byte_source.h"
#include "emulator/gfx/image_probe.h"

class Surface;

namespace emu {

// Decodes an image that ProbeImage accepted. Formats that can scale while decoding decode
// to the smallest size that still covers targetW x targetH (stored orientation; 0 x 0 for
// the full size): JPEG by its DCT scaling, WebP by its rescaler, non-interlaced PNG by
// area averaging row by row, HEIF by area averaging the rows of libheif's image (both
// exactly to the target along each shrinking axis). Others decode at full size. HEIF
// comes out with its transformations applied.
bool DecodeImage(ByteSource& source, const ImageInfo& info, int targetW, int targetH,
                 Surface* out, std::string* error = nullptr);
bool DecodeImage(const uint8_t* data, size_t size, const ImageInfo& info, int targetW,
                 int targetH, Surface* out, std::string* error = nullptr);

// libjpeg-turbo; any libjpeg warning fails the decode. CMYK and YCCK are converted.
bool DecodeJpeg(ByteSource& source, int targetW, int targetH, Surface* out,
                std::string* error = nullptr);
bool DecodePng(ByteSource& source, int targetW, int targetH, Surface* out,
               std::string* error = nullptr);
// The same from bytes in memory.
bool DecodeJpeg(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out,
                std::string* error = nullptr);
bool DecodePng(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out,
               std::string* error = nullptr);
bool DecodeGif(ByteSource& source, Surface* out, std::string* error = nullptr);
bool DecodeWebP(ByteSource& source, int targetW, int targetH, Surface* out,
                std::string* error = nullptr);
bool DecodeHeif(ByteSource& source, int targetW, int targetH, Surface* out,
                std::string* error = nullptr);
// The bitmap's bytes are read whole (bounded by its pixels) for our reader.
bool DecodeBmpFrom(ByteSource& source, Surface* out, std::string* error = nullptr);

}  // namespace emu
