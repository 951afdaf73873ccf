#include "emulator/protocol/wire_reader.h"

#include <cstring>

namespace emu {

bool WireReader::Take(void* out, size_t bytes) {
    if (!m_ok || bytes > m_size - m_pos) {
        m_ok = false;
        std::memset(out, 0, bytes);
        return false;
    }
    std::memcpy(out, m_data + m_pos, bytes);
    m_pos += bytes;
    return true;
}

uint8_t WireReader::U8() { uint8_t v; Take(&v, 1); return v; }
uint32_t WireReader::U32() { uint32_t v; Take(&v, 4); return v; }
int32_t WireReader::I32() { int32_t v; Take(&v, 4); return v; }
uint64_t WireReader::U64() { uint64_t v; Take(&v, 8); return v; }
int64_t WireReader::I64() { int64_t v; Take(&v, 8); return v; }

const uint8_t* WireReader::Raw(size_t bytes) {
    if (!m_ok || bytes > m_size - m_pos) {
        m_ok = false;
        return nullptr;
    }
    const uint8_t* p = m_data + m_pos;
    m_pos += bytes;
    return p;
}

std::string WireReader::Str() {
    uint32_t n = U32();
    const uint8_t* p = Raw(n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

std::u16string WireReader::Str16() {
    uint32_t n = U32();
    if (n > Left() / 2) {
        m_ok = false;
        return {};
    }
    std::u16string s(n, u'\0');
    Take(s.data(), size_t(n) * 2);
    return s;
}

}  // namespace emu
