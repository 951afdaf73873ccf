// CInputWnd: the modal editor of one picture's phone number. The opener sets the text,
// creates the window and runs DoModal(1): INPUTWND_DONE when the user pressed Done (the
// text then holds what the field held, empty included), INPUTWND_CANCELLED on Cancel (the
// text is unchanged).
#pragma once

#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_string.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/types.h"

constexpr DWORD INPUTWND_ID_EDIT = 1000;
constexpr DWORD INPUTWND_ID_TOOLBAR = 1001;

// What DoModal returns.
constexpr int INPUTWND_DONE = 1;
constexpr int INPUTWND_CANCELLED = 2;

class CInputWnd : public CMzWndEx {
public:
    CInputWnd();

    LPCWSTR GetMzClassName() override;
    ~CInputWnd() override;
    LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnControlCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;

    // The number: set before Create; after Done, what the field held.
    void SetText(LPCWSTR text) { m_text = text; }
    const CMzStringW& GetText() const { return m_text; }

private:
    CMzStringW m_text;
    UiToolbar_Text m_toolbar;
    UiSingleLineEdit m_edit;
};
