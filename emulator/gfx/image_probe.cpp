/*
 * Tells an image's format from its first 12 bytes and hands the source to the probe for that
 * format; BMP alone is checked here. When nothing matches, the answer is false and info keeps its
 * defaults.
 */
#include "emulator/gfx/image_probe.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "emulator/gfx/bmp_reader.h"
#include "emulator/gfx/image_limits.h"

namespace emu {

bool ProbeImage(ByteSource& src, ImageInfo* info) {
    *info = ImageInfo();
    uint8_t data[12];
    // The WEBP test reads up to byte 11, so a file under 12 bytes is refused whatever its format.
    if (src.Size() < 12 || !src.ReadExact(0, data, 12)) return false;
    if (data[0] == 0xFF && data[1] == 0xD8) return ProbeJpeg(src, true, info);
    if (std::memcmp(data, "\x89PNG", 4) == 0) return ProbePng(src, info);
    if (std::memcmp(data, "GIF8", 4) == 0) return ProbeGif(src, info);
    if (data[0] == 'B' && data[1] == 'M') {
        // Headers, masks and palette lie in the first few KiB.
        std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(src.Size(), 64 * 1024)));
        if (!src.ReadExact(0, head.data(), head.size())) return false;
        BmpHeader header;
        // The file's full size goes in beside the head's, as pixel data may lie past the part
        // read. A 5120 x 4096 picture takes exactly 80 MiB and still passes.
        if (!ParseBmpHeader(head.data(), head.size(), src.Size(), &header) ||
            !FullImageAllowed(header.width, header.height))
            return false;
        info->format = ImageFormat::Bmp;
        info->width = header.width;
        info->height = header.height;
        info->hasAlpha = header.alphaMask != 0;
        return true;
    }
    if (std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return ProbeWebP(src, info);
    if (std::memcmp(data + 4, "ftyp", 4) == 0) return ProbeHeif(src, info);
    return false;
}

bool ProbeImage(const uint8_t* data, size_t size, ImageInfo* info) {
    MemorySource src(data, size);
    return ProbeImage(src, info);
}

}  // namespace emu
