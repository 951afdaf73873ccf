#include "platform/toolkit/ui_win.h"

#include <algorithm>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/mz_wnd_private.h"
#include "emulator/toolkit/ui_win_private.h"
#include "platform/toolkit/surface.h"

// --- UiWinPrivate services ---------------------------------------------------------------

CMzWnd* UiWinPrivate::HostWindow() const {
    const UiWinPrivate* p = this;
    while (p) {
        if (p->host) return p->host;
        p = p->parent ? p->parent->Private() : nullptr;
    }
    return nullptr;
}

POINT UiWinPrivate::WindowOrigin() const {
    POINT pt = {x, y};
    for (UiWin* up = parent; up; up = up->Private()->parent) {
        const UiWinPrivate* pp = up->Private();
        pt.x += pp->x - pp->scrollX;
        pt.y += pp->y - pp->scrollY;
    }
    return pt;
}

RECT UiWinPrivate::WindowRect() const {
    POINT o = WindowOrigin();
    return emu::MakeRect(o.x, o.y, width, height);
}

UiWin* UiWinPrivate::ChildAt(int px, int py) const {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const UiWinPrivate* c = (*it)->Private();
        if (!c->visible) continue;
        if (emu::RectContains(emu::MakeRect(c->x - scrollX, c->y - scrollY, c->width, c->height),
                              px, py))
            return *it;
    }
    return nullptr;
}

bool UiWinPrivate::SendCommand(WPARAM wParam, LPARAM lParam) const {
    CMzWnd* wnd = HostWindow();
    if (!wnd) return false;
    wnd->OnControlCommand(wParam, lParam);
    return true;
}

LRESULT UiWinPrivate::SendNotify(UINT message, WPARAM wParam, LPARAM lParam) const {
    CMzWnd* wnd = HostWindow();
    if (!wnd || !notify) return 0;
    return wnd->MzDefWndProc(message, wParam, lParam);
}

std::vector<std::u16string> UiWinPrivate::Texts() const {
    if (textsHook) return textsHook();
    if (text.empty()) return {};
    return {text};
}

// --- UiWin -------------------------------------------------------------------------------

UiWin::UiWin() : m_priv(new UiWinPrivate(this)) {}

UiWin::~UiWin() {
    UiWinPrivate* p = m_priv;
    if (p->host)
        p->host->Private()->RemoveControl(this);
    else if (CMzWnd* wnd = p->HostWindow())
        wnd->Private()->ForgetControl(this);
    if (p->parent) p->parent->RemoveChild(this);
    for (UiWin* child : p->children) child->Private()->parent = nullptr;
    emu::InputRouter::Instance().ForgetControl(this);
    emu::MessageLoop::Instance().ForgetControl(this);
    delete p;
}

void UiWin::OnPaint(HDC hdcDst, RECT* prcWin, RECT* prcUpdate) {
    if (!hdcDst || !prcWin) return;
    PaintWin(hdcDst, prcWin);
    const RECT saved = hdcDst->Clip();
    for (UiWin* child : std::vector<UiWin*>(m_priv->children)) {
        UiWinPrivate* c = child->Private();
        if (!c->visible) continue;
        RECT cr = emu::MakeRect(prcWin->left + c->x - m_priv->scrollX,
                                prcWin->top + c->y - m_priv->scrollY, c->width, c->height);
        RECT clip = emu::RectIntersect(saved, cr);
        if (!m_priv->clipExtend) clip = emu::RectIntersect(clip, *prcWin);
        if (emu::RectEmpty(clip)) continue;
        hdcDst->SetClip(clip);
        child->OnPaint(hdcDst, &cr, prcUpdate);
    }
    hdcDst->SetClip(saved);
}

void UiWin::PaintWin(HDC, RECT*) {}

void UiWin::Invalidate(RECT* prcUpdate) {
    CMzWnd* wnd = m_priv->HostWindow();
    if (!wnd) return;
    RECT area = m_priv->WindowRect();
    if (prcUpdate) {
        POINT o = m_priv->WindowOrigin();
        area = emu::RectIntersect(area, emu::RectOffset(*prcUpdate, o.x, o.y));
    }
    if (!emu::RectEmpty(area)) wnd->Private()->Invalidate(&area);
}

void UiWin::Update() {
    if (CMzWnd* wnd = m_priv->HostWindow()) wnd->Private()->PaintNow();
}

BOOL UiWin::PostUiMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    emu::MessageLoop::Instance().PostUiMessage(this, message, wParam, lParam);
    return TRUE;
}

LRESULT UiWin::UiWinProc(UINT, WPARAM, LPARAM) { return 0; }

