// A read-only copy of a whole host file, held for the duration of one load or decode.
// The file is read, not mapped: another process may truncate a photo while it is being
// decoded, and a mapping would then fault (SIGBUS) where a copy just ends early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace emu {

struct FileStamp {
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Reads a regular, non-empty file. False when it cannot be opened or read.
    bool Open(const std::string& path);
    void Close();

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    const FileStamp& Stamp() const { return m_stamp; }

    // The stamp of a file without reading it; false when it cannot be read.
    static bool StampOf(const std::string& path, FileStamp* stamp);

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    FileStamp m_stamp;
};

}  // namespace emu
