/*
 * Keeps decoded surfaces in a list ordered by last use, and probe results in a map by path, all
 * under one mutex. Find moves a hit to the front and Keep evicts from the back, so the order of
 * the list is the eviction order. m_bytes must equal the sum of the entries' sizes, so each change
 * to the list adjusts it too.
 */
#include "emulator/gfx/decode_cache.h"

#include <cstring>

namespace emu {
namespace {

size_t BytesOf(const Surface& s) {
    return static_cast<size_t>(s.Stride()) * static_cast<size_t>(s.Height()) * 4;
}

}  // namespace

DecodeCache& DecodeCache::Instance() {
    // Never destroyed: decodes may still run while the process exits.
    static DecodeCache* cache = new DecodeCache;
    return *cache;
}

std::shared_ptr<const Surface> DecodeCache::Find(const DecodeKey& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->key == key) {
            // Splicing relinks the node without copying it. The returned pointer shares ownership,
            // so the pixels outlive a later eviction.
            m_entries.splice(m_entries.begin(), m_entries, it);
            return m_entries.front().pixels;
        }
    }
    return nullptr;
}

void DecodeCache::Keep(const DecodeKey& key, std::shared_ptr<const Surface> pixels) {
    if (!pixels || pixels->IsEmpty()) return;
    const size_t bytes = BytesOf(*pixels);
    // A surface with stride and height 1024 takes exactly 4 MiB and is still kept.
    if (bytes > kBoundBytes / 4) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The stamp is left out of this comparison, so both an outdated entry and one with an
        // equal key are replaced.
        const DecodeKey& k = it->key;
        if (k.path == key.path && k.targetW == key.targetW && k.targetH == key.targetH &&
            k.thumbnail == key.thumbnail) {
            m_bytes -= it->bytes;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    m_entries.push_front({key, std::move(pixels), bytes});
    m_bytes += bytes;
    while (m_bytes > kBoundBytes && !m_entries.empty()) {
        m_bytes -= m_entries.back().bytes;
        m_entries.pop_back();
    }
}

void DecodeCache::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_bytes = 0;
    m_probes.clear();
}

bool DecodeCache::FindProbe(const std::u16string& path, const FileStamp& stamp, ImageInfo* info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_probes.find(path);
    if (it == m_probes.end() || !(it->second.first == stamp)) return false;
    *info = it->second.second;
    return true;
}

void DecodeCache::KeepProbe(const std::u16string& path, const FileStamp& stamp,
                            const ImageInfo& info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refreshing a path already present adds no entry, so a full map is cleared only for a new
    // path.
    if (m_probes.size() >= kMaxProbes && m_probes.find(path) == m_probes.end()) m_probes.clear();
    m_probes[path] = {stamp, info};
}

size_t DecodeCache::KeptBytes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

bool CopySurface(const Surface& from, Surface* to) {
    if (!to->Resize(from.Width(), from.Height())) return false;
    if (from.IsEmpty()) return true;
    // Same width, same stride: one block.
    std::memcpy(to->Pixels(), from.Pixels(), BytesOf(from));
    return true;
}

}  // namespace emu
