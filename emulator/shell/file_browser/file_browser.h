// The platform's file browser component: one COM object offering the browser interface
// and its dialog interface (platform/os/file_browser.h). Show lists the pictures of the
// start folder and its subfolders in a modal window owned by the owner window.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/os/file_browser.h"
#include "platform/types.h"

namespace emu {

class FileBrowser final : public IFileBrowser, public IFileBrowserDialog {
public:
    FileBrowser();
    FileBrowser(const FileBrowser&) = delete;
    FileBrowser& operator=(const FileBrowser&) = delete;

    // IUnknown, shared by both interfaces; the object deletes itself at the last Release.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Reserved4() override { return S_OK; }
    HRESULT Reserved5() override { return S_OK; }
    HRESULT SetOwnerWindow(HWND owner) override;
    HRESULT Reserved7() override { return S_OK; }
    HRESULT SetStartFolder(LPCWSTR folder) override;
    HRESULT Reserved9() override { return S_OK; }
    HRESULT Reserved10() override { return S_OK; }
    HRESULT Reserved11() override { return S_OK; }
    HRESULT Reserved12() override { return S_OK; }
    HRESULT Reserved13() override { return S_OK; }
    HRESULT SetOption(int option) override;
    HRESULT Reserved15() override { return S_OK; }
    HRESULT Reserved16() override { return S_OK; }
    HRESULT Reserved17() override { return S_OK; }
    HRESULT Reserved18() override { return S_OK; }
    HRESULT Reserved19() override { return S_OK; }
    HRESULT Reserved20() override { return S_OK; }
    int32_t GetSelectedCount() override;
    LPCWSTR GetSelectedFile(int32_t index) override;

    int Show() override;

private:
    ~FileBrowser();
    int ShowWindowAndChoose();

    std::atomic<ULONG> m_refs{1};
    HWND m_owner = nullptr;
    std::u16string m_folder = u"\\Disk\\photo";
    int m_option = 0;
    std::vector<std::u16string> m_chosen;
};

}  // namespace emu
