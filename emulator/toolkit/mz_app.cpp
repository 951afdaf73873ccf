#include "platform/toolkit/mz_app.h"

#include "emulator/toolkit/message_loop.h"

CMzApp::CMzApp() { emu::MessageLoop::Instance().SetApp(this); }

CMzApp::~CMzApp() {
    emu::MessageLoop& loop = emu::MessageLoop::Instance();
    if (loop.App() == this) loop.SetApp(nullptr);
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
    CMzApp* app = emu::MessageLoop::Instance().App();
    if (!app) return 0;
    if (!app->Init()) return 0;
    int code = app->Run();
    app->Done();
    return code;
}
