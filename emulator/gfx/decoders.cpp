// The WebP decoder (libwebp, scaled while decoding), the bitmap reader's source, and the
// dispatch.
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "emulator/gfx/bmp_reader.h"
#include "emulator/gfx/decoders.h"
#include "emulator/gfx/image_limits.h"
#include "platform/toolkit/surface.h"

namespace emu {

namespace {

// The bytes of a format decoded from memory, read whole; at most `limit` of them.
bool ReadWhole(ByteSource& source, uint64_t length, std::vector<uint8_t>* bytes,
               std::string* error) {
    // Checked before the buffer is sized, so a large length is refused without allocating for it.
    if (length > static_cast<uint64_t>(kDecodeBudgetBytes)) {
        if (error) *error = "over the decode budget";
        return false;
    }
    bytes->resize(static_cast<size_t>(length));
    if (!source.ReadExact(0, bytes->data(), bytes->size())) {
        if (error) *error = "file ends early";
        return false;
    }
    return true;
}

inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Decodes straight into out's pixels, so the surface is sized before libwebp runs and must not be
// resized until it finishes. Animated files are refused.
bool DecodeWebPBytes(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out,
                     std::string* error) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return false;
    const int w = config.input.width, h = config.input.height;
    if (config.input.has_animation) return false;
    // Its rescaler works through every full-size pixel.
    if (!DecodeWorkAllowed(w, h, 32)) {
        if (error) *error = "over the decode work bound";
        return false;
    }
    int ow = w, oh = h;
    // Scaling is used only when the target is smaller in both directions; otherwise the picture is
    // decoded at its own size.
    if (targetW > 0 && targetH > 0 && targetW < w && targetH < h) {
        // libwebp's rescaler averages areas; the result still covers the target.
        double s = std::max(static_cast<double>(targetW) / w, static_cast<double>(targetH) / h);
        // The larger ratio is applied to both sides, so neither falls below the target: 4096 x
        // 2048 for 512 x 512 gives max(0.125, 0.25) and thus 1024 x 512. The min keeps rounding up
        // from exceeding the source.
        ow = std::min(w, static_cast<int>(std::ceil(w * s)));
        oh = std::min(h, static_cast<int>(std::ceil(h * s)));
        config.options.use_scaling = 1;
        config.options.scaled_width = ow;
        config.options.scaled_height = oh;
    }
    // The budget is applied to the output size, so a picture too large to hold whole can still
    // pass when it is scaled down.
    if (!FullImageAllowed(ow, oh)) {
        if (error) *error = "over the decode budget";
        return false;
    }
    if (!out->Resize(ow, oh)) return false;
    config.output.colorspace = MODE_bgrA;  // premultiplied, the byte order of ARGB words
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(out->Pixels());
    // The surface counts its stride in pixels, libwebp in bytes, hence the factor 4.
    config.output.u.RGBA.stride = out->Stride() * 4;
    config.output.u.RGBA.size = static_cast<size_t>(out->Stride()) * 4 * oh;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    const bool ok = status == VP8_STATUS_OK;
    if (!ok && error) *error = "libwebp status " + std::to_string(static_cast<int>(status));
    // With external memory this does not free the pixels, which still belong to the surface.
    WebPFreeDecBuffer(&config.output);
    // A failed decode may have written some rows already; emptying the surface discards them.
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace

bool DecodeWebP(ByteSource& source, int targetW, int targetH, Surface* out, std::string* error) {
    // libwebp decodes from memory: the RIFF's bytes, no more.
    uint8_t head[8];
    std::vector<uint8_t> bytes;
    // The RIFF size at byte 4 leaves out the 8 bytes before its payload, so a stated 1000 means
    // 1008 to read. The sum is 64-bit to keep a huge size from wrapping, and the minimum stops at
    // the source's end when the header claims more.
    if (!source.ReadExact(0, head, 8) ||
        !ReadWhole(source, std::min<uint64_t>(uint64_t{Le32(head + 4)} + 8, source.Size()), &bytes,
                   error))
        return false;
    return DecodeWebPBytes(bytes.data(), bytes.size(), targetW, targetH, out, error);
}

bool DecodeBmpFrom(ByteSource& source, Surface* out, std::string* error) {
    // The header and palette are judged from at most the first 64 KiB, with the pixel data checked
    // against the full source size. This refuses a bad file before its pixels are read.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(source.Size(), 64 * 1024)));
    BmpHeader h;
    if (!source.ReadExact(0, head.data(), head.size()) ||
        !ParseBmpHeader(head.data(), head.size(), source.Size(), &h) ||
        !FullImageAllowed(h.width, h.height)) {
        if (error) *error = "refused";
        return false;
    }
    // Uncompressed rows end where the header says; run-length data has no stated end.
    uint64_t length = source.Size();
    // For 5 x 2 pixels at 24 bits with data at 54, the length is 54 + 16 * 2 = 86, and whatever
    // follows is not read. The row formula must match RowBytes, since DecodeBmp parses the header
    // again with this length as the file size.
    if (h.compression == 0 || h.compression == 3 || h.compression == 6)
        length = h.dataOffset + ((static_cast<uint64_t>(h.width) * h.bitsPerPixel + 31) / 32) * 4 *
                                    static_cast<uint64_t>(h.height);
    std::vector<uint8_t> bytes;
    if (!ReadWhole(source, length, &bytes, error)) return false;
    if (!DecodeBmp(bytes.data(), bytes.size(), out)) {
        if (error) *error = "broken bitmap data";
        return false;
    }
    return true;
}

// The format comes from info and is not detected again, so info must describe this same source.
// The GIF and bitmap decoders are not given the target; a bitmap comes out at full size and the
// caller has to scale it. An unlisted format fails without setting error.
bool DecodeImage(ByteSource& source, const ImageInfo& info, int targetW, int targetH,
                 Surface* out, std::string* error) {
    switch (info.format) {
        case ImageFormat::Jpeg: return DecodeJpeg(source, targetW, targetH, out, error);
        case ImageFormat::Png: return DecodePng(source, targetW, targetH, out, error);
        case ImageFormat::Gif: return DecodeGif(source, out, error);
        case ImageFormat::Bmp: return DecodeBmpFrom(source, out, error);
        case ImageFormat::WebP: return DecodeWebP(source, targetW, targetH, out, error);
        case ImageFormat::Heif: return DecodeHeif(source, targetW, targetH, out, error);
        default: return false;
    }
}

// The wrapper only borrows the bytes, which must stay valid until the call returns.
bool DecodeJpeg(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out,
                std::string* error) {
    MemorySource source(data, size);
    return DecodeJpeg(source, targetW, targetH, out, error);
}

bool DecodePng(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out,
               std::string* error) {
    MemorySource source(data, size);
    return DecodePng(source, targetW, targetH, out, error);
}

bool DecodeImage(const uint8_t* data, size_t size, const ImageInfo& info, int targetW,
                 int targetH, Surface* out, std::string* error) {
    MemorySource source(data, size);
    return DecodeImage(source, info, targetW, targetH, out, error);
}

}  // namespace emu
