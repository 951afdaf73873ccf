#include "tests/imaging/test_images.h"

#include "emulator/device/device_root.h"

#include <gif_lib.h>
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <vector>

#include "emulator/gfx/jpeg_writer.h"
#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace testimg {
namespace {

void Put16(Bytes& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

Bytes MakeExifBlock(int orientation, const Bytes& thumbnail) {
    return emu::MakeExifBlock(orientation, thumbnail);
}

Bytes MakeJpeg(int w, int h, const PixelFn& pixel, const JpegOptions& o) {
    emu::JpegWriteOptions jo;
    jo.quality = o.quality;
    jo.progressive = o.progressive;
    jo.arithmetic = o.arithmetic;
    jo.grey = o.grey;
    jo.cmyk = o.cmyk;
    jo.fullChroma = o.fullChroma;
    jo.jfif = false;
    if (o.orientation > 0 || !o.thumbnail.empty())
        jo.app1 = emu::MakeExifBlock(o.orientation > 0 ? o.orientation : 1, o.thumbnail);
    Bytes bytes;
    const bool ok = emu::EncodeJpeg(w, h, [&](int y, uint32_t* row) {
        for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
    }, jo, bytes);
    if (!ok) throw std::runtime_error("JPEG encoding failed");
    return bytes;
}

Bytes MakePng(int w, int h, const PixelFn& pixel) {
    png_image img = {};
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            uint8_t* q = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = p >> 16, q[1] = p >> 8, q[2] = p, q[3] = p >> 24;
        }
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
    Bytes bytes(size);
    if (!png_image_write_to_memory(&img, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png write");
    bytes.resize(size);
    return bytes;
}

namespace {
void PngAppend(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
}  // namespace

Bytes MakePngRows(int w, int h, int depth, int colorType, const PngRowFn& fill) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes bytes;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png write");
    }
    png_set_write_fn(png, &bytes, PngAppend, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, w, h, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {png_byte(i), png_byte(i), png_byte(i)};
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 1 << std::min(depth, 8));
    png_write_info(png, info);
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        fill(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

Bytes MakeBmp(int w, int h, const PixelFn& pixel, int bpp, bool rle) {
    std::vector<uint32_t> palette;
    std::map<uint32_t, int> index;
    auto indexOf = [&](uint32_t c) {
        c |= 0xFF000000u;
        auto it = index.find(c);
        if (it != index.end()) return it->second;
        int i = static_cast<int>(palette.size());
        if (i >= (1 << bpp)) return 0;
        palette.push_back(c);
        index[c] = i;
        return i;
    };
    Bytes pixels;
    const size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        if (rle) {
            // One encoded run per pixel pair of equal colour; simple and valid.
            for (int x = 0; x < w;) {
                int i = indexOf(pixel(x, y));
                int n = 1;
                while (x + n < w && n < 254 && indexOf(pixel(x + n, y)) == i) ++n;
                pixels.push_back(static_cast<uint8_t>(n));
                pixels.push_back(static_cast<uint8_t>(bpp == 4 ? (i << 4 | i) : i));
                x += n;
            }
            pixels.push_back(0);
            pixels.push_back(y == 0 ? 1 : 0);
            continue;
        }
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            if (bpp <= 8) {
                int i = indexOf(p);
                int perByte = 8 / bpp;
                row[x / perByte] |= static_cast<uint8_t>(i << (8 - bpp * (x % perByte + 1)));
            } else {
                uint8_t* q = &row[static_cast<size_t>(x) * (bpp / 8)];
                q[0] = p, q[1] = p >> 8, q[2] = p >> 16;
                if (bpp == 32) q[3] = p >> 24;
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    const bool bitfields = bpp == 32;
    const uint32_t dib = bitfields ? 108 : 40;
    const uint32_t paletteBytes = bpp <= 8 ? (1u << bpp) * 4 : 0;
    const uint32_t offset = 14 + dib + paletteBytes;
    Bytes b = {'B', 'M'};
    Put32(b, offset + static_cast<uint32_t>(pixels.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, dib);
    Put32(b, w);
    Put32(b, h);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(bpp));
    Put32(b, rle ? (bpp == 8 ? 1 : 2) : bitfields ? 3 : 0);
    Put32(b, static_cast<uint32_t>(pixels.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, bpp <= 8 ? (1u << bpp) : 0);
    Put32(b, 0);
    if (bitfields) {
        Put32(b, 0x00FF0000);
        Put32(b, 0x0000FF00);
        Put32(b, 0x000000FF);
        Put32(b, 0xFF000000);
        b.resize(14 + dib, 0);
    }
    if (bpp <= 8) {
        palette.resize(1u << bpp, 0);
        for (uint32_t c : palette) {
            b.push_back(c), b.push_back(c >> 8), b.push_back(c >> 16), b.push_back(0);
        }
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

namespace {
struct GifSink {
    Bytes* out;
};
int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    sink->out->insert(sink->out->end(), data, data + n);
    return n;
}
}  // namespace

Bytes MakeGif(int w, int h, const PixelFn& pixel, int transparentIndex) {
    std::vector<GifColorType> colors;
    std::map<uint32_t, int> index;
    std::vector<GifPixelType> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = pixel(x, y) & 0xFFFFFF;
            auto it = index.find(c);
            int i;
            if (it == index.end()) {
                i = static_cast<int>(colors.size());
                if (i > 255) i = 0;
                else {
                    colors.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                                      static_cast<GifByteType>(c)});
                    index[c] = i;
                }
            } else {
                i = it->second;
            }
            pixels[static_cast<size_t>(y) * w + x] = static_cast<GifPixelType>(i);
        }
    colors.resize(256, GifColorType{0, 0, 0});
    Bytes out;
    GifSink sink{&out};
    int err = 0;
    GifFileType* gif = EGifOpen(&sink, GifWrite, &err);
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, w, h, 8, 0, map);
    if (transparentIndex >= 0) {
        GifByteType gce[4] = {1, 0, 0, static_cast<GifByteType>(transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    }
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) EGifPutLine(gif, &pixels[static_cast<size_t>(y) * w], w);
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

Bytes MakeWebP(int w, int h, const PixelFn& pixel, bool lossless) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            uint8_t* q = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = p >> 16, q[1] = p >> 8, q[2] = p, q[3] = p >> 24;
        }
    uint8_t* out = nullptr;
    size_t n = lossless ? WebPEncodeLosslessRGBA(rgba.data(), w, h, w * 4, &out)
                        : WebPEncodeRGBA(rgba.data(), w, h, w * 4, 95, &out);
    Bytes bytes(out, out + n);
    WebPFree(out);
    return bytes;
}

bool CanMakeHeic() {
    return heif_have_encoder_for_format(heif_compression_HEVC) &&
           heif_have_decoder_for_format(heif_compression_HEVC);
}

Bytes MakeHeic(int w, int h, const PixelFn& pixel, const HeicOptions& o) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* img = nullptr;
    heif_image_handle* handle = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    Bytes bytes;
    auto fail = [&](const char* what) {
        if (handle) heif_image_handle_release(handle);
        if (img) heif_image_release(img);
        if (encoder) heif_encoder_release(encoder);
        heif_encoding_options_free(options);
        heif_context_free(ctx);
        if (what) throw std::runtime_error(std::string("HEIC: ") + what);
    };
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code)
        fail("no HEVC encoder");
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
    const int channels = o.alpha ? 4 : 3;
    int stride = 0;
    if (o.tenBit) {
        heif_image_create(w, h, heif_colorspace_YCbCr, heif_chroma_420, &img);
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        if (!img || heif_image_add_plane(img, heif_channel_Y, w, h, 10).code ||
            heif_image_add_plane(img, heif_channel_Cb, cw, ch, 10).code ||
            heif_image_add_plane(img, heif_channel_Cr, cw, ch, 10).code)
            fail("image");
        uint8_t* luma = heif_image_get_plane(img, heif_channel_Y, &stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = pixel(x, y);
                const uint32_t grey = (((c >> 16) & 0xFF) * 299 + ((c >> 8) & 0xFF) * 587 + (c & 0xFF) * 114) / 1000;
                reinterpret_cast<uint16_t*>(luma + static_cast<size_t>(y) * stride)[x] = static_cast<uint16_t>(grey * 4);
            }
        for (heif_channel c : {heif_channel_Cb, heif_channel_Cr}) {
            uint8_t* chroma = heif_image_get_plane(img, c, &stride);
            for (int y = 0; y < ch; ++y)
                std::fill_n(reinterpret_cast<uint16_t*>(chroma + static_cast<size_t>(y) * stride), cw, 512);
        }
    } else {
        heif_image_create(w, h, heif_colorspace_RGB,
                          o.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &img);
        if (!img || heif_image_add_plane(img, heif_channel_interleaved, w, h, 8).code) fail("image");
        uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t c = pixel(x, y);
                uint8_t* q = plane + static_cast<size_t>(y) * stride + channels * x;
                q[0] = c >> 16, q[1] = c >> 8, q[2] = c;
                if (o.alpha) q[3] = c >> 24;
            }
    }
    options->image_orientation = static_cast<heif_orientation>(o.orientation);
    if (heif_context_encode_image(ctx, img, encoder, options, &handle).code) fail("encoding");
    heif_writer writer = {1, [](heif_context*, const void* data, size_t size, void* out) {
                              auto* b = static_cast<Bytes*>(out);
                              b->insert(b->end(), static_cast<const uint8_t*>(data),
                                        static_cast<const uint8_t*>(data) + size);
                              return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                          }};
    if (heif_context_write(ctx, &writer, &bytes).code) fail("writing");
    fail(nullptr);
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::u16string PathText(const std::filesystem::path& path) {
    std::string s = path.string();
    std::optional<std::string> root = emu::DeviceRoot();
    if (root && s.size() > root->size() && s.compare(0, root->size(), *root) == 0 &&
        s[root->size()] == '/') {
        s.erase(0, root->size());
        std::replace(s.begin(), s.end(), '/', '\\');
    }
    return std::u16string(s.begin(), s.end());  // test paths are ASCII
}

uint32_t Crc32(const uint8_t* data, size_t n) {
    return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(n)));
}

int Distance(uint32_t premultiplied, uint32_t argb) {
    uint32_t p = emu::Unpremultiply(premultiplied);
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8)
        d = std::max(d, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                 static_cast<int>((argb >> shift) & 0xFF)));
    return d;
}

}  // namespace testimg
