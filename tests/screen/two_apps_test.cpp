// Two apps on one phone screen, as real processes: touches, bring-forward with a modal
// window, and the dump while an app is blocked or slow at its input.
#include <gtest/gtest.h>

#include "tests/common/phone_harness.h"

namespace {

using screentest::PhoneHarness;
using screentest::WindowClasses;

// The texts of the first control of the window of class `cls`.
std::vector<std::string> TextsOf(const emu::JsonValue& dump, const std::string& cls) {
    std::vector<std::string> out;
    for (const auto& w : dump.Get("windows")->Items()) {
        if (w.Get("class")->String() != cls) continue;
        const auto& controls = w.Get("controls")->Items();
        if (controls.empty()) break;
        for (const auto& t : controls[0].Get("texts")->Items()) out.push_back(t.String());
    }
    return out;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(TwoApps, FrontAppGetsTheTouchesAndEndingItShowsWhatWasUnder) {
    PhoneHarness phone({SCREEN_TEST_APP, "Back"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Back"));
    auto front = phone.StartApp({"Front"}, "front");
    ASSERT_TRUE(phone.WaitFor("press Front"));

    ASSERT_TRUE(phone.Command("tap 240 400"));
    ASSERT_TRUE(phone.WaitFor("taps=1"));
    auto dump = phone.Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ(WindowClasses(*dump), (std::vector<std::string>{"Front", "Back"}));
    auto frontTexts = TextsOf(*dump, "Front");
    EXPECT_TRUE(Contains(frontTexts, "taps=1"));
    // Window coordinates: the work area starts 30 pixels down.
    EXPECT_TRUE(Contains(frontTexts, "last=240,370"));
    EXPECT_TRUE(Contains(TextsOf(*dump, "Back"), "taps=0"));

    // A tap on a button by its text goes to the front app too.
    ASSERT_TRUE(phone.Command("taptext press Front"));
    ASSERT_TRUE(phone.WaitFor("taps=2"));

    // When the front app ends, the one under it is in front again and gets the touches.
    front.reset();
    testenv::WaitUntil([&] { return WindowClasses(*phone.Dump()).size() == 1; }, 5000);
    EXPECT_EQ(WindowClasses(*phone.Dump()), (std::vector<std::string>{"Back"}));
    ASSERT_TRUE(phone.Command("tap 100 100"));
    ASSERT_TRUE(phone.WaitFor("taps=1"));
    EXPECT_TRUE(Contains(TextsOf(*phone.Dump(), "Back"), "last=100,70"));
}

TEST(TwoApps, WindowBroughtForwardComesWithItsModalWindowAbove) {
    PhoneHarness phone({SCREEN_TEST_APP, "Settings", "--modal"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("Settings-modal"));
    auto other = phone.StartApp({"Other"}, "other");
    ASSERT_TRUE(phone.WaitFor("press Other"));
    EXPECT_EQ(WindowClasses(*phone.Dump()),
              (std::vector<std::string>{"Other", "Settings-modal", "Settings"}));

    auto raiser = phone.StartApp({"x", "--raise", "Settings"}, "raiser");
    ASSERT_EQ(raiser->Wait(30000), 0) << raiser->Err();
    EXPECT_EQ(WindowClasses(*phone.Dump()),
              (std::vector<std::string>{"Settings-modal", "Settings", "Other"}));

    // A tap inside the modal window reaches the modal window, not its owner.
    ASSERT_TRUE(phone.Command("tap 240 300"));
    ASSERT_TRUE(phone.WaitFor("taps=1"));
    EXPECT_TRUE(Contains(TextsOf(*phone.Dump(), "Settings-modal"), "taps=1"));
}

TEST(TwoApps, ABlockedAppIsIdleUntilInputIsQueuedForIt) {
    PhoneHarness phone({SCREEN_TEST_APP, "Stuck", "--block"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Stuck"));
    // Blocked where the platform lets an app block, with nothing queued: idle at once.
    uint64_t start = screentest::NowMs();
    auto dump = phone.Dump();
    ASSERT_TRUE(dump);
    EXPECT_LT(screentest::NowMs() - start, 5000u);
    EXPECT_EQ(WindowClasses(*dump), (std::vector<std::string>{"Stuck"}));
    EXPECT_TRUE(Contains(TextsOf(*dump, "Stuck"), "taps=0"));
    // A tap it never handles holds up the next command, which fails naming the app and
    // what it is doing, once the app has done no work for the quiet spell and not before.
    ASSERT_TRUE(phone.Command("tap 240 400"));
    std::string message;
    start = screentest::NowMs();
    EXPECT_FALSE(phone.Command("dump " + phone.Out("late.json"), &message));
    uint64_t took = screentest::NowMs() - start;
    EXPECT_GE(took, uint64_t(testenv::ScaledMs(10000)) - 500);
    EXPECT_LT(took, uint64_t(testenv::ScaledMs(20000)));
    EXPECT_NE(message.find("screen_test_app (pid "), std::string::npos) << message;
    EXPECT_NE(message.find("input queued while blocked on purpose"), std::string::npos) << message;
    EXPECT_NE(message.find("used no processor time for"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(phone.Out("late.json")));
    // Another app still finds the blocked app's window and brings it forward: the server
    // answers from its own state.
    auto raiser = phone.StartApp({"x", "--raise", "Stuck"}, "raiser");
    EXPECT_EQ(raiser->Wait(30000), 0) << raiser->Err();
}

// An app that works at its input longer than the quiet spell holds the next command up
// for as long as it works, and the command then sees what it did: a slow phone is no
// reason to fail.
TEST(TwoApps, AnAppAtWorkOnItsInputIsWaitedFor) {
    constexpr int kWorkMs = 12000;
    PhoneHarness phone({SCREEN_TEST_APP, "Slow", "--busy", std::to_string(kWorkMs)});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Slow"));
    ASSERT_TRUE(phone.Command("tap 240 400"));
    const uint64_t start = screentest::NowMs();
    auto dump = phone.Dump();
    ASSERT_TRUE(dump);
    EXPECT_GE(screentest::NowMs() - start, uint64_t(kWorkMs) - 1000);
    EXPECT_TRUE(Contains(TextsOf(*dump, "Slow"), "taps=1"));
}

}  // namespace
