// The application's start: the first Init shows the main window, a later one (the mutex
// name exists) shows the hidden window of the first, brings it forward and makes none.
#include <gtest/gtest.h>

#include "config/config_app.h"
#include "platform/toolkit/win_api.h"
#include "tests/config/config_fixture.h"

namespace {

using configtest::ConfigTest;

class ConfigAppTest : public ConfigTest {};

TEST_F(ConfigAppTest, SecondStartBringsTheFirstForward) {
    const RECT area = MzGetWorkArea();
    ASSERT_EQ(g_configApp.Init(), 1);
    m_screen.Advance(1000);
    CMainWnd& main = g_configApp.MainWnd();
    ASSERT_NE(main.m_hWnd, nullptr);
    EXPECT_EQ(FindWindowW(u"CMainWnd", nullptr), main.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(main.m_hWnd));
    // Over the whole work area, no owner, with the show and hide animations.
    const emu::WindowState state = emu::StateOf(main);
    EXPECT_EQ(state.rect.left, area.left);
    EXPECT_EQ(state.rect.top, area.top);
    EXPECT_EQ(state.rect.right, area.right);
    EXPECT_EQ(state.rect.bottom, area.bottom);
    EXPECT_EQ(state.owner, nullptr);
    EXPECT_EQ(state.animateShow, 13);
    EXPECT_EQ(state.animateHide, 14);
    const size_t windows = emu::WindowRegistry::AllWindows().size();

    // Another window in front; the main window hidden, or still visible behind it.
    CMzWndEx other;
    ASSERT_TRUE(other.Create(0, 0, 480, 720, nullptr, 0, 0, 0));
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "visible");
        other.Show(true, false);
        SetForegroundWindow(other.m_hWnd);
        if (hidden) ShowWindow(main.m_hWnd, SW_HIDE);
        m_screen.RunUntilIdle();
        ASSERT_EQ(IsWindowVisible(main.m_hWnd), !hidden);
        ASSERT_EQ(m_screen.FrontWindow(), &other);

        EXPECT_EQ(g_configApp.Init(), 0);
        m_screen.Advance(1000);
        EXPECT_TRUE(IsWindowVisible(main.m_hWnd));
        EXPECT_EQ(m_screen.FrontWindow(), &main);
        EXPECT_EQ(emu::WindowRegistry::AllWindows().size(), windows + 1);  // only `other` was added
    }
    main.DestroyWindow();
}

}  // namespace
