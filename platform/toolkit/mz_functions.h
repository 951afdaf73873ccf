// The toolkit's free functions and its progress pop-up.
#pragma once

#include "platform/toolkit/mz_string.h"
#include "platform/types.h"

// Modal message box with one OK button ("确定"), run in a nested message loop: a window of
// its own (class "MzMessageBox") over the work area, above its owner, that dims what lies
// below and shows the title (when not empty) and the text wrapped over several lines.
// Without an owner it is still shown, modal and above every window of its process.
// Returns 1 when closed with OK, 0 when it could not be shown. type and flags are unused.
int MzMessageBoxEx(HWND owner, LPCWSTR text, LPCWSTR title, UINT type = 0, int flags = 0);
#ifdef _WIN32
template <platform_port::Utf16Unit C>
inline int MzMessageBoxEx(HWND owner, const C* text, const char16_t* title, UINT type = 0,
                          int flags = 0) {
    return MzMessageBoxEx(owner, PlatformText(text), PlatformText(title), type, flags);
}
#endif

// Height of the phone's status bar along the top of the screen. The screen draws it (the
// screen server shows clock and lock state there; the in-process screen of the tests
// leaves it black), never an app: windows that cover the work area leave it free.
constexpr int MZ_STATUS_BAR_HEIGHT = 30;

// The screen's work area, in screen coordinates: the 480 x 720 screen less the status
// bar, (0, 30, 480, 720).
RECT MzGetWorkArea();

// Hides the soft input panel (the numeric keypad of UiSingleLineEdit); the field keeps its
// focus, and a tap on it brings the keypad back. TRUE always.
BOOL MzCloseSip();

class MzPopupProgressPrivate;

// A progress pop-up: a window of its own (class "MzPopupProgress") over the work area,
// owned by the window given to StartProgress, showing the title, a bar, the percentage
// and the note. StartProgress shows it and returns at once (it is not modal, but input
// to the windows below is swallowed while it shows); UpdateProgress redraws it and puts
// it on the screen at once, without the message loop (the caller is busy in a loop);
// KillProgress or destruction takes it down. The settings may change at any time. With
// a range whose maximum is not above its minimum the bar shows full.
class MzPopupProgress {
public:
    MzPopupProgress();
    ~MzPopupProgress();
    MzPopupProgress(const MzPopupProgress&) = delete;
    MzPopupProgress& operator=(const MzPopupProgress&) = delete;

    void SetRange(LONGLONG minimum, LONGLONG maximum);
    void SetCurrentValue(LONGLONG value);
    void SetTitleText(LPCWSTR text);
    void SetNoteText(LPCWSTR text);
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    void SetTitleText(const C* text) {
        SetTitleText(PlatformText(text));
    }
    template <platform_port::Utf16Unit C>
    void SetNoteText(const C* text) {
        SetNoteText(PlatformText(text));
    }
#endif
    // The three arguments are unused; starting again while shown keeps the one window.
    void StartProgress(HWND owner, int arg1, int arg2, int arg3);
    void UpdateProgress(int flags);  // flags unused
    void KillProgress();

private:
    MzPopupProgressPrivate* m_priv;
};
