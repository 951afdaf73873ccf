// A control that records what reaches it, for the toolkit's tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/toolkit/ui_win.h"

// Logs the input a control receives so that a test can compare it afterwards. Touches and holds
// share one list, which keeps their order; timers, text and keys have their own. Touch and timer
// handlers log first and then call UiWin, so normal behaviour and return values remain, while
// holds, characters and keys stop here. Nothing clears the lists.
struct ProbeEvent {
    std::string what;
    int x = 0;
    int y = 0;
    bool operator==(const ProbeEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ProbeEvent& e) {
    return os << e.what << "(" << e.x << "," << e.y << ")";
}

class ProbeControl : public UiWin {
public:
    std::vector<ProbeEvent> events;
    std::vector<UINT_PTR> timers;
    std::u16string typed;
    std::vector<int> keys;
    // Seen at the moment of each release.
    bool movedAtUp = false;
    bool holdFiredAtUp = false;

    int OnLButtonDown(UINT f, int x, int y) override {
        events.push_back({"down", x, y});
        return UiWin::OnLButtonDown(f, x, y);
    }
    int OnLButtonUp(UINT f, int x, int y) override {
        events.push_back({"up", x, y});
        // Read before the base class handles the release; each later release overwrites it.
        movedAtUp = IsMouseMoved();
        return UiWin::OnLButtonUp(f, x, y);
    }
    int OnLButtonDblClk(UINT f, int x, int y) override {
        events.push_back({"dbl", x, y});
        return UiWin::OnLButtonDblClk(f, x, y);
    }
    int OnMouseMove(UINT f, int x, int y) override {
        events.push_back({"move", x, y});
        return UiWin::OnMouseMove(f, x, y);
    }
    // A hold brings no position, so 0, 0 is only a filler.
    void OnPressedHold() override { events.push_back({"hold", 0, 0}); }
    int OnTimer(UINT_PTR id) override {
        timers.push_back(id);
        return UiWin::OnTimer(id);
    }
    int OnChar(WCHAR ch, LPARAM) override {
        typed += ch;
        return 0;
    }
    int OnKeyDown(int vk, DWORD) override {
        keys.push_back(vk);
        return 0;
    }

    // The events' names only, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const ProbeEvent& e : events) out.push_back(e.what);
        return out;
    }
    // Names must match exactly: a double-tap gives one "down", as its second press is "dbl".
    int Count(const std::string& what) const {
        int n = 0;
        for (const ProbeEvent& e : events) n += e.what == what;
        return n;
    }
};
