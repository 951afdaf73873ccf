#include "emulator/toolkit/window_registry.h"

#include <map>

namespace emu {

namespace {

// Never destroyed: global window objects (an application's main window) go away after
// every static of this library.
std::map<uint32_t, RegisteredWindow*>& Windows() {
    static auto* windows = new std::map<uint32_t, RegisteredWindow*>;
    return *windows;
}

}  // namespace

void WindowRegistry::Add(uint32_t id, RegisteredWindow* window) { Windows()[id] = window; }

void WindowRegistry::Remove(uint32_t id) { Windows().erase(id); }

RegisteredWindow* WindowRegistry::Find(uint32_t id) {
    auto it = Windows().find(id);
    return it == Windows().end() ? nullptr : it->second;
}

CMzWnd* WindowRegistry::FromId(uint32_t id) {
    RegisteredWindow* w = Find(id);
    return w ? &w->Window() : nullptr;
}

// IDs come from the screen in increasing order, so the map's order is creation order.
std::vector<CMzWnd*> WindowRegistry::AllWindows() {
    std::vector<CMzWnd*> out;
    for (auto& [id, w] : Windows()) out.push_back(&w->Window());
    return out;
}

std::vector<uint32_t> WindowRegistry::Ids() {
    std::vector<uint32_t> out;
    for (auto& [id, w] : Windows()) out.push_back(id);
    return out;
}

}  // namespace emu
