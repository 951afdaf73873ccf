// The settings file across real processes: a saving program killed with SIGKILL at random
// moments, again and again, while another process keeps loading the file as the widget
// reloads it and as the settings program starts; under both rules for moving an open
// file. Every kill leaves one of the two saves whole, byte for byte, under the file's name
// or (between the save's last two moves) under the new file's; every load gives the old or
// the new settings; and the next save completes or undoes the interrupted one and leaves
// nothing beside the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "emulator/device/device_controls.h"
#include "tests/common/settings_record.h"
#include "tests/common/test_env.h"
#include "tests/faults/store_agent_process.h"

// This test program's own settings object, as each deliverable holds one.
CWidgetConfig g_widgetConfig;

namespace {

using testsettings::Record;
using testsettings::Snapshot;

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parameter: whether the device moves a file that is open.
class SettingsSaveKill : public ::testing::TestWithParam<bool> {};

TEST_P(SettingsSaveKill, EveryKillLeavesTheOldOrTheNewFile) {
    testenv::TempDeviceRoot root;
    ASSERT_TRUE(emu::SetOpenFilesMayMove(GetParam()));
    const std::filesystem::path file = root.Host("widgets/photo/config.ini");
    const std::filesystem::path next = root.Host("widgets/photo/config.ini.new");
    const std::filesystem::path previous = root.Host("widgets/photo/config.ini.old");
    const std::filesystem::path temporary = root.Host("widgets/photo/config.ini.tmp");
    const Snapshot first = Record(false), second = Record(true);

    // The two byte images the saves alternate between, made the way the saver makes them
    // (one document edited in turn, so both hold the same lines in the same order).
    // The time of one pair of saves sets how long the saver runs before a kill, so that the
    // kills fall all over the saves in any build.
    std::string bytesFirst, bytesSecond;
    double pairUs = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        CWidgetConfig c;
        testsettings::Apply(c, true);
        ASSERT_EQ(c.SaveSettings(), 1);
        bytesSecond = ReadBytes(file);
        testsettings::Apply(c, false);
        ASSERT_EQ(c.SaveSettings(), 1);
        bytesFirst = ReadBytes(file);
        pairUs = std::max(pairUs, std::chrono::duration<double, std::micro>(
                                      std::chrono::steady_clock::now() - start).count());
    }
    ASSERT_NE(bytesFirst, bytesSecond);

    faults::LoaderAgent reader(root.Path(), bytesFirst, bytesSecond);
    ASSERT_TRUE(reader.Started());

    std::mt19937 rng(20261218);
    // Microseconds of saving before the kill: up to about two pairs of saves.
    std::uniform_int_distribution<int> pause(0, static_cast<int>(2 * pairUs) + 1000);
    std::string last = bytesFirst;
    int changes = 0, sawFirst = 0, sawSecond = 0, undone = 0, besideNew = 0, stale = 0;
    const int rounds = testenv::RepeatCount("LUMENFRAME_SAVE_KILLS", 300);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t saver = faults::StartAgent({"save", std::to_string(ready[1])}, nullptr);
        ASSERT_GT(saver, 0);
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the saver did not start";
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
        ASSERT_EQ(kill(saver, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        // Whole under the name, or, when the name is missing, whole under the new file's.
        const bool named = std::filesystem::exists(file);
        const std::string bytes = ReadBytes(named ? file : next);
        ASSERT_TRUE(bytes == bytesFirst || bytes == bytesSecond)
            << (named ? "the file" : "the new file") << ": " << bytes.size()
            << " bytes, neither save (" << bytesFirst.size() << " or " << bytesSecond.size() << ")";
        // A new file beside the file is whole too (the next save removes it).
        if (named && std::filesystem::exists(next)) {
            ++besideNew;
            const std::string beside = ReadBytes(next);
            ASSERT_TRUE(beside == bytesFirst || beside == bytesSecond) << beside.size() << " bytes";
        }
        undone += !named;
        changes += bytes != last;

        // Loaded through the store, as each program loads it. The reader may hold the file
        // this moment: then try again, it lets go at once.
        CWidgetConfig after;
        for (int i = 0; i < 100 && after.iniFile.lines.empty(); ++i) after.Reload();
        ASSERT_FALSE(after.iniFile.lines.empty());
        const Snapshot got = testsettings::Take(after);
        ASSERT_TRUE(got == (bytes == bytesFirst ? first : second));
        sawFirst += got == first;
        sawSecond += got == second;

        // The next save completes or undoes the killed one, then does its own.
        const bool makeSecond = rng() % 2;
        testsettings::Apply(after, makeSecond);
        int saved = 0;
        for (int i = 0; i < 100 && !saved; ++i) saved = after.SaveSettings();
        ASSERT_EQ(saved, 1);
        last = ReadBytes(file);
        ASSERT_EQ(last, makeSecond ? bytesSecond : bytesFirst);
        // The old file stays only when, where open files move, a load that opened the
        // file just before it moved aside held it past the save's retries; no load reads
        // it, and the save after the next removes it.
        stale += std::filesystem::exists(previous);
        ASSERT_FALSE(std::filesystem::exists(temporary));
        ASSERT_FALSE(std::filesystem::exists(next));
    }
    // The saves did run between the kills: the file changed hands.
    EXPECT_GT(changes, 0);

    const faults::LoaderAgent::Report report = reader.Stop();
    ASSERT_TRUE(report.ok) << report.text;
    EXPECT_EQ(report.bad, 0) << report.text;
    EXPECT_GT(report.first + report.second, 0) << report.text;
    std::printf("open files %s; kills %d within %.0f us of saving, file changed %d times by the "
                "killed saves, %d kills with the new file whole beside the file, %d between the last "
                "two moves, %d old files left by a held load; loads after kills: %d old-record "
                "%d new-record; reader: %s",
                GetParam() ? "move" : "stay", rounds, 2 * pairUs + 1000, changes, besideNew,
                undone, stale, sawFirst, sawSecond, report.text.c_str());

    // Nothing of a killed save stays in the way of the next one, nor beside the file.
    CWidgetConfig c;
    testsettings::Apply(c, true);
    EXPECT_EQ(c.SaveSettings(), 1);
    EXPECT_EQ(ReadBytes(file), bytesSecond);
    EXPECT_FALSE(std::filesystem::exists(previous));
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_FALSE(std::filesystem::exists(next));
}

INSTANTIATE_TEST_SUITE_P(BothMoveRules, SettingsSaveKill, ::testing::Bool(),
                         testenv::MoveRuleName);

}  // namespace
