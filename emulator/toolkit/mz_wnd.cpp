#include "platform/toolkit/mz_wnd.h"

#include <algorithm>
#include <map>

#include "emulator/gfx/paint.h"
#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/modal_stack.h"
#include "emulator/toolkit/mz_wnd_private.h"
#include "emulator/toolkit/screen_dump.h"
#include "emulator/toolkit/screen_link.h"
#include "emulator/toolkit/ui_win_private.h"
#include "platform/toolkit/surface.h"

namespace {

// Windows of this process by screen-wide ID. Never destroyed: global window objects
// (an application's main window) go away after every static of this library.
std::map<uint32_t, CMzWnd*>& Registry() {
    static auto* windows = new std::map<uint32_t, CMzWnd*>;
    return *windows;
}

// Opaque background under the controls.
constexpr uint32_t kWindowBackground = 0xFFF4F4F4;

}  // namespace

// --- CMzWndPrivate -----------------------------------------------------------------------

CMzWnd* CMzWndPrivate::FromHandle(HWND hwnd) { return FromId(ToId(hwnd)); }

CMzWnd* CMzWndPrivate::FromId(uint32_t windowId) {
    auto it = Registry().find(windowId);
    return it == Registry().end() ? nullptr : it->second;
}

std::vector<CMzWnd*> CMzWndPrivate::AllWindows() {
    std::vector<CMzWnd*> out;
    for (auto& [id, wnd] : Registry()) out.push_back(wnd);
    return out;
}

void CMzWndPrivate::Invalidate(const RECT* area) {
    RECT all = {0, 0, Width(), Height()};
    RECT add = area ? emu::RectIntersect(*area, all) : all;
    dirty = emu::RectUnion(dirty, add);
}

bool CMzWndPrivate::NeedsPaint() const { return id != 0 && !emu::RectEmpty(dirty); }

void CMzWndPrivate::PaintNow() {
    if (painting || !NeedsPaint()) return;
    painting = true;
    ++paintCount;
    RECT update = dirty;
    dirty = {0, 0, 0, 0};
    if (surface.Width() != Width() || surface.Height() != Height()) {
        surface.Resize(Width(), Height());
        update = {0, 0, Width(), Height()};
    }
    surface.SetClip(update);
    surface.FillRect(update, kWindowBackground);
    self->OnPaint(&surface, &update);
    surface.ResetClip();
    painting = false;
    std::string controls = emu::ControlsJson(emu::CollectControls(*self));
    emu::CurrentScreenLink().Present(id, surface, update, controls);
}

void CMzWndPrivate::AddControl(UiWin* control) {
    if (!control) return;
    UiWinPrivate* c = control->Private();
    if (c->host == self) return;
    if (c->parent) c->parent->RemoveChild(control);
    if (c->host) c->host->Private()->RemoveControl(control);
    controls.push_back(control);
    c->host = self;
    control->Invalidate();
}

void CMzWndPrivate::RemoveControl(UiWin* control) {
    auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end()) return;
    control->Invalidate();
    ForgetControl(control);
    controls.erase(std::find(controls.begin(), controls.end(), control));
    control->Private()->host = nullptr;
}

UiWin* CMzWndPrivate::ControlAt(int x, int y) const {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const UiWinPrivate* c = (*it)->Private();
        if (c->visible && emu::RectContains(emu::MakeRect(c->x, c->y, c->width, c->height), x, y))
            return *it;
    }
    return nullptr;
}

void CMzWndPrivate::SetFocusControl(UiWin* control) {
    UiWin* prev = focus;
    if (prev == control) {
        if (control) control->Private()->focused = true;
        return;
    }
    focus = control;
    if (prev) {
        prev->Private()->focused = false;
        prev->OnLostFocus(control);
    }
    if (control) {
        control->Private()->focused = true;
        control->OnFocused(prev);
    }
}

namespace {
bool IsWithin(const UiWin* c, const UiWin* ancestor) {
    for (; c; c = c->Private()->parent)
        if (c == ancestor) return true;
    return false;
}
}  // namespace

void CMzWndPrivate::ForgetControl(UiWin* control) {
    if (focus && IsWithin(focus, control)) {
        focus->Private()->focused = false;
        focus = nullptr;
    }
    if (captured && IsWithin(captured, control)) captured = nullptr;
    emu::InputRouter::Instance().ForgetControl(control);
}

bool CMzWndPrivate::IsOwnedBy(const CMzWnd* other) const {
    HWND up = owner;
    for (int guard = 0; up && guard < 64; ++guard) {
        CMzWnd* w = FromHandle(up);
        if (!w) return false;
        if (w == other) return true;
        up = w->Private()->owner;
    }
    return false;
}

