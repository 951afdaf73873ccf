#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/gfx/area_shrinker.h"
#include "emulator/gfx/decoders.h"
#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<SequentialReader*>(png_get_io_ptr(png));
    if (!r->Read(out, n)) png_error(png, "truncated");
}

// libpng's messages are the decode's, not the terminal's: an error is kept and ends the
// decode; warnings (ancillary chunks dropped) leave the picture whole and are ignored.
void OnError(png_structp png, png_const_charp text) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = text ? text : "libpng error";
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// What the decode needs beyond libpng's state; kept outside the function that calls
// setjmp, so nothing in it is lost by a longjmp.
struct Work {
    std::vector<png_bytep> rows;
    std::vector<uint32_t> line;
    AreaShrinker shrinker;
};

bool Decode(png_structp png, png_infop info, int tw, int th, Surface* out, Work* work) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxDimension),
                        static_cast<png_uint_32>(kMaxDimension));
    png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(kDecodeBudgetBytes));
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!PixelCountAllowed(w, h)) return false;
    if (!DecodeWorkAllowed(w, h, png_get_channels(png, info) * png_get_bit_depth(png, info)))
        png_error(png, "over the decode work bound");
    // Everything to 8-bit BGRA (little-endian ARGB); gamma is not applied.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) return false;
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && tw > 0 && th > 0 &&
        (w > static_cast<png_uint_32>(tw) || h > static_cast<png_uint_32>(th))) {
        // Shrunk row by row while decoding: the full-size image is never held.
        if (!work->shrinker.Start(static_cast<int>(w), static_cast<int>(h),
                                  std::min<int>(static_cast<int>(w), tw),
                                  std::min<int>(static_cast<int>(h), th), out))
            return false;
        work->line.resize(w);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(work->line.data()), nullptr);
            for (uint32_t& p : work->line) p = Premultiply(p);
            work->shrinker.PushRow(work->line.data());
        }
        png_read_end(png, nullptr);
        return work->shrinker.Done();
    }
    // Held whole at full size: interlaced, or asked for.
    if (!FullImageAllowed(w, h)) png_error(png, "over the decode budget");
    if (!out->Resize(static_cast<int>(w), static_cast<int>(h))) return false;
    work->rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) work->rows[y] = reinterpret_cast<png_bytep>(out->Row(y));
    png_read_image(png, work->rows.data());
    png_read_end(png, nullptr);
    for (png_uint_32 y = 0; y < h; ++y) {
        uint32_t* row = out->Row(y);
        for (png_uint_32 x = 0; x < w; ++x) row[x] = Premultiply(row[x]);
    }
    return true;
}

}  // namespace

bool DecodePng(ByteSource& source, int targetW, int targetH, Surface* out, std::string* error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    auto reader = std::make_unique<SequentialReader>(source);
    png_set_read_fn(png, reader.get(), ReadBytes);
    Work work;
    bool ok = Decode(png, info, targetW, targetH, out, &work);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace emu
