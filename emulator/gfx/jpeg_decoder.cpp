#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/gfx/decoders.h"
#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/jpeg_scan_filter.h"
#include "platform/toolkit/surface.h"
// After the platform's types: jpeglib defines TRUE and FALSE as macros.
#include <jpeglib.h>
#include <jerror.h>

namespace emu {
namespace {

struct ErrorHandler {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    std::string* message;
};

void Keep(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorHandler*>(cinfo->err);
    if (!err->message) return;
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    *err->message = text;
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
    Keep(cinfo);
    longjmp(reinterpret_cast<ErrorHandler*>(cinfo->err)->jump, 1);
}

// A warning (level -1) means damaged data, such as a premature end of a scan: the image
// would show grey bands, so it counts as a failure. Trace messages are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    Keep(cinfo);
    longjmp(reinterpret_cast<ErrorHandler*>(cinfo->err)->jump, 1);
}

// libjpeg reads the source through this buffer, one bounded piece at a time.
struct SourceManager {
    jpeg_source_mgr pub;
    ByteSource* source;
    uint64_t next;
    JOCTET buffer[64 * 1024];
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    size_t n = src->source->ReadAt(src->next, src->buffer, sizeof src->buffer);
    if (n == 0) {
        // A file cut short: libjpeg's warning (a failure here), then a fake end marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    } else {
        src->next += n;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0) return;
    const size_t n = static_cast<size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    // Stepped over without reading.
    src->next += n - src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr) {}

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
bool Decode(jpeg_decompress_struct* cinfo, ErrorHandler* err, SourceManager* src, int tw,
            int th, bool smoothing, Surface* out, std::vector<uint8_t>* row) {
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(cinfo);
    // Beyond this, libjpeg would need a backing store, which it has not: it fails.
    cinfo->mem->max_memory_to_use = kDecodeBudgetBytes;
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInput;
    src->pub.skip_input_data = SkipInput;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    cinfo->src = &src->pub;
    jpeg_read_header(cinfo, TRUE);
    if (!PixelCountAllowed(cinfo->image_width, cinfo->image_height)) return false;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    cinfo->scale_num = ScaleFor(cinfo->image_width, cinfo->image_height, tw, th);
    cinfo->scale_denom = 8;
    cinfo->do_block_smoothing = smoothing ? TRUE : FALSE;
    jpeg_calc_output_dimensions(cinfo);
    if (!FullImageAllowed(cinfo->output_width, cinfo->output_height)) {
        if (err->message) *err->message = "over the decode budget";
        return false;
    }
    // The samples decoded are those of the scaled output.
    if (!DecodeWorkAllowed(cinfo->output_width, cinfo->output_height, 8 * cinfo->num_components)) {
        if (err->message) *err->message = "over the decode work bound";
        return false;
    }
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

bool DecodeJpegWith(ByteSource& source, int targetW, int targetH, bool smoothing, Surface* out,
                    std::string* error) {
    jpeg_decompress_struct cinfo = {};
    ErrorHandler err = {};
    err.message = error;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    auto src = std::make_unique<SourceManager>();
    src->source = &source;
    src->next = 0;
    std::vector<uint8_t> row;
    bool ok = Decode(&cinfo, &err, src.get(), targetW, targetH, smoothing, out, &row);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace

bool DecodeJpeg(ByteSource& source, int targetW, int targetH, Surface* out, std::string* error) {
    ImageInfo info;
    if (targetW > 0 && targetH > 0 && ProbeJpeg(source, false, &info) && info.progressive &&
        ScaleFor(info.width, info.height, targetW, targetH) == 1) {
        std::vector<std::pair<uint64_t, uint64_t>> keep;
        if (WithoutLumaAcScans(source, &keep)) {
            RangesSource lean(source, std::move(keep));
            if (DecodeJpegWith(lean, targetW, targetH, false, out, error)) return true;
            // Whatever went wrong, the whole stream decides.
            if (error) error->clear();
        }
    }
    return DecodeJpegWith(source, targetW, targetH, true, out, error);
}

}  // namespace emu
