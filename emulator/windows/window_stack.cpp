#include "emulator/windows/window_stack.h"

#include <algorithm>
#include <utility>

#include "emulator/device/ascii_case.h"

namespace emu {

bool WindowStack::SameName(const std::u16string& a, const std::u16string& b) {
    return EqualsIgnoringAsciiCase(a, b);
}

StackWindow* WindowStack::Create(std::unique_ptr<StackWindow> window) {
    if (!window || (window->owner != 0 && !Find(window->owner))) return nullptr;
    window->id = m_nextId++;
    m_windows.push_back(std::move(window));
    return m_windows.back().get();
}

bool WindowStack::OwnedBy(const StackWindow& w, uint32_t owner) const {
    // The depth bound only guards the walk; SetState keeps the chains free of cycles.
    uint32_t o = w.owner;
    for (size_t depth = 0; o != 0 && depth <= m_windows.size(); ++depth) {
        if (o == owner) return true;
        const StackWindow* up = Find(o);
        if (!up) return false;
        o = up->owner;
    }
    return false;
}

std::vector<uint32_t> WindowStack::RemoveWith(const std::vector<uint32_t>& roots) {
    std::vector<uint32_t> removed = roots;
    for (const auto& w : m_windows) {
        if (std::find(roots.begin(), roots.end(), w->id) != roots.end()) continue;
        for (uint32_t r : roots)
            if (OwnedBy(*w, r)) {
                removed.push_back(w->id);
                break;
            }
    }
    std::erase_if(m_windows, [&](const auto& w) {
        return std::find(removed.begin(), removed.end(), w->id) != removed.end();
    });
    return removed;
}

std::vector<uint32_t> WindowStack::Destroy(uint32_t id) {
    if (!Find(id)) return {};
    return RemoveWith({id});
}

std::vector<uint32_t> WindowStack::RemoveClient(int client) {
    std::vector<uint32_t> roots;
    for (const auto& w : m_windows)
        if (w->client == client) roots.push_back(w->id);
    if (roots.empty()) return {};
    return RemoveWith(roots);
}

StackWindow* WindowStack::Find(uint32_t id) {
    return const_cast<StackWindow*>(std::as_const(*this).Find(id));
}

const StackWindow* WindowStack::Find(uint32_t id) const {
    if (id == 0) return nullptr;
    for (const auto& w : m_windows)
        if (w->id == id) return w.get();
    return nullptr;
}

bool WindowStack::SetState(uint32_t id, const WindowDesc& desc, bool* shown) {
    if (shown) *shown = false;
    StackWindow* w = Find(id);
    if (!w) return false;
    if (desc.owner != w->owner && desc.owner != 0) {
        const StackWindow* owner = Find(desc.owner);
        if (!owner || owner == w || OwnedBy(*owner, id)) return false;
    }
    bool becomesVisible = desc.visible && !w->visible;
    static_cast<WindowDesc&>(*w) = desc;
    if (becomesVisible) BringToFront(id);
    if (shown) *shown = becomesVisible;
    return true;
}

std::optional<bool> WindowStack::Show(uint32_t id, bool show) {
    StackWindow* w = Find(id);
    if (!w) return std::nullopt;
    bool was = w->visible;
    w->visible = show;
    if (show && !was) BringToFront(id);
    return was;
}

void WindowStack::Emit(uint32_t id, std::vector<std::unique_ptr<StackWindow>>& taken,
                       std::vector<std::unique_ptr<StackWindow>>& out) {
    auto it = std::find_if(taken.begin(), taken.end(),
                           [id](const auto& p) { return p && p->id == id; });
    if (it == taken.end()) return;
    out.push_back(std::move(*it));
    // The windows it owns go above it, keeping their own back-to-front order.
    for (auto& w : taken)
        if (w && w->owner == id) Emit(w->id, taken, out);
}

bool WindowStack::BringToFront(uint32_t id) {
    if (!Find(id)) return false;
    // Decided before anything moves: the owner walk reads the whole stack.
    std::vector<bool> inGroup;
    for (const auto& w : m_windows) inGroup.push_back(w->id == id || OwnedBy(*w, id));
    std::vector<std::unique_ptr<StackWindow>> rest, group, ordered;
    for (size_t i = 0; i < m_windows.size(); ++i)
        (inGroup[i] ? group : rest).push_back(std::move(m_windows[i]));
    Emit(id, group, ordered);
    for (auto& w : ordered) rest.push_back(std::move(w));
    m_windows = std::move(rest);
    return true;
}

StackWindow* WindowStack::Search(const std::u16string* className, const std::u16string* title) {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        StackWindow& w = **it;
        if (className && !SameName(w.className, *className)) continue;
        if (title && !SameName(w.title, *title)) continue;
        return &w;
    }
    return nullptr;
}

const StackWindow* WindowStack::VisibleAt(int x, int y) const {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        const StackWindow& w = **it;
        if (w.visible && x >= w.rect.left && x < w.rect.right && y >= w.rect.top &&
            y < w.rect.bottom)
            return &w;
    }
    return nullptr;
}

StackWindow* WindowStack::VisibleAt(int x, int y) {
    return const_cast<StackWindow*>(std::as_const(*this).VisibleAt(x, y));
}

const StackWindow* WindowStack::FrontVisible() const {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if ((*it)->visible) return it->get();
    return nullptr;
}

StackWindow* WindowStack::FrontVisible() {
    return const_cast<StackWindow*>(std::as_const(*this).FrontVisible());
}

std::vector<uint32_t> WindowStack::FrontToBack() const {
    std::vector<uint32_t> ids;
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) ids.push_back((*it)->id);
    return ids;
}

}  // namespace emu