bool CMzWndPrivate::AcceptsInput() const {
    CMzWnd* top = emu::ModalStack::Innermost();
    return !top || top == self || IsOwnedBy(top);
}

void CMzWndPrivate::PushState() {
    if (!id) return;
    emu::WindowDesc desc;
    desc.className = className;
    desc.title = title;
    desc.rect = rect;
    desc.owner = ToId(owner);
    desc.popup = (style & WS_POPUP) != 0;
    desc.visible = visible;
    emu::CurrentScreenLink().SetWindowState(id, desc);
}

// --- CMzWnd ------------------------------------------------------------------------------

CMzWnd::CMzWnd() : m_priv(new CMzWndPrivate(this)) {}

CMzWnd::~CMzWnd() {
    DestroyWindow();
    for (UiWin* c : m_priv->controls) c->Private()->host = nullptr;
    emu::ModalStack::Forget(this);
    delete m_priv;
}

LPCWSTR CMzWnd::GetMzClassName() { return u"MzWndClass"; }

// Every message of the window passes here; the base turns them into the handlers.
LRESULT CMzWnd::MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    int x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
    int y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wParam), x, y); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wParam), x, y); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wParam), x, y); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wParam), x, y); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_PAINT: m_priv->PaintNow(); return 0;
    case WM_SIZE: OnSize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam))); return 0;
    case WM_COMMAND: OnCommand(wParam, lParam); return 0;
    default: return 0;
    }
}

void CMzWnd::OnLButtonDblClk(UINT, int, int) {}
void CMzWnd::OnLButtonDown(UINT, int, int) {}
void CMzWnd::OnLButtonUp(UINT, int, int) {}
void CMzWnd::OnMouseMove(UINT, int, int) {}
void CMzWnd::OnTimer(UINT_PTR) {}
void CMzWnd::OnSize(int, int) {}
void CMzWnd::OnSettingChange(DWORD, LPCWSTR) {}
BOOL CMzWnd::MzRegisterClass() { return TRUE; }

BOOL CMzWnd::Create(int xPos, int yPos, int nWidth, int nHeight, HWND hwndParent, int uID,
                    DWORD style, DWORD) {
    (void)uID;
    if (m_priv->id) return FALSE;
    if (!MzRegisterClass()) return FALSE;
    LPCWSTR name = GetMzClassName();
    m_priv->className = name ? name : u"";
    m_priv->rect = emu::MakeRect(xPos, yPos, std::max(0, nWidth), std::max(0, nHeight));
    m_priv->owner = hwndParent;
    m_priv->style = style;
    m_priv->visible = false;

    emu::WindowDesc desc;
    desc.className = m_priv->className;
    desc.title = m_priv->title;
    desc.rect = m_priv->rect;
    desc.owner = CMzWndPrivate::ToId(hwndParent);
    desc.popup = (style & WS_POPUP) != 0;
    desc.visible = false;
    uint32_t id = emu::CurrentScreenLink().CreateWindow(desc);
    if (!id) return FALSE;
    m_priv->id = id;
    m_hWnd = CMzWndPrivate::ToHandle(id);
    Registry()[id] = this;
    m_priv->surface.Resize(m_priv->Width(), m_priv->Height());
    m_priv->Invalidate(nullptr);

    PreSubClassWindow();
    if (!m_priv->initialised) {
        m_priv->initialised = true;
        OnInitDialog();
    }
    if (style & WS_VISIBLE) Show(true, false);
    return TRUE;
}

BOOL CMzWnd::CreateModalDialog(int xPos, int yPos, int nWidth, int nHeight, HWND hwndParent) {
    return Create(xPos, yPos, nWidth, nHeight, hwndParent, 0, WS_POPUP, 0);
}

// Every window is a top-level window of the screen; a "child" is one owned by its parent.
BOOL CMzWnd::CreateChildWindow(int xPos, int yPos, int nWidth, int nHeight, HWND hwndParent,
                               int uID) {
    return Create(xPos, yPos, nWidth, nHeight, hwndParent, uID, 0, 0);
}

int CMzWnd::DoModal(int) {
    if (!m_priv->id || m_priv->inModal) return 0;
    m_priv->inModal = true;
    m_priv->endModal = false;
    m_priv->modalCode = 0;
    emu::ModalStack::Push(this);
    Show(true, true);
    CMzWndPrivate* priv = m_priv;
    emu::MessageLoop::Instance().Run([priv] { return priv->endModal || !priv->id; });
    emu::ModalStack::Pop(this);
    int code = priv->endModal ? priv->modalCode : 0;
    priv->inModal = false;
    priv->endModal = false;
    if (priv->id) Show(false, true);
    return code;
}

