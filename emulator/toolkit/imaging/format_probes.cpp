// Structure checks of PNG, GIF, WebP and HEIF (JPEG's are in jpeg_probe.cpp).
#include <webp/decode.h>
#include <zlib.h>

#include <cstring>

#include "emulator/toolkit/imaging/heif_library.h"
#include "emulator/toolkit/imaging/image_limits.h"
#include "emulator/toolkit/imaging/image_probe.h"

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

bool IsChunkType(const uint8_t* t) {
    for (int i = 0; i < 4; ++i) {
        uint8_t c = t[i] & 0xDF;
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

// Skips a chain of GIF sub-blocks at `at`; false when it runs past the end.
bool SkipSubBlocks(const uint8_t* data, size_t size, size_t* at) {
    while (true) {
        if (*at >= size) return false;
        size_t n = data[*at];
        ++*at;
        if (n == 0) return true;
        if (n > size - *at) return false;
        *at += n;
    }
}

}  // namespace

bool ProbePng(const uint8_t* data, size_t size, ImageInfo* info) {
    *info = ImageInfo();
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
    size_t at = 8;
    bool first = true, sawPalette = false, sawData = false, dataEnded = false;
    int colorType = 0;
    while (true) {
        if (size - at < 12) return false;
        const uint32_t length = Be32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > 0x7FFFFFFFu || length > size - at - 12 || !IsChunkType(type)) return false;
        const uint8_t* body = type + 4;
        uLong crc = crc32(0L, type, 4 + length);
        if (crc != Be32(body + length)) return false;

        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return false;
            const uint32_t w = Be32(body), h = Be32(body + 4);
            const int depth = body[8];
            colorType = body[9];
            if (w == 0 || h == 0 || !PixelCountAllowed(w, h)) return false;
            if (!PngDepthValid(colorType, depth) || body[10] != 0 || body[11] != 0 ||
                body[12] > 1)
                return false;
            info->width = static_cast<int>(w);
            info->height = static_cast<int>(h);
            info->hasAlpha = colorType == 4 || colorType == 6;
            first = false;
        } else if (std::memcmp(type, "IHDR", 4) == 0) {
            return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (sawPalette || sawData || length == 0 || length % 3 != 0 || length > 768)
                return false;
            sawPalette = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            info->hasAlpha = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        } else if (isData) {
            if (dataEnded) return false;  // IDAT chunks must be consecutive
            sawData = true;
        } else if (!(type[0] & 0x20)) {
            return false;  // an unknown critical chunk cannot be decoded
        }
        if (sawData && !isData) dataEnded = true;
        at += 12 + length;
    }
    if (!sawData || (colorType == 3 && !sawPalette)) return false;
    info->format = ImageFormat::Png;
    return true;
}

bool ProbeGif(const uint8_t* data, size_t size, ImageInfo* info) {
    *info = ImageInfo();
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return false;
    int screenW = Le16(data + 6), screenH = Le16(data + 8);
    size_t at = 13;
    if (data[10] & 0x80) at += 3u * (2u << (data[10] & 7));
    bool transparent = false;
    while (true) {
        if (at >= size) return false;
        const uint8_t block = data[at++];
        if (block == 0x21) {
            if (at >= size) return false;
            const uint8_t label = data[at++];
            if (label == 0xF9 && at + 2 < size && data[at] >= 4 && (data[at + 1] & 1))
                transparent = true;
            if (!SkipSubBlocks(data, size, &at)) return false;
        } else if (block == 0x2C) {
            if (size - at < 9) return false;
            const int left = Le16(data + at), top = Le16(data + at + 2);
            const int w = Le16(data + at + 4), h = Le16(data + at + 6);
            const uint8_t flags = data[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u * (2u << (flags & 7));
            if (at >= size) return false;
            const int minCode = data[at++];
            if (minCode < 1 || minCode > 11 || w == 0 || h == 0) return false;
            if (!SkipSubBlocks(data, size, &at)) return false;
            // The canvas is the logical screen; an empty screen takes the frame's extent.
            if (screenW == 0 || screenH == 0) {
                screenW = left + w;
                screenH = top + h;
            }
            if (!PixelCountAllowed(screenW, screenH)) return false;
            info->width = screenW;
            info->height = screenH;
            info->hasAlpha = transparent || left > 0 || top > 0 || left + w < screenW ||
                             top + h < screenH;
            info->format = ImageFormat::Gif;
            return true;
        } else {
            return false;  // the trailer or garbage before any image
        }
    }
}

bool ProbeWebP(const uint8_t* data, size_t size, ImageInfo* info) {
    *info = ImageInfo();
    if (size < 20) return false;
    const uint64_t riff = uint64_t{Le32(data + 4)} + 8;
    if (riff > size || riff < 20) return false;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, static_cast<size_t>(riff), &features) != VP8_STATUS_OK)
        return false;
    if (features.has_animation || features.width <= 0 || features.height <= 0 ||
        !PixelCountAllowed(features.width, features.height))
        return false;
    info->width = features.width;
    info->height = features.height;
    info->hasAlpha = features.has_alpha != 0;
    info->format = ImageFormat::WebP;
    return true;
}

bool ProbeHeif(const uint8_t* data, size_t size, ImageInfo* info) {
    *info = ImageInfo();
    const HeifLibrary* heif = Heif();
    if (!heif) return false;
    const int head = static_cast<int>(size < 64 ? size : 64);
    if (heif->check_filetype(data, head) != heif_filetype_yes_supported) return false;
    if (!heif->have_decoder_for_format(heif_compression_HEVC) &&
        !heif->have_decoder_for_format(heif_compression_AV1))
        return false;
    heif_context* ctx = heif->context_alloc();
    if (!ctx) return false;
    bool ok = false;
    heif_image_handle* handle = nullptr;
    if (heif->context_read_from_memory_without_copy(ctx, data, size, nullptr).code == heif_error_Ok &&
        heif->context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        const int w = heif->image_handle_get_width(handle);
        const int h = heif->image_handle_get_height(handle);
        if (w > 0 && h > 0 && PixelCountAllowed(w, h)) {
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
