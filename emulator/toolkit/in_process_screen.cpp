#include "emulator/toolkit/in_process_screen.h"

#include <utility>
#include <unistd.h>

#include <algorithm>

#include "emulator/device/clock.h"
#include "emulator/toolkit/imaging/paint.h"
#include "emulator/toolkit/rect_ops.h"
#include "emulator/toolkit/screen_dump.h"
#include "platform/toolkit/win_api.h"

namespace emu {

InProcessScreen::InProcessScreen() : m_screen(kScreenWidth, kScreenHeight) {}
InProcessScreen::~InProcessScreen() = default;

InProcessScreen::Window* InProcessScreen::Find(uint32_t window) {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

const InProcessScreen::Window* InProcessScreen::Find(uint32_t window) const {
    auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

bool InProcessScreen::OwnedBy(uint32_t window, uint32_t owner) const {
    const Window* w = Find(window);
    for (int guard = 0; w && w->desc.owner && guard < 64; ++guard) {
        if (w->desc.owner == owner) return true;
        w = Find(w->desc.owner);
    }
    return false;
}

uint32_t InProcessScreen::CreateWindow(const WindowDesc& desc) {
    uint32_t id = m_nextId++;
    auto w = std::make_unique<Window>();
    w->desc = desc;
    w->desc.visible = false;
    m_windows[id] = std::move(w);
    m_zOrder.push_back(id);
    return id;
}

void InProcessScreen::DestroyWindow(uint32_t window) {
    m_windows.erase(window);
    std::erase(m_zOrder, window);
    std::erase_if(m_events, [window](const ScreenEvent& e) { return e.window == window; });
    if (m_touchWindow == window) m_touchWindow = 0;
}

void InProcessScreen::SetWindowState(uint32_t window, const WindowDesc& desc) {
    if (Window* w = Find(window)) w->desc = desc;
}

// The window and every window it owns go to the top, keeping their order among
// themselves, so owned windows stay above their owner.
void InProcessScreen::BringToFront(uint32_t window) {
    if (!Find(window)) return;
    std::vector<uint32_t> rest, moved;
    for (uint32_t id : m_zOrder)
        (id == window || OwnedBy(id, window) ? moved : rest).push_back(id);
    rest.insert(rest.end(), moved.begin(), moved.end());
    m_zOrder = std::move(rest);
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
    for (uint32_t id : FrontToBack()) {
        const Window* w = Find(id);
        if (className && w->desc.className != *className) continue;
        if (title && w->desc.title != *title) continue;
        return id;
    }
    return 0;
}

bool InProcessScreen::IsWindowVisible(uint32_t window) {
    const Window* w = Find(window);
    return w && w->desc.visible;
}

bool InProcessScreen::ShowWindow(uint32_t window, int cmdShow) {
    Window* w = Find(window);
    if (!w) return false;
    bool was = w->desc.visible;
    w->desc.visible = cmdShow != SW_HIDE;
    if (w->desc.visible && !was) BringToFront(window);
    ScreenEvent e;
    e.kind = w->desc.visible ? ScreenEvent::Kind::Shown : ScreenEvent::Kind::Hidden;
    e.window = window;
    e.timeMs = CurrentClock().NowMs();
    m_events.push_back(e);
    return was;
}

bool InProcessScreen::SetForegroundWindow(uint32_t window) {
    if (!Find(window)) return false;
    BringToFront(window);
    ScreenEvent e;
    e.kind = ScreenEvent::Kind::Activated;
    e.window = window;
    e.timeMs = CurrentClock().NowMs();
    m_events.push_back(e);
    return true;
}

bool InProcessScreen::PollEvent(ScreenEvent* event) {
    if (m_events.empty()) return false;
    *event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

bool InProcessScreen::Touch(ScreenEvent::Kind kind, int x, int y) {
    uint32_t target = 0;
    if (kind == ScreenEvent::Kind::TouchDown) {
        std::vector<uint32_t> order = FrontToBack();
        for (uint32_t id : order) {
            const Window* w = Find(id);
            if (w->desc.visible && RectContains(w->desc.rect, x, y)) {
                target = id;
                break;
            }
        }
        m_touchWindow = target;
    } else {
        target = m_touchWindow;
        if (kind == ScreenEvent::Kind::TouchUp) m_touchWindow = 0;
    }
    const Window* w = Find(target);
    if (!w) return false;
    ScreenEvent e;
    e.kind = kind;
    e.window = target;
    e.x = x - w->desc.rect.left;
    e.y = y - w->desc.rect.top;
    e.timeMs = CurrentClock().NowMs();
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
    for (uint32_t id : m_zOrder) {
        const Window* w = Find(id);
        if (!w->desc.visible || w->pixels.IsEmpty()) continue;
        CopySurface(m_screen, w->desc.rect.left, w->desc.rect.top, w->pixels,
                    {0, 0, w->pixels.Width(), w->pixels.Height()}, true);
    }
    return m_screen;
}

std::vector<uint32_t> InProcessScreen::FrontToBack() const {
    return std::vector<uint32_t>(m_zOrder.rbegin(), m_zOrder.rend());
}

uint32_t InProcessScreen::FrontWindow() const {
    for (uint32_t id : FrontToBack())
        if (Find(id)->desc.visible) return id;
    return 0;
}

const WindowDesc* InProcessScreen::Describe(uint32_t window) const {
    const Window* w = Find(window);
    return w ? &w->desc : nullptr;
}

std::string InProcessScreen::DumpJson() const {
    std::vector<DumpWindow> windows;
    for (uint32_t id : FrontToBack()) {
        const Window* w = Find(id);
        DumpWindow d;
        d.pid = static_cast<int>(::getpid());
        d.className = w->desc.className;
        d.title = w->desc.title;
        d.rect = w->desc.rect;
        d.visible = w->desc.visible;
        d.controlsJson = w->controlsJson;
        windows.push_back(std::move(d));
    }
    return DocumentJson(windows);
}

}  // namespace emu
