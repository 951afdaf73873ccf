// The switch gate: an emulated device driver that answers whether the widget's picture
// may change. Found by the device manager under its interface GUID, opened by the name
// "SWG1:", asked with I/O control 0x220198 for a 32-bit state: 1 when open, 0 when
// closed. Its state is the device root's (emu::SetSwitchGateState); when it is absent
// the search finds nothing and opening fails.
#pragma once

#include <memory>

#include "emulator/device/io_object.h"

namespace emu {

constexpr GUID kSwitchGateInterface = {
    0xE2BDC372, 0x598F, 0x4619, {0xBC, 0x50, 0x54, 0xB3, 0xF7, 0x84, 0x8D, 0x35}};
constexpr const char16_t* kSwitchGateName = u"SWG1:";
constexpr DWORD kIoctlSwitchGateState = 0x220198;

class SwitchGateDevice : public IoObject {
public:
    // Null with ERROR_DEV_NOT_EXIST while the gate is absent.
    static std::unique_ptr<SwitchGateDevice> Open();
    // The state is read at each control, so a change made meanwhile is seen.
    bool IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned) override;
};

}  // namespace emu
