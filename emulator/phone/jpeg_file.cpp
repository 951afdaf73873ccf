#include "emulator/phone/jpeg_file.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/toolkit/surface.h"

// After the platform's types: jpeglib defines TRUE and FALSE as macros when missing.
#include <jpeglib.h>

namespace emu {
namespace {

// libjpeg's own error exit ends the process; a failed write (a full disk) must only fail.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

// Kept apart from the function that owns the file, so no local is clobbered by longjmp.
bool Compress(const Surface& surface, FILE* f, int quality) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.output_message = OnMessage;
    std::vector<unsigned char> row(size_t(surface.Width()) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(surface.Width());
    cinfo.image_height = JDIMENSION(surface.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = surface.Pixels() + size_t(cinfo.next_scanline) * surface.Stride();
        for (int x = 0; x < surface.Width(); ++x) {
            row[size_t(x) * 3] = (src[x] >> 16) & 0xFF;
            row[size_t(x) * 3 + 1] = (src[x] >> 8) & 0xFF;
            row[size_t(x) * 3 + 2] = src[x] & 0xFF;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool JpegFile::Save(const Surface& surface, const std::string& path, int quality) {
    if (surface.IsEmpty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = Compress(surface, f, quality);
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

}  // namespace emu
