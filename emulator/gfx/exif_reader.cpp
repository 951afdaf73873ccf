/*
 * Finds the orientation and the thumbnail's position in a TIFF block without copying any of it.
 * ReadExif takes the byte order from the first two bytes and makes its later reads through a
 * TiffView. It walks IFD0 for the orientation, then follows the link after IFD0's entries to IFD1
 * for the thumbnail. Once IFD0's entry count has been read the result is true, whatever is missing
 * after it.
 */
#include "emulator/gfx/exif_reader.h"

namespace emu {
namespace {

constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagThumbOffset = 0x0201;
constexpr uint16_t kTagThumbLength = 0x0202;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
// Bounds the work on a hostile block: IFDs are small in real files.
constexpr uint32_t kMaxEntries = 512;

class TiffView {
public:
    TiffView(const uint8_t* data, size_t size, bool bigEndian)
        : m_data(data), m_size(size), m_big(bigEndian) {}

    bool U16(size_t at, uint16_t* v) const {
        // Subtracting only after at <= m_size is known cannot wrap, where at + 2 could for a huge
        // offset. In 10 bytes, 8 passes and 9 fails.
        if (at > m_size || m_size - at < 2) return false;
        const uint8_t* p = m_data + at;
        *v = m_big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
        return true;
    }
    bool U32(size_t at, uint32_t* v) const {
        if (at > m_size || m_size - at < 4) return false;
        const uint8_t* p = m_data + at;
        *v = m_big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                   : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        return true;
    }
    // Value of a SHORT or LONG entry with count 1 (held inline in the entry).
    bool Scalar(size_t entry, uint32_t* v) const {
        // An entry is 12 bytes: tag at 0, type at 2, count at 4, value at 8. A SHORT fills the
        // first two value bytes in either byte order, so a big-endian 6 read as a LONG would give
        // 0x00060000.
        uint16_t type = 0;
        uint32_t count = 0;
        if (!U16(entry + 2, &type) || !U32(entry + 4, &count) || count != 1) return false;
        if (type == kTypeShort) {
            uint16_t s = 0;
            if (!U16(entry + 8, &s)) return false;
            *v = s;
            return true;
        }
        return type == kTypeLong && U32(entry + 8, v);
    }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_big;
};

}  // namespace

bool ReadExif(const uint8_t* block, size_t size, ExifInfo* info) {
    *info = ExifInfo();
    if (!block || size < 8) return false;
    bool big;
    if (block[0] == 'I' && block[1] == 'I') {
        big = false;
    } else if (block[0] == 'M' && block[1] == 'M') {
        big = true;
    } else {
        return false;
    }
    TiffView tiff(block, size, big);
    uint16_t magic = 0;
    uint32_t ifd0 = 0;
    if (!tiff.U16(2, &magic) || magic != 42 || !tiff.U32(4, &ifd0)) return false;
    uint16_t count = 0;
    if (ifd0 < 8 || !tiff.U16(ifd0, &count)) return false;

    for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
        size_t entry = size_t{ifd0} + 2 + size_t{i} * 12;
        uint16_t tag = 0;
        if (!tiff.U16(entry, &tag)) break;
        uint32_t v = 0;
        // A bad value leaves the default or an earlier valid one; of several valid entries the
        // last wins.
        if (tag == kTagOrientation && tiff.Scalar(entry, &v) && v >= 1 && v <= 8)
            info->orientation = static_cast<int>(v);
    }

    // IFD1 (the thumbnail's) follows IFD0's entries; a loop back to IFD0 is ignored.
    uint32_t ifd1 = 0;
    // The link's place uses the full count, not the capped one: with IFD0 at 8 and 2 entries it is
    // at 34. Failing here still returns true, as the orientation stands.
    if (!tiff.U32(size_t{ifd0} + 2 + size_t{count} * 12, &ifd1) || ifd1 < 8 || ifd1 == ifd0)
        return true;
    uint16_t count1 = 0;
    if (!tiff.U16(ifd1, &count1)) return true;
    uint32_t offset = 0, length = 0;
    for (uint32_t i = 0; i < count1 && i < kMaxEntries; ++i) {
        size_t entry = size_t{ifd1} + 2 + size_t{i} * 12;
        uint16_t tag = 0;
        if (!tiff.U16(entry, &tag)) break;
        uint32_t v = 0;
        if (tag == kTagThumbOffset && tiff.Scalar(entry, &v)) offset = v;
        if (tag == kTagThumbLength && tiff.Scalar(entry, &v)) length = v;
    }
    // A missing tag leaves 0 and fails here, so offset and length are stored together or not at
    // all. In a 1000-byte block, offset 900 allows a length up to 100.
    if (length > 0 && offset >= 8 && offset <= size && length <= size - offset) {
        info->thumbnailOffset = offset;
        info->thumbnailLength = length;
    }
    return true;
}

}  // namespace emu
