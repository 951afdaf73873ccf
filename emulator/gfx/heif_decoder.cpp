// HEIF through libheif, loaded on the first HEIF file (heif_library.h).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/gfx/area_shrinker.h"
#include "emulator/gfx/decoders.h"
#include "emulator/gfx/heif_library.h"
#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

// libheif's planes, row by row, as premultiplied ARGB, shrunk straight into a surface of
// the target's size when it is smaller: libheif's image is the only full-size one held.
struct HeifPlanes {
    const uint8_t* plane[4] = {};  // R, G, B and alpha (null when opaque)
    int stride[4] = {};
    bool wide[4] = {};  // 16-bit samples holding more than 8 bits, shifted down by `shift`
    int shift[4] = {};
    int w = 0, h = 0;

    uint32_t Sample(int i, const uint8_t* line, int x) const {
        if (!wide[i]) return line[x];
        uint16_t v;
        std::memcpy(&v, line + 2 * static_cast<size_t>(x), 2);
        return std::min<uint32_t>(v >> shift[i], 255);
    }

    void Row(int y, uint32_t* row) const {
        const uint8_t* line[4] = {};
        for (int i = 0; i < 4; ++i)
            if (plane[i]) line[i] = plane[i] + static_cast<ptrdiff_t>(y) * stride[i];
        if (!plane[3] && !wide[0] && !wide[1] && !wide[2]) {
            for (int x = 0; x < w; ++x)
                row[x] = 0xFF000000u | uint32_t{line[0][x]} << 16 | uint32_t{line[1][x]} << 8 |
                         line[2][x];
            return;
        }
        for (int x = 0; x < w; ++x) {
            const uint32_t a = plane[3] ? Sample(3, line[3], x) : 255;
            row[x] = Premultiply(a << 24 | Sample(0, line[0], x) << 16 | Sample(1, line[1], x) << 8 |
                                 Sample(2, line[2], x));
        }
    }

    bool Take(int tw, int th, Surface* out) const {
        if (tw > 0 && th > 0 && (w > tw || h > th)) {
            AreaShrinker shrinker;
            if (!shrinker.Start(w, h, std::min(w, tw), std::min(h, th), out)) return false;
            std::vector<uint32_t> line(static_cast<size_t>(w));
            for (int y = 0; y < h; ++y) {
                Row(y, line.data());
                shrinker.PushRow(line.data());
            }
            return shrinker.Done();
        }
        if (!FullImageAllowed(w, h) || !out->Resize(w, h)) return false;
        for (int y = 0; y < h; ++y) Row(y, out->Row(y));
        return true;
    }
};

// The planes of a decoded image, each of the image's size, of 8-bit samples or of 16-bit
// ones holding 9 to 16 bits.
bool PlanesOf(const HeifLibrary& heif, const heif_image* image, bool alpha, HeifPlanes* p) {
    static const heif_channel kChannels[4] = {heif_channel_R, heif_channel_G, heif_channel_B,
                                              heif_channel_Alpha};
    p->w = heif.image_get_width(image, heif_channel_R);
    p->h = heif.image_get_height(image, heif_channel_R);
    if (p->w <= 0 || p->h <= 0) return false;
    for (int i = 0; i < (alpha ? 4 : 3); ++i) {
        const heif_channel c = kChannels[i];
        const int bits = heif.image_get_bits_per_pixel(image, c);
        const int range = heif.image_get_bits_per_pixel_range(image, c);
        p->plane[i] = heif.image_get_plane_readonly(image, c, &p->stride[i]);
        p->wide[i] = bits == 16;
        p->shift[i] = range - 8;
        if (!p->plane[i] || !(bits == 8 || (bits == 16 && range > 8 && range <= 16)) ||
            p->stride[i] < p->w * bits / 8 || heif.image_get_width(image, c) != p->w ||
            heif.image_get_height(image, c) != p->h)
            return false;
    }
    return true;
}

}  // namespace

bool DecodeHeif(ByteSource& source, int targetW, int targetH, Surface* out, std::string* error) {
    const HeifLibrary* heif = Heif();
    if (!heif) return false;
    HeifSourceReader reader(source);
    heif_context* ctx = OpenHeif(*heif, &reader);
    if (!ctx) {
        if (error) *error = "libheif could not read the file";
        return false;
    }
    bool ok = false;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif->decoding_options_alloc();
    bool alpha = false;
    if (options && heif->context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        alpha = heif->image_handle_has_alpha_channel(handle) != 0;
        // Counted before libheif allocates anything: its image and what it works through.
        if (!DecodeWorkAllowed(heif->image_handle_get_width(handle),
                               heif->image_handle_get_height(handle),
                               HeifBitsPerPixel(*heif, handle))) {
            if (error) *error = "over the decode budget";
        } else {
            // Planes: libheif converts its YCbCr into them in one step, where interleaved
            // RGBA would take a second full-size image (a 4500 x 4500 picture cost 139 MB
            // in libheif, planes 90). A picture of more than 8 bits may still come in
            // 16-bit planes (libheif 1.15 does not narrow planar RGB).
            if (options->version >= 2) options->convert_hdr_to_8bit = 1;
            ok = heif->decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_444,
                                    options).code == heif_error_Ok;
        }
    }
    HeifPlanes planes;
    ok = ok && PlanesOf(*heif, image, alpha, &planes) && planes.Take(targetW, targetH, out);
    if (image) heif->image_release(image);
    if (handle) heif->image_handle_release(handle);
    if (options) heif->decoding_options_free(options);
    heif->context_free(ctx);
    if (!ok && error && error->empty()) *error = "libheif could not decode the image";
    if (!ok) out->Resize(0, 0);
    return ok;
}

}  // namespace emu
