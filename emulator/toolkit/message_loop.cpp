#include "emulator/toolkit/message_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "emulator/device/clock.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/screen_link.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "emulator/toolkit/window_registry.h"
#include "platform/toolkit/mz_app.h"
#include "platform/toolkit/mz_wnd.h"

namespace emu {

namespace {
constexpr UINT kMinTimerMs = 10;
// Longest single wait of a real-clock loop without a screen server (the in-process screen
// has no descriptor to wait on). On the phone the loop sleeps until input or a deadline.
constexpr uint64_t kMaxWaitMs = 50;

// The phone's shutdown asks an app to end with SIGTERM: the loop takes it as a quit
// request between two units of work, so a save under way completes.
volatile sig_atomic_t g_terminate = 0;
int g_terminateFd = -1;

void OnTerminate(int) {
    g_terminate = 1;
    uint64_t one = 1;
    ssize_t n = write(g_terminateFd, &one, sizeof one);
    (void)n;
}

void CatchTermination() {
    static bool done = false;
    if (done) return;
    done = true;
    g_terminateFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (g_terminateFd < 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
}

// A control moving by itself (a list after a fling) in a window that still exists: one
// destroyed mid-fling took its timer with it.
bool AControlMoves() {
    for (const UiWin* c : ScrollingControls())
        if (CMzWnd* w = HostWindow(*c); w && WindowRegistry::FromHandle(w->m_hWnd)) return true;
    return false;
}
}  // namespace

// Never destroyed: global window objects may still reach it at process exit.
MessageLoop& MessageLoop::Instance() {
    static auto* loop = new MessageLoop;
    return *loop;
}

void MessageLoop::Reset() {
    m_posted.clear();
    DropUiMessages();
    m_timers.clear();
    m_quit = false;
    m_exitCode = 0;
    m_idleHook = nullptr;
}

bool MessageLoop::Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !WindowRegistry::FromHandle(hwnd)) return false;
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = static_cast<DWORD>(CurrentClock().NowMs());
    m_posted.push_back(msg);
    return true;
}

void MessageLoop::PostQuit(int exitCode) {
    m_quit = true;
    m_exitCode = exitCode;
}

int MessageLoop::ConsumeQuit() {
    m_quit = false;
    return m_exitCode;
}

UINT_PTR MessageLoop::SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
    if (!hwnd || !WindowRegistry::FromHandle(hwnd)) return 0;
    UINT elapse = std::max(elapseMs, kMinTimerMs);
    auto& list = m_timers[WindowRegistry::ToId(hwnd)];
    std::erase_if(list, [id](const Timer& t) { return t.id == id; });
    list.push_back({id, elapse, CurrentClock().NowMs() + elapse, ++m_timerSerial});
    return id ? id : 1;
}

bool MessageLoop::KillTimer(HWND hwnd, UINT_PTR id) {
    auto it = m_timers.find(WindowRegistry::ToId(hwnd));
    if (it == m_timers.end()) return false;
    return std::erase_if(it->second, [id](const Timer& t) { return t.id == id; }) > 0;
}

void MessageLoop::KillTimers(HWND hwnd) { m_timers.erase(WindowRegistry::ToId(hwnd)); }

bool MessageLoop::HasTimer(HWND hwnd, UINT_PTR id) const {
    auto it = m_timers.find(WindowRegistry::ToId(hwnd));
    if (it == m_timers.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [id](const Timer& t) { return t.id == id; });
}

