// Decoded pictures kept by the file they came from, process-wide: the widget loads its
// background and frame anew at every change, and while the files are unchanged their
// pixels are decoded once. An entry is keyed by the file's device path and stamp (size,
// modification time, inode) and by what the decode was asked for, so a changed file is
// decoded again. Least recently used entries go first once the kept pixels pass the bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "emulator/gfx/bounded_file_reader.h"
#include "emulator/gfx/image_probe.h"
#include "platform/toolkit/surface.h"

namespace emu {

struct DecodeKey {
    std::u16string path;
    FileStamp stamp;
    int targetW = 0;  // 0 x 0: full size
    int targetH = 0;
    bool thumbnail = false;  // the EXIF thumbnail may serve
    bool operator==(const DecodeKey&) const = default;
};

class DecodeCache {
public:
    // Bytes of pixels kept at most; a single picture larger than a quarter of it is not kept.
    static constexpr size_t kBoundBytes = 16 * 1024 * 1024;

    static DecodeCache& Instance();

    // The kept picture for the key, shared with the cache (read only), or null.
    std::shared_ptr<const Surface> Find(const DecodeKey& key);
    // Keeps a decoded picture; entries of the same path and request with another stamp
    // (the file changed) are dropped.
    void Keep(const DecodeKey& key, std::shared_ptr<const Surface> pixels);
    void Clear();
    size_t KeptBytes();

    // What a probe of the file with this stamp found (a list opens rows of the same files
    // again and again); false when not kept.
    bool FindProbe(const std::u16string& path, const FileStamp& stamp, ImageInfo* info);
    void KeepProbe(const std::u16string& path, const FileStamp& stamp, const ImageInfo& info);

private:
    struct Entry {
        DecodeKey key;
        std::shared_ptr<const Surface> pixels;
        size_t bytes;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries;  // most recent first
    size_t m_bytes = 0;
    // Bounded by count: forgotten all at once when full.
    static constexpr size_t kMaxProbes = 4096;
    std::unordered_map<std::u16string, std::pair<FileStamp, ImageInfo>> m_probes;
};

// A copy of a surface's pixels (its clip reset); false when it cannot be allocated.
bool CopySurface(const Surface& from, Surface* to);

}  // namespace emu
