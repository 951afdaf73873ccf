// The component's one export, called by the device's CoCreateInstance.
#include <new>

#include "emulator/device/com_server.h"
#include "emulator/shell/file_browser/file_browser.h"

namespace {
constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111);
}

extern "C" __attribute__((visibility("default"))) HRESULT LfComCreateInstance(REFCLSID clsid,
                                                                              REFIID iid,
                                                                              void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_FileBrowser)) return kClassNotAvailable;
    auto* browser = new (std::nothrow) emu::FileBrowser;
    if (!browser) return E_OUTOFMEMORY;
    // The creation reference goes once the caller's interface holds its own.
    const HRESULT hr = browser->QueryInterface(iid, object);
    browser->Release();
    return hr;
}
