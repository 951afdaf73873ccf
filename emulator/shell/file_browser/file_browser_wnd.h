// The file browser's window: a modal list of pictures (file name, folder, small
// thumbnail) in which taps choose and unchoose files; "确定" confirms, "取消" leaves.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/types.h"

namespace emu {

constexpr DWORD FILEBROWSER_ID_CAPTION = 200;
constexpr DWORD FILEBROWSER_ID_LIST = 201;
constexpr DWORD FILEBROWSER_ID_TOOLBAR = 202;

class FileBrowserWnd : public CMzWndEx {
public:
    // files: device paths in display order; folder: the start folder, shown in the caption
    // and cut from the rows' second line.
    FileBrowserWnd(std::vector<std::u16string> files, std::u16string folder, bool multiSelect);
    ~FileBrowserWnd() override;

    LPCWSTR GetMzClassName() override;
    LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnControlCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // After DoModal: the chosen files in display order (DoModal gave 1), or none (2).
    const std::vector<std::u16string>& Chosen() const { return m_chosen; }

private:
    void Toggle(int index);
    void UpdateRow(int index);
    void UpdateCaption();

    std::vector<std::u16string> m_files;
    std::vector<bool> m_selected;
    std::u16string m_folder;
    bool m_multiSelect;
    std::vector<std::u16string> m_chosen;

    UiCaption m_caption;
    UiListEx m_list;
    UiToolbar_Text m_toolbar;
};

}  // namespace emu
