// Builds one message of the screen protocol (protocol.h): little-endian integers and
// length-prefixed strings appended to a byte buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace emu {

class WireWriter {
public:
    // Starts a message of `kind` (a screenproto::Kind) with its 8-byte header.
    // `reserve`: the whole message's expected size, header included.
    explicit WireWriter(uint32_t kind, size_t reserve = 0);

    WireWriter& U8(uint8_t v);
    WireWriter& U32(uint32_t v);
    WireWriter& I32(int32_t v);
    WireWriter& U64(uint64_t v);
    WireWriter& I64(int64_t v);
    WireWriter& Str(std::string_view s);      // u32 byte count, bytes
    WireWriter& Str16(std::u16string_view s);  // u32 unit count, units
    WireWriter& Raw(const void* data, size_t bytes);

    // The whole message, header included; the header's size is filled in here.
    const std::vector<uint8_t>& Finish();
    // Finish, handing the bytes over without a copy; the writer is empty afterwards.
    std::vector<uint8_t> Release() {
        Finish();
        return std::move(m_bytes);
    }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace emu