void MessageLoop::ForgetWindow(HWND hwnd) {
    KillTimers(hwnd);
    std::erase_if(m_posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

std::optional<uint64_t> MessageLoop::NextDeadline() const {
    std::optional<uint64_t> next = InputRouter::Instance().HoldDeadline();
    // The loop wakes when a tap can no longer be a double-tap's first, to say it is idle.
    if (auto told = InputRouter::Instance().TapDeadline(CurrentClock().NowMs()))
        if (!next || *told < *next) next = told;
    for (auto& [wid, list] : m_timers)
        for (const Timer& t : list)
            if (!next || t.due < *next) next = t.due;
    return next;
}

bool MessageLoop::DispatchPosted() {
    if (DispatchUiMessage()) return true;
    if (m_posted.empty()) return false;
    MSG msg = m_posted.front();
    m_posted.pop_front();
    if (CMzApp* app = m_app; app && app->PreTranslateMessage(&msg)) return true;
    if (CMzWnd* wnd = WindowRegistry::FromHandle(msg.hwnd))
        wnd->MzDefWndProc(msg.message, msg.wParam, msg.lParam);
    return true;
}

bool MessageLoop::FireDueTimer(uint64_t now) {
    uint32_t bestWindow = 0;
    Timer* best = nullptr;
    for (auto& [wid, list] : m_timers)
        for (Timer& t : list)
            if (t.due <= now && (!best || t.due < best->due ||
                                 (t.due == best->due && t.serial < best->serial))) {
                best = &t;
                bestWindow = wid;
            }
    if (!best) return false;
    UINT_PTR id = best->id;
    Timer& t = *best;
    // A late loop gets one tick, not a burst of the missed ones.
    t.due = std::max(t.due + t.elapse, now + 1);
    CMzWnd* wnd = WindowRegistry::FromId(bestWindow);
    if (!wnd) {
        m_timers.erase(bestWindow);
        return true;
    }
    MSG msg = {wnd->m_hWnd, WM_TIMER, id, 0, static_cast<DWORD>(now), {0, 0}};
    if (CMzApp* app = m_app; app && app->PreTranslateMessage(&msg)) return true;
    wnd->MzDefWndProc(WM_TIMER, id, 0);
    return true;
}

bool MessageLoop::PaintOne() {
    for (uint32_t id : WindowRegistry::Ids()) {
        RegisteredWindow* wnd = WindowRegistry::Find(id);
        if (!wnd || !wnd->NeedsPaint()) continue;
        uint64_t before = wnd->PaintCount();
        wnd->Window().MzDefWndProc(WM_PAINT, 0, 0);
        // A window whose MzDefWndProc swallowed the paint must not make the loop spin;
        // what a paint invalidated anew waits for the next round.
        if (WindowRegistry::Find(id) == wnd && wnd->PaintCount() == before) wnd->DropInvalid();
        return true;
    }
    return false;
}

bool MessageLoop::ProcessOne() {
    if (g_terminate) {
        g_terminate = 0;
        PostQuit(0);
    }
    ScreenEvent event;
    if (CurrentScreenLink().PollEvent(&event)) {
        InputRouter::Instance().Handle(event);
        return true;
    }
    if (DispatchPosted()) return true;
    if (m_quit) return false;
    uint64_t now = CurrentClock().NowMs();
    if (InputRouter::Instance().FireHoldIfDue(now)) return true;
    if (PaintOne()) return true;
    return FireDueTimer(now);
}

void MessageLoop::RunUntilIdle() {
    while (ProcessOne()) {
    }
}

void MessageLoop::Wait() {
    uint64_t now = CurrentClock().NowMs();
    std::optional<uint64_t> next = NextDeadline();
    if (next && *next <= now) return;
    int fd = CurrentScreenLink().EventFd();
    if (fd >= 0 && dynamic_cast<VirtualClock*>(&CurrentClock()) == nullptr) {
        // Nothing wakes this process before the screen's next event or the next deadline.
        CatchTermination();
        uint64_t wait = next ? std::min<uint64_t>(*next - now, INT32_MAX) : 0;
        pollfd p[2] = {{fd, POLLIN, 0}, {g_terminateFd, POLLIN, 0}};
        ::poll(p, g_terminateFd >= 0 ? 2 : 1, next ? static_cast<int>(wait) : -1);
        if (p[1].revents & POLLIN) {
            uint64_t v;
            ssize_t n = read(g_terminateFd, &v, sizeof v);
            (void)n;
        }
    } else {
        CurrentClock().SleepMs(next ? std::min(kMaxWaitMs, *next - now) : kMaxWaitMs);
    }
}

void MessageLoop::Run(const std::function<bool()>& done) {
    ++m_depth;
    while (!done() && !m_quit) {
        if (ProcessOne()) continue;
        if (done() || m_quit) break;
        if (m_idleHook) {
            // The hook may replace itself; call a copy.
            std::function<bool()> hook = m_idleHook;
            if (hook()) continue;
        }
        // A press that may still become a hold, or a tap that may still become a
        // double-tap, is a gesture in progress, not idleness; a list still moving by
        // itself is a change in progress (what is tapped next must be where it shows).
        InputRouter& input = InputRouter::Instance();
        if (!input.HoldDeadline() && !input.TapDeadline(CurrentClock().NowMs()) && !AControlMoves())
            CurrentScreenLink().ReportIdle();
        Wait();
    }
    --m_depth;
}

}  // namespace emu
