// The phone's screen: 480 x 720 pixels, the composed windows of every app under a 30-pixel
// status bar (clock, lock state) along the top. The work area that apps cover is
// (0, 30, 480, 720).
#pragma once

#include <string>

#include "emulator/screen/compositor.h"
#include "emulator/screen/phone_status.h"
#include "platform/toolkit/surface.h"

namespace emu {

class Screen {
public:
    Screen();

    // Composes the windows and the status bar anew.
    void Compose(const WindowStack& stack, const PhoneStatus& status);
    // Composes only `area` anew, and the status bar when statusBar is set (or the area
    // reaches it). Returns what changed: the area joined with the bar when it was drawn.
    RECT Update(const WindowStack& stack, const PhoneStatus& status, const RECT& area,
                bool statusBar);
    const Surface& Pixels() const { return m_surface; }
    // Writes the screen (and nothing beside it) as PNG. False on failure.
    bool SavePng(const std::string& path) const;

private:
    void DrawStatusBar(const PhoneStatus& status);

    Compositor m_compositor;
    Surface m_surface;
};

}  // namespace emu
