// Modal loops nest inside the handlers that open them and return EndModal's code.
#include <memory>
#include <vector>

#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/modal_stack.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/win_api.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// A window that, when told to, opens the next window of a chain modally from inside
// its own handler and records what that returned.
class ChainWnd : public CMzWndEx {
public:
    ChainWnd* next = nullptr;
    std::vector<int>* log = nullptr;
    int initCount = 0;
    BOOL OnInitDialog() override {
        if (!CMzWndEx::OnInitDialog()) return FALSE;
        ++initCount;
        return TRUE;
    }
    void OnCommand(WPARAM, LPARAM) override {
        int code = next->DoModal(1);
        log->push_back(code);
    }
};

using ModalTest = ToolkitTest;

TEST_F(ModalTest, ThreeDeepReturnsEachCodeInnermostFirst) {
    std::vector<int> log;
    ChainWnd main, a, b, c;
    ASSERT_TRUE(main.Create(0, 0, 480, 720));
    ASSERT_TRUE(a.Create(0, 0, 480, 720, main.m_hWnd, 0, WS_POPUP));
    ASSERT_TRUE(b.Create(0, 0, 480, 720, a.m_hWnd, 0, WS_POPUP));
    ASSERT_TRUE(c.Create(0, 0, 480, 720, b.m_hWnd, 0, WS_POPUP));
    EXPECT_EQ(main.initCount + a.initCount + b.initCount + c.initCount, 4);
    main.next = &a;
    a.next = &b;
    b.next = &c;
    main.log = a.log = b.log = &log;
    main.Show();

    int depthSeen = 0;
    screen.WhenIdle([&] { PostMessageW(a.m_hWnd, WM_COMMAND, 0, 0); });  // inside a's loop
    screen.WhenIdle([&] { PostMessageW(b.m_hWnd, WM_COMMAND, 0, 0); });  // inside b's loop
    screen.WhenIdle([&] {
        depthSeen = emu::ModalStack::Depth();
        EXPECT_EQ(screen.FrontWindow(), &c);
        c.EndModal(3);
    });
    screen.WhenIdle([&] { b.EndModal(2); });
    screen.WhenIdle([&] { a.EndModal(1); });
    PostMessageW(main.m_hWnd, WM_COMMAND, 0, 0);
    screen.RunUntilIdle();

    EXPECT_EQ(depthSeen, 3);
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(emu::ModalStack::Depth(), 0);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_FALSE(c.IsVisible());
    EXPECT_EQ(screen.FrontWindow(), &main);
}

TEST_F(ModalTest, EndModalBeforeTheLoopDoesNotEndIt) {
    CMzWndEx owner, dlg;
    owner.Create(0, 0, 480, 720);
    dlg.Create(0, 0, 480, 720, owner.m_hWnd, 0, WS_POPUP);
    dlg.EndModal(9);  // not running: forgotten by the next DoModal
    screen.WhenIdle([&] { dlg.EndModal(4); });
    EXPECT_EQ(dlg.DoModal(1), 4);
}

TEST_F(ModalTest, QuitEndsTheModalLoopAndStaysPending) {
    CMzWndEx dlg;
    dlg.Create(0, 0, 480, 720);
    screen.WhenIdle([] { PostQuitMessage(7); });
    EXPECT_EQ(dlg.DoModal(1), 0);
    EXPECT_TRUE(emu::MessageLoop::Instance().QuitPending());
    EXPECT_EQ(emu::MessageLoop::Instance().ConsumeQuit(), 7);
}

TEST_F(ModalTest, DestroyingTheWindowEndsItsLoop) {
    CMzWndEx dlg;
    dlg.Create(0, 0, 480, 720);
    screen.WhenIdle([&] { dlg.DestroyWindow(); });
    EXPECT_EQ(dlg.DoModal(1), 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(ModalTest, ModalWindowTakesTheInputItsOwnerDoesNot) {
    // The owner is tapped while its modal window runs: the tap must not reach it.
    struct TapWnd : CMzWndEx {
        int downs = 0;
        void OnLButtonDown(UINT, int, int) override { ++downs; }
    };
    TapWnd owner, dlg;
    owner.Create(0, 0, 480, 720);
    dlg.Create(0, 400, 480, 320, owner.m_hWnd, 0, WS_POPUP);
    owner.Show();
    screen.WhenIdle([&] {
        screen.Tap(100, 100);  // only the owner is there
        screen.Tap(100, 500);  // the modal window
        dlg.EndModal(1);
    });
    EXPECT_EQ(dlg.DoModal(1), 1);
    EXPECT_EQ(owner.downs, 0);
    EXPECT_EQ(dlg.downs, 1);
    screen.Tap(100, 100);
    EXPECT_EQ(owner.downs, 1);
}

TEST(ModalScript, IdleLoopWithoutScriptEndsWithAnError) {
    emu::test::TestScreen screen;
    CMzWndEx dlg;
    dlg.Create(0, 0, 480, 720);
    EXPECT_EQ(dlg.DoModal(1), -1);
    ASSERT_EQ(screen.Errors().size(), 1u);
}

}  // namespace
