// A drawing surface: what a device context (HDC) points to. One type serves images,
// windows and the screen.
//
// Pixels are 32-bit premultiplied ARGB, one uint32_t each (alpha in the top byte, then
// red, green, blue), rows top to bottom, `Stride()` pixels apart. Drawing operations
// honour the clip rectangle, which is always inside the surface. Sizes above 64 million
// pixels or 65535 in either direction are refused. A surface is not thread-safe.
#pragma once

#include <cstdint>

#include "platform/types.h"

class Surface {
public:
    Surface();
    Surface(int width, int height);  // transparent black
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;

    // Reallocates to width x height, transparent black, clip reset; 0 x 0 gives an empty
    // surface. False when the size is refused (the surface is then unchanged).
    bool Resize(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    bool IsEmpty() const { return m_pixels == nullptr; }
    uint32_t* Pixels() { return m_pixels; }
    const uint32_t* Pixels() const { return m_pixels; }
    uint32_t Pixel(int x, int y) const;  // 0 outside the surface
    uint32_t* Row(int y) { return m_pixels + static_cast<size_t>(y) * m_stride; }
    const uint32_t* Row(int y) const { return m_pixels + static_cast<size_t>(y) * m_stride; }

    RECT Clip() const { return m_clip; }
    void SetClip(const RECT& clip);  // intersected with the surface
    void ResetClip();

    // Fills the rectangle (clipped) with a colour given as non-premultiplied 0xAARRGGBB,
    // blended over what the surface holds.
    void FillRect(const RECT& rect, uint32_t argb);
    // Sets every pixel (clip ignored) to a non-premultiplied 0xAARRGGBB colour, not blended.
    void Clear(uint32_t argb);

private:
    uint32_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    RECT m_clip = {0, 0, 0, 0};
};
