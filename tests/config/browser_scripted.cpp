// A file browser component whose choice is set by the test, and which tells the test each
// time a chosen file's name is asked for: the moment, inside the import's adding loop, at
// which the progress pop-up shows what was added before.
#include <new>
#include <string>
#include <vector>

#include "emulator/device/com_server.h"
#include "platform/os/file_browser.h"

namespace {

std::vector<std::u16string> g_choice;
void (*g_onName)(int) = nullptr;

class ScriptedBrowser final : public IFileBrowser, public IFileBrowserDialog {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IFileBrowser) {
            *object = static_cast<IFileBrowser*>(this);
        } else if (iid == IID_IFileBrowserDialog) {
            *object = static_cast<IFileBrowserDialog*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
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
    int32_t GetSelectedCount() override { return static_cast<int32_t>(g_choice.size()); }
    LPCWSTR GetSelectedFile(int32_t index) override {
        if (index < 0 || index >= GetSelectedCount()) return nullptr;
        if (g_onName) g_onName(index);
        return g_choice[index].c_str();
    }
    int Show() override { return 1; }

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
    auto* browser = new (std::nothrow) ScriptedBrowser;
    if (!browser) return E_OUTOFMEMORY;
    browser->AddRef();
    const HRESULT hr = browser->QueryInterface(iid, object);
    browser->Release();
    return hr;
}

// The files the next show confirms, and the call made when the name of file i is asked for.
extern "C" __attribute__((visibility("default"))) void LfTestSetChoice(const char16_t* const* paths,
                                                                       int count,
                                                                       void (*onName)(int)) {
    g_choice.assign(paths, paths + count);
    g_onName = onName;
}
