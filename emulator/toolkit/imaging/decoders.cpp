// WebP (libwebp, scaled while decoding) and HEIF (libheif) decoders, and the dispatch.
#include <webp/decode.h>

#include <algorithm>
#include <cmath>

#include "emulator/toolkit/imaging/bmp_reader.h"
#include "emulator/toolkit/imaging/decoders.h"
#include "emulator/toolkit/imaging/heif_library.h"
#include "emulator/toolkit/imaging/image_limits.h"
#include "emulator/toolkit/imaging/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {

bool DecodeWebP(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return false;
    const int w = config.input.width, h = config.input.height;
    if (!PixelCountAllowed(w, h) || config.input.has_animation) return false;
    int ow = w, oh = h;
    if (targetW > 0 && targetH > 0 && targetW < w && targetH < h) {
        // libwebp's rescaler averages areas; the result still covers the target.
        double s = std::max(static_cast<double>(targetW) / w, static_cast<double>(targetH) / h);
        ow = std::min(w, static_cast<int>(std::ceil(w * s)));
        oh = std::min(h, static_cast<int>(std::ceil(h * s)));
        config.options.use_scaling = 1;
        config.options.scaled_width = ow;
        config.options.scaled_height = oh;
    }
    if (!out->Resize(ow, oh)) return false;
    config.output.colorspace = MODE_bgrA;  // premultiplied, the byte order of ARGB words
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(out->Pixels());
    config.output.u.RGBA.stride = out->Stride() * 4;
    config.output.u.RGBA.size = static_cast<size_t>(out->Stride()) * 4 * oh;
    const bool ok = WebPDecode(data, size, &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    if (!ok) out->Resize(0, 0);
    return ok;
}

bool DecodeHeif(const uint8_t* data, size_t size, Surface* out) {
    const HeifLibrary* heif = Heif();
    if (!heif) return false;
    heif_context* ctx = heif->context_alloc();
    if (!ctx) return false;
    bool ok = false;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif->decoding_options_alloc();
    if (options &&
        heif->context_read_from_memory_without_copy(ctx, data, size, nullptr).code == heif_error_Ok &&
        heif->context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
        PixelCountAllowed(heif->image_handle_get_width(handle), heif->image_handle_get_height(handle)) &&
        heif->decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                           options).code == heif_error_Ok) {
        const int w = heif->image_get_width(image, heif_channel_interleaved);
        const int h = heif->image_get_height(image, heif_channel_interleaved);
        int stride = 0;
        const uint8_t* plane = heif->image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        if (plane && w > 0 && h > 0 && out->Resize(w, h)) {
            for (int y = 0; y < h; ++y) {
                const uint8_t* in = plane + static_cast<ptrdiff_t>(y) * stride;
                uint32_t* row = out->Row(y);
                for (int x = 0; x < w; ++x, in += 4)
                    row[x] = Premultiply(uint32_t{in[3]} << 24 | uint32_t{in[0]} << 16 |
                                         uint32_t{in[1]} << 8 | in[2]);
            }
            ok = true;
        }
    }
    if (image) heif->image_release(image);
    if (handle) heif->image_handle_release(handle);
    if (options) heif->decoding_options_free(options);
    heif->context_free(ctx);
    if (!ok) out->Resize(0, 0);
    return ok;
}

bool DecodeImage(const uint8_t* data, size_t size, const ImageInfo& info, int targetW,
                 int targetH, Surface* out) {
    switch (info.format) {
        case ImageFormat::Jpeg: return DecodeJpeg(data, size, targetW, targetH, out);
        case ImageFormat::Png: return DecodePng(data, size, targetW, targetH, out);
        case ImageFormat::Gif: return DecodeGif(data, size, out);
        case ImageFormat::Bmp: return DecodeBmp(data, size, out);
        case ImageFormat::WebP: return DecodeWebP(data, size, targetW, targetH, out);
        case ImageFormat::Heif: return DecodeHeif(data, size, out);
        default: return false;
    }
}

}  // namespace emu
