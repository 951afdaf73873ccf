// CMzWnd: the toolkit's window. Its state is its own (CMzWndPrivate, here only): the
// controls it hosts reach it as their emu::ControlHost, the input router and the message
// loop as an emu::RegisteredWindow, the rest of the toolkit through mz_wnd_internal.h.
#include "platform/toolkit/mz_wnd.h"

#include <algorithm>

#include "emulator/gfx/paint.h"
#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/modal_stack.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/screen_dump.h"
#include "emulator/toolkit/screen_link.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/surface.h"

using emu::WindowRegistry;

namespace {

// Opaque background under the controls.
constexpr uint32_t kWindowBackground = 0xFFF4F4F4;

}  // namespace

class CMzWndPrivate final : public emu::WindowProps,
                            public emu::ControlHost,
                            public emu::RegisteredWindow {
public:
    explicit CMzWndPrivate(CMzWnd* owner) : self(owner) {}

    CMzWnd* self;

    bool initialised = false;  // OnInitDialog has run

    Surface surface;           // the window's pixels, window coordinates
    RECT dirty = {0, 0, 0, 0}; // what waits for painting
    bool painting = false;
    uint64_t paintCount = 0;

    std::vector<UiWin*> controls;  // hosted, not owned; painted first to last
    UiWin* focus = nullptr;
    UiWin* pressed = nullptr;      // the hosted control the current press went to (CMzWndEx)

    // Modal state: set while DoModal's loop runs for this window.
    bool inModal = false;
    bool endModal = false;
    int modalCode = 0;

    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }

    // Adds a rectangle (window coordinates; null: all) to what waits for painting.
    void Invalidate(const RECT* area) {
        RECT all = {0, 0, Width(), Height()};
        RECT add = area ? emu::RectIntersect(*area, all) : all;
        dirty = emu::RectUnion(dirty, add);
    }
    void AddControl(UiWin* control);
    bool IsOwnedBy(const CMzWnd* other) const;
    // Sends the window's state (title, rectangle, visibility) to the screen.
    void PushState();

    // emu::ControlHost
    CMzWnd& Window() override { return *self; }
    HWND Handle() const override { return self->m_hWnd; }
    void Command(WPARAM wParam, LPARAM lParam) override { self->OnControlCommand(wParam, lParam); }
    LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam) override {
        return self->MzDefWndProc(message, wParam, lParam);
    }
    void InvalidateArea(const RECT& area) override { Invalidate(&area); }
    void PaintNow() override;
    UiWin* FocusedControl() const override { return focus; }
    void SetFocusControl(UiWin* control) override;
    void Unhost(UiWin* control) override;
    void ForgetControl(UiWin* control) override;

    // emu::RegisteredWindow
    bool AcceptsInput() const override;
    UiWin* HostedControlAt(int x, int y) const override;
    bool HasFocusedControl() const override { return focus != nullptr; }
    HWND Owner() const override { return owner; }
    void ShownByScreen(bool shown) override {
        visible = shown;
        if (shown) Invalidate(nullptr);
    }
    bool NeedsPaint() const override { return id != 0 && !emu::RectEmpty(dirty); }
    uint64_t PaintCount() const override { return paintCount; }
    void DropInvalid() override { dirty = {0, 0, 0, 0}; }
};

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
    std::string tree = emu::ControlsJson(emu::CollectControls(controls, rect));
    emu::CurrentScreenLink().Present(id, surface, update, tree);
}

void CMzWndPrivate::AddControl(UiWin* control) {
    if (!control) return;
    if (emu::DirectHost(*control) == this) return;
    if (UiWin* parent = control->GetParent()) parent->RemoveChild(control);
    if (emu::ControlHost* other = emu::DirectHost(*control)) other->Unhost(control);
    controls.push_back(control);
    emu::SetDirectHost(*control, this);
    control->Invalidate();
}

void CMzWndPrivate::Unhost(UiWin* control) {
    auto it = std::find(controls.begin(), controls.end(), control);
    if (it == controls.end()) return;
    control->Invalidate();
    ForgetControl(control);
    controls.erase(std::find(controls.begin(), controls.end(), control));
    emu::SetDirectHost(*control, nullptr);
}

UiWin* CMzWndPrivate::HostedControlAt(int x, int y) const {
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        const UiWin* c = *it;
        if (c->IsVisible() &&
            emu::RectContains(emu::MakeRect(c->GetPosX(), c->GetPosY(), c->GetWidth(), c->GetHeight()), x, y))
            return *it;
    }
    return nullptr;
}

