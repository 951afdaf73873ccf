// UiWin: the toolkit's control, the base of every control and of hosted widgets.
//
// A control is placed in its host window's coordinates with SetPos; a control added to a
// UiScrollWin (AddChild) is placed in the scroll window's content coordinates. The
// virtual operations are declared in the platform's slot order; do not reorder them.
//
// Defaults of the base, which controls build on:
//   - pointer events go to the visible child under the point (the last added on top),
//     with coordinates relative to that child; the child keeps the press (moves and
//     release) until it ends. A disabled child gets nothing;
//   - OnTimer passes the tick to every child; the host window passes every tick of the
//     window to every hosted control, so each ignores IDs that are not its own;
//   - OnPaint calls PaintWin, then paints the visible children clipped to the control;
//   - Invalidate and Update reach the host window; they do nothing while not hosted;
//   - SetFocus(true) makes the control its window's focused control (the one keys go
//     to), telling the previous one OnLostFocus and this one OnFocused;
//   - press-and-hold, double-tap and drag thresholds: emulator/toolkit/input_router.h.
// A control's destruction detaches it from its parent, children and window.
#pragma once

#include "platform/toolkit/mz_string.h"
#include "platform/types.h"

class UiWinPrivate;

class UiWin {
public:
    UiWin();
    UiWin(const UiWin&) = delete;
    UiWin& operator=(const UiWin&) = delete;

    virtual ~UiWin();
    // Paints the control (PaintWin) and then its children into hdcDst; prcWin is the
    // control's rectangle on that surface.
    virtual void OnPaint(HDC hdcDst, RECT* prcWin, RECT* prcUpdate);
    virtual void PaintWin(HDC hdcDst, RECT* prcWin);
    // Marks the control (or the part prcUpdate, in control coordinates) for repainting.
    virtual void Invalidate(RECT* prcUpdate = nullptr);
    // Repaints what is invalid now, without waiting for the message loop.
    virtual void Update();
    virtual BOOL PostUiMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT UiWinProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Pointer events; x and y are measured from the control's top-left corner.
    virtual int OnLButtonDblClk(UINT fwKeys, int xPos, int yPos);
    virtual int OnLButtonDown(UINT fwKeys, int xPos, int yPos);
    virtual int OnLButtonUp(UINT fwKeys, int xPos, int yPos);
    virtual int OnMouseMove(UINT fwKeys, int xPos, int yPos);
    // Every timer event of the host window reaches every hosted control.
    virtual int OnTimer(UINT_PTR nIDEvent);
    virtual void SetFocus(bool bFocus);
    virtual void OnFocused(UiWin* pWinPrev);
    virtual void OnLostFocus(UiWin* pWinNext);
    virtual int OnKeyDown(int nVirtKey, DWORD lKeyData);
    virtual int OnKeyUp(int nVirtKey, DWORD lKeyData);
    virtual int OnChar(WCHAR chCharCode, LPARAM lKeyData);
    virtual int OnImeComposition(WPARAM wParam, LPARAM lParam);
    virtual int OnImeStartComposition(WPARAM wParam, LPARAM lParam);
    virtual int OnImeEndComposition(WPARAM wParam, LPARAM lParam);
    virtual void Move(int dx, int dy);
    virtual void SetPos(int x, int y, int w, int h, UINT flags = 0);
    virtual void SetVisible(bool bVisible);
    virtual void SetEnable(bool bEnable);
    virtual void LockState(bool bLock);
    virtual void PaintScrollBarV(HDC hdcDst, RECT* prcWin);
    virtual void PaintScrollBarH(HDC hdcDst, RECT* prcWin);
    virtual void PaintScrollBarHiding(HDC hdcDst, RECT* prcWin);
    virtual void PaintScrollBarV_Ex(HDC hdcDst, RECT* prcWin, int nStyle);
    virtual int CalcContentHeight();
    virtual int CalcContentTopPosV();
    virtual int CalcContentWidth();
    virtual int CalcContentTopPosH();
    virtual void ScrollTo(int nTopPos, bool bAnimate);
    virtual void SetTopPos(int nTopPos);  // 0: the top of the content
    virtual void MoveTopPos(int nDelta);
    virtual void OnPressedHoldStart();
    virtual void OnPressedHold();
    virtual void OnPaste();
    virtual void OnPaste(LPCWSTR text);
    virtual void OnInsertPic(LPCWSTR path);
    virtual void SetParent(UiWin* pParent);
    virtual UiWin* GetManager();
    // The window that hosts the control (directly or through its parents); null while
    // the control is not hosted.
    virtual HWND GetParentWnd();
    virtual bool IsScrollable();
    virtual UiWin* GetScrollableParent();
    virtual void ScrollStop();
    virtual void ScrollStart();
    virtual void OnParentScrollStart();
    virtual void OnParentScrollStop();
    virtual void SetText(LPCWSTR text);
    virtual CMzStringW GetText();
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    void SetText(const C* text) {
        SetText(PlatformText(text));
    }
#endif
    virtual void OnCopy();
    virtual void OnCut();
    virtual LRESULT OnWmA4M8(WPARAM wParam, LPARAM lParam);
    virtual void EnableDragScroll(bool bEnable);
    virtual void SetDragMode(int nMode);
    virtual void SetPassDown(bool bPassDown);

    // Identity and geometry.
    void SetID(DWORD id);
    DWORD GetID() const;
    int GetPosX() const;
    int GetPosY() const;
    int GetWidth() const;
    int GetHeight() const;
    bool IsVisible() const;
    bool IsEnable() const;
    bool IsFocused() const;

    // Children (a UiScrollWin's content, for example); the parent does not own them.
    void AddChild(UiWin* pChild);
    void RemoveChild(UiWin* pChild);
    UiWin* GetParent() const;

    // Gestures. With hold support, a press held SetPressedHoldTime milliseconds (500 by
    // default; 0 or less restores it) without dragging calls OnPressedHold once.
    void EnablePressedHoldSupport(bool bEnable);
    void SetPressedHoldTime(int milliseconds);
    void EnableDragModeH(bool bEnable);
    void EnableNotifyMessage(bool bEnable);
    // Of the latest press that reached this control: it came while the control or a
    // scrollable parent was scrolling; the finger moved beyond the drag threshold.
    bool IsMouseDownAtScrolling() const;
    bool IsMouseMoved() const;

    // The toolkit's own state of this control.
    UiWinPrivate* Private() const { return m_priv; }

private:
    UiWinPrivate* m_priv;
};
