#include "emulator/shell/file_browser/file_browser_registration.h"

#include "emulator/device/device_controls.h"
#include "platform/os/file_browser.h"

namespace emu {

bool RegisterFileBrowser(const std::string& libraryPath) {
    std::u16string path;
    for (unsigned char c : libraryPath) path += static_cast<char16_t>(c);  // host paths are ASCII here
    return RegisterInprocServer(CLSID_FileBrowser, path);
}

bool UnregisterFileBrowser() {
    return UnregisterInprocServer(CLSID_FileBrowser);
}

}  // namespace emu
