/*
 * Encodes pictures as 8-bit RGBA PNG through libpng. RowsOf first gathers the whole picture into
 * one buffer with a pointer to each row, and WriteRows then encodes those rows to a sink, either a
 * FILE or a byte vector, chosen by the pair of callbacks it is given. A libpng error jumps back
 * into WriteRows, which frees libpng's state and returns false, and the callers then discard the
 * partial output.
 */
#include "emulator/gfx/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

// libpng's own handlers print to stderr; a failed write (a full disk) is reported by the
// result alone.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

// A short write becomes a libpng error, which does not return here but reaches setjmp in WriteRows
// through Fail.
void ToFile(png_structp png, png_bytep data, png_size_t n) {
    if (std::fwrite(data, 1, n, static_cast<FILE*>(png_get_io_ptr(png))) != n)
        png_error(png, "write");
}
void FlushFile(png_structp png) { std::fflush(static_cast<FILE*>(png_get_io_ptr(png))); }
// Appends, because libpng delivers the file in pieces; the vector has to be empty at the start.
void ToMemory(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Needed even though it does nothing: given a null flush function, libpng may fall back to its
// stdio one, which would take the vector for a FILE.
void FlushNothing(png_structp) {}

// Kept apart from the function that calls setjmp, so no local is clobbered by longjmp.
bool WriteRows(void* sink, png_rw_ptr write, png_flush_ptr flush, int width, int height,
               std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must come before the calls below that can raise an error. png and info are set before it and
    // not changed until cleanup, so they still hold after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write, flush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The picture's rows as 8-bit RGBA, in `data`, and a pointer to each.
bool RowsOf(int width, int height, const PngRowSource& source, std::vector<uint8_t>* data,
            std::vector<png_bytep>* rows) {
    if (width <= 0 || height <= 0 || !source) return false;
    // The cast makes the product size_t rather than int. The row pointers point into this buffer,
    // so it must not be resized after they are taken.
    data->resize(static_cast<size_t>(width) * height * 4);
    rows->resize(height);
    std::vector<uint32_t> argb(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        source(y, argb.data());
        uint8_t* out = data->data() + static_cast<size_t>(y) * width * 4;
        (*rows)[y] = out;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = argb[x];
            // Shifts fix the byte order as R, G, B, A on any machine: 0x80FF2010 is stored as FF
            // 20 10 80.
            out[4 * x] = static_cast<uint8_t>(p >> 16);
            out[4 * x + 1] = static_cast<uint8_t>(p >> 8);
            out[4 * x + 2] = static_cast<uint8_t>(p);
            out[4 * x + 3] = static_cast<uint8_t>(p >> 24);
        }
    }
    return true;
}

// Holds the surface by reference, so the result must not outlive it. Each call writes
// surface.Width() pixels, which the row buffer must have room for.
PngRowSource RowsOfSurface(const Surface& surface) {
    return [&surface](int y, uint32_t* row) {
        const uint32_t* in = surface.Row(y);
        for (int x = 0; x < surface.Width(); ++x) row[x] = Unpremultiply(in[x]);
    };
}

}  // namespace

bool WritePngFile(const std::string& path, int width, int height, const PngRowSource& source) {
    std::vector<uint8_t> data;
    std::vector<png_bytep> rows;
    // Done before the file is opened, so bad sizes leave an existing file untouched.
    if (!RowsOf(width, height, source, &data, &rows)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = WriteRows(f, ToFile, FlushFile, width, height, rows);
    // fclose comes first so that it runs even after a failed encode; it also flushes buffered
    // data, so its own failure counts as a failed write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool SaveSurfacePng(const Surface& surface, const std::string& path) {
    if (surface.IsEmpty()) return false;
    return WritePngFile(path, surface.Width(), surface.Height(), RowsOfSurface(surface));
}

bool EncodeSurfacePng(const Surface& surface, std::vector<uint8_t>* bytes) {
    bytes->clear();
    std::vector<uint8_t> data;
    std::vector<png_bytep> rows;
    if (surface.IsEmpty() ||
        !RowsOf(surface.Width(), surface.Height(), RowsOfSurface(surface), &data, &rows))
        return false;
    if (WriteRows(bytes, ToMemory, FlushNothing, surface.Width(), surface.Height(), rows)) return true;
    bytes->clear();
    return false;
}

}  // namespace emu
