// Window timers on the virtual clock: repeating, by ID, to every hosted control.
#include "emulator/toolkit/message_loop.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/win_api.h"
#include "tests/toolkit/probe_control.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// Acts only on its own timer ID, as a hosted widget does.
class OwnTimerControl : public UiWin {
public:
    explicit OwnTimerControl(DWORD id) { SetID(id); }
    int ticks = 0;
    int OnTimer(UINT_PTR id) override {
        if (id == GetID()) ++ticks;
        return 0;
    }
};

class TimerTest : public ToolkitTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.Create(0, 0, 480, 720));
        wnd.AddUiWin(&a);
        wnd.AddUiWin(&b);
    }
    CMzWndEx wnd;
    ProbeControl a, b;
};

TEST_F(TimerTest, RepeatsAtItsPeriodToEveryHostedControl) {
    ASSERT_EQ(SetTimer(wnd.m_hWnd, 7, 1000, nullptr), 7u);
    screen.Advance(999);
    EXPECT_TRUE(a.timers.empty());
    screen.Advance(1);
    EXPECT_EQ(a.timers, (std::vector<UINT_PTR>{7}));
    screen.Advance(3000);
    EXPECT_EQ(a.timers.size(), 4u);
    EXPECT_EQ(b.timers, a.timers);
}

TEST_F(TimerTest, TwoTimersFireInTimeOrder) {
    SetTimer(wnd.m_hWnd, 7, 1000, nullptr);
    SetTimer(wnd.m_hWnd, 8, 300, nullptr);
    screen.Advance(1000);
    EXPECT_EQ(a.timers, (std::vector<UINT_PTR>{8, 8, 8, 7}));
}

TEST_F(TimerTest, EachControlKeepsToItsOwnId) {
    OwnTimerControl w1(11), w2(12);
    wnd.AddUiWin(&w1);
    wnd.AddUiWin(&w2);
    SetTimer(wnd.m_hWnd, 11, 500, nullptr);
    SetTimer(wnd.m_hWnd, 12, 2000, nullptr);
    SetTimer(wnd.m_hWnd, 99, 100, nullptr);  // nobody's
    screen.Advance(4000);
    EXPECT_EQ(w1.ticks, 8);
    EXPECT_EQ(w2.ticks, 2);
}

TEST_F(TimerTest, KilledTimerStopsAndSettingAgainRestarts) {
    SetTimer(wnd.m_hWnd, 7, 1000, nullptr);
    screen.Advance(1500);
    EXPECT_EQ(a.timers.size(), 1u);
    SetTimer(wnd.m_hWnd, 7, 1000, nullptr);  // restart: next tick 1000 from now
    screen.Advance(999);
    EXPECT_EQ(a.timers.size(), 1u);
    screen.Advance(1);
    EXPECT_EQ(a.timers.size(), 2u);
    EXPECT_TRUE(KillTimer(wnd.m_hWnd, 7));
    EXPECT_FALSE(KillTimer(wnd.m_hWnd, 7));
    screen.Advance(5000);
    EXPECT_EQ(a.timers.size(), 2u);
}

TEST_F(TimerTest, RemovedControlGetsNoTicks) {
    SetTimer(wnd.m_hWnd, 7, 100, nullptr);
    screen.Advance(100);
    wnd.RemoveUiWin(&b);
    screen.Advance(100);
    EXPECT_EQ(a.timers.size(), 2u);
    EXPECT_EQ(b.timers.size(), 1u);
}

// A tick whose handler takes another control off the window: that control gets no
// tick from the same event.
TEST_F(TimerTest, HandlerMayRemoveAControlDuringTheTick) {
    struct Remover : UiWin {
        CMzWndEx* wnd;
        UiWin* victim;
        int OnTimer(UINT_PTR) override {
            wnd->RemoveUiWin(victim);
            return 0;
        }
    } remover;
    remover.wnd = &wnd;
    remover.victim = &b;
    wnd.RemoveUiWin(&a);
    wnd.RemoveUiWin(&b);
    wnd.AddUiWin(&remover);
    wnd.AddUiWin(&b);
    SetTimer(wnd.m_hWnd, 3, 100, nullptr);
    screen.Advance(100);
    EXPECT_TRUE(b.timers.empty());
}

TEST_F(TimerTest, BadWindowsAreRefused) {
    EXPECT_EQ(SetTimer(nullptr, 1, 100, nullptr), 0u);
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(uintptr_t{4242}), 1, 100, nullptr), 0u);
}

// A timer routine would be called in place of OnTimer on the phone; it is refused here,
// and no tick comes the other way.
TEST_F(TimerTest, TimerWithARoutineIsRefused) {
    static int routineCalls = 0;
    void (*routine)() = [] { ++routineCalls; };
    EXPECT_EQ(SetTimer(wnd.m_hWnd, 5, 100, reinterpret_cast<void*>(routine)), 0u);
    screen.Advance(1000);
    EXPECT_TRUE(a.timers.empty());
    EXPECT_EQ(routineCalls, 0);
}

TEST_F(TimerTest, DestroyedWindowsTimersEnd) {
    SetTimer(wnd.m_hWnd, 7, 100, nullptr);
    HWND old = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_FALSE(emu::MessageLoop::Instance().HasTimer(old, 7));
    screen.Advance(500);
    EXPECT_TRUE(a.timers.empty());
}

TEST_F(TimerTest, LateLoopGetsOneTickNotABurst) {
    SetTimer(wnd.m_hWnd, 7, 100, nullptr);
    screen.Clock().Advance(1000);  // time moved with nobody running the loop
    screen.RunUntilIdle();
    EXPECT_EQ(a.timers.size(), 1u);
}

}  // namespace
