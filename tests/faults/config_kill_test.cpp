// The real settings program on a headless phone: a field changed, the preview tapped
// (which saves the form), and the program killed with SIGKILL at a random moment around
// that save, under both rules for moving an open file, while another process loads the
// settings throughout. The file and every load are always the old settings or the new
// ones, byte for byte; a new start of the program is never blocked by the killed one; and
// the phone drops the killed program's windows.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "emulator/device/device_controls.h"
#include "tests/common/phone_harness.h"
#include "tests/common/settings_record.h"
#include "tests/faults/store_agent_process.h"

namespace {

using screentest::Child;
using screentest::PhoneHarness;

// The parameter: whether the device moves a file that is open.
class ConfigProgramKill : public ::testing::TestWithParam<bool> {};

TEST_P(ConfigProgramKill, KilledWhileSavingLeavesTheFileWhole) {
    PhoneHarness phone;  // no home screen: only the settings program on the screen
    ASSERT_TRUE(phone.Connect());
    const std::filesystem::path root = phone.Root();
    ASSERT_TRUE(emu::SetOpenFilesMayMove(GetParam()));
    const std::string program = (root / "widgets/photo/config.exe").string();
    // The phone installs the program when it starts, before its server answers.
    ASSERT_TRUE(std::filesystem::exists(program));

    // Values the form accepts, so that the preview saves, and many pictures, so that the
    // save lasts; written in the program's own form, so that its save of the same values
    // gives the same bytes.
    const testsettings::Snapshot many = testsettings::Record(true);
    const std::filesystem::path file = root / "widgets/photo/config.ini";
    auto save = [&](int border) {
        std::filesystem::remove(file);
        CWidgetConfig c;
        testsettings::Apply(c, true);
        c.cellsAcross = 2;
        c.cellsDown = 2;
        c.borderWidth = border;
        c.switchPeriod = 10;
        EXPECT_EQ(c.SaveSettings(), 1);
        return screentest::ReadFile(file.string());
    };
    const std::string bytes7 = save(7);
    const std::string bytes4 = save(4);  // the file the first round starts from

    std::mt19937 rng(1218);
    constexpr int kRounds = 12;
    // Round 0 waits for the preview to show before the kill and measures how long that
    // takes; the other rounds kill at a random moment within that time.
    double previewMs = 0;
    int saved = 0, midSave = 0;
    std::string before = bytes4;
    // Loads throughout, from round 1 on: round 0's save must go through, and a save while
    // a load holds the file fails.
    std::unique_ptr<faults::LoaderAgent> loader;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        if (round == 1) loader = std::make_unique<faults::LoaderAgent>(root, bytes4, bytes7);
        std::filesystem::remove(root / "widgets/photo/config.ini.tmp");
        Child config({program}, root.string(), phone.Out("config" + std::to_string(round)));
        ASSERT_TRUE(phone.WaitFor("宽度格数", 60000)) << config.Err();
        // The border field gets the value the file does not hold; the preview saves it.
        const int border = before == bytes4 ? 7 : 4;
        const std::string& made = border == 4 ? bytes4 : bytes7;
        ASSERT_TRUE(phone.Command("tapfield 边框大小"));
        ASSERT_TRUE(phone.Command("wait 400"));
        ASSERT_TRUE(phone.Command("key end"));
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(phone.Command("key backspace"));
        ASSERT_TRUE(phone.Command("type " + std::to_string(border)));
        ASSERT_TRUE(phone.Command("wait 200"));
        ASSERT_TRUE(phone.Command("taptext 预览"));
        if (round == 0) {
            const auto tapped = std::chrono::steady_clock::now();
            ASSERT_TRUE(phone.WaitFor("返回", 60000));
            previewMs = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - tapped).count();
        } else {
            std::uniform_int_distribution<int> pause(0, static_cast<int>(previewMs) + 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(rng)));
        }
        ASSERT_EQ(kill(config.Pid(), SIGKILL), 0);
        EXPECT_EQ(config.Wait(30000), 128 + SIGKILL);

        midSave += std::filesystem::exists(root / "widgets/photo/config.ini.tmp");
        // Killed between the save's last two moves, the new file is whole under its own name.
        const std::filesystem::path next = root / "widgets/photo/config.ini.new";
        const std::string now = screentest::ReadFile(
            (std::filesystem::exists(file) ? file : next).string());
        ASSERT_TRUE(now == bytes4 || now == bytes7)
            << "neither save: " << now.size() << " bytes, the saves have " << bytes4.size();
        if (round == 0) {
            ASSERT_TRUE(now == made) << "the preview showed, but the save is not there";
        }
        saved += now == made;
        before = now;
        CWidgetConfig loaded;
        const testsettings::Snapshot got = testsettings::Take(loaded);
        EXPECT_EQ(got.paths, many.paths);
        EXPECT_TRUE(got.border == 4 || got.border == 7) << got.border;

        // The killed program's windows go with it.
        std::vector<std::string> left;
        const bool gone = testenv::WaitUntil(
            [&] {
                std::optional<emu::JsonValue> dump = phone.Dump();
                left = dump ? screentest::WindowClasses(*dump) : std::vector<std::string>{"(no dump)"};
                return left.empty();
            },
            10000, 20);
        EXPECT_TRUE(gone) << "a window of the killed program is still on the screen after "
                          << testenv::ScaledMs(10000) << " ms: " << testing::PrintToString(left);
    }
    ASSERT_TRUE(loader && loader->Started());
    const faults::LoaderAgent::Report report = loader->Stop();
    ASSERT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.bad, 0) << report.text;
    std::printf("open files %s; settings program killed %d times within %.0f ms of tapping 预览: "
                "%d after its save, %d inside it (its temporary file left behind), the rest "
                "before it; loader: %s",
                GetParam() ? "move" : "stay", kRounds, previewMs + 10, saved, midSave,
                report.text.c_str());
}

INSTANTIATE_TEST_SUITE_P(BothMoveRules, ConfigProgramKill, ::testing::Bool(),
                         testenv::MoveRuleName);

}  // namespace
