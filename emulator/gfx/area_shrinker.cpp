#include "emulator/gfx/area_shrinker.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/surface.h"

namespace emu {
namespace {

// Weights are integers summing to kOne per output pixel, so a solid colour stays exact;
// two passes of them stay within 32 bits (255 << 24 at most).
constexpr int kShift = 12;
constexpr uint32_t kOne = 1u << kShift;

}  // namespace

std::vector<AreaShrinker::Tap> AreaShrinker::Taps(int srcLen, int dstLen, int first, int end) {
    std::vector<Tap> taps(static_cast<size_t>(end - first));
    const double f = static_cast<double>(srcLen) / dstLen;
    for (int i = first; i < end; ++i) {
        const double a = i * f, b = (i + 1) * f;
        Tap& t = taps[static_cast<size_t>(i - first)];
        t.first = std::min(static_cast<int>(a), srcLen - 1);
        const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, t.first, srcLen - 1);
        uint32_t sum = 0;
        for (int j = t.first; j <= last; ++j) {
            const double overlap = std::min<double>(b, j + 1) - std::max<double>(a, j);
            const uint32_t w = static_cast<uint32_t>(std::lround(std::max(overlap, 0.0) / f * kOne));
            t.weights.push_back(w);
            sum += w;
        }
        // Rounding leftovers go to the largest weight.
        auto big = std::max_element(t.weights.begin(), t.weights.end());
        *big = *big + kOne - sum;
    }
    return taps;
}

bool AreaShrinker::Start(int srcW, int srcH, int dstW, int dstH, Surface* out) {
    return Start(srcW, srcH, dstW, dstH, {0, 0, dstW, dstH}, out);
}

bool AreaShrinker::Start(int srcW, int srcH, int dstW, int dstH, const RECT& window,
                         Surface* out) {
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0 || dstW > srcW || dstH > srcH)
        return false;
    if (window.left < 0 || window.top < 0 || window.right > dstW || window.bottom > dstH ||
        window.left >= window.right || window.top >= window.bottom)
        return false;
    const int ww = window.right - window.left, wh = window.bottom - window.top;
    if (!out->Resize(ww, wh)) return false;
    m_out = out;
    m_srcW = srcW, m_srcH = srcH, m_dstW = ww, m_dstH = wh;
    m_srcY = m_outY = 0;
    m_xTaps = Taps(srcW, dstW, window.left, window.right);
    m_yTaps = Taps(srcH, dstH, window.top, window.bottom);
    m_row.assign(static_cast<size_t>(ww) * 4, 0);
    m_acc.assign(static_cast<size_t>(ww) * 4, 0);
    return true;
}

void AreaShrinker::PushRow(const uint32_t* in) {
    if (!m_out || m_srcY >= m_srcH || m_outY >= m_dstH) return;
    if (m_srcY < m_yTaps[static_cast<size_t>(m_outY)].first) {
        ++m_srcY;  // above the window
        return;
    }
    for (int x = 0; x < m_dstW; ++x) {
        const Tap& t = m_xTaps[x];
        uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        const uint32_t* p = in + t.first;
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const uint32_t v = p[k], w = t.weights[k];
            c0 += (v & 0xFF) * w;
            c1 += ((v >> 8) & 0xFF) * w;
            c2 += ((v >> 16) & 0xFF) * w;
            c3 += (v >> 24) * w;
        }
        uint32_t* r = &m_row[static_cast<size_t>(x) * 4];
        r[0] = c0, r[1] = c1, r[2] = c2, r[3] = c3;
    }
    // This source row feeds the current output row and, with its rest, maybe the next.
    while (m_outY < m_dstH) {
        const Tap& t = m_yTaps[m_outY];
        const int k = m_srcY - t.first;
        if (k < 0 || k >= static_cast<int>(t.weights.size())) break;
        const uint32_t w = t.weights[k];
        for (size_t i = 0; i < m_acc.size(); ++i) m_acc[i] += m_row[i] * w;
        if (k + 1 < static_cast<int>(t.weights.size())) break;  // more rows to come
        uint32_t* o = m_out->Row(m_outY);
        constexpr uint32_t kHalf = 1u << (2 * kShift - 1);
        for (int x = 0; x < m_dstW; ++x) {
            const uint32_t* a = &m_acc[static_cast<size_t>(x) * 4];
            o[x] = ((a[3] + kHalf) >> 24) << 24 | ((a[2] + kHalf) >> 24) << 16 |
                   ((a[1] + kHalf) >> 24) << 8 | ((a[0] + kHalf) >> 24);
        }
        std::fill(m_acc.begin(), m_acc.end(), 0);
        ++m_outY;
    }
    ++m_srcY;
}

bool AreaShrinker::Done() const { return m_out && m_outY == m_dstH; }

}  // namespace emu
