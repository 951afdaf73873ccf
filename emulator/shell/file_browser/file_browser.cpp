#include "emulator/shell/file_browser/file_browser.h"

#include "emulator/shell/file_browser/file_browser_wnd.h"
#include "emulator/shell/file_browser/picture_scan.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/win_api.h"

namespace emu {

FileBrowser::FileBrowser() = default;
FileBrowser::~FileBrowser() = default;

HRESULT FileBrowser::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IFileBrowser)
        *object = static_cast<IFileBrowser*>(this);
    else if (iid == IID_IFileBrowserDialog)
        *object = static_cast<IFileBrowserDialog*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG FileBrowser::AddRef() {
    return ++m_refs;
}

ULONG FileBrowser::Release() {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT FileBrowser::SetOwnerWindow(HWND owner) {
    m_owner = owner;
    return S_OK;
}

HRESULT FileBrowser::SetStartFolder(LPCWSTR folder) {
    if (!folder) return E_POINTER;
    m_folder = folder;
    return S_OK;
}

HRESULT FileBrowser::SetOption(int option) {
    m_option = option;
    return S_OK;
}

int32_t FileBrowser::GetSelectedCount() {
    return static_cast<int32_t>(m_chosen.size());
}

LPCWSTR FileBrowser::GetSelectedFile(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= m_chosen.size()) return nullptr;
    return m_chosen[index].c_str();
}

int FileBrowser::Show() {
    // Nothing may escape into the caller, which is system code.
    try {
        return ShowWindowAndChoose();
    } catch (...) {
        m_chosen.clear();
        return 0;
    }
}

int FileBrowser::ShowWindowAndChoose() {
    m_chosen.clear();
    FileBrowserWnd wnd(FindPictures(m_folder), m_folder, m_option == FILE_BROWSER_MULTISELECT);
    const RECT area = MzGetWorkArea();
    if (!wnd.Create(area.left, area.top, area.right - area.left, area.bottom - area.top, m_owner,
                    0, WS_POPUP, 0))
        return 0;
    if (wnd.DoModal(1) != 1) return 0;
    m_chosen = wnd.Chosen();
    return m_chosen.empty() ? 0 : 1;
}

}  // namespace emu
