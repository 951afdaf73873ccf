// The settings program as real processes on a headless phone: a second start finds the
// first, shows its hidden main window, brings it forward and ends without a window.
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/win_api.h"
#include "tests/screen/phone_harness.h"

namespace {

using screentest::Child;
using screentest::PhoneHarness;
using screentest::WindowClasses;

TEST(ConfigProcess, SecondStartShowsAndRaisesTheFirst) {
    PhoneHarness phone({LUMENFRAME_CONFIG_EXE});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("照片插件配置 v0.7.4"));
    emu::ScreenClient* screen = phone.Driver();
    const std::u16string cls = u"CMainWnd";
    const uint32_t first = screen->FindWindow(&cls, nullptr);
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(screen->ShowWindow(first, SW_HIDE));
    EXPECT_FALSE(screen->IsWindowVisible(first));

    Child second({LUMENFRAME_CONFIG_EXE}, phone.Root().string(), phone.Out("second"));
    EXPECT_EQ(second.Wait(60000), 0) << second.Err();

    EXPECT_TRUE(screen->IsWindowVisible(first));
    EXPECT_EQ(screen->FindWindow(&cls, nullptr), first);
    std::optional<emu::JsonValue> dump = phone.Dump();
    ASSERT_TRUE(dump.has_value());
    const std::vector<std::string> classes = WindowClasses(*dump);
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(classes.front(), "CMainWnd");
    EXPECT_EQ(std::count(classes.begin(), classes.end(), "CMainWnd"), 1);
}

}  // namespace
