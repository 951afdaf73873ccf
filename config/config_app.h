// CConfigApp: the settings program's application object. Init lets only one instance
// run (the named mutex "lumenframeConfig"): a second start brings the first instance's
// main window forward and ends; the first creates and shows the main window.
#pragma once

#include "config/main_wnd.h"
#include "platform/toolkit/mz_app.h"
#include "platform/types.h"

class CConfigApp : public CMzApp {
public:
    CConfigApp();
    ~CConfigApp() override;
    // 0 when another instance runs (this one is not to run), 1 with the main window shown.
    BOOL Init() override;

    CMainWnd& MainWnd() { return m_mainWnd; }

private:
    CMainWnd m_mainWnd;
};

// The program's application object, run by the toolkit's WinMain.
extern CConfigApp g_configApp;
