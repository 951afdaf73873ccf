// The toolkit's free functions and its progress pop-up.
#pragma once

#include "platform/toolkit/mz_string.h"
#include "platform/types.h"

// Modal message box with one OK button ("确定"); without an owner it is still modal and
// above every window of its process. Returns 1 when closed.
int MzMessageBoxEx(HWND owner, LPCWSTR text, LPCWSTR title, UINT type = 0, int flags = 0);

// The screen's work area, in screen coordinates: the screen less the status bar.
RECT MzGetWorkArea();

// Hides the soft input panel.
BOOL MzCloseSip();

class MzPopupProgressPrivate;

// A progress pop-up: StartProgress shows it and returns; UpdateProgress redraws it at once
// (the caller is busy in a loop); KillProgress or destruction takes it down.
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
    void StartProgress(HWND owner, int arg1, int arg2, int arg3);
    void UpdateProgress(int flags);
    void KillProgress();

private:
    MzPopupProgressPrivate* m_priv;
};
