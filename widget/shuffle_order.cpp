#include "widget/shuffle_order.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// A number below n (n >= 1) from the run-time's generator, whose values have 15 bits on
// the phone: two of them together for lists longer than 32,768.
uint32_t RandomBelow(uint32_t n) {
    uint32_t r = static_cast<uint32_t>(std::rand()) & 0x7FFF;
    if (n > 0x8000) r = r << 15 | (static_cast<uint32_t>(std::rand()) & 0x7FFF);
    return r % n;
}

}  // namespace

void ShuffleOrder::Clear() {
    m_round.clear();
    m_next = 0;
}

bool ShuffleOrder::NewRound(uint32_t count, const uint32_t* onShow) {
    try {
        m_round.resize(count);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) m_round[i] = i;
    for (uint32_t i = count - 1; i > 0; --i) std::swap(m_round[i], m_round[RandomBelow(i + 1)]);
    // The seam: the picture on show does not come again at once; it goes to a random other
    // place of the round.
    if (count > 1 && onShow && m_round[0] == *onShow)
        std::swap(m_round[0], m_round[1 + RandomBelow(count - 1)]);
    m_next = 0;
    return true;
}

uint32_t ShuffleOrder::Next(uint32_t count, const uint32_t* onShow) {
    if (count == 0) return 0;
    if (m_round.size() != count || m_next >= m_round.size()) {
        // Without the memory for a round, the list's order.
        if (!NewRound(count, onShow)) return onShow ? (*onShow + 1) % count : 0;
    }
    return m_round[m_next++];
}
