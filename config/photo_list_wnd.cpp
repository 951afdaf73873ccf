#include "config/photo_list_wnd.h"

#include "config/input_wnd.h"
#include "config/photo_import.h"
#include "store/widget_config.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/win_api.h"

namespace {

constexpr int kRowHeight = 120;

}  // namespace

CPhotoListWnd::CPhotoListWnd() = default;

CPhotoListWnd::~CPhotoListWnd() {
    // The list destroys its rows but never their images, which are ours.
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i) {
        ListItemEx* row = m_list.GetItem(i);
        if (row && row->m_pImage) {
            delete row->m_pImage;
            row->m_pImage = nullptr;
        }
    }
}

BOOL CPhotoListWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return 0;

    m_toolbar.SetID(PHOTOLIST_ID_TOOLBAR);
    m_toolbar.SetPos(0, GetHeight() - MZ_TOOLBAR_HEIGHT, GetWidth(), MZ_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetButton(0, true, true, u"返回");
    m_toolbar.SetButton(2, true, true, u"添加");
    AddUiWin(&m_toolbar);

    m_list.SetID(PHOTOLIST_ID_LIST);
    m_list.SetPos(0, 0, GetWidth(), GetHeight() - MZ_TOOLBAR_HEIGHT, 0);
    m_list.EnableDragModeH(true);
    m_list.EnableInsideScroll(true);
    m_list.EnableUltraGridlines(true);
    m_list.SetItemHeight(kRowHeight);
    m_list.EnablePressedHighlight(true);
    m_list.EnableNotifyMessage(true);
    m_list.RemoveAll();

    // A 110 x 110 thumbnail box 5 pixels in from the row's corner; texts 40 pixels lower.
    ItemAttribute attr = m_list.GetListItemAttribute();
    attr.textFirstY += 40;
    attr.textSecondY += 40;
    attr.imageWidth = 110;
    attr.imageHeight = 110;
    attr.imageX = 5;
    attr.imageY = 5;
    attr.textLeft = kRowHeight;
    m_list.SetItemAttribute(attr);
    m_list.SetSelectedItemAttribute(attr);
    m_list.SetDeletingItemAttribute(attr);
    AddUiWin(&m_list);

    FillList();
    m_modified = false;
    return 1;
}

void CPhotoListWnd::FillList() {
    const auto& paths = g_widgetConfig.picturePaths;
    const auto& phones = g_widgetConfig.phoneNumbers;
    for (size_t i = 0; i < paths.size(); ++i) {
        LPCWSTR phone = i < phones.size() ? phones[i].C_Str() : PlatformText(u"");
        m_list.AddItem(MakePictureRow(paths[i], phone));
    }
}

LRESULT CPhotoListWnd::MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MZ_WM_LIST_POINTER)
        OnRowTap(wParam, lParam);
    else if (message == MZ_WM_LIST_REMOVE)
        OnRowRemove(lParam);
    return CMzWndEx::MzDefWndProc(message, wParam, lParam);
}

void CPhotoListWnd::OnRowTap(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != PHOTOLIST_ID_LIST || HIWORD(wParam) != MZ_LIST_POINTER_RELEASE) return;
    // A touch that scrolled the list or moved is not a tap.
    if (m_list.IsMouseDownAtScrolling() || m_list.IsMouseMoved()) return;
    const int index = m_list.CalcIndexOfPos(LOWORD(static_cast<uintptr_t>(lParam)),
                                            HIWORD(static_cast<uintptr_t>(lParam)));
    ListItemEx* row = m_list.GetItem(index);
    if (!row) return;

    CInputWnd input;
    input.SetText(row->m_textFirst);
    const RECT area = MzGetWorkArea();
    input.Create(area.left, area.top, area.right - area.left, area.bottom - area.top, m_hWnd, 0,
                 WS_POPUP, 0);
    if (input.DoModal(1) == INPUTWND_DONE) {
        m_modified = true;
        row->m_textFirst = input.GetText();
    }
}

void CPhotoListWnd::OnRowRemove(LPARAM lParam) {
    ListItemEx* row = m_list.GetItem(static_cast<int>(lParam));
    if (!row) return;
    m_modified = true;
    // The list destroys the row itself right after this notification.
    delete row->m_pImage;
    row->m_pImage = nullptr;
}

void CPhotoListWnd::OnControlCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != PHOTOLIST_ID_TOOLBAR) return;
    if (lParam == 0)
        OnBack();
    else if (lParam == 2)
        OnAdd();
}

void CPhotoListWnd::OnBack() {
    if (m_modified) {
        auto& paths = g_widgetConfig.picturePaths;
        auto& phones = g_widgetConfig.phoneNumbers;
        paths.clear();
        phones.clear();
        for (int i = 0; i < m_list.GetItemCount(); ++i) {
            ListItemEx* row = m_list.GetItem(i);
            if (!row) continue;
            paths.push_back(row->m_textSecond);
            phones.push_back(row->m_textFirst);
        }
        // Tell the user when the file still holds the old list.
        if (!g_widgetConfig.SaveSettings()) MzMessageBoxEx(m_hWnd, u"保存配置失败", u"", 0, 0);
    }
    EndModal(PHOTOLIST_BACK);
}

void CPhotoListWnd::OnAdd() {
    if (ImportPictures(m_hWnd, m_list) > 0) m_modified = true;
    Invalidate(nullptr, FALSE);
    UpdateWindow();
}
