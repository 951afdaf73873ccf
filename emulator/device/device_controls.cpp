// The emulator's controls over the device's state (device_controls.h).
#include "emulator/device/device_controls.h"

#include "emulator/device/serial_port.h"
#include "emulator/device/state_file.h"
#include "platform/os/error.h"
#include "platform/os/registry.h"

namespace emu {
namespace {

constexpr const char16_t* kShellStateKey = u"System\\State\\MiniOneShell";
constexpr const char16_t* kLockValue = u"IsLockState";

}  // namespace

bool SetShellLocked(bool locked) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kShellStateKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    DWORD value = locked ? 1 : 0;
    LONG rc = RegSetValueExW(key, kLockValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool ClearShellLockState() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kShellStateKey, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return true;  // no key, no value
    LONG rc = RegDeleteValueW(key, kLockValue);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool SetSerialPortPath(std::u16string_view portName, const std::string& ttyPath) {
    std::optional<std::string> port = SerialPort::PortNameOf(portName);
    if (!port) return false;
    if (ttyPath.empty()) return RemoveStateFile("ports/" + *port);
    return WriteStateFile("ports/" + *port, ttyPath + "\n");
}

std::optional<std::string> SerialPortPath(std::u16string_view portName) {
    std::optional<std::string> port = SerialPort::PortNameOf(portName);
    if (!port) return std::nullopt;
    std::optional<std::string> text = ReadStateFile("ports/" + *port);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' '))
        text->pop_back();
    if (text->empty()) return std::nullopt;
    return text;
}

bool SetSwitchGateState(SwitchGateState state) {
    const char* text = state == SwitchGateState::Open     ? "open\n"
                       : state == SwitchGateState::Closed ? "closed\n"
                                                          : "absent\n";
    return WriteStateFile("devices/switchgate", text);
}

SwitchGateState GetSwitchGateState() {
    std::optional<std::string> text = ReadStateFile("devices/switchgate");
    // Nothing set: the gate is there and lets pictures change, as on a phone whose
    // driver never holds them.
    if (!text) return SwitchGateState::Open;
    if (text->rfind("closed", 0) == 0) return SwitchGateState::Closed;
    if (text->rfind("absent", 0) == 0) return SwitchGateState::Absent;
    return SwitchGateState::Open;
}

}  // namespace emu
