/*
 * Finds the luma AC scans of a progressive JPEG and presents the rest of the file as one unbroken
 * source. WithoutLumaAcScans walks from marker to marker and collects the byte ranges to keep, in
 * file order. RangesSource then turns offsets in the joined stream back into offsets in the inner
 * source, which it holds by reference and which must outlive it.
 */
#include "emulator/gfx/jpeg_scan_filter.h"

#include <algorithm>

namespace emu {
namespace {

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

bool WithoutLumaAcScans(ByteSource& source, std::vector<std::pair<uint64_t, uint64_t>>* keep) {
    keep->clear();
    SequentialReader r(source, 0);
    uint8_t soi[2];
    if (!r.Read(soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    int lumaId = -1;
    bool lumaFull = false, dropped = false;
    // keptFrom is where the range still open begins, markerAt where the current marker begins.
    // With one luma AC scan at 600 to 900 and the stream ending at 1002, keep gets {0, 600} and
    // {900, 1002}.
    uint64_t keptFrom = 0;
    uint64_t markerAt = 2;
    while (true) {
        // At a marker (fill bytes allowed before its code).
        int b = r.Byte();
        if (b != 0xFF) return false;
        do b = r.Byte();
        while (b == 0xFF);
        if (b < 0) return false;
        if (b == 0xD9) break;
        if (b == 0xD8 || b == 0x00 || b == 0x01 || (b >= 0xD0 && b <= 0xD7)) return false;
        uint8_t len[2];
        if (!r.Read(len, 2)) return false;
        const size_t length = Be16(len);
        if (length < 2) return false;
        if (b == 0xC2 || b == 0xC0 || b == 0xC1 || b == 0xC9 || b == 0xCA) {
            uint8_t seg[6 + 3 * 4];
            if (length - 2 > sizeof seg || !r.Read(seg, length - 2) || length - 2 < 6) return false;
            if (b != 0xC2 && b != 0xCA) return false;  // not progressive
            const int n = seg[5];
            if ((n != 1 && n != 3) || length - 2 != 6 + 3 * static_cast<size_t>(n)) return false;
            lumaId = seg[6];
            int hMax = 0, vMax = 0;
            for (int i = 0; i < n; ++i) {
                hMax = std::max(hMax, seg[7 + 3 * i] >> 4);
                vMax = std::max(vMax, seg[7 + 3 * i] & 15);
            }
            lumaFull = (seg[7] >> 4) == hMax && (seg[7] & 15) == vMax;
            if (!lumaFull) return false;
        } else if (b == 0xDA) {
            uint8_t seg[1 + 2 * 4 + 3];
            if (lumaId < 0 || length - 2 > sizeof seg || length - 2 < 6 || !r.Read(seg, length - 2))
                return false;
            const int n = seg[0];
            // Besides checking the header, this holds n to 4 at most, so the read of ss stays
            // inside seg.
            if (length - 2 != 4 + 2 * static_cast<size_t>(n)) return false;
            const int ss = seg[1 + 2 * n];
            const bool lumaAc = n == 1 && seg[1] == lumaId && ss > 0;
            // The entropy-coded data runs to the next marker that is not a restart.
            uint64_t end;
            while (true) {
                if (!r.SeekByte(0xFF)) return false;
                // Remembers the 0xFF itself, before any fill bytes, so that the outer loop can
                // read the marker afresh.
                end = r.Position();
                r.Skip(1);
                int next = r.Byte();
                while (next == 0xFF) next = r.Byte();
                if (next < 0) return false;
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) continue;
                break;
            }
            if (lumaAc) {
                // Two dropped scans in a row have nothing between them, so no empty range is
                // added.
                if (markerAt > keptFrom) keep->push_back({keptFrom, markerAt});
                keptFrom = end;
                dropped = true;
            }
            r.Seek(end);  // back to the marker that ended the scan
            markerAt = end;
            continue;
        } else {
            if (r.Position() + length - 2 > source.Size()) return false;
            r.Skip(length - 2);
        }
        markerAt = r.Position();
    }
    if (!dropped) return false;
    // The last range ends just past the end marker; data after it is left out.
    keep->push_back({keptFrom, r.Position()});
    return true;
}

RangesSource::RangesSource(ByteSource& inner, std::vector<std::pair<uint64_t, uint64_t>> ranges)
    : m_inner(inner), m_ranges(std::move(ranges)) {
    for (const auto& [from, to] : m_ranges) {
        m_starts.push_back(m_size);
        m_size += to - from;
    }
}

// A read stops at the end of its range, so fewer than n bytes need not mean the end of the stream.
// With ranges {0, 600} and {900, 1002}, offset 650 lies 50 bytes into the second: it reads from
// 950 and gets at most 52 bytes.
size_t RangesSource::ReadAt(uint64_t offset, void* out, size_t n) {
    if (offset >= m_size || n == 0) return 0;
    // The range holding offset: the last that starts at or before it.
    const size_t i = static_cast<size_t>(
        std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin() - 1);
    const uint64_t within = offset - m_starts[i];
    const uint64_t room = m_ranges[i].second - m_ranges[i].first - within;
    return m_inner.ReadAt(m_ranges[i].first + within, out,
                          static_cast<size_t>(std::min<uint64_t>(n, room)));
}

}  // namespace emu
