#include "emulator/screen/window_stack.h"

#include <algorithm>
#include <utility>

namespace emu {
namespace {

// Window classes and titles match as the platform matches them: ASCII case aside.
bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

ScreenWindow* WindowStack::Create(ScreenWindow window) {
    window.id = m_nextId++;
    m_windows.push_back(std::make_unique<ScreenWindow>(std::move(window)));
    return m_windows.back().get();
}

bool WindowStack::OwnedBy(const ScreenWindow& w, uint32_t owner) const {
    // Walk the owner chain; the depth bound guards against a cycle an app made.
    uint32_t o = w.owner;
    for (size_t depth = 0; o != 0 && depth <= m_windows.size(); ++depth) {
        if (o == owner) return true;
        auto it = std::find_if(m_windows.begin(), m_windows.end(),
                               [o](const auto& p) { return p->id == o; });
        if (it == m_windows.end()) return false;
        o = (*it)->owner;
    }
    return false;
}

std::vector<uint32_t> WindowStack::Destroy(uint32_t id) {
    std::vector<uint32_t> removed;
    if (!Find(id)) return removed;
    std::vector<std::unique_ptr<ScreenWindow>> keep;
    for (const auto& w : m_windows)
        if (w->id == id || OwnedBy(*w, id)) removed.push_back(w->id);
    for (auto& w : m_windows)
        if (std::find(removed.begin(), removed.end(), w->id) == removed.end())
            keep.push_back(std::move(w));
    m_windows = std::move(keep);
    return removed;
}

std::vector<uint32_t> WindowStack::RemoveClient(int client) {
    std::vector<uint32_t> removed;
    for (const auto& w : m_windows)
        if (w->client == client) removed.push_back(w->id);
    std::erase_if(m_windows, [client](const auto& w) { return w->client == client; });
    return removed;
}

ScreenWindow* WindowStack::Find(uint32_t id) {
    for (auto& w : m_windows)
        if (w->id == id) return w.get();
    return nullptr;
}

void WindowStack::Emit(uint32_t id, std::vector<std::unique_ptr<ScreenWindow>>& taken,
                       std::vector<std::unique_ptr<ScreenWindow>>& out) {
    auto it = std::find_if(taken.begin(), taken.end(), [id](const auto& p) { return p && p->id == id; });
    if (it == taken.end()) return;
    out.push_back(std::move(*it));
    // The windows it owns go above it, keeping their own back-to-front order.
    for (auto& w : taken)
        if (w && w->owner == id) Emit(w->id, taken, out);
}

bool WindowStack::BringToFront(uint32_t id) {
    if (!Find(id)) return false;
    std::vector<bool> inGroup;
    for (const auto& w : m_windows) inGroup.push_back(w->id == id || OwnedBy(*w, id));
    std::vector<std::unique_ptr<ScreenWindow>> rest, group, ordered;
    for (size_t i = 0; i < m_windows.size(); ++i)
        (inGroup[i] ? group : rest).push_back(std::move(m_windows[i]));
    Emit(id, group, ordered);
    for (auto& w : group)  // owned through a chain Emit did not reach (cannot happen, kept safe)
        if (w) ordered.push_back(std::move(w));
    for (auto& w : ordered) rest.push_back(std::move(w));
    m_windows = std::move(rest);
    return true;
}

ScreenWindow* WindowStack::Search(const std::u16string* className, const std::u16string* title) {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        ScreenWindow& w = **it;
        if (className && !SameName(w.className, *className)) continue;
        if (title && !SameName(w.title, *title)) continue;
        return &w;
    }
    return nullptr;
}

const ScreenWindow* WindowStack::VisibleAt(int x, int y) const {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        const ScreenWindow& w = **it;
        if (w.visible && x >= w.rect.left && x < w.rect.right && y >= w.rect.top &&
            y < w.rect.bottom)
            return &w;
    }
    return nullptr;
}

ScreenWindow* WindowStack::VisibleAt(int x, int y) {
    return const_cast<ScreenWindow*>(std::as_const(*this).VisibleAt(x, y));
}

ScreenWindow* WindowStack::FrontVisible() {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if ((*it)->visible) return it->get();
    return nullptr;
}

}  // namespace emu
