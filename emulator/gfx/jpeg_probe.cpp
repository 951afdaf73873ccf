#include <cstring>
#include <vector>

#include "emulator/gfx/exif_reader.h"
#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/image_probe.h"

namespace emu {
namespace {

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool IsFrameMarker(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Reads the marker at `at` (fill bytes skipped); false when it is not one or runs out.
bool ReadMarker(ByteSource& src, uint64_t* at, uint8_t* marker) {
    uint8_t b;
    if (!src.ReadExact(*at, &b, 1) || b != 0xFF) return false;
    do {
        ++*at;
        if (!src.ReadExact(*at, &b, 1)) return false;
    } while (b == 0xFF);
    ++*at;
    *marker = b;
    return true;
}

bool CheckScanHeader(const uint8_t* seg, size_t segLen, int components) {
    if (segLen < 1) return false;
    const int n = seg[0];
    return n >= 1 && n <= components && segLen == 4 + 2 * static_cast<size_t>(n);
}

// From the entropy-coded data at `at` to EOI: markers checked as before the first scan,
// scans stepped over in bounded pieces. False when the file ends before EOI.
bool WalkToEnd(ByteSource& src, uint64_t at, int components) {
    SequentialReader r(src, at);
    while (true) {
        // Entropy-coded data: stuffed 0xFF00 and restart markers belong to it.
        if (!r.SeekByte(0xFF)) return false;
        r.Skip(1);
        int next = r.Byte();
        while (next == 0xFF) next = r.Byte();
        if (next < 0) return false;
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
        if (next == 0xD9) return true;
        if (next == 0xD8 || next == 0x01 || IsFrameMarker(static_cast<uint8_t>(next)))
            return false;
        uint8_t len[2];
        if (!r.Read(len, 2)) return false;
        const size_t length = Be16(len);
        if (length < 2) return false;
        if (next == 0xDA) {
            uint8_t seg[2 + 2 * 4 + 3];
            if (length - 2 > sizeof seg || !r.Read(seg, length - 2) ||
                !CheckScanHeader(seg, length - 2, components))
                return false;
        } else {
            // Segments between scans (tables, restart intervals) are not entropy-coded.
            if (r.Position() + length - 2 > src.Size()) return false;
            r.Skip(length - 2);
            // A segment is followed by a marker, not data: look for it from here.
        }
    }
}

}  // namespace

bool ProbeJpeg(ByteSource& src, bool readExif, ImageInfo* info) {
    *info = ImageInfo();
    const uint64_t size = src.Size();
    uint8_t soi[2];
    if (size < 4 || !src.ReadExact(0, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    bool sawFrame = false, sawExif = false;
    int components = 0;
    uint64_t at = 2;
    std::vector<uint8_t> seg;
    while (true) {
        uint8_t marker;
        if (!ReadMarker(src, &at, &marker)) return false;
        if (marker == 0xD9 || marker == 0xD8 || marker == 0x00) return false;  // no scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        uint8_t len[2];
        if (!src.ReadExact(at, len, 2)) return false;
        const size_t length = Be16(len);
        if (length < 2 || length > size - at) return false;
        const size_t segLen = length - 2;
        const bool wanted = IsFrameMarker(marker) || marker == 0xDA ||
                            (marker == 0xE1 && readExif && !sawExif);
        if (wanted) {
            seg.resize(segLen);
            if (!src.ReadExact(at + 2, seg.data(), segLen)) return false;
        }
        if (IsFrameMarker(marker)) {
            // Lossless and hierarchical processes are not decoded by libjpeg.
            if (sawFrame || !(marker == 0xC0 || marker == 0xC1 || marker == 0xC2 ||
                              marker == 0xC9 || marker == 0xCA))
                return false;
            if (segLen < 6) return false;
            const int precision = seg[0];
            const int height = Be16(&seg[1]), width = Be16(&seg[3]);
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
            if (!sawFrame || !CheckScanHeader(seg.data(), segLen, components)) return false;
            at += length;
            break;
        } else if (wanted && segLen > 6 && std::memcmp(seg.data(), "Exif\0\0", 6) == 0) {
            sawExif = true;
            ExifInfo exif;
            if (ReadExif(seg.data() + 6, segLen - 6, &exif)) {
                info->orientation = exif.orientation;
                if (exif.thumbnailLength > 0 && exif.thumbnailOffset <= segLen - 6 &&
                    exif.thumbnailLength <= segLen - 6 - exif.thumbnailOffset) {
                    const uint64_t off = at + 2 + 6 + exif.thumbnailOffset;
                    MemorySource bytes(seg.data() + 6 + exif.thumbnailOffset, exif.thumbnailLength);
                    ImageInfo thumb;
                    if (ProbeJpeg(bytes, false, &thumb) && !thumb.progressive) {
                        info->thumbnailOffset = static_cast<size_t>(off);
                        info->thumbnailLength = exif.thumbnailLength;
                        info->thumbnailWidth = thumb.width;
                        info->thumbnailHeight = thumb.height;
                    }
                }
            }
        }
        at += length;
    }
    // The end marker at the tail ends a whole file; only a file without it (data after its
    // end, or a cut) has its scans walked to find where it ends.
    uint8_t tail[2];
    const bool endsWell = src.ReadExact(size - 2, tail, 2) && tail[0] == 0xFF && tail[1] == 0xD9;
    if (!endsWell && !WalkToEnd(src, at, components)) return false;
    info->format = ImageFormat::Jpeg;
    return true;
}

bool ProbeJpeg(const uint8_t* data, size_t size, bool readExif, ImageInfo* info) {
    MemorySource src(data, size);
    return ProbeJpeg(src, readExif, info);
}

}  // namespace emu
