// WinMain runs the one application object: Init once; 0 ends at once; 1 runs the loop
// until the quit message, then Done, and returns the quit's exit code.
#include <string>
#include <vector>

#include "emulator/toolkit/message_loop.h"
#include "platform/toolkit/mz_app.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/win_api.h"
#include "tests/common/test_env.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// The tests run WinMain with an application object that logs its calls, and use WhenIdle to act
// from inside the running loop. Constructing the object is all a test does to make it the one
// WinMain runs, so it has to exist before the call. Comparing what the application saw with what a
// window got shows which messages were swallowed before dispatch. The last two tests leave WinMain
// out: one exits a process with a window alive, the other runs the loop directly to deliver
// messages posted to controls.
class RecordingApp : public CMzApp {
public:
    explicit RecordingApp(BOOL init) : m_init(init) {}
    std::vector<std::string> calls;
    std::vector<UINT> seen;  // messages PreTranslateMessage saw
    CMzWndEx wnd;
    BOOL Init() override {
        calls.push_back("Init");
        if (m_init) {
            wnd.Create(0, 0, 480, 720);
            wnd.Show();
        }
        return m_init;
    }
    int Run() override {
        calls.push_back("Run");
        return CMzApp::Run();
    }
    int Done() override {
        calls.push_back("Done");
        return CMzApp::Done();
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        seen.push_back(msg->message);
        return msg->message == WM_USER + 1;  // swallowed
    }

private:
    BOOL m_init;
};

class CountingWnd : public CMzWndEx {
public:
    std::vector<UINT> got;
    LRESULT MzDefWndProc(UINT m, WPARAM w, LPARAM l) override {
        // Messages below WM_USER are passed on unlogged, so system traffic cannot disturb the
        // exact comparison.
        if (m >= WM_USER) got.push_back(m);
        return CMzWndEx::MzDefWndProc(m, w, l);
    }
};

using AppTest = ToolkitTest;

TEST_F(AppTest, InitZeroEndsWithoutALoop) {
    RecordingApp app(FALSE);
    PostQuitMessage(9);  // would end a loop with 9; none runs
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"Init"}));
    // No loop took the quit posted above, so it is removed here; left pending, it could end a
    // later test's loop at once.
    emu::MessageLoop::Instance().ConsumeQuit();
}

TEST_F(AppTest, InitOneRunsUntilQuitThenDone) {
    RecordingApp app(TRUE);
    screen.WhenIdle([&] {
        EXPECT_TRUE(app.wnd.IsVisible());
        PostQuitMessage(5);
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 5);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"Init", "Run", "Done"}));
}

TEST_F(AppTest, QuitInsideAModalLoopEndsEveryLoop) {
    RecordingApp app(TRUE);
    CMzWndEx dlg;
    int modalResult = -1;
    screen.WhenIdle([&] {
        dlg.Create(0, 0, 480, 720, app.wnd.m_hWnd, 0, WS_POPUP);
        // Set before DoModal, which blocks until its own loop ends, so the quit is posted from
        // within the nested loop.
        screen.WhenIdle([] { PostQuitMessage(3); });
        modalResult = dlg.DoModal(1);
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 3);
    // The quit ends the modal loop with 0, not a dialog's own result, and still reaches the outer
    // loop, which returns 3. The initial -1 shows that DoModal did return.
    EXPECT_EQ(modalResult, 0);
    EXPECT_EQ(app.calls.back(), "Done");
}

TEST_F(AppTest, PreTranslateMessageSeesPostedMessagesFirst) {
    RecordingApp app(TRUE);
    CountingWnd target;
    screen.WhenIdle([&] {
        target.Create(0, 0, 480, 720);
        PostMessageW(target.m_hWnd, WM_USER + 1, 0, 0);
        PostMessageW(target.m_hWnd, WM_USER + 2, 0, 0);
        PostMessageW(nullptr, WM_USER + 3, 0, 0);  // to the thread
    });
    screen.WhenIdle([] { PostQuitMessage(0); });
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    // Three messages are seen but one is delivered: the first is swallowed, and the third has no
    // window to go to.
    EXPECT_EQ(app.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(target.got, (std::vector<UINT>{WM_USER + 2}));
}

TEST_F(AppTest, NoApplicationObjectReturnsZero) {
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
}

}  // namespace

namespace {

// An application's global window objects are destroyed after main, when the toolkit's
// own statics may be gone already.
TEST(AppExit, WindowDestroyedAfterMainEndsCleanly) {
    // std::exit would end the test program, so the statement runs in a child process. Statics are
    // destroyed in reverse order of construction: those the toolkit builds after wnd are gone when
    // wnd's destructor runs.
    GTEST_FLAG_SET(death_test_style, testenv::FreshProcessDeathTestStyle());
    EXPECT_EXIT(
        {
            static CMzWndEx* keep = nullptr;
            static CMzWndEx wnd;  // constructed before the toolkit's first use
            keep = &wnd;
            keep->Create(0, 0, 100, 100);
            keep->Show();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

struct UiProcControl : UiWin {
    std::vector<UINT> got;
    LRESULT UiWinProc(UINT m, WPARAM, LPARAM) override {
        got.push_back(m);
        return 0;
    }
};

TEST_F(AppTest, UiMessagesArriveLaterAndDieWithTheirControl) {
    UiProcControl kept;
    auto* gone = new UiProcControl;
    EXPECT_TRUE(kept.PostUiMessage(WM_USER + 5, 0, 0));
    gone->PostUiMessage(WM_USER + 6, 0, 0);
    EXPECT_TRUE(kept.got.empty());  // not before the loop runs
    // The message for this control is still queued; the loop must drop it, as delivery would call
    // a deleted object.
    delete gone;
    screen.RunUntilIdle();
    EXPECT_EQ(kept.got, (std::vector<UINT>{WM_USER + 5}));
}

}  // namespace
