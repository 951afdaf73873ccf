/*
 * Holds a zero-initialised block of 32-bit pixels together with the clip rectangle that bounds
 * fills. Resize sets the buffer, size, stride and clip as one unit, and SetClip keeps the clip
 * inside the surface, so FillRect can index rows without further bounds checks. Colours come in as
 * plain ARGB and are premultiplied before they are stored or blended.
 */
#include "platform/toolkit/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "emulator/gfx/image_limits.h"
#include "emulator/gfx/pixel_ops.h"

namespace {

// Rectangles that do not overlap give an empty result, not an inverted one: right and bottom are
// pulled up to left and top.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace

Surface::Surface() = default;

Surface::Surface(int width, int height) { Resize(width, height); }

Surface::~Surface() { std::free(m_pixels); }

// The source is left empty with a null buffer, so its destructor frees nothing.
Surface::Surface(Surface&& other) noexcept
    : m_pixels(std::exchange(other.m_pixels, nullptr)),
      m_width(std::exchange(other.m_width, 0)),
      m_height(std::exchange(other.m_height, 0)),
      m_stride(std::exchange(other.m_stride, 0)),
      m_clip(std::exchange(other.m_clip, RECT{0, 0, 0, 0})) {}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        std::free(m_pixels);
        m_pixels = std::exchange(other.m_pixels, nullptr);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_stride = std::exchange(other.m_stride, 0);
        m_clip = std::exchange(other.m_clip, RECT{0, 0, 0, 0});
    }
    return *this;
}

// The new buffer is obtained before the old one is freed, so a refused size or failed allocation
// leaves the surface as it was. Success discards the old pixels and resets the clip. If either
// side is zero, both become zero and no buffer is held.
bool Surface::Resize(int width, int height) {
    if (width < 0 || height < 0 || !emu::PixelCountAllowed(width, height)) return false;
    uint32_t* mem = nullptr;
    int stride = 0;
    if (width > 0 && height > 0) {
        // Rows padded to 16 bytes so that pixman's SIMD paths apply.
        stride = (width + 3) & ~3;
        // The stride counts pixels, not bytes: width 5 gives stride 8, so 32 bytes a row.
        size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height) * 4;
        mem = static_cast<uint32_t*>(std::calloc(bytes, 1));
        if (!mem) return false;
    } else {
        width = height = 0;
    }
    std::free(m_pixels);
    m_pixels = mem;
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_clip = {0, 0, width, height};
    return true;
}

uint32_t Surface::Pixel(int x, int y) const {
    if (!m_pixels || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return m_pixels[static_cast<size_t>(y) * m_stride + x];
}

void Surface::SetClip(const RECT& clip) { m_clip = Intersect(clip, {0, 0, m_width, m_height}); }

void Surface::ResetClip() { m_clip = {0, 0, m_width, m_height}; }

void Surface::FillRect(const RECT& rect, uint32_t argb) {
    if (!m_pixels) return;
    RECT r = Intersect(rect, m_clip);
    if (r.left >= r.right || r.top >= r.bottom) return;
    uint32_t src = emu::Premultiply(argb);
    // Blending a fully transparent colour would change nothing; Clear, in contrast, stores it.
    if ((src >> 24) == 0) return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = m_pixels + static_cast<size_t>(y) * m_stride;
        if ((src >> 24) == 255) {
            std::fill(row + r.left, row + r.right, src);
        } else {
            for (int x = r.left; x < r.right; ++x) row[x] = emu::Over(src, row[x]);
        }
    }
}

// Replaces every visible pixel, alpha included, and ignores the clip.
void Surface::Clear(uint32_t argb) {
    if (!m_pixels) return;
    uint32_t v = emu::Premultiply(argb);
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = m_pixels + static_cast<size_t>(y) * m_stride;
        std::fill(row, row + m_width, v);
    }
}