// Containers pass the pointer on to the child under it; the child keeps the press until
// release, wherever the finger goes.
int UiWin::OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = m_priv->ChildAt(xPos, yPos);
    m_priv->capturedChild = child;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = child->Private();
    return child->OnLButtonDblClk(fwKeys, xPos - (c->x - m_priv->scrollX),
                                  yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnLButtonDown(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = m_priv->ChildAt(xPos, yPos);
    m_priv->capturedChild = child;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = child->Private();
    return child->OnLButtonDown(fwKeys, xPos - (c->x - m_priv->scrollX),
                                yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnLButtonUp(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = m_priv->capturedChild;
    m_priv->capturedChild = nullptr;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = child->Private();
    return child->OnLButtonUp(fwKeys, xPos - (c->x - m_priv->scrollX),
                              yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnMouseMove(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = m_priv->capturedChild;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = child->Private();
    return child->OnMouseMove(fwKeys, xPos - (c->x - m_priv->scrollX),
                              yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnTimer(UINT_PTR nIDEvent) {
    for (UiWin* child : std::vector<UiWin*>(m_priv->children)) {
        // A handler may take children away; only those still here get the tick.
        const auto& now = m_priv->children;
        if (std::find(now.begin(), now.end(), child) != now.end()) child->OnTimer(nIDEvent);
    }
    return 0;
}

void UiWin::SetFocus(bool bFocus) {
    CMzWnd* wnd = m_priv->HostWindow();
    if (wnd) {
        CMzWndPrivate* wp = wnd->Private();
        if (bFocus)
            wp->SetFocusControl(this);
        else if (wp->focus == this)
            wp->SetFocusControl(nullptr);
    } else {
        m_priv->focused = bFocus;
    }
}

void UiWin::OnFocused(UiWin*) { Invalidate(); }
void UiWin::OnLostFocus(UiWin*) { Invalidate(); }
int UiWin::OnKeyDown(int, DWORD) { return 0; }
int UiWin::OnKeyUp(int, DWORD) { return 0; }
int UiWin::OnChar(WCHAR, LPARAM) { return 0; }
int UiWin::OnImeComposition(WPARAM, LPARAM) { return 0; }
int UiWin::OnImeStartComposition(WPARAM, LPARAM) { return 0; }
int UiWin::OnImeEndComposition(WPARAM, LPARAM) { return 0; }

void UiWin::Move(int dx, int dy) {
    Invalidate();
    m_priv->x += dx;
    m_priv->y += dy;
    Invalidate();
}

void UiWin::SetPos(int x, int y, int w, int h, UINT) {
    Invalidate();
    m_priv->x = x;
    m_priv->y = y;
    m_priv->width = std::max(0, w);
    m_priv->height = std::max(0, h);
    Invalidate();
}

void UiWin::SetVisible(bool bVisible) {
    if (m_priv->visible == bVisible) return;
    if (!bVisible) Invalidate();
    m_priv->visible = bVisible;
    if (bVisible) Invalidate();
}

void UiWin::SetEnable(bool bEnable) {
    m_priv->enabled = bEnable;
    Invalidate();
}

void UiWin::LockState(bool bLock) { m_priv->locked = bLock; }

// A thin indicator at the right (or bottom) edge while the content is larger than the
// control; scrolling containers call it from their PaintWin.
void UiWin::PaintScrollBarV(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    int content = CalcContentHeight();
    int h = prcWin->bottom - prcWin->top;
    if (content <= h || h <= 0) return;
    int thumb = std::max(24, h * h / content);
    int top = prcWin->top + (h - thumb) * CalcContentTopPosV() / std::max(1, content - h);
    hdcDst->FillRect({prcWin->right - 5, top, prcWin->right - 1, top + thumb}, 0x80606060);
}

void UiWin::PaintScrollBarH(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    int content = CalcContentWidth();
    int w = prcWin->right - prcWin->left;
    if (content <= w || w <= 0) return;
    int thumb = std::max(24, w * w / content);
    int left = prcWin->left + (w - thumb) * CalcContentTopPosH() / std::max(1, content - w);
    hdcDst->FillRect({left, prcWin->bottom - 5, left + thumb, prcWin->bottom - 1}, 0x80606060);
}

void UiWin::PaintScrollBarHiding(HDC, RECT*) {}
void UiWin::PaintScrollBarV_Ex(HDC hdcDst, RECT* prcWin, int) { PaintScrollBarV(hdcDst, prcWin); }

int UiWin::CalcContentHeight() {
    int bottom = m_priv->height;
    for (UiWin* c : m_priv->children)
        bottom = std::max(bottom, c->Private()->y + c->Private()->height);
    return bottom;
}

int UiWin::CalcContentTopPosV() { return m_priv->scrollY; }

int UiWin::CalcContentWidth() {
    int right = m_priv->width;
    for (UiWin* c : m_priv->children)
        right = std::max(right, c->Private()->x + c->Private()->width);
    return right;
}

int UiWin::CalcContentTopPosH() { return m_priv->scrollX; }

void UiWin::ScrollTo(int nTopPos, bool) { SetTopPos(nTopPos); }

void UiWin::SetTopPos(int nTopPos) {
    int maxTop = std::max(0, CalcContentHeight() - m_priv->height);
    int top = std::clamp(nTopPos, 0, maxTop);
    if (top == m_priv->scrollY) return;
    m_priv->scrollY = top;
    Invalidate();
}

void UiWin::MoveTopPos(int nDelta) { SetTopPos(m_priv->scrollY + nDelta); }

void UiWin::OnPressedHoldStart() {}
void UiWin::OnPressedHold() {}
void UiWin::OnPaste() {}
void UiWin::OnPaste(LPCWSTR) {}
void UiWin::OnInsertPic(LPCWSTR) {}

void UiWin::SetParent(UiWin* pParent) { m_priv->parent = pParent; }

UiWin* UiWin::GetManager() {
    UiWin* top = this;
    while (top->Private()->parent) top = top->Private()->parent;
    return top;
}

HWND UiWin::GetParentWnd() {
    CMzWnd* wnd = m_priv->HostWindow();
    return wnd ? wnd->m_hWnd : nullptr;
}

bool UiWin::IsScrollable() { return false; }

UiWin* UiWin::GetScrollableParent() {
    for (UiWin* p = m_priv->parent; p; p = p->Private()->parent)
        if (p->IsScrollable()) return p;
    return nullptr;
}

void UiWin::ScrollStop() {
    m_priv->scrolling = false;
    for (UiWin* c : std::vector<UiWin*>(m_priv->children)) c->OnParentScrollStop();
}

void UiWin::ScrollStart() {
    m_priv->scrolling = true;
    for (UiWin* c : std::vector<UiWin*>(m_priv->children)) c->OnParentScrollStart();
}

void UiWin::OnParentScrollStart() {}
void UiWin::OnParentScrollStop() {}

void UiWin::SetText(LPCWSTR text) {
    m_priv->text = text ? text : u"";
    Invalidate();
}

CMzStringW UiWin::GetText() { return CMzStringW(m_priv->text.c_str(), m_priv->text.size()); }

void UiWin::OnCopy() {}
void UiWin::OnCut() {}
LRESULT UiWin::OnWmA4M8(WPARAM, LPARAM) { return 0; }
void UiWin::EnableDragScroll(bool bEnable) { m_priv->dragScroll = bEnable; }
void UiWin::SetDragMode(int nMode) { m_priv->dragMode = nMode; }
void UiWin::SetPassDown(bool bPassDown) { m_priv->passDown = bPassDown; }

void UiWin::SetID(DWORD id) { m_priv->id = id; }
DWORD UiWin::GetID() const { return m_priv->id; }
int UiWin::GetPosX() const { return m_priv->x; }
int UiWin::GetPosY() const { return m_priv->y; }
int UiWin::GetWidth() const { return m_priv->width; }
int UiWin::GetHeight() const { return m_priv->height; }
bool UiWin::IsVisible() const { return m_priv->visible; }
bool UiWin::IsEnable() const { return m_priv->enabled; }
bool UiWin::IsFocused() const { return m_priv->focused; }

void UiWin::AddChild(UiWin* pChild) {
    if (!pChild || pChild == this) return;
    UiWinPrivate* c = pChild->Private();
    if (c->parent == this) return;
    if (c->parent) c->parent->RemoveChild(pChild);
    if (c->host) c->host->Private()->RemoveControl(pChild);
    m_priv->children.push_back(pChild);
    pChild->SetParent(this);
    c->parent = this;  // whatever an override of SetParent did
    pChild->Invalidate();
}

void UiWin::RemoveChild(UiWin* pChild) {
    auto& ch = m_priv->children;
    auto it = std::find(ch.begin(), ch.end(), pChild);
    if (it == ch.end()) return;
    pChild->Invalidate();
    if (CMzWnd* wnd = m_priv->HostWindow()) wnd->Private()->ForgetControl(pChild);
    ch.erase(it);
    if (m_priv->capturedChild == pChild) m_priv->capturedChild = nullptr;
    pChild->SetParent(nullptr);
    pChild->Private()->parent = nullptr;
}

UiWin* UiWin::GetParent() const { return m_priv->parent; }

void UiWin::EnablePressedHoldSupport(bool bEnable) { m_priv->holdSupport = bEnable; }
void UiWin::SetPressedHoldTime(int milliseconds) {
    m_priv->holdTimeMs = milliseconds > 0 ? milliseconds : emu::kDefaultHoldMs;
}
void UiWin::EnableDragModeH(bool bEnable) { m_priv->dragModeH = bEnable; }
void UiWin::EnableNotifyMessage(bool bEnable) { m_priv->notify = bEnable; }
bool UiWin::IsMouseDownAtScrolling() const { return m_priv->mouseDownAtScrolling; }
bool UiWin::IsMouseMoved() const { return m_priv->mouseMoved; }
