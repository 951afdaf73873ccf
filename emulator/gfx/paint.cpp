/*
 * Draws shapes by working out how much of each pixel in a clipped bounding box the shape covers,
 * then blending the colour at that strength through Plot. The colour is premultiplied once before
 * the loops because Over and MulPixel work on premultiplied pixels. ClipTo bounds the pixel loops,
 * so rows are reached without further checks and the surface's clip must lie within its pixels.
 * CopySurface uses no coverage: it trims source and destination together, then works row by row.
 */
#include "emulator/gfx/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "emulator/gfx/pixel_ops.h"
#include "platform/toolkit/surface.h"

namespace emu {
namespace {

// Blends colour (premultiplied) at coverage 0..1 over one pixel.
inline void Plot(uint32_t* p, uint32_t color, float coverage) {
    // Negative values must stop here too, since converting a negative float to uint32_t below is
    // undefined.
    if (coverage <= 0.0f) return;
    if (coverage >= 1.0f) {
        *p = Over(color, *p);
        return;
    }
    *p = Over(MulPixel(color, static_cast<uint32_t>(coverage * 255.0f + 0.5f)), *p);
}

// Coverage of pixel (px, py) by a rounded rectangle [l, r) x [t, b) with radius rad.
float RoundRectCoverage(float l, float t, float r, float b, float rad, int px, int py) {
    float cx = px + 0.5f, cy = py + 0.5f;
    // Distance of the pixel centre beyond the nearest corner circle's centre on each axis, zero
    // between the centres. Only when both are positive is the pixel in a corner.
    float qx = std::max({l + rad - cx, cx - (r - rad), 0.0f});
    float qy = std::max({t + rad - cy, cy - (b - rad), 0.0f});
    if (qx == 0.0f || qy == 0.0f) {
        // Straight edges: coverage of the pixel square by the box.
        float ox = std::min(cx + 0.5f, r) - std::max(cx - 0.5f, l);
        float oy = std::min(cy + 0.5f, b) - std::max(cy - 0.5f, t);
        return std::clamp(ox, 0.0f, 1.0f) * std::clamp(oy, 0.0f, 1.0f);
    }
    // For the box 0..10 with radius 4, pixel (1, 0) has q = (2.5, 3.5) and distance 4.30, so d =
    // 0.30 and the coverage is about 0.20.
    float d = std::sqrt(qx * qx + qy * qy) - rad;
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Without overlap the result is inverted, so loops over it run zero times.
RECT ClipTo(const Surface& s, const RECT& r) {
    RECT c = s.Clip();
    return {std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
            std::min(c.bottom, r.bottom)};
}

}  // namespace

void FillRoundRect(Surface& surface, const RECT& rect, int radius, uint32_t argb) {
    if (radius <= 0) {
        surface.FillRect(rect, argb);
        return;
    }
    if (surface.IsEmpty()) return;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    // At most half the shorter side, or opposite corners would overlap: 100 x 20 with radius 50
    // gets radius 10 and half-circle ends.
    float rad = std::min({static_cast<float>(radius), w / 2.0f, h / 2.0f});
    uint32_t color = Premultiply(argb);
    RECT c = ClipTo(surface, rect);
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = c.left; x < c.right; ++x)
            Plot(row + x, color,
                 RoundRectCoverage(rect.left, rect.top, rect.right, rect.bottom, rad, x, y));
    }
}

void DrawRectOutline(Surface& surface, const RECT& rect, int thickness, int radius,
                     uint32_t argb) {
    if (surface.IsEmpty() || thickness <= 0) return;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    float rad = std::min({static_cast<float>(std::max(radius, 0)), w / 2.0f, h / 2.0f});
    // Taking the thickness off the radius keeps both arcs on one centre: radius 8 and thickness 3
    // give 5, and 3 + 5 is again 8 from the edge.
    float inner = std::max(rad - thickness, 0.0f);
    uint32_t color = Premultiply(argb);
    RECT c = ClipTo(surface, rect);
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = c.left; x < c.right; ++x) {
            float outer =
                RoundRectCoverage(rect.left, rect.top, rect.right, rect.bottom, rad, x, y);
            // Once the thickness reaches half the shorter side the hole has no area and its
            // coverage is 0, so the outline becomes a solid shape.
            float hole = RoundRectCoverage(rect.left + thickness, rect.top + thickness,
                                           rect.right - thickness, rect.bottom - thickness,
                                           inner, x, y);
            Plot(row + x, color, outer - hole);
        }
    }
}

void DrawLine(Surface& surface, float x0, float y0, float x1, float y1, float width,
              uint32_t argb) {
    if (surface.IsEmpty() || width <= 0.0f) return;
    uint32_t color = Premultiply(argb);
    float half = width / 2.0f;
    // Coverage reaches half + 0.5 from the centre line, so a margin of half + 1 cuts nothing off.
    RECT box = {static_cast<LONG>(std::floor(std::min(x0, x1) - half - 1)),
                static_cast<LONG>(std::floor(std::min(y0, y1) - half - 1)),
                static_cast<LONG>(std::ceil(std::max(x0, x1) + half + 1)),
                static_cast<LONG>(std::ceil(std::max(y0, y1) + half + 1))};
    RECT c = ClipTo(surface, box);
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    for (int y = c.top; y < c.bottom; ++y) {
        uint32_t* row = surface.Row(y);
        for (int x = c.left; x < c.right; ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // Clamping t to the segment gives round ends; a line of zero length keeps t at 0 and
            // becomes a dot.
            float t = len2 > 0.0f ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
            float ex = px - t * dx, ey = py - t * dy;
            float d = std::sqrt(ex * ex + ey * ey);
            Plot(row + x, color, std::clamp(half + 0.5f - d, 0.0f, 1.0f));
        }
    }
}

void CopySurface(Surface& dst, int dx, int dy, const Surface& src, const RECT& srcRect,
                 bool blend) {
    if (dst.IsEmpty() || src.IsEmpty()) return;
    RECT s = {std::max(srcRect.left, 0), std::max(srcRect.top, 0),
              std::min(srcRect.right, static_cast<LONG>(src.Width())),
              std::min(srcRect.bottom, static_cast<LONG>(src.Height()))};
    // Move the target by what was trimmed off the source: srcRect.left = -3 with dx = 10 starts at
    // source column 0 and dx = 13.
    dx += s.left - srcRect.left;
    dy += s.top - srcRect.top;
    RECT d = ClipTo(dst, {dx, dy, dx + (s.right - s.left), dy + (s.bottom - s.top)});
    if (d.left >= d.right || d.top >= d.bottom) return;
    // Skip the source pixels that dst's clip hides: dx = -5 against a clip starting at 0 reads
    // from s.left + 5.
    int sx = s.left + (d.left - dx), sy = s.top + (d.top - dy);
    int n = d.right - d.left;
    for (int y = d.top; y < d.bottom; ++y) {
        uint32_t* out = dst.Row(y) + d.left;
        const uint32_t* in = src.Row(sy + (y - d.top)) + sx;
        if (!blend) {
            std::memmove(out, in, static_cast<size_t>(n) * 4);
        } else {
            for (int i = 0; i < n; ++i) out[i] = Over(in[i], out[i]);
        }
    }
}

}  // namespace emu