void CMzWndPrivate::SetFocusControl(UiWin* control) {
    UiWin* prev = focus;
    if (prev == control) {
        if (control) emu::SetFocusedFlag(*control, true);
        return;
    }
    focus = control;
    if (prev) {
        emu::SetFocusedFlag(*prev, false);
        prev->OnLostFocus(control);
    }
    if (control) {
        emu::SetFocusedFlag(*control, true);
        control->OnFocused(prev);
    }
}

void CMzWndPrivate::ForgetControl(UiWin* control) {
    if (focus && emu::IsWithin(focus, control)) {
        emu::SetFocusedFlag(*focus, false);
        focus = nullptr;
    }
    if (pressed && emu::IsWithin(pressed, control)) pressed = nullptr;
    emu::InputRouter::Instance().ForgetControl(control);
}

bool CMzWndPrivate::IsOwnedBy(const CMzWnd* other) const {
    HWND up = owner;
    for (int guard = 0; up && guard < 64; ++guard) {
        CMzWnd* w = WindowRegistry::FromHandle(up);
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
    desc.owner = WindowRegistry::ToId(owner);
    desc.popup = (style & WS_POPUP) != 0;
    desc.visible = visible;
    emu::CurrentScreenLink().SetWindowState(id, desc);
}

// --- What the rest of the toolkit sees of a window ----------------------------------------

namespace emu {

WindowState StateOf(const CMzWnd& wnd) {
    const CMzWndPrivate& p = *wnd.Private();
    WindowState s;
    static_cast<WindowProps&>(s) = p;
    s.acceptsInput = p.AcceptsInput();
    s.needsPaint = p.NeedsPaint();
    return s;
}

RECT ScreenRect(const CMzWnd& wnd) { return wnd.Private()->rect; }
HWND OwnerOf(const CMzWnd& wnd) { return wnd.Private()->owner; }

const std::vector<UiWin*>& HostedControls(const CMzWnd& wnd) { return wnd.Private()->controls; }
void HostControl(CMzWnd& wnd, UiWin* control) { wnd.Private()->AddControl(control); }
void UnhostControl(CMzWnd& wnd, UiWin* control) { wnd.Private()->Unhost(control); }
UiWin* HostedControlAt(const CMzWnd& wnd, int x, int y) { return wnd.Private()->HostedControlAt(x, y); }
UiWin* FocusedControl(const CMzWnd& wnd) { return wnd.Private()->focus; }
UiWin* PressedControl(const CMzWnd& wnd) { return wnd.Private()->pressed; }
void SetPressedControl(CMzWnd& wnd, UiWin* control) { wnd.Private()->pressed = control; }

std::vector<DumpControl> CollectControls(const CMzWnd& wnd) {
    return CollectControls(wnd.Private()->controls, wnd.Private()->rect);
}

}  // namespace emu

// --- CMzWnd ------------------------------------------------------------------------------

CMzWnd::CMzWnd() : m_priv(new CMzWndPrivate(this)) {}

CMzWnd::~CMzWnd() {
    DestroyWindow();
    // The controls outlive it (the app owns them); the press lets go of them.
    for (UiWin* c : m_priv->controls) {
        emu::InputRouter::Instance().ForgetControl(c);
        emu::SetDirectHost(*c, nullptr);
    }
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
    desc.owner = WindowRegistry::ToId(hwndParent);
    desc.popup = (style & WS_POPUP) != 0;
    desc.visible = false;
    uint32_t id = emu::CurrentScreenLink().CreateWindow(desc);
    if (!id) return FALSE;
    m_priv->id = id;
    m_hWnd = WindowRegistry::ToHandle(id);
    WindowRegistry::Add(id, m_priv);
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
    for (CMzWnd* wnd : WindowRegistry::AllWindows())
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
    for (CMzWnd* wnd : WindowRegistry::AllWindows())
        if (wnd != this && wnd->Private()->owner == m_hWnd) owned.push_back(wnd->Private()->id);
    for (uint32_t wid : owned)
        if (CMzWnd* wnd = WindowRegistry::FromId(wid)) wnd->DestroyWindow();
    if (m_priv->visible) RepaintUncovered(this);
    if (m_priv->inModal) m_priv->endModal = true;
    emu::InputRouter::Instance().ForgetWindow(id);
    emu::MessageLoop::Instance().ForgetWindow(m_hWnd);
    emu::CurrentScreenLink().DestroyWindow(id);
    WindowRegistry::Remove(id);
    m_priv->id = 0;
    m_priv->visible = false;
    m_priv->dirty = {0, 0, 0, 0};
    m_hWnd = nullptr;
}
