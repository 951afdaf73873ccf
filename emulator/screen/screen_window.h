// One top-level window on the phone's screen, as the server keeps it: what its app said
// about it (in the stack) and the latest pixels and control tree it presented.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/protocol/control_texts.h"
#include "emulator/windows/window_stack.h"
#include "platform/types.h"

namespace emu {

struct ScreenWindow : StackWindow {
    uint32_t pid = 0;  // the process of the app that owns it
    // The latest frame: width x height premultiplied ARGB (empty until the first one).
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::string controlsJson = "[]";
    std::shared_ptr<const ControlTree> controls;  // controlsJson parsed; null when malformed
    bool presented = false;

    // The bytes the server holds for it.
    size_t Held() const {
        return sizeof *this + 2 * (className.capacity() + title.capacity()) +
               pixels.capacity() * sizeof(uint32_t) + controlsJson.capacity() +
               (controls ? controls->Bytes() : 0);
    }
};


// The server's stack holds only ScreenWindows.
inline ScreenWindow* AsScreenWindow(StackWindow* w) { return static_cast<ScreenWindow*>(w); }
inline const ScreenWindow* AsScreenWindow(const StackWindow* w) {
    return static_cast<const ScreenWindow*>(w);
}

}  // namespace emu
