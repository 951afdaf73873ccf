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
    ASSERT_EQ(g_configApp.Init(), 1);
    m_screen.Advance(1000);
    CMainWnd& main = g_configApp.MainWnd();
    ASSERT_NE(main.m_hWnd, nullptr);
    EXPECT_EQ(FindWindowW(u"CMainWnd", nullptr), main.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(main.m_hWnd));
    const size_t windows = CMzWndPrivate::AllWindows().size();

    // Another window in front, the main window hidden.
    CMzWndEx other;
    ASSERT_TRUE(other.Create(0, 0, 480, 720, nullptr, 0, 0, 0));
    other.Show(true, false);
    ShowWindow(main.m_hWnd, SW_HIDE);
    m_screen.RunUntilIdle();
    ASSERT_FALSE(IsWindowVisible(main.m_hWnd));

    EXPECT_EQ(g_configApp.Init(), 0);
    m_screen.Advance(1000);
    EXPECT_TRUE(IsWindowVisible(main.m_hWnd));
    EXPECT_EQ(m_screen.FrontWindow(), &main);
    EXPECT_EQ(CMzWndPrivate::AllWindows().size(), windows + 1);  // only `other` was added
    main.DestroyWindow();
}

}  // namespace
