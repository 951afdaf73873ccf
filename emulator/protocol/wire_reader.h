// Reads the payload of one message of the screen protocol (protocol.h). Every read past
// the end, or of a string longer than what is left, fails: Ok() turns false for good and
// the reads return zero values, so a malformed message is detected once at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emu {

class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t U8();
    uint32_t U32();
    int32_t I32();
    uint64_t U64();
    int64_t I64();
    std::string Str();
    std::u16string Str16();
    // A view of `bytes` raw bytes, valid while the message buffer lives; null on failure.
    const uint8_t* Raw(size_t bytes);

    // Marks the message malformed (a value out of range).
    void Fail() { m_ok = false; }
    bool Ok() const { return m_ok; }
    size_t Left() const { return m_size - m_pos; }

private:
    bool Take(void* out, size_t bytes);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace emu
