// What shows the phone to a person and takes their input: the SDL2 window, or nothing at
// all (headless). Thin on purpose: it presents the composed screen and the status strip
// and hands back raw input; the server decides what the input means.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/screen/phone_status.h"
#include "platform/types.h"

class Surface;

namespace emu {

struct BackendInput {
    enum class Kind {
        TouchDown, TouchMove, TouchUp,  // x, y in screen pixels
        Key,                             // key: virtual key code
        Text,                            // text: UTF-8 typed
        ToggleLock, GateOpen, GateClosed, GateAbsent, Screenshot, Quit,
    };
    Kind kind = Kind::Quit;
    int x = 0;
    int y = 0;
    int key = 0;
    std::string text;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // Shows what changed: the part `dirty` of the screen (screen pixels; may be empty) and,
    // when stripChanged, the status beside it.
    virtual void Present(const Surface& screen, const PhoneStatus& status, const RECT& dirty,
                         bool stripChanged) = 0;
    // Sleeps until a descriptor of fds is ready (their revents set), the backend's own
    // input arrives, or timeoutMs passes (-1: no limit). False when waiting failed.
    virtual bool Wait(std::vector<pollfd>& fds, int timeoutMs) = 0;
    // Appends the input that arrived since the last call.
    virtual void PollInput(std::vector<BackendInput>* out) = 0;
    virtual bool IsHeadless() const = 0;
};

}  // namespace emu
