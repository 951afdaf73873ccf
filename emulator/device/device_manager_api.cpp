// The device manager: finding devices by interface GUID or by name.
#include <cstring>

#include "emulator/device/ascii_case.h"
#include "emulator/device/handle_table.h"
#include "emulator/device/switch_gate.h"
#include "emulator/device/device_controls.h"
#include "platform/os/device.h"
#include "platform/os/error.h"

namespace {

class DeviceSearch : public emu::KernelObject {
public:
    bool ClosedByCloseHandle() const override { return false; }
};

bool SameNameIgnoringCase(const char16_t* a, const char16_t* b) {
    return emu::EqualsIgnoringAsciiCase(std::u16string_view(a), std::u16string_view(b));
}

void CopyName(WCHAR* to, const char16_t* from) {
    size_t n = std::char_traits<char16_t>::length(from);
    std::memcpy(to, from, (n + 1) * sizeof(char16_t));
}

}  // namespace

HANDLE FindFirstDevice(DWORD searchType, const void* searchParam, DEVMGR_DEVICE_INFORMATION* info) {
    if (!info || !searchParam || info->dwSize != sizeof(DEVMGR_DEVICE_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool match = false;
    switch (searchType) {
        case DeviceSearchByGuid:
            match = *static_cast<const GUID*>(searchParam) == emu::kSwitchGateInterface;
            break;
        case DeviceSearchByLegacyName:
        case DeviceSearchByDeviceName:
        case DeviceSearchByBusName:
            match = SameNameIgnoringCase(static_cast<const char16_t*>(searchParam),
                                         emu::kSwitchGateName);
            break;
        default: break;
    }
    if (!match || emu::GetSwitchGateState() == emu::SwitchGateState::Absent) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return INVALID_HANDLE_VALUE;
    }
    std::memset(info, 0, sizeof *info);
    info->dwSize = sizeof *info;
    info->hDevice = 1;
    CopyName(info->szLegacyName, emu::kSwitchGateName);
    CopyName(info->szDeviceKey, u"Drivers\\Active\\SwitchGate");
    CopyName(info->szDeviceName, emu::kSwitchGateName);
    CopyName(info->szBusName, emu::kSwitchGateName);
    SetLastError(ERROR_SUCCESS);
    return emu::InsertHandle(std::make_unique<DeviceSearch>());
}

BOOL FindClose(HANDLE search) {
    if (!emu::LookupHandleAs<DeviceSearch>(search)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    emu::CloseHandleObject(search);
    return TRUE;
}
