// UiWin: the base of every control. Its state is its own (UiWinPrivate, here only); the
// window hosting it is reached through emu::ControlHost, so this file knows nothing of the
// windows, the message loop or the input router above it. The press flags a control reads
// (IsMouseMoved, IsMouseDownAtScrolling) are the input router's: input_router.cpp answers
// them.
#include "platform/toolkit/ui_win.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/gesture_limits.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/surface.h"

class UiWinPrivate {
public:
    // Geometry: position in the parent's content coordinates (or the host window's for a
    // hosted control), size.
    int x = 0, y = 0, width = 0, height = 0;
    DWORD id = 0;

    UiWin* parent = nullptr;
    std::vector<UiWin*> children;    // not owned, in the order added (painted first to last)
    emu::ControlHost* host = nullptr;  // set on the control AddUiWin hosted directly

    bool visible = true;
    bool enabled = true;
    bool focused = false;
    bool locked = false;

    // Text of the base SetText/GetText (controls may keep their own).
    std::u16string text;

    // Gestures.
    bool holdSupport = false;
    int holdTimeMs = emu::kDefaultHoldMs;
    bool dragModeH = false;
    int dragMode = 0;
    bool dragScroll = true;
    bool passDown = false;
    bool notify = false;     // EnableNotifyMessage: send notifications to the host window

    // Content offset (emu::ContentOffset).
    int scrollX = 0, scrollY = 0;
    bool clipExtend = false;

    // The child a press went to; its moves and release follow it (UiWin's default routing).
    UiWin* capturedChild = nullptr;

    std::function<std::vector<std::u16string>()> textsHook;
    std::function<std::vector<emu::ControlPart>()> partsHook;
};

