// The decoder entries: probe, decode at a scale and draw, as Draw does, on arbitrary
// files (libjpeg-turbo, libpng, giflib, libwebp, libheif and our own readers).
#include "emulator/gfx/decoders.h"
#include "emulator/gfx/resampler.h"
#include "platform/toolkit/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    emu::ImageInfo info;
    if (!emu::ProbeImage(data, size, &info)) return 0;
    // Keeps each run quick; the limits themselves are the probe fuzzer's.
    if (static_cast<int64_t>(info.width) * info.height > 4 * 1024 * 1024) return 0;
    const int target = 1 + data[size - 1] % 48;
    Surface decoded;
    if (!emu::DecodeImage(data, size, info, target, target, &decoded)) return 0;
    Surface canvas(40, 30);
    emu::DrawScaled(canvas, {-3, 2, 37, 2 + target}, decoded, info.orientation, size % 2 == 0);
    return 0;
}
