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

// Returns the exit code given to PostQuitMessage (0 when Init returned 0).
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
