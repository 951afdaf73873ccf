/*
 * Compresses rows of ARGB pixels to a JPEG in memory and, if asked, writes that to a file. A
 * surface is saved through WriteJpegFile, which calls EncodeJpeg, which owns the buffers and calls
 * Compress; that pulls one row at a time from the callback and converts it with ToSamples. An
 * encoder error jumps back into Compress and comes out as false. MakeExifBlock stands apart and
 * builds an EXIF payload with an orientation and an optional thumbnail.
 */
#include "emulator/gfx/jpeg_writer.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "platform/toolkit/surface.h"

// After the platform's types: jpeglib defines TRUE and FALSE as macros when missing.
#include <jpeglib.h>

namespace emu {
namespace {

// libjpeg's own error exit ends the process; a failed encode must only fail.
struct ErrorManager {
    // Must stay the first member: libjpeg holds a pointer to it, which OnError casts back to the
    // whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

void ToSamples(const uint32_t* argb, int width, const JpegWriteOptions& o, JSAMPLE* row) {
    for (int x = 0; x < width; ++x) {
        const uint8_t r = argb[x] >> 16, g = argb[x] >> 8, b = argb[x];
        if (o.grey) {
            // The weights add up to 1000, so white stays 255.
            row[x] = static_cast<JSAMPLE>((r * 299 + g * 587 + b * 114) / 1000);
        } else if (o.cmyk) {
            // Adobe writes inverted CMYK: 255 - ink.
            const int k = 255 - std::max({r, g, b});
            // For r, g, b of 200, 100, 50, k is 55 and the samples are 255, 128, 64, 200.
            // Multiplying each colour by the last and dividing by 255 gives 200, 100, 50 again.
            JSAMPLE* q = &row[4 * x];
            // Black would make the divisor 255 - k zero, so it gets no colour ink, only K.
            if (k == 255) {
                q[0] = q[1] = q[2] = 255;
            } else {
                q[0] = static_cast<JSAMPLE>(255 - (255 - r - k) * 255 / (255 - k));
                q[1] = static_cast<JSAMPLE>(255 - (255 - g - k) * 255 / (255 - k));
                q[2] = static_cast<JSAMPLE>(255 - (255 - b - k) * 255 / (255 - k));
            }
            q[3] = static_cast<JSAMPLE>(255 - k);
        } else {
            row[3 * x] = r;
            row[3 * x + 1] = g;
            row[3 * x + 2] = b;
        }
    }
}

// Kept apart from its callers and free of objects with destructors between setjmp and
// longjmp; the buffers it needs are passed in.
bool Compress(int width, int height, const JpegRowSource& rows, const JpegWriteOptions& o,
              uint32_t* argb, JSAMPLE* samples, unsigned char** out, unsigned long* outSize) {
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.output_message = OnMessage;
    // Set before the first libjpeg call that can fail, so that OnError has a place to return to.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, outSize);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = o.grey ? 1 : o.cmyk ? 4 : 3;
    c.in_color_space = o.grey ? JCS_GRAYSCALE : o.cmyk ? JCS_CMYK : JCS_RGB;
    // Needs in_color_space and resets the other parameters, so each option must be applied after
    // it.
    jpeg_set_defaults(&c);
    if (o.cmyk) jpeg_set_colorspace(&c, JCS_YCCK);
    jpeg_set_quality(&c, o.quality, TRUE);
    if (o.fullChroma) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    // Comes after jpeg_set_colorspace, which sets this flag itself.
    c.write_JFIF_header = o.jfif ? TRUE : FALSE;
    // The scan script depends on the colour space, which must be final by now.
    if (o.progressive) jpeg_simple_progression(&c);
    if (o.arithmetic) c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers only between the start and the first scanline. A block over
    // 65533 bytes does not fit a marker segment and fails the encode.
    if (!o.app1.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, o.app1.data(), static_cast<unsigned>(o.app1.size()));
    // jpeg_write_scanlines advances next_scanline, so rows is asked for each line once, from the
    // top.
    while (c.next_scanline < c.image_height) {
        rows(static_cast<int>(c.next_scanline), argb);
        ToSamples(argb, width, o, samples);
        JSAMPROW p = samples;
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// Low byte first, to match the II byte order mark: 0x0112 is stored as 12 01.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

bool EncodeJpeg(int width, int height, const JpegRowSource& rows, const JpegWriteOptions& options,
                std::vector<uint8_t>& out) {
    out.clear();
    // Sizes past the format's limit are refused by libjpeg itself, as any encoder error.
    if (width <= 0 || height <= 0 || !rows) return false;
    std::vector<uint32_t> argb(static_cast<size_t>(width));
    // Four samples a pixel is the widest layout, CMYK; grey and RGB use less of it.
    std::vector<JSAMPLE> samples(static_cast<size_t>(width) * 4);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool ok = Compress(width, height, rows, options, argb.data(), samples.data(), &buffer, &size);
    // jpeg_finish_compress sets the final address and size, so they are read only after success.
    if (ok) out.assign(buffer, buffer + size);
    std::free(buffer);
    return ok;
}

bool WriteJpegFile(const std::string& path, int width, int height, const JpegRowSource& rows,
                   const JpegWriteOptions& options) {
    std::vector<uint8_t> bytes;
    // Encoding ends before the file is opened, so a failed encode leaves an existing file
    // untouched.
    if (!EncodeJpeg(width, height, rows, options, bytes)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // data that failed to flush.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

bool SaveSurfaceJpeg(const Surface& surface, const std::string& path, int quality) {
    if (surface.IsEmpty()) return false;
    JpegWriteOptions o;
    o.quality = quality;
    return WriteJpegFile(path, surface.Width(), surface.Height(),
                         [&surface](int y, uint32_t* row) {
                             const uint32_t* src = surface.Pixels() + size_t(y) * surface.Stride();
                             std::copy(src, src + surface.Width(), row);
                         },
                         o);
}

std::vector<uint8_t> MakeExifBlock(int orientation, const std::vector<uint8_t>& thumbnail) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    // Built apart from b because EXIF offsets count from this header, not from the Exif prefix.
    std::vector<uint8_t> t = {'I', 'I', 42, 0};
    Put32(t, 8);
    Put16(t, 1);
    Put16(t, 0x0112);
    Put16(t, 3);
    Put32(t, 1);
    // A 16-bit value fills the first half of the entry's 4-byte value field; the zero after it
    // pads the rest.
    Put16(t, static_cast<uint16_t>(orientation));
    Put16(t, 0);
    // Header 8, entry count 2, one entry of 12 and the link of 4 put the second directory at 26. A
    // link of 0 ends the chain when there is no thumbnail.
    const uint32_t ifd1 = 8 + 2 + 12 + 4;
    Put32(t, thumbnail.empty() ? 0 : ifd1);
    if (!thumbnail.empty()) {
        // The second directory has two entries, so the thumbnail starts at 26 + 2 + 24 + 4 = 56,
        // right where it is appended below.
        const uint32_t data = ifd1 + 2 + 2 * 12 + 4;
        Put16(t, 2);
        Put16(t, 0x0201);
        Put16(t, 4);
        Put32(t, 1);
        Put32(t, data);
        Put16(t, 0x0202);
        Put16(t, 4);
        Put32(t, 1);
        Put32(t, static_cast<uint32_t>(thumbnail.size()));
        Put32(t, 0);
        t.insert(t.end(), thumbnail.begin(), thumbnail.end());
    }
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

}  // namespace emu
