#include <cstring>

#include "emulator/toolkit/imaging/exif_reader.h"
#include "emulator/toolkit/imaging/image_limits.h"
#include "emulator/toolkit/imaging/image_probe.h"

namespace emu {
namespace {

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Skips entropy-coded data from `at`; returns the offset of the next marker's 0xFF, or
// size when the data runs to the end. Stuffed 0xFF00 and restart markers belong to it.
size_t SkipScan(const uint8_t* data, size_t size, size_t at) {
    while (at < size) {
        const void* hit = std::memchr(data + at, 0xFF, size - at);
        if (!hit) return size;
        size_t p = static_cast<const uint8_t*>(hit) - data;
        if (p + 1 >= size) return size;
        uint8_t next = data[p + 1];
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
            at = p + 2;
        } else if (next == 0xFF) {
            at = p + 1;  // fill bytes before a marker
        } else {
            return p;
        }
    }
    return size;
}

}  // namespace

bool ProbeJpeg(const uint8_t* data, size_t size, bool readExif, ImageInfo* info) {
    *info = ImageInfo();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    bool sawFrame = false, sawScan = false, sawExif = false;
    int components = 0;
    size_t at = 2;
    while (true) {
        if (at >= size || data[at] != 0xFF) return false;
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) return false;
        const uint8_t marker = data[at++];
        if (marker == 0xD9) break;
        if (marker == 0xD8 || marker == 0x00) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (size - at < 2) return false;
        const size_t length = Be16(data + at);
        if (length < 2 || length > size - at) return false;
        const uint8_t* seg = data + at + 2;
        const size_t segLen = length - 2;

        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                             marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            // Lossless and hierarchical processes are not decoded by libjpeg.
            if (sawFrame || !(marker == 0xC0 || marker == 0xC1 || marker == 0xC2 ||
                              marker == 0xC9 || marker == 0xCA))
                return false;
            if (segLen < 6) return false;
            const int precision = seg[0];
            const int height = Be16(seg + 1), width = Be16(seg + 3);
            components = seg[5];
            if (precision != 8 || width == 0 || height == 0) return false;
            if (!(components == 1 || components == 3 || components == 4)) return false;
            if (segLen != 6 + 3 * static_cast<size_t>(components)) return false;
            if (!PixelCountAllowed(width, height)) return false;
            info->width = width;
            info->height = height;
            info->progressive = marker == 0xC2 || marker == 0xCA;
            sawFrame = true;
        } else if (marker == 0xDA) {
            if (!sawFrame || segLen < 1) return false;
            const int n = seg[0];
            if (n < 1 || n > components || segLen != 4 + 2 * static_cast<size_t>(n))
                return false;
            sawScan = true;
            at = SkipScan(data, size, at + length);
            continue;
        } else if (marker == 0xE1 && readExif && !sawExif && segLen > 6 &&
                   std::memcmp(seg, "Exif\0\0", 6) == 0) {
            sawExif = true;
            ExifInfo exif;
            if (ReadExif(seg + 6, segLen - 6, &exif)) {
                info->orientation = exif.orientation;
                if (exif.thumbnailLength > 0) {
                    size_t off = static_cast<size_t>(seg + 6 - data) + exif.thumbnailOffset;
                    ImageInfo thumb;
                    if (ProbeJpeg(data + off, exif.thumbnailLength, false, &thumb) &&
                        !thumb.progressive) {
                        info->thumbnailOffset = off;
                        info->thumbnailLength = exif.thumbnailLength;
                        info->thumbnailWidth = thumb.width;
                        info->thumbnailHeight = thumb.height;
                    }
                }
            }
        }
        at += length;
    }
    if (!sawFrame || !sawScan) return false;
    info->format = ImageFormat::Jpeg;
    return true;
}

}  // namespace emu
