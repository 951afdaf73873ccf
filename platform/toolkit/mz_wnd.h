// CMzWnd and CMzWndEx: the toolkit's windows. The virtual operations are declared in the
// platform's slot order; do not reorder them.
//
// Every window is a top-level window of the phone's screen; its coordinates are screen
// coordinates and its handle (m_hWnd) a screen-wide window ID. A window given a parent is
// owned by it: it stays above its owner, and comes to the front with it. Painting: the
// window's surface is filled with the window background (0xFFF4F4F4) where it is
// invalid, then OnPaint (the base calls PaintWin with the client rectangle) paints it and
// the pixels go to the screen. Invalidated parts are painted by the message loop, or at
// once by UpdateWindow. Show and hide animations are accepted but not played: the window
// appears and goes at once.
#pragma once

#include "platform/toolkit/mz_string.h"
#include "platform/toolkit/ui_win.h"
#include "platform/toolkit/win_api.h"
#include "platform/types.h"

class CMzWndPrivate;
class Surface;

// Animation types of CMzWnd::SetAnimateType_Show and SetAnimateType_Hide.
constexpr int MZ_ANIMATE_NONE = 0;
constexpr int MZ_ANIMATE_SLIDE_IN_FROM_RIGHT = 13;  // a show
constexpr int MZ_ANIMATE_SLIDE_OUT_TO_RIGHT = 14;   // a hide

class CMzWnd {
public:
    CMzWnd();
    CMzWnd(const CMzWnd&) = delete;
    CMzWnd& operator=(const CMzWnd&) = delete;

    // The window class name under which Create registers the window ("MzWndClass" unless
    // overridden).
    virtual LPCWSTR GetMzClassName();
    virtual ~CMzWnd();
    // Receives every message of the window, the toolkit's notifications included. The
    // base turns WM_LBUTTON*/WM_MOUSEMOVE (lParam: x, y as signed 16-bit halves), WM_TIMER,
    // WM_PAINT, WM_SIZE and WM_COMMAND into the handlers below; overrides pass every
    // message on.
    virtual LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnLButtonDblClk(UINT fwKeys, int xPos, int yPos);
    virtual void OnLButtonDown(UINT fwKeys, int xPos, int yPos);
    virtual void OnLButtonUp(UINT fwKeys, int xPos, int yPos);
    virtual void OnMouseMove(UINT fwKeys, int xPos, int yPos);
    virtual void OnTimer(UINT_PTR nIDEvent);
    virtual void OnSize(int nWidth, int nHeight);
    virtual void OnSettingChange(DWORD wFlag, LPCWSTR pszSectionName);
    virtual BOOL MzRegisterClass();
    // Creates the platform window (screen coordinates) and calls OnInitDialog once.
    // style WS_POPUP (0x80000000) with a parent makes a pop-up owned by that window.
    virtual BOOL Create(int xPos, int yPos, int nWidth, int nHeight, HWND hwndParent = nullptr,
                        int uID = 0, DWORD style = 0, DWORD exStyle = 0);
    virtual BOOL CreateModalDialog(int xPos, int yPos, int nWidth, int nHeight, HWND hwndParent);
    virtual BOOL CreateChildWindow(int xPos, int yPos, int nWidth, int nHeight, HWND hwndParent,
                                   int uID);
    // Shows the window in front and runs a nested message loop until EndModal; hides the
    // window and returns EndModal's code. Meanwhile only this window and the windows it
    // owns take input. The quit message or the window's destruction also ends the loop
    // (result 0 unless EndModal came first); the quit message stays for the outer loops.
    virtual int DoModal(int nFlags = 1);
    virtual void OnPaint(HDC hdc, RECT* prcUpdate);
    virtual void PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate);
    virtual void PreSubClassWindow();
    // A control's command: LOWORD(wParam) is the control's ID; for a toolbar lParam is the
    // index of the pressed button (0 leftmost).
    virtual void OnControlCommand(WPARAM wParam, LPARAM lParam);
    // Builds the window's content; overrides call the base first and return 0 if it does.
    virtual BOOL OnInitDialog();
    virtual void OnCommand(WPARAM wParam, LPARAM lParam);
    virtual int OnShellHomeKey(UINT message, WPARAM wParam, LPARAM lParam);
    // A new surface holding the window's pixels (of prcWin, or all); the caller deletes it.
    virtual Surface* GetWindowBitmap(const RECT* prcWin);
    virtual Surface* GetWindowBitmap();

    HWND m_hWnd = nullptr;

    // Ends this window's DoModal loop with code (kept for nothing when no loop runs).
    void EndModal(int code);
    int GetWidth() const;
    int GetHeight() const;
    void MzGetClientRect(RECT* rect) const;  // (0, 0, width, height)
    BOOL Show(bool bShow = true, bool bAnimate = true);
    bool IsVisible() const;
    // One of MZ_ANIMATE_*.
    void SetAnimateType_Show(int type);
    void SetAnimateType_Hide(int type);
    BOOL SetWindowTextW(LPCWSTR text);
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    BOOL SetWindowTextW(const C* text) {
        return SetWindowTextW(PlatformText(text));
    }
#endif
    CMzStringW GetWindowText() const;
    void Invalidate(const RECT* prcUpdate = nullptr, BOOL bErase = FALSE);
    void UpdateWindow();
    void DestroyWindow();

    CMzWndPrivate* Private() const { return m_priv; }

private:
    CMzWndPrivate* m_priv;
};

// A window that hosts UiWin controls: paints them in hosting order (later ones on top),
// routes a press to the visible hosted control under it (coordinates relative to the
// control; the control keeps the press until release), keys to the focused control
// (WM_KEYDOWN/WM_KEYUP/WM_CHAR through MzDefWndProc) and passes every timer event of the
// window to each hosted control's OnTimer. Controls report commands by calling the
// window's OnControlCommand and notifications through its MzDefWndProc.
class CMzWndEx : public CMzWnd {
public:
    CMzWndEx();
    ~CMzWndEx() override;

    void AddUiWin(UiWin* control);     // hosts; the window does not own it
    void RemoveUiWin(UiWin* control);  // detaches, alive

    LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) override;
    void OnLButtonDown(UINT fwKeys, int xPos, int yPos) override;
    void OnLButtonUp(UINT fwKeys, int xPos, int yPos) override;
    void OnMouseMove(UINT fwKeys, int xPos, int yPos) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void PaintWin(HDC hdc, RECT* prcWin, RECT* prcUpdate) override;
    BOOL OnInitDialog() override;
};
