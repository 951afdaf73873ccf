#include "config/input_wnd.h"

CInputWnd::CInputWnd() = default;

LPCWSTR CInputWnd::GetMzClassName() {
    return PlatformText(u"CInputWnd");
}

CInputWnd::~CInputWnd() = default;

LRESULT CInputWnd::MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CMzWndEx::MzDefWndProc(message, wParam, lParam);
}

BOOL CInputWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return 0;

    RECT client;
    MzGetClientRect(&client);
    m_edit.SetPos(5, 5, client.right - client.left, 80, 0);
    m_edit.SetID(INPUTWND_ID_EDIT);
    m_edit.SetText(m_text);
    m_edit.SetSipMode(SIP_MODE_NUMERIC, SIP_PARAM_ALL_KEYS);
    m_edit.SetTextSize(24);
    AddUiWin(&m_edit);

    m_toolbar.SetPos(0, GetHeight() - MZ_TOOLBAR_HEIGHT, GetWidth(), MZ_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetButton(0, true, true, u"取消");
    m_toolbar.SetButton(2, true, true, u"完成");
    m_toolbar.SetID(INPUTWND_ID_TOOLBAR);
    AddUiWin(&m_toolbar);

    m_edit.SetFocus(true);
    return 1;
}

void CInputWnd::OnControlCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != INPUTWND_ID_TOOLBAR) return;
    if (lParam == 0) {
        EndModal(INPUTWND_CANCELLED);
    } else if (lParam == 2) {
        m_text = m_edit.GetText();
        SetWindowTextW(m_text);
        EndModal(INPUTWND_DONE);
    }
}
