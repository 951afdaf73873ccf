// The order and ownership of the top-level windows on the phone's screen, with the
// phone's rules:
// - a new window comes to the front; its owner, when it names one, must exist;
// - a window brought forward comes to the front with the windows it owns (directly or
//   through others), and an owned window always stays above its owner;
// - destroying a window destroys the windows it owns, recursively; so does ending an app;
// - a search compares class names and titles without regard to ASCII case and finds
//   hidden windows too;
// - a window can never come to own itself, directly or through others.
// Each screen keeps its own data beside a window by deriving from StackWindow; the stack
// owns the windows. Pointers returned stay valid until that window is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/windows/window_desc.h"

namespace emu {

struct StackWindow : WindowDesc {
    virtual ~StackWindow() = default;
    uint32_t id = 0;
    int client = 0;  // the app (connection) that made it
};

class WindowStack {
public:
    // Window IDs are handed out from here on, never reused while the stack lives.
    static constexpr uint32_t kFirstId = 0x10000;

    // Adds a window in front of every other and gives it a new ID; null (nothing added)
    // when its owner names no window.
    StackWindow* Create(std::unique_ptr<StackWindow> window);
    // Removes the window and every window it owns. The IDs removed, the window first;
    // empty when there is no such window.
    std::vector<uint32_t> Destroy(uint32_t id);
    // Removes every window of an app and every window those own.
    std::vector<uint32_t> RemoveClient(int client);

    StackWindow* Find(uint32_t id);
    const StackWindow* Find(uint32_t id) const;
    // Whether this stack ever handed out the ID (a window gone since included): an
    // operation on such a window is a race with its removal, not a made-up ID.
    bool WasIssued(uint32_t id) const { return id >= kFirstId && id < m_nextId; }

    // Takes the app's new description. False, changing nothing, for an unknown window or
    // an owner that is unknown or would make the window own itself. A window that becomes
    // visible comes to the front (*shown set).
    bool SetState(uint32_t id, const WindowDesc& desc, bool* shown = nullptr);
    // Shows or hides; a window that becomes visible comes to the front. Whether it was
    // visible before; nullopt for an unknown window.
    std::optional<bool> Show(uint32_t id, bool show);
    // Brings the window and those it owns to the front. False when there is no such window.
    bool BringToFront(uint32_t id);

    // First match front to back; null arguments match any.
    StackWindow* Search(const std::u16string* className, const std::u16string* title);
    // The front-most visible window containing the screen point, or null.
    StackWindow* VisibleAt(int x, int y);
    const StackWindow* VisibleAt(int x, int y) const;
    // The front-most visible window, or null.
    StackWindow* FrontVisible();
    const StackWindow* FrontVisible() const;

    // Back to front (index 0 is the back).
    const std::vector<std::unique_ptr<StackWindow>>& BackToFront() const { return m_windows; }
    // IDs front first.
    std::vector<uint32_t> FrontToBack() const;
    size_t Count() const { return m_windows.size(); }

    static bool SameName(const std::u16string& a, const std::u16string& b);

private:
    bool OwnedBy(const StackWindow& w, uint32_t owner) const;
    std::vector<uint32_t> RemoveWith(const std::vector<uint32_t>& roots);
    void Emit(uint32_t id, std::vector<std::unique_ptr<StackWindow>>& taken,
              std::vector<std::unique_ptr<StackWindow>>& out);

    std::vector<std::unique_ptr<StackWindow>> m_windows;
    uint32_t m_nextId = kFirstId;
};

}  // namespace emu
