// The device root: the host folder that holds the emulated phone's file system, named by
// LUMENFRAME_DEVICE_ROOT. A device path "\widgets\photo\config.ini" is
// <root>/widgets/photo/config.ini, each component matched without regard to ASCII case.
// The emulator's own state lives under <root>/.emulator/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace emu {

// The root folder (absolute, no trailing slash), or nullopt when none is set.
std::optional<std::string> DeviceRoot();
// Sets the root for this process (tests); also exported to started processes.
void SetDeviceRoot(const std::string& hostFolder);

// The host path of a device path, resolved as DevicePath does (device_path.h): existing
// components are matched without regard to ASCII case; a missing last component keeps the
// given spelling. nullopt for a bad path (no root set, not absolute, '..' components, NUL
// units) and for one that leads through or to a symbolic link. The name may change after
// it is returned: open device files through OpenDeviceFileForRead instead.
std::optional<std::string> HostPathOf(std::u16string_view devicePath);

// Opens the regular file at a device path for reading (O_RDONLY | O_CLOEXEC), for the
// emulator's pieces that read or run files on the system's behalf (pictures, libraries,
// programs: these are loaded and started through the descriptor, never by name again).
// Anything but a regular file (a directory, FIFO, socket, device node) is refused without
// blocking. No link is followed, inside the root or out of it. Returns the descriptor, or
// -1 with errno set (EINVAL for a bad path, ENOTDIR for a missing folder on the way,
// ENOENT, EACCES for a file that is not regular or a link on the way, ...); *hostPath,
// when given, is the name it was opened by. The caller closes it.
int OpenDeviceFileForRead(std::u16string_view devicePath, std::string* hostPath = nullptr);

// <root>/.emulator, created private to the user when missing.
std::optional<std::string> EmulatorStateDir();

}  // namespace emu
