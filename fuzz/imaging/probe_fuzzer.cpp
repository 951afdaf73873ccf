// The structure checks of every format: accepted files have sizes within the limits and
// a thumbnail inside the file.
#include <cstdlib>

#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/image_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emu::ImageInfo info;
    if (!emu::ProbeImage(data, size, &info)) return 0;
    if (info.width <= 0 || info.height <= 0 || !emu::PixelCountAllowed(info.width, info.height))
        std::abort();
    if (info.orientation < 1 || info.orientation > 8) std::abort();
    if (info.thumbnailLength > 0 &&
        (info.thumbnailOffset > size || info.thumbnailLength > size - info.thumbnailOffset))
        std::abort();
    return 0;
}
