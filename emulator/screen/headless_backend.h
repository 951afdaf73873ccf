// The backend for machines without a display: shows nothing, takes no input.
#pragma once

#include "emulator/screen/display_backend.h"

namespace emu {

class HeadlessBackend : public DisplayBackend {
public:
    void Present(const Surface&, const PhoneStatus&) override {}
    void PollInput(std::vector<BackendInput>*) override {}
    bool IsHeadless() const override { return true; }
};

}  // namespace emu
