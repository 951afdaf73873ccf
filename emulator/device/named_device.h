// Devices opened by name rather than by path: serial ports ("COM9:") and the devices the
// device manager lists (their names end in ':' and hold no separator).
#pragma once

#include <memory>
#include <string_view>

#include "emulator/device/io_object.h"

namespace emu {

bool IsDeviceName(std::u16string_view name);

// Opens the device; null with the last error set (ERROR_DEV_NOT_EXIST or
// ERROR_FILE_NOT_FOUND when there is no such device, ERROR_SHARING_VIOLATION when an
// exclusive device is in use).
std::unique_ptr<IoObject> OpenNamedDevice(std::u16string_view name, DWORD access,
                                          DWORD shareMode);

}  // namespace emu
