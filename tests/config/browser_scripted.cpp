// A file browser component whose choice is set by the test, and which tells the test each
// time a chosen file's name is asked for: the moment, inside the import's adding loop, at
// which the progress pop-up shows what was added before.
#include <new>
#include <string>
#include <vector>

#include "emulator/device/com_server.h"
#include "platform/os/file_browser.h"
#include "tests/config/browser_stub.h"

namespace {

std::vector<std::u16string> g_choice;
void (*g_onName)(int) = nullptr;

class ScriptedBrowser final : public BrowserStub, public IFileBrowserDialog {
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
    ULONG AddRef() override { return BrowserStub::AddRef(); }
    ULONG Release() override { return BrowserStub::Release(); }
    int32_t GetSelectedCount() override { return static_cast<int32_t>(g_choice.size()); }
    LPCWSTR GetSelectedFile(int32_t index) override {
        if (index < 0 || index >= GetSelectedCount()) return nullptr;
        if (g_onName) g_onName(index);
        return g_choice[index].c_str();
    }
    int Show() override { return 1; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT LfComCreateInstance(REFCLSID clsid,
                                                                              REFIID iid,
                                                                              void** object) {
    return CreateStandIn<ScriptedBrowser>(clsid, iid, object);
}

// The files the next show confirms, and the call made when the name of file i is asked for.
extern "C" __attribute__((visibility("default"))) void LfTestSetChoice(const char16_t* const* paths,
                                                                       int count,
                                                                       void (*onName)(int)) {
    g_choice.assign(paths, paths + count);
    g_onName = onName;
}
