// Structure checks of PNG, GIF, WebP and HEIF (JPEG's are in jpeg_probe.cpp).
#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "emulator/gfx/byte_source.h"
#include "emulator/gfx/heif_library.h"
#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/image_probe.h"

namespace emu {
namespace {

inline uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

bool PngDepthValid(int colorType, int depth) {
    switch (colorType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2: case 4: case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

// Samples per pixel of a PNG colour type (valid types only).
int PngChannels(int colorType) {
    switch (colorType) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;
    }
}

bool IsChunkType(const uint8_t* t) {
    for (int i = 0; i < 4; ++i) {
        uint8_t c = t[i] & 0xDF;
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

}  // namespace

bool ProbePng(ByteSource& src, ImageInfo* info) {
    *info = ImageInfo();
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    const uint64_t size = src.Size();
    uint8_t head[8];
    if (size < 8 + 25 || !src.ReadExact(0, head, 8) || std::memcmp(head, kSignature, 8) != 0)
        return false;
    // The chunks up to the first IDAT and the IEND at the tail: the CRCs of the image data
    // and of what follows it are libpng's to check while decoding.
    uint8_t tail[12];
    if (!src.ReadExact(size - 12, tail, 12) || std::memcmp(tail, kEnd, 12) != 0) return false;
    uint64_t at = 8;
    bool first = true, sawPalette = false;
    int colorType = 0;
    uint8_t body[768];
    while (true) {
        uint8_t h[8];
        if (size - at < 12 || !src.ReadExact(at, h, 8)) return false;
        const uint32_t length = Be32(h);
        const uint8_t* type = h + 4;
        if (length > 0x7FFFFFFFu || length > size - at - 12 || !IsChunkType(type)) return false;
        const bool checked = first || std::memcmp(type, "PLTE", 4) == 0 ||
                             std::memcmp(type, "IHDR", 4) == 0;
        if (checked) {
            uint8_t crcBytes[4];
            if (length > sizeof body || !src.ReadExact(at + 8, body, length) ||
                !src.ReadExact(at + 8 + length, crcBytes, 4))
                return false;
            uLong crc = crc32(crc32(0L, type, 4), body, length);
            if (crc != Be32(crcBytes)) return false;
        }
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            const uint32_t w = Be32(body), h2 = Be32(body + 4);
            const int depth = body[8];
            colorType = body[9];
            if (w == 0 || h2 == 0 || !PixelCountAllowed(w, h2)) return false;
            if (!PngDepthValid(colorType, depth) || body[10] != 0 || body[11] != 0 ||
                body[12] > 1)
                return false;
            // An interlaced image is decoded whole before it is scaled; every row is
            // inflated and converted, held or not.
            if (body[12] == 1 && !FullImageAllowed(w, h2)) return false;
            if (!DecodeWorkAllowed(w, h2, PngChannels(colorType) * depth)) return false;
            info->width = static_cast<int>(w);
            info->height = static_cast<int>(h2);
            info->hasAlpha = colorType == 4 || colorType == 6;
            first = false;
        } else if (std::memcmp(type, "IHDR", 4) == 0) {
            return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (sawPalette || length == 0 || length % 3 != 0) return false;
            sawPalette = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            info->hasAlpha = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            break;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return false;  // no image data
        } else if (!(type[0] & 0x20)) {
            return false;  // an unknown critical chunk cannot be decoded
        }
        at += 12 + uint64_t{length};
    }
    if (colorType == 3 && !sawPalette) return false;
    info->format = ImageFormat::Png;
    return true;
}

namespace {

// Skips a chain of GIF sub-blocks; false when it runs past the end.
bool SkipSubBlocks(SequentialReader& r) {
    while (true) {
        const int n = r.Byte();
        if (n < 0) return false;
        if (n == 0) return true;
        if (r.Position() + static_cast<uint64_t>(n) > r.SourceSize()) return false;
        r.Skip(static_cast<uint64_t>(n));
    }
}

}  // namespace

bool ProbeGif(ByteSource& src, ImageInfo* info) {
    *info = ImageInfo();
    uint8_t head[13];
    if (src.Size() < 13 || !src.ReadExact(0, head, 13) ||
        (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0))
        return false;
    int screenW = Le16(head + 6), screenH = Le16(head + 8);
    SequentialReader r(src, 13);
    if (head[10] & 0x80) r.Skip(3u * (2u << (head[10] & 7)));
    bool transparent = false;
    while (true) {
        const int block = r.Byte();
        if (block == 0x21) {
            const int label = r.Byte();
            if (label < 0) return false;
            uint8_t gce[2];
            if (label == 0xF9 && src.ReadExact(r.Position(), gce, 2) && gce[0] >= 4 && (gce[1] & 1))
                transparent = true;
            if (!SkipSubBlocks(r)) return false;
        } else if (block == 0x2C) {
            uint8_t d[9];
            if (!r.Read(d, 9)) return false;
            const int left = Le16(d), top = Le16(d + 2);
            const int w = Le16(d + 4), h = Le16(d + 6);
            const uint8_t flags = d[8];
            if (flags & 0x80) r.Skip(3u * (2u << (flags & 7)));
            const int minCode = r.Byte();
            if (minCode < 1 || minCode > 11 || w == 0 || h == 0) return false;
            if (!SkipSubBlocks(r)) return false;
            // The canvas is the logical screen; an empty screen takes the frame's extent.
            if (screenW == 0 || screenH == 0) {
                screenW = left + w;
                screenH = top + h;
            }
            if (!FullImageAllowed(screenW, screenH)) return false;
            info->width = screenW;
            info->height = screenH;
            info->hasAlpha = transparent || left > 0 || top > 0 || left + w < screenW ||
                             top + h < screenH;
            info->format = ImageFormat::Gif;
            return true;
        } else {
            return false;  // the trailer, garbage or the end before any image
        }
    }
}

bool ProbeWebP(ByteSource& src, ImageInfo* info) {
    *info = ImageInfo();
    const uint64_t size = src.Size();
    uint8_t riffHead[8];
    if (size < 20 || !src.ReadExact(0, riffHead, 8)) return false;
    const uint64_t riff = uint64_t{Le32(riffHead + 4)} + 8;
    if (riff > size || riff < 20) return false;
    // The features come from the chunk headers before the bitstream.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(riff, 64 * 1024)));
    if (!src.ReadExact(0, head.data(), head.size())) return false;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(head.data(), head.size(), &features) != VP8_STATUS_OK) return false;
    // libwebp decodes every pixel at full size, scaled or not (ARGB, or YUV and alpha
    // within the 4 bytes counted).
    if (features.has_animation || features.width <= 0 || features.height <= 0 ||
        !DecodeWorkAllowed(features.width, features.height, 32))
        return false;
    info->width = features.width;
    info->height = features.height;
    info->hasAlpha = features.has_alpha != 0;
    info->format = ImageFormat::WebP;
    return true;
}

bool ProbeHeif(ByteSource& src, ImageInfo* info) {
    *info = ImageInfo();
    const HeifLibrary* heif = Heif();
    if (!heif) return false;
    uint8_t head[64];
    const size_t got = src.ReadAt(0, head, sizeof head);
    if (heif->check_filetype(head, static_cast<int>(got)) != heif_filetype_yes_supported) return false;
    if (!heif->have_decoder_for_format(heif_compression_HEVC) &&
        !heif->have_decoder_for_format(heif_compression_AV1))
        return false;
    HeifSourceReader reader(src);
    heif_context* ctx = OpenHeif(*heif, &reader);
    if (!ctx) return false;
    bool ok = false;
    heif_image_handle* handle = nullptr;
    if (heif->context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        const int w = heif->image_handle_get_width(handle);
        const int h = heif->image_handle_get_height(handle);
        // libheif decodes the whole image before anything is shrunk: its image (at most 4
        // bytes a pixel at 8 bits) and the samples it works through must fit.
        if (w > 0 && h > 0 && DecodeWorkAllowed(w, h, HeifBitsPerPixel(*heif, handle))) {
            info->width = w;
            info->height = h;
            info->hasAlpha = heif->image_handle_has_alpha_channel(handle) != 0;
            info->format = ImageFormat::Heif;
            ok = true;
        }
        heif->image_handle_release(handle);
    }
    heif->context_free(ctx);
    return ok;
}

}  // namespace emu
