// The BMP reader: headers, palettes, bit fields and RLE runs of arbitrary files.
#include <cstdlib>

#include "emulator/gfx/bmp_reader.h"
#include "platform/toolkit/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emu::BmpHeader header;
    if (!emu::ParseBmpHeader(data, size, &header)) return 0;
    // Keeps each run quick; the limits themselves are the probe fuzzer's.
    if (static_cast<int64_t>(header.width) * header.height > 4 * 1024 * 1024) return 0;
    Surface out;
    if (emu::DecodeBmp(data, size, &out) &&
        (out.Width() != header.width || out.Height() != header.height))
        std::abort();
    return 0;
}
