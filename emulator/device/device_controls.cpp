// The emulator's controls over the device's state (device_controls.h).
#include "emulator/device/device_controls.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "emulator/device/serial_port.h"
#include "emulator/device/state_file.h"
#include "platform/os/error.h"
#include "platform/os/registry.h"

namespace emu {
namespace {

constexpr const char16_t* kShellStateKey = u"System\\State\\MiniOneShell";
constexpr const char16_t* kLockValue = u"IsLockState";
constexpr const char* kMoveOpenFiles = "files/move-open-files";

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
    // A link's target, not a file's content: every start publishes a new terminal, and
    // that must work on a full disk.
    return WriteStateLink("ports/" + *port, ttyPath);
}

std::optional<std::string> SerialPortPath(std::u16string_view portName) {
    std::optional<std::string> port = SerialPort::PortNameOf(portName);
    if (!port) return std::nullopt;
    return ReadStateLink("ports/" + *port);
}

bool SetSerialPortDefaultTimeouts(std::u16string_view portName,
                                  const std::optional<COMMTIMEOUTS>& timeouts) {
    std::optional<std::string> port = SerialPort::PortNameOf(portName);
    if (!port) return false;
    const std::string file = "ports/" + *port + ".timeouts";
    if (!timeouts) return RemoveStateFile(file);
    const COMMTIMEOUTS& t = *timeouts;
    return WriteStateFile(file, std::to_string(t.ReadIntervalTimeout) + " " +
                                    std::to_string(t.ReadTotalTimeoutMultiplier) + " " +
                                    std::to_string(t.ReadTotalTimeoutConstant) + " " +
                                    std::to_string(t.WriteTotalTimeoutMultiplier) + " " +
                                    std::to_string(t.WriteTotalTimeoutConstant) + "\n");
}

COMMTIMEOUTS SerialPortDefaultTimeouts(std::u16string_view portName) {
    // Without a setting, the strictest driver: what the phone's sets is not known.
    COMMTIMEOUTS builtIn = {0, 0, 0, 0, 0};
    std::optional<std::string> port = SerialPort::PortNameOf(portName);
    if (!port) return builtIn;
    std::optional<std::string> text = ReadStateFile("ports/" + *port + ".timeouts");
    if (!text) return builtIn;
    std::istringstream in(*text);
    unsigned long long v[5] = {};
    for (unsigned long long& field : v) {
        if (!(in >> field) || field > MAXDWORD) return COMMTIMEOUTS{0, 0, 0, 0, 0};
    }
    std::string rest;
    if (in >> rest) return COMMTIMEOUTS{0, 0, 0, 0, 0};
    return COMMTIMEOUTS{static_cast<DWORD>(v[0]), static_cast<DWORD>(v[1]),
                        static_cast<DWORD>(v[2]), static_cast<DWORD>(v[3]),
                        static_cast<DWORD>(v[4])};
}

bool SetOpenFilesMayMove(bool allowed) {
    return allowed ? WriteStateFile(kMoveOpenFiles, "allow\n") : RemoveStateFile(kMoveOpenFiles);
}

bool OpenFilesMayMove() {
    std::optional<std::string> text = ReadStateFile(kMoveOpenFiles);
    if (!text) return false;
    while (!text->empty() && std::isspace(static_cast<unsigned char>(text->back()))) text->pop_back();
    return *text == "allow";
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

std::u16string GuidToString(const GUID& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                  guid.Data4[7]);
    return std::u16string(text, text + 38);
}

std::optional<GUID> GuidFromString(std::u16string_view text) {
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}')
        text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    auto hex = [&](size_t at, size_t digits, uint64_t* out) {
        *out = 0;
        for (size_t i = at; i < at + digits; ++i) {
            char16_t c = text[i];
            int v = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                             : -1;
            if (v < 0) return false;
            *out = (*out << 4) | static_cast<uint64_t>(v);
        }
        return true;
    };
    if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return std::nullopt;
    GUID g = {};
    uint64_t v = 0;
    if (!hex(0, 8, &v)) return std::nullopt;
    g.Data1 = static_cast<uint32_t>(v);
    if (!hex(9, 4, &v)) return std::nullopt;
    g.Data2 = static_cast<uint16_t>(v);
    if (!hex(14, 4, &v)) return std::nullopt;
    g.Data3 = static_cast<uint16_t>(v);
    const size_t at[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!hex(at[i], 2, &v)) return std::nullopt;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    return g;
}

bool RegisterInprocServer(REFCLSID clsid, std::u16string_view libraryPath) {
    std::u16string keyName = u"CLSID\\" + GuidToString(clsid) + u"\\InprocServer32";
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    std::u16string value(libraryPath);
    LONG rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool UnregisterInprocServer(REFCLSID clsid) {
    std::u16string keyName = u"CLSID\\" + GuidToString(clsid);
    LONG rc = RegDeleteKeyW(HKEY_CLASSES_ROOT, keyName.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace emu
