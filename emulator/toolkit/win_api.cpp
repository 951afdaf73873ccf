#include "platform/toolkit/win_api.h"

#include <string>

#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/screen_link.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_wnd.h"

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc) {
    // The phone would call a timer routine in place of OnTimer; none is emulated, so a
    // timer that asks for one is refused rather than delivered the other way.
    if (timerProc) return 0;
    return emu::MessageLoop::Instance().SetTimer(hwnd, id, elapse);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    return emu::MessageLoop::Instance().KillTimer(hwnd, id) ? TRUE : FALSE;
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return emu::MessageLoop::Instance().Post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) { emu::MessageLoop::Instance().PostQuit(exitCode); }

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    CMzWnd* wnd = emu::WindowRegistry::FromHandle(hwnd);
    if (!wnd) return FALSE;
    wnd->Invalidate(rect, erase);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    CMzWnd* wnd = emu::WindowRegistry::FromHandle(hwnd);
    if (!wnd) return FALSE;
    wnd->UpdateWindow();
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::u16string cls = className ? className : u"";
    std::u16string title = windowName ? windowName : u"";
    uint32_t id = emu::CurrentScreenLink().FindWindow(className ? &cls : nullptr,
                                                      windowName ? &title : nullptr);
    return emu::WindowRegistry::ToHandle(id);
}

BOOL IsWindowVisible(HWND hwnd) {
    if (!hwnd) return FALSE;
    return emu::CurrentScreenLink().IsWindowVisible(emu::WindowRegistry::ToId(hwnd)) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    if (!hwnd) return FALSE;
    return emu::CurrentScreenLink().ShowWindow(emu::WindowRegistry::ToId(hwnd), cmdShow) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!hwnd) return FALSE;
    return emu::CurrentScreenLink().SetForegroundWindow(emu::WindowRegistry::ToId(hwnd)) ? TRUE
                                                                                   : FALSE;
}
