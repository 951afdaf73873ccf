// The settings file between processes: a holder that shares nothing, and saves killed at
// random moments.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "platform/os/file.h"
#include "store/widget_config.h"
#include "tests/common/child_process.h"
#include "tests/common/settings_record.h"
#include "tests/store/store_test_util.h"

using namespace storetest;

namespace {

using testsettings::Apply;
using testsettings::Record;
using testsettings::Snapshot;
using testsettings::Take;

// Holds the settings file open for writing, sharing nothing, from 'y' (or 'n' when the
// open failed) until the parent sends a byte.
LUMENFRAME_CHILD_ROLE(holder) {
    HANDLE h = CreateFileW(kConfigPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    char c = h == INVALID_HANDLE_VALUE ? 'n' : 'y';
    testenv::SendToParent(c);
    testenv::ReceiveFromParent(&c);
    CloseHandle(h);
}

// Saves the two records in turn without end, from 's' on.
LUMENFRAME_CHILD_ROLE(saver) {
    CWidgetConfig saver;
    testenv::SendToParent('s');
    for (bool flip = true;; flip = !flip) {
        Apply(saver, flip);
        saver.SaveSettings();
    }
}

class StoreProcessTest : public ::testing::Test {
protected:
    void SetUp() override { m_host = m_root.Host(kConfigHost); }
    testenv::TempDeviceRoot m_root;
    std::filesystem::path m_host;
};

TEST_F(StoreProcessTest, ReaderGetsDefaultsWhileAnotherProcessHoldsTheFile) {
    Snapshot saved;
    {
        CWidgetConfig writer;
        Apply(writer, false);
        ASSERT_EQ(writer.SaveSettings(), 1);
        saved = Take(writer);
    }
    const std::string bytes = ReadBytes(m_host);
    testenv::ChildProcess holder;
    ASSERT_TRUE(holder.Start("holder"));
    char c = 0;
    ASSERT_TRUE(holder.Receive(&c));
    ASSERT_EQ(c, 'y');
    {
        CWidgetConfig reader;
        EXPECT_TRUE(reader.iniFile.lines.empty());
        EXPECT_TRUE(Take(reader) == testsettings::Defaults());
        // A save meanwhile fails and leaves the file as it was.
        Apply(reader, true);
        EXPECT_EQ(reader.SaveSettings(), 0);
    }
    EXPECT_TRUE(holder.Send('r'));
    EXPECT_EQ(holder.Wait(), testenv::ChildProcess::End::Exited);
    EXPECT_EQ(ReadBytes(m_host), bytes);
    CWidgetConfig after;
    EXPECT_TRUE(Take(after) == saved);
}

// Under both rules for moving an open file (the parameter: whether open files move).
class StoreKillTest : public StoreProcessTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        StoreProcessTest::SetUp();
        ASSERT_TRUE(testenv::UseMoveRule(GetParam()));
    }
};

TEST_P(StoreKillTest, KilledSavesLeaveOldOrNewSettings) {
    const Snapshot first = Record(false);
    const Snapshot second = Record(true);
    const Snapshot defaults = testsettings::Defaults();
    {
        CWidgetConfig seed;
        Apply(seed, false);
        ASSERT_EQ(seed.SaveSettings(), 1);
    }
    std::mt19937 rng(42);
    const int rounds = testenv::RepeatCount("LUMENFRAME_STORE_KILLS", 30);
    for (int round = 0; round < rounds; ++round) {
        testenv::ChildProcess saver;
        ASSERT_TRUE(saver.Start("saver"));
        char c = 0;
        ASSERT_TRUE(saver.Receive(&c));
        // Read the file while the saves run, for a random moment, then kill the saver.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20000)(rng));
        do {
            CWidgetConfig reader;  // constructed: reads the file once
            Snapshot got = Take(reader);
            if (reader.iniFile.lines.empty()) {
                EXPECT_TRUE(got == defaults);  // the saver held the file
            } else {
                EXPECT_TRUE(got == first || got == second) << "round " << round;
            }
        } while (std::chrono::steady_clock::now() < until);
        saver.Kill();
        ASSERT_EQ(saver.Wait(), testenv::ChildProcess::End::Killed);

        CWidgetConfig after;
        Snapshot got = Take(after);
        ASSERT_TRUE(got == first || got == second) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(BothMoveRules, StoreKillTest, testenv::MoveRules(),
                         testenv::MoveRuleName);

}  // namespace
