// One top-level window on the phone's screen, as the server keeps it: what its app said
// about it and the latest pixels and control tree it presented.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/screen/json_value.h"
#include "platform/types.h"

namespace emu {

struct ScreenWindow {
    uint32_t id = 0;
    int client = 0;    // the connection of the app that owns it
    uint32_t pid = 0;  // that app's process
    std::u16string className;
    std::u16string title;
    RECT rect = {0, 0, 0, 0};  // screen coordinates
    uint32_t owner = 0;        // owning window, 0 for none
    bool popup = false;
    bool visible = false;
    // The latest frame: width x height premultiplied ARGB (empty until the first one).
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::string controlsJson = "[]";
    std::shared_ptr<const JsonValue> controls;  // controlsJson parsed; null when malformed
    bool presented = false;
};

}  // namespace emu
