#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "emulator/toolkit/imaging/decoders.h"
#include "emulator/toolkit/imaging/image_limits.h"
#include "platform/toolkit/surface.h"
// After the platform's types: jpeglib defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace emu {
namespace {

struct ErrorHandler {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorHandler*>(cinfo->err)->jump, 1);
}

// A warning (level -1) means damaged data, such as a premature end of a scan: the image
// would show grey bands, so it counts as a failure. Trace messages are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0) longjmp(reinterpret_cast<ErrorHandler*>(cinfo->err)->jump, 1);
}

// The smallest DCT scale n/8 whose output still covers the target.
unsigned ScaleFor(unsigned w, unsigned h, int tw, int th) {
    if (tw <= 0 || th <= 0) return 8;
    for (unsigned n = 1; n < 8; ++n)
        if ((w * n + 7) / 8 >= static_cast<unsigned>(tw) && (h * n + 7) / 8 >= static_cast<unsigned>(th))
            return n;
    return 8;
}

inline uint32_t CmykToArgb(const uint8_t* p, bool inverted) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    // Inverted (Adobe) values: the ink's absence, so each channel is value * K.
    unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Kept free of locals that change after setjmp.
bool Decode(jpeg_decompress_struct* cinfo, ErrorHandler* err, const uint8_t* data, size_t size,
            int tw, int th, Surface* out, std::vector<uint8_t>* row) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    if (!PixelCountAllowed(cinfo->image_width, cinfo->image_height)) return false;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo->scale_num = ScaleFor(cinfo->image_width, cinfo->image_height, tw, th);
    cinfo->scale_denom = 8;
    jpeg_calc_output_dimensions(cinfo);
    if (!out->Resize(cinfo->output_width, cinfo->output_height)) return false;
    jpeg_start_decompress(cinfo);
    if (cmyk) row->resize(static_cast<size_t>(cinfo->output_width) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        uint32_t* line = out->Row(cinfo->output_scanline);
        JSAMPROW target = cmyk ? row->data() : reinterpret_cast<JSAMPROW>(line);
        if (jpeg_read_scanlines(cinfo, &target, 1) != 1) return false;
        if (cmyk)
            for (unsigned x = 0; x < cinfo->output_width; ++x)
                line[x] = CmykToArgb(row->data() + 4 * x, cinfo->saw_Adobe_marker);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, int targetW, int targetH, Surface* out) {
    jpeg_decompress_struct cinfo = {};
    ErrorHandler err = {};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    std::vector<uint8_t> row;
    bool ok = Decode(&cinfo, &err, data, size, targetW, targetH, out, &row);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace emu
