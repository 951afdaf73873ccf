// What an app says about one of its top-level windows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace emu {

struct WindowDesc {
    std::u16string className;
    std::u16string title;
    RECT rect = {0, 0, 0, 0};  // screen coordinates
    uint32_t owner = 0;        // owning top-level window, 0 for none
    bool popup = false;
    bool visible = false;
};

}  // namespace emu
