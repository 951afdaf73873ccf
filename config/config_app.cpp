#include "config/config_app.h"

#include "store/widget_config.h"
#include "platform/os/com.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/win_api.h"

CConfigApp::CConfigApp() = default;

CConfigApp::~CConfigApp() = default;

BOOL CConfigApp::Init() {
    // The handle stays open for the life of the process: the name marks this instance.
    // A new name leaves the last error as it was; only a running instance sets it.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"lumenframeConfig");
    const DWORD error = GetLastError();
    if (mutex) ReleaseMutex(mutex);
    if (error == ERROR_ALREADY_EXISTS) {
        HWND running = FindWindowW(u"CMainWnd", nullptr);
        if (running) {
            if (!IsWindowVisible(running)) ShowWindow(running, SW_SHOW);
            SetForegroundWindow(running);
        }
        return 0;
    }

    CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    const RECT area = MzGetWorkArea();
    m_mainWnd.Create(area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr,
                     0, 0, 0);
    m_mainWnd.SetAnimateType_Show(MZ_ANIMATE_SLIDE_IN_FROM_RIGHT);
    m_mainWnd.SetAnimateType_Hide(MZ_ANIMATE_SLIDE_OUT_TO_RIGHT);
    m_mainWnd.Show(true, true);
    return 1;
}

// Construction order matters: the settings are read before the application exists, and
// are destroyed after it.
CWidgetConfig g_widgetConfig;
CConfigApp g_configApp;
