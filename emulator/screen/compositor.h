// Composes the visible windows of the window stack, back to front, onto the screen's
// surface: premultiplied ARGB drawn OVER what lies below, so that a pop-up's translucent
// shade dims the windows under it.
#pragma once

#include "emulator/screen/screen_window.h"

class Surface;

namespace emu {

class Compositor {
public:
    // Repaints the whole surface: the backdrop, then every visible window with a frame.
    void Compose(const WindowStack& stack, Surface& screen) const;

private:
    static void DrawWindow(const ScreenWindow& w, Surface& screen);
};

}  // namespace emu
