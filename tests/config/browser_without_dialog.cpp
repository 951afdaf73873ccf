// A file browser component that lacks the dialog interface, standing in for a broken
// install. It counts its live objects so that a test can see every one released.
#include <new>

#include "emulator/device/com_server.h"
#include "platform/os/file_browser.h"

namespace {

int g_live = 0;

class BrowserWithoutDialog final : public IFileBrowser {
public:
    BrowserWithoutDialog() { ++g_live; }
    ~BrowserWithoutDialog() { --g_live; }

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
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Reserved4() override { return S_OK; }
    HRESULT Reserved5() override { return S_OK; }
    HRESULT SetOwnerWindow(HWND) override { return S_OK; }
    HRESULT Reserved7() override { return S_OK; }
    HRESULT SetStartFolder(LPCWSTR) override { return S_OK; }
    HRESULT Reserved9() override { return S_OK; }
    HRESULT Reserved10() override { return S_OK; }
    HRESULT Reserved11() override { return S_OK; }
    HRESULT Reserved12() override { return S_OK; }
    HRESULT Reserved13() override { return S_OK; }
    HRESULT SetOption(int) override { return S_OK; }
    HRESULT Reserved15() override { return S_OK; }
    HRESULT Reserved16() override { return S_OK; }
    HRESULT Reserved17() override { return S_OK; }
    HRESULT Reserved18() override { return S_OK; }
    HRESULT Reserved19() override { return S_OK; }
    HRESULT Reserved20() override { return S_OK; }
    int32_t GetSelectedCount() override { return 0; }
    LPCWSTR GetSelectedFile(int32_t) override { return nullptr; }

private:
    ULONG m_refs = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT LfComCreateInstance(REFCLSID clsid,
                                                                              REFIID iid,
                                                                              void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_FileBrowser)) return static_cast<HRESULT>(0x80040111);
    auto* browser = new (std::nothrow) BrowserWithoutDialog;
    if (!browser) return E_OUTOFMEMORY;
    browser->AddRef();
    const HRESULT hr = browser->QueryInterface(iid, object);
    browser->Release();
    return hr;
}

// Objects made and not yet released.
extern "C" __attribute__((visibility("default"))) int LfTestLiveBrowsers() {
    return g_live;
}
