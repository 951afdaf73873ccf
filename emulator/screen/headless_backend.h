// The backend for machines without a display: shows nothing, takes no input.
#pragma once

#include <cerrno>

#include "emulator/screen/display_backend.h"

namespace emu {

class HeadlessBackend : public DisplayBackend {
public:
    void Present(const Surface&, const PhoneStatus&, const RECT&, bool) override {}
    bool Wait(std::vector<pollfd>& fds, int timeoutMs) override {
        return poll(fds.data(), fds.size(), timeoutMs) >= 0 || errno == EINTR;
    }
    void PollInput(std::vector<BackendInput>*) override {}
    bool IsHeadless() const override { return true; }
};

}  // namespace emu
