// Registering the file browser component with the device's COM, for device roots and
// tests. The component is the shared library `filebrowser` (LUMENFRAME_FILE_BROWSER_LIBRARY
// names its built file for the targets that link `filebrowser_registration`).
#pragma once

#include <string>

namespace emu {

// Registers the library at `hostLibraryPath` (or a device path) for the file browser
// class in the current device root. False on failure.
bool RegisterFileBrowser(const std::string& libraryPath);
// Removes the registration: CoCreateInstance of the class then fails.
bool UnregisterFileBrowser();

}  // namespace emu
