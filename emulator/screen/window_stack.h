// The order of the top-level windows of every app on the screen.
//
// Rules: a new window comes to the front; a window brought forward comes to the front
// together with the windows it owns (directly or through others), and an owned window
// always stays above its owner; when an app's windows go, what was under them shows
// again. Pointers returned stay valid until that window is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/screen/screen_window.h"

namespace emu {

class WindowStack {
public:
    // Adds a window in front of every other; returns it with a new screen-wide ID.
    ScreenWindow* Create(ScreenWindow window);
    // Removes the window and every window it owns. Returns the IDs removed.
    std::vector<uint32_t> Destroy(uint32_t id);
    // Removes every window of a connection. Returns the IDs removed.
    std::vector<uint32_t> RemoveClient(int client);

    ScreenWindow* Find(uint32_t id);
    // Brings the window and those it owns to the front. False when there is no such window.
    bool BringToFront(uint32_t id);

    // First match front to back, hidden windows included; null arguments match any;
    // names match without regard to ASCII case.
    ScreenWindow* Search(const std::u16string* className, const std::u16string* title);
    // The front-most visible window containing the screen point, or null.
    ScreenWindow* VisibleAt(int x, int y);
    const ScreenWindow* VisibleAt(int x, int y) const;
    // The front-most visible window, or null.
    ScreenWindow* FrontVisible();

    // Back to front (index 0 is the back).
    const std::vector<std::unique_ptr<ScreenWindow>>& BackToFront() const { return m_windows; }
    size_t Count() const { return m_windows.size(); }

private:
    bool OwnedBy(const ScreenWindow& w, uint32_t owner) const;
    void Emit(uint32_t id, std::vector<std::unique_ptr<ScreenWindow>>& taken,
              std::vector<std::unique_ptr<ScreenWindow>>& out);

    std::vector<std::unique_ptr<ScreenWindow>> m_windows;
    uint32_t m_nextId = 0x10000;
};

}  // namespace emu
