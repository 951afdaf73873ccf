// CPhotoListWnd: the modal list of the widget's pictures, one row per picture (thumbnail,
// phone number, path). A tap on a row edits its number, the list's removal gesture drops
// a row, Add imports pictures through the platform's file browser. Back writes the rows
// into the settings and saves them, only when something changed, and ends the modal loop
// with PHOTOLIST_BACK.
#pragma once

#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/types.h"

constexpr DWORD PHOTOLIST_ID_TOOLBAR = 101;
constexpr DWORD PHOTOLIST_ID_LIST = 102;

// What DoModal returns after Back.
constexpr int PHOTOLIST_BACK = 1;

class CPhotoListWnd : public CMzWndEx {
public:
    CPhotoListWnd();
    // Releases every thumbnail still held by a row.
    ~CPhotoListWnd() override;
    LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnControlCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // Observers: the rows and whether they differ from what the window loaded.
    UiListEx& List() { return m_list; }
    bool IsModified() const { return m_modified; }

private:
    void FillList();
    void OnRowTap(WPARAM wParam, LPARAM lParam);
    void OnRowRemove(LPARAM lParam);
    void OnBack();
    void OnAdd();

    UiListEx m_list;
    UiToolbar_Text m_toolbar;
    bool m_modified = false;
};
