// The toolkit's link to the phone's screen. Top-level windows of every app live on one
// screen; an app creates them, presents their pixels and control trees, and receives the
// input the screen routes to them. Two implementations: the in-process screen (tests,
// no screen server) and the socket client of the screen server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "emulator/windows/window_desc.h"
#include "platform/types.h"

class Surface;

namespace emu {

struct ScreenEvent {
    enum class Kind {
        TouchDown,   // x, y in the window's coordinates; timeMs from the device clock
        TouchMove,
        TouchUp,
        Key,         // key: a virtual key code (backspace 8, enter 13)
        Text,        // text typed into the focused field
        Shown,       // the screen showed or hid the window on a ShowWindow request
                     // (from any app, this one included)
        Hidden,
        Activated,   // brought to the front
    };
    Kind kind = Kind::TouchDown;
    uint32_t window = 0;
    int x = 0;
    int y = 0;
    uint64_t timeMs = 0;
    int key = 0;
    std::u16string text;
};

class ScreenLink {
public:
    virtual ~ScreenLink() = default;

    // This app's windows. Returns a screen-wide window ID (the HWND value), 0 on failure
    // (an owner that no longer exists). Destroying a window destroys those it owns.
    virtual uint32_t CreateWindow(const WindowDesc& desc) = 0;
    virtual void DestroyWindow(uint32_t window) = 0;
    virtual void SetWindowState(uint32_t window, const WindowDesc& desc) = 0;
    virtual void BringToFront(uint32_t window) = 0;
    // New pixels (the whole window surface; dirty names what changed) and the window's
    // control tree as the dump's JSON array of controls.
    virtual void Present(uint32_t window, const Surface& pixels, const RECT& dirty,
                         std::string_view controlsJson) = 0;

    // Any app's top-level windows; carried out by the screen itself, under the window
    // stack's rules (emulator/windows/window_stack.h). FindWindow looks front to back
    // (null: any class or title; ASCII case aside), 0 when none matches. ShowWindow (SW_HIDE
    // hides, anything else shows and, when it was hidden, brings to the front) returns
    // whether the window was visible before; when that changed, the window's app hears of
    // it through a Shown/Hidden event. SetForegroundWindow brings the window (with the windows it
    // owns) to the front and sends Activated; false for an unknown window.
    virtual uint32_t FindWindow(const std::u16string* className, const std::u16string* title) = 0;
    virtual bool IsWindowVisible(uint32_t window) = 0;
    virtual bool ShowWindow(uint32_t window, int cmdShow) = 0;
    virtual bool SetForegroundWindow(uint32_t window) = 0;

    // Events for this app's windows: a descriptor to poll (-1 when there is none, as for
    // the in-process screen) and a non-blocking pop.
    virtual int EventFd() = 0;
    virtual bool PollEvent(ScreenEvent* event) = 0;

    // The automation's idle handshake (no-ops where nothing drives the screen from outside).
    // ReportIdle: the message loop has nothing left to do (no event queued, nothing to
    // paint, no gesture pending, no timer due). ReportBlocked / ReportBusy: the UI thread
    // enters / leaves a wait the platform prescribes (pid: the process waited for, 0 none).
    virtual void ReportIdle() {}
    virtual void ReportBlocked(uint32_t /*pid*/, const std::string& /*what*/) {}
    virtual void ReportBusy() {}
};

// The link in force, chosen at first use: the screen server of this device root when one
// is listening, otherwise the in-process screen.
ScreenLink& CurrentScreenLink();
// Replaces the link (tests). Takes ownership.
void SetScreenLink(std::unique_ptr<ScreenLink> link);

// Connects to the screen server of this process's device root; null when none listens.
// Implemented by the toolkit's client of the screen server (screen_client.h).
std::unique_ptr<ScreenLink> ConnectScreenServer();

}  // namespace emu
