// An image file opened by its device path and read in bounded pieces: only what a probe or
// a decoder asks for is read, so memory follows the pixels, not the file's size (a giant
// sparse file costs nothing), and a file cut during a decode just ends early (no mapping
// that could fault). The first and last bytes are kept, since every probe starts with the
// head and several check the tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "emulator/gfx/byte_source.h"

namespace emu {

struct FileStamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

class BoundedFileReader : public ByteSource {
public:
    static constexpr size_t kHeadBytes = 4 * 1024;
    static constexpr size_t kTailBytes = 512;

    BoundedFileReader() = default;
    ~BoundedFileReader() override;
    BoundedFileReader(const BoundedFileReader&) = delete;
    BoundedFileReader& operator=(const BoundedFileReader&) = delete;

    // Opens the regular, non-empty file at a device path. False when it cannot be opened
    // (not a regular file, outside the root, missing, empty).
    bool Open(std::u16string_view devicePath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    uint64_t Size() const override { return m_stamp.size; }
    size_t ReadAt(uint64_t offset, void* out, size_t n) override;
    const FileStamp& Stamp() const { return m_stamp; }

    // The stamp of the file at a device path without reading it; false when it cannot be
    // opened as Open would.
    static bool StampOf(std::u16string_view devicePath, FileStamp* stamp);

private:
    int m_fd = -1;
    FileStamp m_stamp;
    std::unique_ptr<uint8_t[]> m_head;  // the first min(size, kHeadBytes), read when first asked for
    size_t m_headSize = 0;
    bool m_headRead = false;
    std::unique_ptr<uint8_t[]> m_tail;  // the last kTailBytes, read when first asked for
    size_t m_tailSize = 0;
    bool m_tailRead = false;
};

}  // namespace emu