namespace {

// The controls between ScrollStart and ScrollStop: the loop asks whether any still moves.
std::unordered_set<const UiWin*>& Scrolling() {
    static std::unordered_set<const UiWin*> controls;
    return controls;
}

const UiWinPrivate& State(const UiWin& c) { return *c.Private(); }
UiWinPrivate& State(UiWin& c) { return *c.Private(); }

struct UiMessage {
    UiWin* control;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Never destroyed: global controls may post or go away after every static of this library.
std::deque<UiMessage>& UiMessages() {
    static auto* queue = new std::deque<UiMessage>;
    return *queue;
}

}  // namespace

// --- The toolkit's view of a control -------------------------------------------------------

namespace emu {

ControlHost* DirectHost(const UiWin& c) { return State(c).host; }
void SetDirectHost(UiWin& c, ControlHost* host) { State(c).host = host; }

ControlHost* HostOf(const UiWin& c) {
    for (const UiWin* up = &c; up; up = State(*up).parent)
        if (ControlHost* host = State(*up).host) return host;
    return nullptr;
}

CMzWnd* HostWindow(const UiWin& c) {
    ControlHost* host = HostOf(c);
    return host ? &host->Window() : nullptr;
}

void SetFocusedFlag(UiWin& c, bool focused) { State(c).focused = focused; }

const std::vector<UiWin*>& ChildrenOf(const UiWin& c) { return State(c).children; }

bool IsWithin(const UiWin* c, const UiWin* ancestor) {
    for (; c; c = State(*c).parent)
        if (c == ancestor) return true;
    return false;
}

POINT ContentOffset(const UiWin& c) { return {State(c).scrollX, State(c).scrollY}; }
void SetContentOffsetY(UiWin& c, int y) { State(c).scrollY = y; }

UiWin* ChildAt(const UiWin& c, int px, int py) {
    const UiWinPrivate& p = State(c);
    for (auto it = p.children.rbegin(); it != p.children.rend(); ++it) {
        const UiWinPrivate& ch = State(**it);
        if (!ch.visible) continue;
        if (RectContains(MakeRect(ch.x - p.scrollX, ch.y - p.scrollY, ch.width, ch.height), px, py))
            return *it;
    }
    return nullptr;
}

POINT OriginInWindow(const UiWin& c) {
    POINT pt = {State(c).x, State(c).y};
    for (UiWin* up = State(c).parent; up; up = State(*up).parent) {
        const UiWinPrivate& pp = State(*up);
        pt.x += pp.x - pp.scrollX;
        pt.y += pp.y - pp.scrollY;
    }
    return pt;
}

RECT RectInWindow(const UiWin& c) {
    POINT o = OriginInWindow(c);
    return MakeRect(o.x, o.y, State(c).width, State(c).height);
}

bool ClipExtend(const UiWin& c) { return State(c).clipExtend; }
void SetClipExtend(UiWin& c, bool extend) { State(c).clipExtend = extend; }

bool HoldSupport(const UiWin& c) { return State(c).holdSupport; }
int HoldTimeMs(const UiWin& c) { return State(c).holdTimeMs; }
bool DragModeH(const UiWin& c) { return State(c).dragModeH; }
bool IsScrolling(const UiWin& c) { return Scrolling().count(&c) != 0; }
const std::unordered_set<const UiWin*>& ScrollingControls() { return Scrolling(); }

std::u16string& OwnText(UiWin& c) { return State(c).text; }
const std::u16string& OwnText(const UiWin& c) { return State(c).text; }

void SetDumpTexts(UiWin& c, std::function<std::vector<std::u16string>()> texts) {
    State(c).textsHook = std::move(texts);
}

void SetDumpParts(UiWin& c, std::function<std::vector<ControlPart>()> parts) {
    State(c).partsHook = std::move(parts);
}

std::vector<std::u16string> DumpTexts(const UiWin& c) {
    const UiWinPrivate& p = State(c);
    if (p.textsHook) return p.textsHook();
    if (p.text.empty()) return {};
    return {p.text};
}

bool HasDumpParts(const UiWin& c) { return bool(State(c).partsHook); }

std::vector<ControlPart> DumpParts(const UiWin& c) {
    const UiWinPrivate& p = State(c);
    return p.partsHook ? p.partsHook() : std::vector<ControlPart>{};
}

bool SendCommand(const UiWin& c, WPARAM wParam, LPARAM lParam) {
    ControlHost* host = HostOf(c);
    if (!host) return false;
    host->Command(wParam, lParam);
    return true;
}

LRESULT SendNotify(const UiWin& c, UINT message, WPARAM wParam, LPARAM lParam) {
    ControlHost* host = HostOf(c);
    if (!host || !State(c).notify) return 0;
    return host->Notify(message, wParam, lParam);
}

bool DispatchUiMessage() {
    std::deque<UiMessage>& queue = UiMessages();
    if (queue.empty()) return false;
    UiMessage m = queue.front();
    queue.pop_front();
    m.control->UiWinProc(m.message, m.wParam, m.lParam);
    return true;
}

void DropUiMessages() { UiMessages().clear(); }

}  // namespace emu

// --- UiWin -------------------------------------------------------------------------------

UiWin::UiWin() : m_priv(new UiWinPrivate) {}

// Whatever keeps the control for later lets go through its window: a control outside any
// window is in no press and has no focus.
UiWin::~UiWin() {
    UiWinPrivate* p = m_priv;
    if (p->host)
        p->host->Unhost(this);
    else if (emu::ControlHost* host = emu::HostOf(*this))
        host->ForgetControl(this);
    if (p->parent) p->parent->RemoveChild(this);
    for (UiWin* child : p->children) State(*child).parent = nullptr;
    std::erase_if(UiMessages(), [this](const UiMessage& m) { return m.control == this; });
    Scrolling().erase(this);
    delete p;
}

void UiWin::OnPaint(HDC hdcDst, RECT* prcWin, RECT* prcUpdate) {
    if (!hdcDst || !prcWin) return;
    PaintWin(hdcDst, prcWin);
    const RECT saved = hdcDst->Clip();
    for (UiWin* child : std::vector<UiWin*>(m_priv->children)) {
        const UiWinPrivate* c = &State(*child);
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
    emu::ControlHost* host = emu::HostOf(*this);
    if (!host) return;
    RECT area = emu::RectInWindow(*this);
    if (prcUpdate) {
        POINT o = emu::OriginInWindow(*this);
        area = emu::RectIntersect(area, emu::RectOffset(*prcUpdate, o.x, o.y));
    }
    if (!emu::RectEmpty(area)) host->InvalidateArea(area);
}

void UiWin::Update() {
    if (emu::ControlHost* host = emu::HostOf(*this)) host->PaintNow();
}

// Deferred to the message loop, which drains these before the windows' posted messages;
// dropped if the control goes away first.
BOOL UiWin::PostUiMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    UiMessages().push_back({this, message, wParam, lParam});
    return TRUE;
}

LRESULT UiWin::UiWinProc(UINT, WPARAM, LPARAM) { return 0; }

// Containers pass the pointer on to the child under it; the child keeps the press until
// release, wherever the finger goes.
int UiWin::OnLButtonDblClk(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = emu::ChildAt(*this, xPos, yPos);
    m_priv->capturedChild = child;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = &State(*child);
    return child->OnLButtonDblClk(fwKeys, xPos - (c->x - m_priv->scrollX),
                                  yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnLButtonDown(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = emu::ChildAt(*this, xPos, yPos);
    m_priv->capturedChild = child;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = &State(*child);
    return child->OnLButtonDown(fwKeys, xPos - (c->x - m_priv->scrollX),
                                yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnLButtonUp(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = m_priv->capturedChild;
    m_priv->capturedChild = nullptr;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = &State(*child);
    return child->OnLButtonUp(fwKeys, xPos - (c->x - m_priv->scrollX),
                              yPos - (c->y - m_priv->scrollY));
}

int UiWin::OnMouseMove(UINT fwKeys, int xPos, int yPos) {
    UiWin* child = m_priv->capturedChild;
    if (!child || !child->IsEnable()) return 0;
    const UiWinPrivate* c = &State(*child);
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
    if (emu::ControlHost* host = emu::HostOf(*this)) {
        if (bFocus)
            host->SetFocusControl(this);
        else if (host->FocusedControl() == this)
            host->SetFocusControl(nullptr);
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
        bottom = std::max(bottom, State(*c).y + State(*c).height);
    return bottom;
}

int UiWin::CalcContentTopPosV() { return m_priv->scrollY; }

int UiWin::CalcContentWidth() {
    int right = m_priv->width;
    for (UiWin* c : m_priv->children)
        right = std::max(right, State(*c).x + State(*c).width);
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
    while (State(*top).parent) top = State(*top).parent;
    return top;
}

HWND UiWin::GetParentWnd() {
    emu::ControlHost* host = emu::HostOf(*this);
    return host ? host->Handle() : nullptr;
}

bool UiWin::IsScrollable() { return false; }

UiWin* UiWin::GetScrollableParent() {
    for (UiWin* p = m_priv->parent; p; p = State(*p).parent)
        if (p->IsScrollable()) return p;
    return nullptr;
}

void UiWin::ScrollStop() {
    Scrolling().erase(this);
    for (UiWin* c : std::vector<UiWin*>(m_priv->children)) c->OnParentScrollStop();
}

void UiWin::ScrollStart() {
    Scrolling().insert(this);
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
    UiWinPrivate* c = &State(*pChild);
    if (c->parent == this) return;
    if (c->parent) c->parent->RemoveChild(pChild);
    if (c->host) c->host->Unhost(pChild);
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
    if (emu::ControlHost* host = emu::HostOf(*this)) host->ForgetControl(pChild);
    ch.erase(it);
    if (m_priv->capturedChild == pChild) m_priv->capturedChild = nullptr;
    pChild->SetParent(nullptr);
    State(*pChild).parent = nullptr;
}

UiWin* UiWin::GetParent() const { return m_priv->parent; }

void UiWin::EnablePressedHoldSupport(bool bEnable) { m_priv->holdSupport = bEnable; }
void UiWin::SetPressedHoldTime(int milliseconds) {
    m_priv->holdTimeMs = milliseconds > 0 ? milliseconds : emu::kDefaultHoldMs;
}
void UiWin::EnableDragModeH(bool bEnable) { m_priv->dragModeH = bEnable; }
void UiWin::EnableNotifyMessage(bool bEnable) { m_priv->notify = bEnable; }
