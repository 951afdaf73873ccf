// A file browser component that lacks the dialog interface, standing in for a broken
// install. It counts its live objects so that a test can see every one released.
#include <new>

#include "emulator/device/com_server.h"
#include "platform/os/file_browser.h"
#include "tests/config/browser_stub.h"

namespace {

int g_live = 0;

class BrowserWithoutDialog final : public BrowserStub {
public:
    BrowserWithoutDialog() { ++g_live; }
    ~BrowserWithoutDialog() override { --g_live; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IFileBrowser) {
            *object = static_cast<IFileBrowser*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT LfComCreateInstance(REFCLSID clsid,
                                                                              REFIID iid,
                                                                              void** object) {
    return CreateStandIn<BrowserWithoutDialog>(clsid, iid, object);
}

// Objects made and not yet released.
extern "C" __attribute__((visibility("default"))) int LfTestLiveBrowsers() {
    return g_live;
}
