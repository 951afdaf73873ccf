// The home screen's wallpaper, painted once at the window's size: a calm dusk gradient
// with soft out-of-focus lights.
#pragma once

#include "platform/toolkit/surface.h"

namespace emu {

class Wallpaper {
public:
    static Surface Paint(int width, int height);
};

}  // namespace emu
