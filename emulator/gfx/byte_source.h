// Where the probes and decoders read an image's bytes from: a file read in bounded pieces
// (BoundedFileReader) or bytes already in memory (the fuzz targets, EXIF thumbnails).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace emu {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size it had when it was opened; reads may still end sooner (a file cut meanwhile).
    virtual uint64_t Size() const = 0;
    // Copies up to n bytes at offset into out; the count copied (0 at the end or on error).
    virtual size_t ReadAt(uint64_t offset, void* out, size_t n) = 0;

    // All n bytes at offset, or false.
    bool ReadExact(uint64_t offset, void* out, size_t n) {
        size_t got = 0;
        while (got < n) {
            size_t r = ReadAt(offset + got, static_cast<uint8_t*>(out) + got, n - got);
            if (r == 0) return false;
            got += r;
        }
        return true;
    }
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* out, size_t n) override {
        if (!m_data || offset >= m_size) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, m_size - offset));
        std::memcpy(out, m_data + offset, n);
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A window [offset, offset + length) of another source, seen from 0.
class SliceSource : public ByteSource {
public:
    SliceSource(ByteSource& inner, uint64_t offset, uint64_t length)
        : m_inner(inner), m_offset(offset), m_length(length) {}
    uint64_t Size() const override { return m_length; }
    size_t ReadAt(uint64_t offset, void* out, size_t n) override {
        if (offset >= m_length) return 0;
        n = static_cast<size_t>(std::min<uint64_t>(n, m_length - offset));
        return m_inner.ReadAt(m_offset + offset, out, n);
    }

private:
    ByteSource& m_inner;
    uint64_t m_offset;
    uint64_t m_length;
};

// Front-to-back reading through a fixed buffer, for walks over a file's structure.
class SequentialReader {
public:
    explicit SequentialReader(ByteSource& source, uint64_t at = 0) : m_source(source), m_pos(at) {}

    uint64_t Position() const { return m_pos; }
    uint64_t SourceSize() const { return m_source.Size(); }
    // The next byte, or -1 at the end.
    int Byte() {
        if (m_begin == m_end && !Fill()) return -1;
        ++m_pos;
        return m_buffer[m_begin++];
    }
    // Copies n bytes; false when the source ends first.
    bool Read(void* out, size_t n) {
        uint8_t* o = static_cast<uint8_t*>(out);
        while (n > 0) {
            if (m_begin == m_end && !Fill()) return false;
            size_t take = std::min(n, m_end - m_begin);
            std::memcpy(o, m_buffer + m_begin, take);
            m_begin += take;
            m_pos += take;
            o += take;
            n -= take;
        }
        return true;
    }
    // Up to n bytes, the count read (short only at the end).
    size_t ReadSome(void* out, size_t n) {
        if (m_begin == m_end && !Fill()) return 0;
        size_t take = std::min(n, m_end - m_begin);
        std::memcpy(out, m_buffer + m_begin, take);
        m_begin += take;
        m_pos += take;
        return take;
    }
    // Moves n bytes on without reading what is not buffered.
    void Skip(uint64_t n) {
        const size_t buffered = m_end - m_begin;
        if (n <= buffered) {
            m_begin += static_cast<size_t>(n);
        } else {
            m_begin = m_end = 0;
        }
        m_pos += n;
    }
    // Moves to an offset (back or on); what is buffered is read again when needed.
    void Seek(uint64_t offset) {
        const uint64_t bufferStart = m_pos - m_begin;
        if (offset >= bufferStart && offset < bufferStart + m_end) {
            m_begin = static_cast<size_t>(offset - bufferStart);
        } else {
            m_begin = m_end = 0;
        }
        m_pos = offset;
    }
    // Advances to the first byte equal to value at or after the position; false at the end.
    bool SeekByte(uint8_t value) {
        while (true) {
            if (m_begin == m_end && !Fill()) return false;
            const void* hit = std::memchr(m_buffer + m_begin, value, m_end - m_begin);
            if (hit) {
                size_t p = static_cast<const uint8_t*>(hit) - m_buffer;
                m_pos += p - m_begin;
                m_begin = p;
                return true;
            }
            m_pos += m_end - m_begin;
            m_begin = m_end;
        }
    }

private:
    bool Fill() {
        m_begin = 0;
        m_end = m_source.ReadAt(m_pos, m_buffer, sizeof m_buffer);
        return m_end > 0;
    }

    ByteSource& m_source;
    uint64_t m_pos;
    size_t m_begin = 0, m_end = 0;
    uint8_t m_buffer[64 * 1024];
};

}  // namespace emu
