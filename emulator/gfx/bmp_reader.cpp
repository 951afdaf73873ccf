/*
 * Turns a Windows bitmap held in memory into a premultiplied ARGB surface. ParseBmpHeader does the
 * checking first and fills a BmpHeader; a Decoder then trusts those fields for its offsets, masks
 * and palette size, so it must be given only a header that was accepted for the same bytes.
 * Uncompressed rows were measured against the file size in advance and are read without further
 * bounds checks, while run-length data has no known length and is checked as it is consumed. Both
 * ways flip bottom-up files through Row.
 */
#include "emulator/gfx/bmp_reader.h"

#include <algorithm>
#include <vector>

#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Extracts the channel selected by mask and scales it to 8 bits.
struct Channel {
    // The shift is the count of zero bits below the mask and bits the length of the lowest run of
    // ones: 0x03E0 gives shift 5, bits 5, max 31. A zero mask must return early, since the first
    // loop would never find a set bit.
    explicit Channel(uint32_t mask) {
        if (!mask) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
        // Shifting a 32-bit one by 32 is undefined, so a full mask gets its maximum directly.
        max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    }
    uint32_t Get(uint32_t v) const {
        // An absent channel reads as 0, which also keeps the division below from dividing by a
        // zero max.
        if (!bits) return 0;
        uint32_t x = (v >> shift) & max;
        // Adding half of max rounds to the nearest value: 16 of 31 gives (4080 + 15) / 31 = 132.
        // The product is 64-bit because a wide mask would overflow 32 bits.
        return static_cast<uint32_t>((uint64_t{x} * 255 + max / 2) / max);
    }
    int shift = 0, bits = 0;
    uint32_t max = 0;
};

// Rows are padded to whole 4-byte words: 5 pixels at 24 bits are 120 bits, which take 4 words, or
// 16 bytes.
size_t RowBytes(int width, int bpp) {
    return ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
}

