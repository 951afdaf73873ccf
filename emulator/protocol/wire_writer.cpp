#include "emulator/protocol/wire_writer.h"

#include <algorithm>
#include <cstring>

namespace emu {

WireWriter::WireWriter(uint32_t kind, size_t reserve) {
    m_bytes.reserve(std::max<size_t>(reserve, 8));
    m_bytes.resize(8);
    std::memcpy(m_bytes.data(), &kind, 4);
}

WireWriter& WireWriter::Raw(const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + bytes);
    return *this;
}

WireWriter& WireWriter::U8(uint8_t v) { return Raw(&v, 1); }
WireWriter& WireWriter::U32(uint32_t v) { return Raw(&v, 4); }
WireWriter& WireWriter::I32(int32_t v) { return Raw(&v, 4); }
WireWriter& WireWriter::U64(uint64_t v) { return Raw(&v, 8); }
WireWriter& WireWriter::I64(int64_t v) { return Raw(&v, 8); }

WireWriter& WireWriter::Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    return Raw(s.data(), s.size());
}

WireWriter& WireWriter::Str16(std::u16string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    return Raw(s.data(), s.size() * 2);
}

const std::vector<uint8_t>& WireWriter::Finish() {
    uint32_t size = static_cast<uint32_t>(m_bytes.size() - 8);
    std::memcpy(m_bytes.data() + 4, &size, 4);
    return m_bytes;
}

}  // namespace emu
