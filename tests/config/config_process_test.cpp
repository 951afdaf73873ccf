// The settings program as real processes on a headless phone: a second start finds the
// first, shows its hidden main window, brings it forward and ends without a window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "config/version.h"
#include "platform/toolkit/win_api.h"
#include "tests/common/phone_harness.h"

namespace {

// The main window's caption as the phone's dump writes it (UTF-8; the version is ASCII).
const std::string kCaption =
    "照片插件配置 " + std::string(std::begin(kVersionText), std::end(kVersionText) - 1);

using screentest::Child;
using screentest::PhoneHarness;
using screentest::WindowClasses;

TEST(ConfigProcess, SecondStartShowsAndRaisesTheFirst) {
    PhoneHarness phone({LUMENFRAME_CONFIG_EXE});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor(kCaption));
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

TEST(ConfigProcess, ExitDuringThePreviewRemindsThenEndsTheWidget) {
    PhoneHarness phone;  // no home screen: only the settings program on the screen
    ASSERT_TRUE(phone.Connect());
    const std::filesystem::path root = phone.Root();
    const std::string program = (root / "widgets/photo/config.exe").string();
    // The phone installs the program and the widget library when it starts, before its
    // server answers.
    ASSERT_TRUE(std::filesystem::exists(program));

    Child config({program}, root.string(), phone.Out("config"));
    ASSERT_TRUE(phone.WaitFor(kCaption, 60000)) << config.Err();
    ASSERT_TRUE(phone.Command("taptext 预览"));
    ASSERT_TRUE(phone.WaitFor("返回", 60000)) << config.Err();
    ASSERT_TRUE(phone.Command("wait 300"));
    ASSERT_TRUE(phone.Command("taptext 退出"));
    ASSERT_TRUE(phone.WaitFor("如果您改变了插件大小，请重新加载插件。", 60000)) << config.Err();
    ASSERT_TRUE(phone.Command("taptext 确定"));
    // The widget is ended and deleted while the program shuts down, after its loop.
    EXPECT_EQ(config.Wait(60000), 0) << config.Err();
}

}  // namespace