class Decoder {
public:
    // Keeps a reference to h and borrowed pointers to the data and the surface, so all three must
    // outlive the decoder. Palette entries are stored blue first; a fourth byte, where there is
    // one, is ignored and the colour made opaque.
    Decoder(const uint8_t* data, size_t size, const BmpHeader& h, Surface* out)
        : m_data(data), m_size(size), m_h(h), m_out(out) {
        for (int i = 0; i < h.paletteCount; ++i) {
            const uint8_t* p = data + h.paletteOffset + static_cast<size_t>(i) * h.paletteEntrySize;
            m_palette.push_back(0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        }
    }

    bool Run() {
        if (m_h.compression == 1 || m_h.compression == 2) return Rle(m_h.compression == 2);
        Uncompressed();
        return true;
    }

private:
    uint32_t* Row(int fileRow) {
        int y = m_h.topDown ? fileRow : m_h.height - 1 - fileRow;
        return m_out->Row(y);
    }
    // A pixel may name an entry past a short palette; it becomes opaque black instead of reading
    // beyond the vector.
    uint32_t Color(unsigned index) const {
        return index < m_palette.size() ? m_palette[index] : 0xFF000000u;
    }

    void Uncompressed() {
        const size_t stride = RowBytes(m_h.width, m_h.bitsPerPixel);
        const int bpp = m_h.bitsPerPixel;
        uint32_t r = m_h.redMask, g = m_h.greenMask, b = m_h.blueMask;
        // Without bit fields the layout is fixed: 5 bits per channel at 16 bits per pixel, 8 per
        // channel at 32. The header's masks count only for compressions 3 and 6.
        if (m_h.compression == 0 && bpp == 16) r = 0x7C00, g = 0x03E0, b = 0x001F;
        if (m_h.compression == 0 && bpp == 32) r = 0xFF0000, g = 0xFF00, b = 0xFF;
        const Channel cr(r), cg(g), cb(b), ca(m_h.alphaMask);
        // Whether any alpha is set is known only after the last row, so the first pass stores
        // pixels unpremultiplied and a second pass finishes them.
        bool anyAlpha = false;
        for (int row = 0; row < m_h.height; ++row) {
            const uint8_t* in = m_data + m_h.dataOffset + stride * row;
            uint32_t* out = Row(row);
            for (int x = 0; x < m_h.width; ++x) {
                uint32_t px;
                if (bpp <= 8) {
                    int perByte = 8 / bpp;
                    uint8_t byte = in[x / perByte];
                    // The leftmost pixel sits in the highest bits: at 4 bits per pixel x = 0
                    // shifts by 4 and x = 1 by 0.
                    int shift = 8 - bpp * (x % perByte + 1);
                    px = Color((byte >> shift) & ((1u << bpp) - 1));
                } else if (bpp == 24) {
                    const uint8_t* p = in + 3 * x;
                    px = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                } else {
                    uint32_t v = bpp == 16 ? Le16(in + 2 * x) : Le32(in + 4 * x);
                    uint32_t a = ca.bits ? ca.Get(v) : 255;
                    anyAlpha |= a != 0;
                    px = a << 24 | cr.Get(v) << 16 | cg.Get(v) << 8 | cb.Get(v);
                }
                out[x] = px;
            }
        }
        // An alpha mask with every alpha 0 is a writer that never filled it: opaque.
        for (int y = 0; y < m_h.height; ++y) {
            uint32_t* row = m_out->Row(y);
            for (int x = 0; x < m_h.width; ++x)
                row[x] = (ca.bits && !anyAlpha) ? (row[x] | 0xFF000000u) : Premultiply(row[x]);
        }
    }

    // A run may carry x past the right edge; those pixels are dropped here, so Rle need not clip
    // each run first.
    void Put(int x, int row, unsigned index) {
        if (x >= 0 && x < m_h.width && row >= 0 && row < m_h.height) Row(row)[x] = Color(index);
    }

    // RLE: unwritten pixels stay transparent. False when the data ends before the end of
    // bitmap marker and before the last row.
    bool Rle(bool four) {
        size_t at = m_h.dataOffset;
        int x = 0, row = 0;
        while (row < m_h.height) {
            // The offset never passes m_size, because it starts inside the data and each advance
            // is checked or clamped; otherwise this unsigned subtraction would wrap.
            if (m_size - at < 2) return false;
            const uint8_t count = m_data[at], value = m_data[at + 1];
            at += 2;
            if (count > 0) {
                // In RLE4 the two nibbles of value alternate, high one first: count 5 with value
                // 0x12 writes 1, 2, 1, 2, 1.
                for (int i = 0; i < count; ++i, ++x)
                    Put(x, row, four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            } else if (value == 0) {
                x = 0;
                ++row;
            } else if (value == 1) {
                return true;
            } else if (value == 2) {
                // A delta moves right and down by two unsigned bytes, leaving the pixels it jumps
                // over unwritten.
                if (m_size - at < 2) return false;
                x += m_data[at];
                row += m_data[at + 1];
                at += 2;
            } else {
                // A literal run of value pixels, padded to an even byte count: 5 pixels in RLE4
                // take 3 bytes and 1 of padding. Only the pixel bytes must be present; padding cut
                // off at the end of the data is tolerated.
                const size_t bytes = four ? (value + 1) / 2 : value;
                const size_t padded = (bytes + 1) & ~size_t{1};
                if (m_size - at < bytes) return false;
                for (int i = 0; i < value; ++i, ++x) {
                    uint8_t b = m_data[at + (four ? i / 2 : i)];
                    Put(x, row, four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
                }
                at += std::min(padded, m_size - at);
            }
            x = std::min(x, m_h.width);  // runs past the row are cut, not wrapped
        }
        return true;
    }

    const uint8_t* m_data;
    size_t m_size;
    const BmpHeader& m_h;
    Surface* m_out;
    std::vector<uint32_t> m_palette;
};

}  // namespace

bool ParseBmpHeader(const uint8_t* data, size_t size, BmpHeader* h) {
    return ParseBmpHeader(data, size, size, h);
}

// On refusal h can be partly filled, so its fields mean something only after true. The 26 bytes
// asked for are the 14-byte file header plus the smallest, 12-byte info header, which also keeps
// size - 14 from wrapping.
bool ParseBmpHeader(const uint8_t* data, size_t size, uint64_t fileSize, BmpHeader* h) {
    *h = BmpHeader();
    if (!data || size < 26 || data[0] != 'B' || data[1] != 'M') return false;
    const size_t dataOffset = Le32(data + 10);
    const uint32_t dibSize = Le32(data + 14);
    if (dibSize < 12 || dibSize > size - 14) return false;
    const uint8_t* dib = data + 14;
    int64_t width, height;
    int planes, bpp;
    uint32_t compression = 0, colorsUsed = 0;
    if (dibSize == 12) {
        width = Le16(dib + 4);
        height = static_cast<int16_t>(Le16(dib + 6));
        planes = Le16(dib + 8);
        bpp = Le16(dib + 10);
        h->paletteEntrySize = 3;
    } else if (dibSize >= 40) {
        width = static_cast<int32_t>(Le32(dib + 4));
        height = static_cast<int32_t>(Le32(dib + 8));
        planes = Le16(dib + 12);
        bpp = Le16(dib + 14);
        compression = Le32(dib + 16);
        colorsUsed = Le32(dib + 32);
    } else {
        return false;
    }
    if (planes != 1 || width <= 0 || height == 0) return false;
    // A negative height marks rows stored top first. Height is 64-bit here, so negating even the
    // lowest 32-bit value does not overflow.
    h->topDown = height < 0;
    if (height < 0) height = -height;
    if (!PixelCountAllowed(width, height)) return false;

    // Where the palette would start: after the info header, or after the masks when they follow a
    // 40-byte header.
    size_t masksEnd = 14 + dibSize;
    switch (compression) {
        case 0:
            if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
                return false;
            break;
        case 1:
        case 2:
            if (bpp != (compression == 1 ? 8 : 4) || h->topDown) return false;
            break;
        case 3:
        case 6: {
            if (bpp != 16 && bpp != 32) return false;
            // A plain info header keeps the masks after it; later headers hold them.
            size_t maskCount = compression == 6 ? 4 : 3;
            const uint8_t* m = dib + 40;
            if (dibSize == 40) {
                masksEnd += 4 * maskCount;
                if (masksEnd > size) return false;
            } else if (dibSize < 40 + 4 * maskCount) {
                return false;
            }
            h->redMask = Le32(m);
            h->greenMask = Le32(m + 4);
            h->blueMask = Le32(m + 8);
            // A fourth mask exists for compression 6 or in headers of 56 bytes and more (40 + 4 *
            // 4). Otherwise alphaMask stays 0 and the pixels are decoded as opaque.
            if (maskCount == 4 || dibSize >= 56) h->alphaMask = Le32(m + 12);
            break;
        }
        default:
            return false;
    }
    if (compression == 0 && bpp == 32 && dibSize >= 56) h->alphaMask = 0;  // unused in RGB

    h->paletteOffset = masksEnd;
    if (bpp <= 8) {
        const uint32_t max = 1u << bpp;
        h->paletteCount = static_cast<int>(colorsUsed == 0 || colorsUsed > max ? max : colorsUsed);
        // Some writers declare a full palette yet store fewer entries before the pixels.
        const size_t limit = std::min(size, dataOffset);
        // With masksEnd 54, 4-byte entries and pixels at 1078, room is 1024 / 4 = 256. A declared
        // count above room is cut down; only a palette with no room at all is refused.
        const size_t room = limit > masksEnd ? (limit - masksEnd) / h->paletteEntrySize : 0;
        if (room == 0) return false;
        if (static_cast<size_t>(h->paletteCount) > room) h->paletteCount = static_cast<int>(room);
    }
    // Must come before the subtraction below, which would wrap if the pixels began past the end of
    // the file.
    if (dataOffset >= fileSize) return false;
    if (compression == 0 || compression == 3 || compression == 6) {
        const uint64_t need = RowBytes(static_cast<int>(width), bpp) * static_cast<uint64_t>(height);
        if (need > fileSize - dataOffset) return false;
    }
    h->width = static_cast<int>(width);
    h->height = static_cast<int>(height);
    h->bitsPerPixel = bpp;
    h->compression = static_cast<int>(compression);
    h->dataOffset = dataOffset;
    return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Surface* out) {
    BmpHeader h;
    if (!ParseBmpHeader(data, size, &h) || !FullImageAllowed(h.width, h.height) ||
        !out->Resize(h.width, h.height))
        return false;
    Decoder decoder(data, size, h, out);
    // Run-length data can fail midway, after some pixels were written, so the surface is emptied
    // to keep a partial picture from being used.
    if (!decoder.Run()) {
        out->Resize(0, 0);
        return false;
    }
    return true;
}

}  // namespace emu
