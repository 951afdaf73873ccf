// The phone's screen inside the app's own process, for tests and runs without a screen
// server: 480 x 720 pixels, composing this process's visible top-level windows in the
// order of the phone's window stack (emulator/windows/window_stack.h), the same stack and
// rules as the screen server's. Tests feed it touches and keys at screen coordinates
// (emulator/toolkit/test_screen.h wraps this).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "emulator/toolkit/screen_link.h"
#include "emulator/windows/window_stack.h"
#include "platform/toolkit/surface.h"

namespace emu {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 720;

class InProcessScreen : public ScreenLink {
public:
    InProcessScreen();
    ~InProcessScreen() override;

    uint32_t CreateWindow(const WindowDesc& desc) override;
    void DestroyWindow(uint32_t window) override;
    void SetWindowState(uint32_t window, const WindowDesc& desc) override;
    void BringToFront(uint32_t window) override;
    void Present(uint32_t window, const Surface& pixels, const RECT& dirty,
                 std::string_view controlsJson) override;
    uint32_t FindWindow(const std::u16string* className, const std::u16string* title) override;
    bool IsWindowVisible(uint32_t window) override;
    bool ShowWindow(uint32_t window, int cmdShow) override;
    bool SetForegroundWindow(uint32_t window) override;
    int EventFd() override { return -1; }
    bool PollEvent(ScreenEvent* event) override;

    // Input at screen coordinates. A touch goes to the front-most visible window under
    // the point and stays with it until the finger is lifted; keys and text go to the
    // front-most visible window. False when no window takes it. A touch is stamped with
    // the device clock, or with the time given (when the finger did it).
    bool Touch(ScreenEvent::Kind kind, int x, int y);
    bool Touch(ScreenEvent::Kind kind, int x, int y, uint64_t timeMs);
    bool Key(int virtualKey);
    bool Text(const std::u16string& text);

    // The screen as it shows now: 480 x 720, opaque black where no window is.
    const Surface& Compose();
    // Window IDs front first (all windows, hidden ones included).
    std::vector<uint32_t> FrontToBack() const;
    // The front-most visible window, 0 for none.
    uint32_t FrontWindow() const;
    const WindowDesc* Describe(uint32_t window) const;
    // The dump document (emulator/protocol/dump_document.h) from the latest frames.
    std::string DumpJson() const;

private:
    struct Window : StackWindow {
        Surface pixels;
        std::string controlsJson;
    };
    bool QueueForFront(ScreenEvent e);
    void Queue(uint32_t window, ScreenEvent::Kind kind);
    void Removed(const std::vector<uint32_t>& ids);
    Window* Find(uint32_t window);
    const Window* Find(uint32_t window) const;

    WindowStack m_stack;
    std::deque<ScreenEvent> m_events;
    uint32_t m_touchWindow = 0;
    Surface m_screen;
};

}  // namespace emu
