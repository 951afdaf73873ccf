// Composes the visible windows of the window stack, back to front, onto the screen's
// surface: premultiplied ARGB drawn OVER what lies below, so that a pop-up's translucent
// shade dims the windows under it.
#pragma once

#include "emulator/screen/screen_window.h"
#include "platform/types.h"

class Surface;

namespace emu {

class Compositor {
public:
    // Repaints the whole surface: the backdrop, then every visible window with a frame.
    void Compose(const WindowStack& stack, Surface& screen) const;
    // Repaints only `area` (screen pixels, cut to the surface); the rest stays as it was.
    void Compose(const WindowStack& stack, Surface& screen, const RECT& area) const;

private:
    static void DrawWindow(const ScreenWindow& w, Surface& screen, const RECT& area);
};

}  // namespace emu
