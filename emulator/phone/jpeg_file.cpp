#include "emulator/phone/jpeg_file.h"

#include <cstdio>
#include <vector>

#include "platform/toolkit/surface.h"

// After the platform's types: jpeglib defines TRUE and FALSE as macros when missing.
#include <jpeglib.h>

namespace emu {

bool JpegFile::Save(const Surface& surface, const std::string& path, int quality) {
    if (surface.IsEmpty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(surface.Width());
    cinfo.image_height = JDIMENSION(surface.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(surface.Width()) * 3);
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
    return std::fclose(f) == 0;
}

}  // namespace emu
