#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "emulator/toolkit/imaging/decoders.h"
#include "emulator/toolkit/imaging/image_limits.h"
#include "emulator/toolkit/imaging/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (n > r->size - r->at) png_error(png, "truncated");
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
}

void OnWarning(png_structp, png_const_charp) {}

// Kept free of locals that change after setjmp.
bool Decode(png_structp png, png_infop info, Surface* out, std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxDimension),
                        static_cast<png_uint_32>(kMaxDimension));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!PixelCountAllowed(w, h)) return false;
    // Everything to 8-bit BGRA (little-endian ARGB); gamma is not applied.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) return false;
    if (!out->Resize(static_cast<int>(w), static_cast<int>(h))) return false;
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(out->Row(y));
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    for (png_uint_32 y = 0; y < h; ++y) {
        uint32_t* row = out->Row(y);
        for (png_uint_32 x = 0; x < w; ++x) row[x] = Premultiply(row[x]);
    }
    return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Surface* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader = {data, size, 0};
    png_set_read_fn(png, &reader, ReadBytes);
    std::vector<png_bytep> rows;
    bool ok = Decode(png, info, out, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace emu
