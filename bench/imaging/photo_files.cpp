#include "bench/imaging/photo_files.h"

#include <libheif/heif.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "emulator/gfx/jpeg_writer.h"

namespace benchimg {
namespace {

// RGB rows of a synthetic photo: sky gradient, a few hard-edged shapes, fine texture.
void PhotoRow(int w, int h, int y, uint8_t* rgb) {
    uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(y + 1);
    for (int x = 0; x < w; ++x) {
        const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
        double r = 90 + 120 * v + 30 * std::sin(u * 9.0 + v * 3.0);
        double g = 130 + 60 * std::sin(u * 4.0) * std::cos(v * 5.0);
        double b = 200 - 140 * v;
        if ((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6) < 0.02) r = 230, g = 60, b = 40;
        if (u > 0.6 && u < 0.85 && v > 0.35 && v < 0.9) r = 50 + 40 * std::sin(x * 0.05), g = 80, b = 60;
        seed = seed * 1664525u + 1013904223u;
        const double n = static_cast<double>(seed >> 24) / 255.0 * 24 - 12;  // sensor noise
        auto clamp = [](double c) { return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c); };
        rgb[3 * x] = clamp(r + n);
        rgb[3 * x + 1] = clamp(g + n);
        rgb[3 * x + 2] = clamp(b + n);
    }
}

std::vector<uint8_t> EncodeJpeg(int w, int h, bool progressive, const std::vector<uint8_t>& app1) {
    emu::JpegWriteOptions o;
    o.quality = 90;
    o.progressive = progressive;
    o.app1 = app1;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3), bytes;
    const bool ok = emu::EncodeJpeg(w, h, [&](int y, uint32_t* row) {
        PhotoRow(w, h, y, rgb.data());
        for (int x = 0; x < w; ++x) row[x] = uint32_t(rgb[3 * x]) << 16 | rgb[3 * x + 1] << 8 | rgb[3 * x + 2];
    }, o, bytes);
    if (!ok) std::abort();
    return bytes;
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// An RGB PNG of the photo's rows, or of one colour when `flat`; at depth 16 every sample
// is its 8-bit value twice.
void SavePng(const std::string& path, int w, int h, int depth, bool flat) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, flat ? 9 : 3);
    png_set_IHDR(png, info, w, h, depth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int b = depth / 8;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3, 0x80), row(static_cast<size_t>(w) * 3 * b);
    for (int y = 0; y < h; ++y) {
        if (!flat) PhotoRow(w, h, y, rgb.data());
        for (size_t i = 0; i < rgb.size(); ++i)
            for (int k = 0; k < b; ++k) row[i * b + k] = rgb[i];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Through libheif's HEVC encoder (x265) at its fastest preset; the photo's rows, or two
// flat halves.
void SaveHeic(const std::string& path, int w, int h, bool flat) {
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code) std::abort();
    heif_encoder_set_lossy_quality(encoder, 80);
    heif_encoder_set_parameter_string(encoder, "preset", "ultrafast");
    heif_image* img = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = plane + static_cast<size_t>(y) * stride;
        if (!flat) {
            PhotoRow(w, h, y, row);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            row[3 * x] = x < w / 2 ? 220 : 30;
            row[3 * x + 1] = 90;
            row[3 * x + 2] = x < w / 2 ? 40 : 200;
        }
    }
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx, img, encoder, nullptr, &handle).code ||
        heif_context_write_to_file(ctx, path.c_str()).code)
        std::abort();
    heif_image_handle_release(handle);
    heif_image_release(img);
    heif_encoder_release(encoder);
    heif_context_free(ctx);
}

}  // namespace

PhotoFiles MakePhotoFiles(const std::string& dir) {
    std::filesystem::create_directories(dir);
    PhotoFiles f;
    f.jpeg12mp = dir + "/photo-4000x3000.jpg";
    f.jpeg12mpThumb = dir + "/photo-4000x3000-thumb.jpg";
    f.jpeg12mpProg = dir + "/photo-4000x3000-progressive.jpg";
    f.jpeg1080p = dir + "/photo-1920x1080.jpg";
    f.png12mp = dir + "/photo-4000x3000.png";
    f.png20mp = dir + "/photo-5120x4096.png";
    f.png16bit = dir + "/flat-8192x8192-16bit.png";
    f.heic12mp = dir + "/photo-4032x3024.heic";
    f.heic4500 = dir + "/halves-4500x4500.heic";
    auto missing = [](const std::string& p) { return !std::filesystem::exists(p); };
    if (missing(f.jpeg12mp)) Save(f.jpeg12mp, EncodeJpeg(4000, 3000, false, {}));
    if (missing(f.jpeg12mpThumb))
        Save(f.jpeg12mpThumb,
             EncodeJpeg(4000, 3000, false, emu::MakeExifBlock(1, EncodeJpeg(160, 120, false, {}))));
    if (missing(f.jpeg12mpProg)) Save(f.jpeg12mpProg, EncodeJpeg(4000, 3000, true, {}));
    if (missing(f.jpeg1080p)) Save(f.jpeg1080p, EncodeJpeg(1920, 1080, false, {}));
    if (missing(f.png12mp)) SavePng(f.png12mp, 4000, 3000, 8, false);
    if (missing(f.png20mp)) SavePng(f.png20mp, 5120, 4096, 8, false);
    if (missing(f.png16bit)) SavePng(f.png16bit, 8192, 8192, 16, true);
    if (missing(f.heic12mp)) SaveHeic(f.heic12mp, 4032, 3024, false);
    if (missing(f.heic4500)) SaveHeic(f.heic4500, 4500, 4500, true);
    return f;
}

}  // namespace benchimg
