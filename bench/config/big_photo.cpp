#include "bench/config/big_photo.h"

#include "emulator/gfx/jpeg_writer.h"

namespace benchphotos {

bool WriteBigJpeg(const std::string& path, int width, int height) {
    unsigned seed = 12345;
    emu::JpegWriteOptions o;
    o.quality = 85;
    return emu::WriteJpegFile(path, width, height, [&](int y, uint32_t* row) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 15) - 8;
            auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            row[x] = clamp(x * 255 / width + noise) << 16 | clamp(y * 255 / height + noise) << 8 |
                     clamp(((x / 64 + y / 64) & 1) * 80 + 90 + noise);
        }
    }, o);
}

}  // namespace benchphotos
