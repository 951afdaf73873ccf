#include "emulator/device/switch_gate.h"

#include <cstring>

#include "emulator/device/device_controls.h"
#include "emulator/device/state_file.h"

namespace emu {

std::unique_ptr<SwitchGateDevice> SwitchGateDevice::Open() {
    if (GetSwitchGateState() == SwitchGateState::Absent) {
        SetLastError(ERROR_DEV_NOT_EXIST);
        return nullptr;
    }
    return std::make_unique<SwitchGateDevice>();
}

bool SwitchGateDevice::IoControl(DWORD code, const void*, DWORD, void* out, DWORD outSize,
                                 DWORD* returned) {
    if (returned) *returned = 0;
    if (code != kIoctlSwitchGateState) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    if (!out || outSize < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    SwitchGateState state = GetSwitchGateState();
    if (state == SwitchGateState::Absent) {
        SetLastError(ERROR_DEV_NOT_EXIST);  // the driver went away while open
        return false;
    }
    DWORD value = state == SwitchGateState::Open ? 1 : 0;
    std::memcpy(out, &value, sizeof value);
    if (returned) *returned = sizeof value;
    return true;
}

}  // namespace emu
