// Window-system services: messages, timers, window search and bring-forward.
// Window handles name windows of every process of the device.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
// The SDK's MSG, WM_*, SW_*, WS_* and window functions, with a char16_t form of the search.
template <platform_port::Utf16Unit C>
inline HWND FindWindowW(const C* className, const char16_t* windowName) {
    return ::FindWindowW(PlatformText(className), PlatformText(windowName));
}
#else

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_USER = 0x0400;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

// Repeating window timer: WM_TIMER with the ID every `elapse` milliseconds (10 at least)
// of the device clock, delivered to the window's OnTimer. Setting an existing ID again
// restarts it. A loop that falls behind gets one tick, not the missed ones. Only windows
// of this process; a timer routine is not supported: timerProc must be null. Returns the
// ID (1 for ID 0), 0 on failure (null or unknown window, a timer routine given).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// To a window of this process (its MzDefWndProc), or with a null window to the thread
// (only PreTranslateMessage sees it). FALSE for another process's window.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Every running loop ends; WinMain returns exitCode.
void PostQuitMessage(int exitCode);

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);

// Top-level windows of any process of the device. A null className or windowName
// matches any. These are carried out by the screen, without waiting for the window's app.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL IsWindowVisible(HWND hwnd);
// Non-zero when the window was visible before the call.
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL SetForegroundWindow(HWND hwnd);

#endif  // _WIN32
