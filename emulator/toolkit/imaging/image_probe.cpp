#include "emulator/toolkit/imaging/image_probe.h"

#include <cstring>

#include "emulator/toolkit/imaging/bmp_reader.h"

namespace emu {

bool ProbeImage(const uint8_t* data, size_t size, ImageInfo* info) {
    *info = ImageInfo();
    if (!data || size < 12) return false;
    if (data[0] == 0xFF && data[1] == 0xD8) return ProbeJpeg(data, size, true, info);
    if (std::memcmp(data, "\x89PNG", 4) == 0) return ProbePng(data, size, info);
    if (std::memcmp(data, "GIF8", 4) == 0) return ProbeGif(data, size, info);
    if (data[0] == 'B' && data[1] == 'M') {
        BmpHeader header;
        if (!ParseBmpHeader(data, size, &header)) return false;
        info->format = ImageFormat::Bmp;
        info->width = header.width;
        info->height = header.height;
        info->hasAlpha = header.alphaMask != 0;
        return true;
    }
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ProbeWebP(data, size, info);
    if (std::memcmp(data + 4, "ftyp", 4) == 0) return ProbeHeif(data, size, info);
    return false;
}

}  // namespace emu
