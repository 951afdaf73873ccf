// The process's message queue and loop: posted messages, the quit message, window
// timers, paint requests and the screen's input, on the device clock (emu::CurrentClock),
// so a test's VirtualClock drives timers and gesture timeouts.
//
// One unit of work at a time, in this order of priority: screen input, posted messages,
// the quit message (seen by every loop, consumed only by the outermost), the hold timeout
// of a press, paint requests, due timers. Loops nest: DoModal runs one inside the command
// handler that opened it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/toolkit/win_api.h"
#include "platform/types.h"

class CMzApp;

namespace emu {

class MessageLoop {
public:
    static MessageLoop& Instance();

    // Drops every message, timer and quit request (tests start afresh).
    void Reset();

    // Posted messages; a null window makes a thread message (only PreTranslateMessage sees
    // it). False for a window that is not this process's.
    bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void PostQuit(int exitCode);
    bool QuitPending() const { return m_quit; }
    int ExitCode() const { return m_exitCode; }
    // The outermost loop takes the quit request.
    int ConsumeQuit();

    // Window timers (the elapse is at least 10 ms). Setting an ID again restarts it.
    UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    void KillTimers(HWND hwnd);
    bool HasTimer(HWND hwnd, UINT_PTR id) const;

    // A window's messages are dropped when it is destroyed.
    void ForgetWindow(HWND hwnd);

    // Does one unit of work; false when there was nothing to do.
    bool ProcessOne();
    // Does work until there is none left (does not wait, does not call the idle hook).
    void RunUntilIdle();
    // The earliest time (device clock) at which a timer or a gesture timeout falls due (a
    // hold, or the end of a tap's double-tap window).
    std::optional<uint64_t> NextDeadline() const;

    // Runs a loop until done() holds or a quit request is pending. When idle, calls the
    // idle hook if one is set and it did something; otherwise tells the screen it is idle
    // (unless a press may still become a hold or a tap a double-tap) and sleeps until the
    // screen's next event or the next deadline, with no wake-up in between. On the phone,
    // SIGTERM (its shutdown asking the app to end) becomes a quit request at the next unit
    // of work.
    void Run(const std::function<bool()>& done);
    int Depth() const { return m_depth; }

    // The application object in force, whose PreTranslateMessage sees every message first:
    // the one global CMzApp sets itself when constructed and clears itself when destroyed.
    void SetApp(CMzApp* app) { m_app = app; }
    CMzApp* App() const { return m_app; }

    // Called when a loop has nothing to do; returns true if it did something (tests
    // drive modal loops with it). Empty: none.
    void SetIdleHook(std::function<bool()> hook) { m_idleHook = std::move(hook); }

private:
    MessageLoop() = default;
    bool DispatchPosted();
    bool FireDueTimer(uint64_t now);
    bool PaintOne();
    void Wait();

    struct Timer {
        UINT_PTR id;
        UINT elapse;
        uint64_t due;
        uint64_t serial;  // order of arming, so equal deadlines fire in a stable order
    };
    std::deque<MSG> m_posted;
    std::map<uint32_t, std::vector<Timer>> m_timers;  // by window ID
    uint64_t m_timerSerial = 0;
    bool m_quit = false;
    int m_exitCode = 0;
    int m_depth = 0;
    std::function<bool()> m_idleHook;
    CMzApp* m_app = nullptr;  // kept by Reset: the app outlives a test's fresh start
};

}  // namespace emu
