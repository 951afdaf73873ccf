// What the emulator shows about the phone beside its screen (status_strip.h): lock state,
// switch gate, what the phone ignores, the latest screenshot, the numbers dialled and what
// the modem received.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace emu {

struct PhoneStatus {
    bool locked = false;
    std::string gate = "open";       // "open", "closed", "absent"
    std::deque<std::string> modem;   // latest command lines received, oldest first
    std::string lastDial;            // the latest number dialled, empty for none
    std::deque<std::string> dials;   // the latest numbers dialled, oldest first
    std::string lastShot;            // the latest screenshot's path, empty for none
    std::vector<std::string> links;  // device paths of links in the root, which the phone ignores
};

}  // namespace emu
