// Paints the device's pictures with our own code: a neutral background for the widget, a
// wooden picture frame, and photo-like landscapes (sky, sun or moon, layered hills, water,
// trees or flowers, film grain) in several looks. The same seed gives the same picture.
#pragma once

#include <cstdint>

#include "platform/toolkit/surface.h"

namespace emu {

class AssetPainter {
public:
    enum class Look { Lake, Sunset, Forest, Meadow, Night };

    // Raised whenever a painting changes, so that device roots get the new pictures.
    static constexpr int kVersion = 2;

    static Surface Background(int width, int height);
    // A wooden frame whose mouldings take the outer third of a band about a tenth of the
    // shorter side; the wood runs on to the middle, so any width of it shows frame.
    static Surface Frame(int width, int height);
    static Surface Landscape(int width, int height, Look look, uint32_t seed);
};

}  // namespace emu
