// One whole process as the widget would use the toolkit: load a photo, draw it fitted
// into a box, exit. Prints the peak memory growth during load and draw, in KiB: the
// resident high-water mark (reset just before the load) less the resident size then.
// Usage: imaging_draw_once PATH BOX_W BOX_H (PATH a host file: its folder is made the
// device root and the file loaded by its device path)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <string>

#include "emulator/device/device_root.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/surface.h"

namespace {

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PATH BOX_W BOX_H\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const size_t slash = path.rfind('/');
    emu::SetDeviceRoot(slash == std::string::npos || slash == 0 ? "." : path.substr(0, slash));
    const std::string name = "\\" + path.substr(slash == std::string::npos ? 0 : slash + 1);
    const int bw = std::atoi(argv[2]), bh = std::atoi(argv[3]);
    Surface target(bw, bh);
    target.Clear(0xFFFFFFFF);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    const long before = StatusKiB("VmRSS:");
    ImagingHelper image;
    std::u16string text(name.begin(), name.end());
    if (!image.LoadImageW(text.c_str(), true, true, true)) return 1;
    // Fitted and centred as the widget places a photo.
    const int w = image.GetImageWidth(), h = image.GetImageHeight();
    int fw = bw, fh = bh;
    if (bh * w > bw * h) fh = bw * h / w; else fw = bh * w / h;
    RECT r = {(bw - fw) / 2, (bh - fh) / 2, (bw + fw) / 2, (bh + fh) / 2};
    if (!image.Draw(&target, &r, true, true)) return 1;
    std::printf("%ld\n", StatusKiB("VmHWM:") - before);
    return 0;
}
