// At the 1/8 scale libjpeg's IDCT of a full-resolution component uses its DC coefficient
// alone, so a progressive file's AC scans of the luma plane (usually its largest part)
// are never used there. They can be stepped over by their markers, without entropy
// decoding: what is left (tables, restart intervals, DC scans and refinements, every
// chroma scan) decodes at 1/8 to the same pixels, with block smoothing off (smoothing
// would guess the missing AC coefficients).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "emulator/gfx/byte_source.h"

namespace emu {

// The byte ranges [first, second) of the stream without its luma AC scans. False when the
// shortcut does not apply: not progressive, the luma plane not at full resolution, no such
// scans, or a structure the walk does not follow (the full decode then reports it).
bool WithoutLumaAcScans(ByteSource& source, std::vector<std::pair<uint64_t, uint64_t>>* keep);

// A source that reads the given ranges of another one, end to end.
class RangesSource : public ByteSource {
public:
    RangesSource(ByteSource& inner, std::vector<std::pair<uint64_t, uint64_t>> ranges);
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* out, size_t n) override;

private:
    ByteSource& m_inner;
    std::vector<std::pair<uint64_t, uint64_t>> m_ranges;
    std::vector<uint64_t> m_starts;  // where each range begins in this source
    uint64_t m_size = 0;
};

}  // namespace emu
