// The application object and the toolkit's entry routine.
//
// Constructing the one global object derived from CMzApp makes it the application that
// WinMain runs: WinMain calls Init once; 0 ends without a message loop; otherwise Run
// runs the loop until the quit message, then Done is called and WinMain returns.
// PreTranslateMessage sees every posted message and timer tick before its window does;
// non-zero swallows it.
#pragma once

#include "platform/toolkit/win_api.h"
#include "platform/types.h"

class CMzApp {
public:
    CMzApp();
    CMzApp(const CMzApp&) = delete;
    CMzApp& operator=(const CMzApp&) = delete;

    virtual ~CMzApp();
    virtual BOOL Init();
    virtual int Run();
    virtual int Done();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
};

// Returns the exit code given to PostQuitMessage (0 when Init returned 0). The command line
// is not looked at (programs of the device start without one). On Windows the SDK's
// WinMain, whose command line is an 8-bit text (CE's is wide, the desktop's wWinMain).
#ifndef _WIN32
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
#endif
