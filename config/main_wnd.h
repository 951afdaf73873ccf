// CMainWnd: the settings program's top-level window. It shows the settings form (cells
// across and down, border width, switching period, the picture-list button, and below it
// the options: fill the tile, the fade's length, shuffle) and, in preview mode, hosts a
// live widget from the widget library in place of the form.
#pragma once

#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/types.h"

class UiWidget;

// Control IDs of the form.
constexpr DWORD MAINWND_ID_TOOLBAR = 100;
constexpr DWORD MAINWND_ID_PERIOD = 103;
constexpr DWORD MAINWND_ID_BORDER = 105;
constexpr DWORD MAINWND_ID_CELLS_ACROSS = 106;
constexpr DWORD MAINWND_ID_CELLS_DOWN = 107;
constexpr DWORD MAINWND_ID_SCROLL = 108;
constexpr DWORD MAINWND_ID_PHOTO_LIST = 110;
constexpr DWORD MAINWND_ID_FILL = 111;
constexpr DWORD MAINWND_ID_FADE = 112;
constexpr DWORD MAINWND_ID_SHUFFLE = 113;

class CMainWnd : public CMzWndEx {
public:
    CMainWnd();

    // Returns "CMainWnd", the class name under which a second instance finds this window.
    LPCWSTR GetMzClassName() override;
    // Ends and deletes a widget still hosted by the preview.
    ~CMainWnd() override;
    void OnControlCommand(WPARAM wParam, LPARAM lParam) override;
    // Builds the form and the toolbar; 0 when the base fails.
    BOOL OnInitDialog() override;

    // Observers: the preview state and the widget it hosts (null in form mode).
    bool IsPreviewing() const { return m_previewing != 0; }
    UiWidget* PreviewWidget() const { return m_pPreviewWidget; }

private:
    void AddFormControl(UiWin* control, int x, int width, int height, int advance);
    void SetupNumberEdit(UiSingleLineEdit& edit, DWORD id, const char16_t* hint,
                         const char16_t* label, int value);
    // A row that turns an option on and off at a tap; its second line says which.
    void SetupToggle(UiButtonEx& button, DWORD id, const char16_t* label);
    void ShowToggle(UiButtonEx& button, bool on, const char16_t* onText, const char16_t* offText);
    void OpenPhotoList();
    void StartPreview();
    void EndPreview();
    // Reads the five number fields and the two toggles into the settings; one message box
    // per rejected field, whose previous value is kept. Returns the number of rejected
    // fields.
    int TakeOverFields();
    // Loads the widget library, creates the widget, sizes, hosts and starts it. 0 when
    // the library or its export is missing (nothing is hosted then).
    int HostPreviewWidget();
    // Takes the hosted widget out of the window, ends and deletes it; nothing when none.
    void DropPreviewWidget();
    void RestoreForm();
    void RepaintNow();

    UiScrollWin m_scroll;
    UiCaption m_caption;
    UiToolbar_Text m_toolbar;
    UiSingleLineEdit m_editCellsAcross;
    UiSingleLineEdit m_editCellsDown;
    UiSingleLineEdit m_editBorder;
    UiSingleLineEdit m_editPeriod;
    UiButtonEx m_btnPhotoList;
    UiButtonEx m_btnFill;
    UiSingleLineEdit m_editFade;
    UiButtonEx m_btnShuffle;
    UiWidget* m_pPreviewWidget = nullptr;
    int m_layoutY = 0;
    int m_previewing = 0;
    // The toggles' states: taken over, like the fields, when the preview starts.
    bool m_fillOn = false;
    bool m_shuffleOn = false;
};
