// A small reader of the EXIF block of a JPEG (the APP1 payload after "Exif\0\0"): the
// orientation and the position of the embedded JPEG thumbnail. Every offset is checked
// against the block; nothing outside it is read. Fuzzed (fuzz/imaging).
#pragma once

#include <cstddef>
#include <cstdint>

namespace emu {

struct ExifInfo {
    int orientation = 1;           // 1..8; 1 when absent or out of range
    uint32_t thumbnailOffset = 0;  // from the start of the TIFF header (the block)
    uint32_t thumbnailLength = 0;  // 0: no thumbnail
};

// Parses a TIFF-structured EXIF block. False when the block is not one (bad byte order
// mark or IFD0 outside it); a bad tag or a bad IFD1 only loses what it would have given.
bool ReadExif(const uint8_t* block, size_t size, ExifInfo* info);

}  // namespace emu
