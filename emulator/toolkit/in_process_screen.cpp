#include "emulator/toolkit/in_process_screen.h"

#include <utility>
#include <unistd.h>

#include <algorithm>

#include "emulator/device/clock.h"
#include "emulator/gfx/paint.h"
#include "emulator/gfx/rect_ops.h"
#include "emulator/protocol/dump_document.h"
#include "platform/toolkit/win_api.h"

namespace emu {

InProcessScreen::InProcessScreen() : m_screen(kScreenWidth, kScreenHeight) {}
InProcessScreen::~InProcessScreen() = default;

InProcessScreen::Window* InProcessScreen::Find(uint32_t window) {
    return static_cast<Window*>(m_stack.Find(window));
}

const InProcessScreen::Window* InProcessScreen::Find(uint32_t window) const {
    return static_cast<const Window*>(m_stack.Find(window));
}

void InProcessScreen::Queue(uint32_t window, ScreenEvent::Kind kind) {
    ScreenEvent e;
    e.kind = kind;
    e.window = window;
    e.timeMs = CurrentClock().NowMs();
    m_events.push_back(e);
}

// Input queued for windows that are gone is dropped, as the server's never reaches them.
void InProcessScreen::Removed(const std::vector<uint32_t>& ids) {
    auto gone = [&ids](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::erase_if(m_events, [&](const ScreenEvent& e) { return gone(e.window); });
    if (gone(m_touchWindow)) m_touchWindow = 0;
}

uint32_t InProcessScreen::CreateWindow(const WindowDesc& desc) {
    auto w = std::make_unique<Window>();
    static_cast<WindowDesc&>(*w) = desc;
    StackWindow* made = m_stack.Create(std::move(w));
    return made ? made->id : 0;
}

void InProcessScreen::DestroyWindow(uint32_t window) { Removed(m_stack.Destroy(window)); }

void InProcessScreen::SetWindowState(uint32_t window, const WindowDesc& desc) {
    bool shown = false;
    m_stack.SetState(window, desc, &shown);
    if (shown) Queue(window, ScreenEvent::Kind::Activated);
}

void InProcessScreen::BringToFront(uint32_t window) {
    if (m_stack.BringToFront(window)) Queue(window, ScreenEvent::Kind::Activated);
}

void InProcessScreen::Present(uint32_t window, const Surface& pixels, const RECT& dirty,
                              std::string_view controlsJson) {
    Window* w = Find(window);
    if (!w) return;
    w->controlsJson.assign(controlsJson);
    if (w->pixels.Width() != pixels.Width() || w->pixels.Height() != pixels.Height()) {
        w->pixels.Resize(pixels.Width(), pixels.Height());
        CopySurface(w->pixels, 0, 0, pixels, {0, 0, pixels.Width(), pixels.Height()}, false);
        return;
    }
    RECT part = RectIntersect(dirty, {0, 0, pixels.Width(), pixels.Height()});
    if (!RectEmpty(part)) CopySurface(w->pixels, part.left, part.top, pixels, part, false);
}

uint32_t InProcessScreen::FindWindow(const std::u16string* className,
                                     const std::u16string* title) {
    StackWindow* w = m_stack.Search(className, title);
    return w ? w->id : 0;
}

bool InProcessScreen::IsWindowVisible(uint32_t window) {
    const Window* w = Find(window);
    return w && w->visible;
}

bool InProcessScreen::ShowWindow(uint32_t window, int cmdShow) {
    bool show = cmdShow != SW_HIDE;
    std::optional<bool> was = m_stack.Show(window, show);
    if (!was) return false;
    if (show && !*was) Queue(window, ScreenEvent::Kind::Activated);
    if (show != *was) Queue(window, show ? ScreenEvent::Kind::Shown : ScreenEvent::Kind::Hidden);
    return *was;
}

bool InProcessScreen::SetForegroundWindow(uint32_t window) {
    if (!m_stack.BringToFront(window)) return false;
    Queue(window, ScreenEvent::Kind::Activated);
    return true;
}

bool InProcessScreen::PollEvent(ScreenEvent* event) {
    if (m_events.empty()) return false;
    *event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

bool InProcessScreen::Touch(ScreenEvent::Kind kind, int x, int y) {
    return Touch(kind, x, y, CurrentClock().NowMs());
}

bool InProcessScreen::Touch(ScreenEvent::Kind kind, int x, int y, uint64_t timeMs) {
    uint32_t target = 0;
    if (kind == ScreenEvent::Kind::TouchDown) {
        const StackWindow* w = m_stack.VisibleAt(x, y);
        target = m_touchWindow = w ? w->id : 0;
    } else {
        target = m_touchWindow;
        if (kind == ScreenEvent::Kind::TouchUp) m_touchWindow = 0;
    }
    const Window* w = Find(target);
    if (!w) return false;
    ScreenEvent e;
    e.kind = kind;
    e.window = target;
    e.x = x - w->rect.left;
    e.y = y - w->rect.top;
    e.timeMs = timeMs;
    m_events.push_back(e);
    return true;
}

bool InProcessScreen::Key(int virtualKey) {
    ScreenEvent e;
    e.kind = ScreenEvent::Kind::Key;
    e.key = virtualKey;
    return QueueForFront(std::move(e));
}

bool InProcessScreen::Text(const std::u16string& text) {
    ScreenEvent e;
    e.kind = ScreenEvent::Kind::Text;
    e.text = text;
    return QueueForFront(std::move(e));
}

// Keys and text go to the front window, stamped with the device clock.
bool InProcessScreen::QueueForFront(ScreenEvent e) {
    uint32_t target = FrontWindow();
    if (!target) return false;
    e.window = target;
    e.timeMs = CurrentClock().NowMs();
    m_events.push_back(std::move(e));
    return true;
}

const Surface& InProcessScreen::Compose() {
    m_screen.ResetClip();
    m_screen.FillRect({0, 0, kScreenWidth, kScreenHeight}, 0xFF000000);
    for (const auto& sw : m_stack.BackToFront()) {
        const Window& w = static_cast<const Window&>(*sw);
        if (!w.visible || w.pixels.IsEmpty()) continue;
        CopySurface(m_screen, w.rect.left, w.rect.top, w.pixels,
                    {0, 0, w.pixels.Width(), w.pixels.Height()}, true);
    }
    return m_screen;
}

std::vector<uint32_t> InProcessScreen::FrontToBack() const { return m_stack.FrontToBack(); }

uint32_t InProcessScreen::FrontWindow() const {
    const StackWindow* w = m_stack.FrontVisible();
    return w ? w->id : 0;
}

const WindowDesc* InProcessScreen::Describe(uint32_t window) const { return Find(window); }

std::string InProcessScreen::DumpJson() const {
    std::vector<DumpWindow> windows;
    for (uint32_t id : FrontToBack()) {
        const Window* w = Find(id);
        DumpWindow d;
        d.pid = static_cast<int>(::getpid());
        d.className = w->className;
        d.title = w->title;
        d.rect = w->rect;
        d.visible = w->visible;
        d.controlsJson = w->controlsJson;
        windows.push_back(std::move(d));
    }
    return DocumentJson(windows);
}

}  // namespace emu
