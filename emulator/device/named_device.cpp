#include "emulator/device/named_device.h"

#include "emulator/device/ascii_case.h"
#include "emulator/device/serial_port.h"
#include "emulator/device/switch_gate.h"

namespace emu {

bool IsDeviceName(std::u16string_view name) {
    if (name.size() < 2 || name.back() != u':') return false;
    for (char16_t c : name)
        if (c == u'\\' || c == u'/') return false;
    return true;
}

std::unique_ptr<IoObject> OpenNamedDevice(std::u16string_view name, DWORD access,
                                          DWORD shareMode) {
    (void)access, (void)shareMode;  // serial ports are exclusive whatever is asked
    if (SerialPort::PortNameOf(name)) return SerialPort::Open(name);
    if (EqualsIgnoringAsciiCase(name, kSwitchGateName)) return SwitchGateDevice::Open();
    SetLastError(ERROR_DEV_NOT_EXIST);
    return nullptr;
}

}  // namespace emu