void CMzWnd::OnPaint(HDC hdc, RECT* prcUpdate) {
    RECT client;
    MzGetClientRect(&client);
    PaintWin(hdc, &client, prcUpdate);
}

void CMzWnd::PaintWin(HDC, RECT*, RECT*) {}
void CMzWnd::PreSubClassWindow() {}
void CMzWnd::OnControlCommand(WPARAM, LPARAM) {}
BOOL CMzWnd::OnInitDialog() { return m_priv->id ? TRUE : FALSE; }
void CMzWnd::OnCommand(WPARAM, LPARAM) {}
int CMzWnd::OnShellHomeKey(UINT, WPARAM, LPARAM) { return 0; }

Surface* CMzWnd::GetWindowBitmap(const RECT* prcWin) {
    m_priv->PaintNow();
    RECT all = {0, 0, m_priv->surface.Width(), m_priv->surface.Height()};
    RECT part = prcWin ? emu::RectIntersect(*prcWin, all) : all;
    Surface* out = new Surface(part.right - part.left, part.bottom - part.top);
    if (!emu::RectEmpty(part)) emu::CopySurface(*out, 0, 0, m_priv->surface, part, false);
    return out;
}

Surface* CMzWnd::GetWindowBitmap() { return GetWindowBitmap(nullptr); }

void CMzWnd::EndModal(int code) {
    m_priv->modalCode = code;
    m_priv->endModal = true;
}

int CMzWnd::GetWidth() const { return m_priv->Width(); }
int CMzWnd::GetHeight() const { return m_priv->Height(); }

void CMzWnd::MzGetClientRect(RECT* rect) const {
    if (rect) *rect = {0, 0, m_priv->Width(), m_priv->Height()};
}

namespace {

// As on the phone, a window uncovered by another going away is painted again: its
// contents may have changed while it was covered (a list row edited from a pop-up).
void RepaintUncovered(const CMzWnd* gone) {
    for (auto& [id, wnd] : Registry())
        if (wnd != gone && wnd->IsVisible()) wnd->Invalidate(nullptr);
}

}  // namespace

// Animation codes are kept but the window appears and goes at once.
BOOL CMzWnd::Show(bool bShow, bool) {
    if (!m_priv->id) return FALSE;
    if (!bShow && m_priv->visible) RepaintUncovered(this);
    m_priv->visible = bShow;
    m_priv->PushState();
    if (bShow) {
        emu::CurrentScreenLink().BringToFront(m_priv->id);
        m_priv->Invalidate(nullptr);
    }
    return TRUE;
}

bool CMzWnd::IsVisible() const { return m_priv->visible; }
void CMzWnd::SetAnimateType_Show(int type) { m_priv->animateShow = type; }
void CMzWnd::SetAnimateType_Hide(int type) { m_priv->animateHide = type; }

BOOL CMzWnd::SetWindowTextW(LPCWSTR text) {
    m_priv->title = text ? text : u"";
    m_priv->PushState();
    return TRUE;
}

CMzStringW CMzWnd::GetWindowText() const {
    return CMzStringW(m_priv->title.c_str(), m_priv->title.size());
}

void CMzWnd::Invalidate(const RECT* prcUpdate, BOOL) { m_priv->Invalidate(prcUpdate); }
void CMzWnd::UpdateWindow() { m_priv->PaintNow(); }

void CMzWnd::DestroyWindow() {
    uint32_t id = m_priv->id;
    if (!id) return;
    // As on the phone, the windows it owns are destroyed with it, before it.
    std::vector<uint32_t> owned;
    for (auto& [wid, wnd] : Registry())
        if (wnd != this && wnd->Private()->owner == m_hWnd) owned.push_back(wid);
    for (uint32_t wid : owned)
        if (CMzWnd* wnd = CMzWndPrivate::FromId(wid)) wnd->DestroyWindow();
    if (m_priv->visible) RepaintUncovered(this);
    if (m_priv->inModal) m_priv->endModal = true;
    emu::InputRouter::Instance().ForgetWindow(this);
    emu::MessageLoop::Instance().ForgetWindow(m_hWnd);
    emu::CurrentScreenLink().DestroyWindow(id);
    Registry().erase(id);
    m_priv->id = 0;
    m_priv->visible = false;
    m_priv->dirty = {0, 0, 0, 0};
    m_hWnd = nullptr;
}
