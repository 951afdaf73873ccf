// The EXIF reader on arbitrary blocks: never reads outside, results always in range.
#include <cstdlib>

#include "emulator/gfx/exif_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emu::ExifInfo info;
    emu::ReadExif(data, size, &info);
    if (info.orientation < 1 || info.orientation > 8) std::abort();
    if (info.thumbnailLength > 0 &&
        (info.thumbnailOffset > size || info.thumbnailLength > size - info.thumbnailOffset))
        std::abort();
    return 0;
}
