// CMzWnd and CMzWndEx: the toolkit's windows. The virtual operations are declared in the
// platform's slot order; do not reorder them.
#pragma once

#include "platform/toolkit/mz_string.h"
#include "platform/toolkit/ui_win.h"
#include "platform/toolkit/win_api.h"
#include "platform/types.h"

class CMzWndPrivate;

class CMzWnd {
public:
    CMzWnd();
    CMzWnd(const CMzWnd&) = delete;
    CMzWnd& operator=(const CMzWnd&) = delete;

    // The window class name under which Create registers the window.
    virtual LPCWSTR GetMzClassName();
    virtual ~CMzWnd();
    // Receives every message of the window, the toolkit's notifications included.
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
    // Shows the window and runs a nested message loop until EndModal; returns its code.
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

    void EndModal(int code);
    int GetWidth() const;
    int GetHeight() const;
    void MzGetClientRect(RECT* rect) const;  // (0, 0, width, height)
    BOOL Show(bool bShow = true, bool bAnimate = true);
    bool IsVisible() const;
    // 13: slide in from the right (show); 14: slide out to the right (hide); 0: none.
    void SetAnimateType_Show(int type);
    void SetAnimateType_Hide(int type);
    BOOL SetWindowTextW(LPCWSTR text);
    CMzStringW GetWindowText() const;
    void Invalidate(const RECT* prcUpdate = nullptr, BOOL bErase = FALSE);
    void UpdateWindow();
    void DestroyWindow();

    CMzWndPrivate* Private() const { return m_priv; }

private:
    CMzWndPrivate* m_priv;
};

// A window that hosts UiWin controls: paints them, routes taps and keys to them and
// passes every timer event of the window to each of them.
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
