#include "platform/toolkit/mz_app.h"

#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/mz_app_internal.h"

namespace {
CMzApp* g_app = nullptr;
}  // namespace

namespace emu {
CMzApp* CurrentApp() { return g_app; }
}  // namespace emu

CMzApp::CMzApp() { g_app = this; }

CMzApp::~CMzApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CMzApp::Init() { return TRUE; }

// The outermost loop: until the quit message, whose exit code it returns.
int CMzApp::Run() {
    emu::MessageLoop& loop = emu::MessageLoop::Instance();
    loop.Run([] { return false; });
    return loop.ConsumeQuit();
}

int CMzApp::Done() { return 0; }

BOOL CMzApp::PreTranslateMessage(MSG*) { return FALSE; }

int WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    CMzApp* app = g_app;
    if (!app) return 0;
    if (!app->Init()) return 0;
    int code = app->Run();
    app->Done();
    return code;
}
