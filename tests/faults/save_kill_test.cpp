// The settings file across real processes: a saving program killed with SIGKILL at random
// moments, again and again, while another process keeps loading the file as the widget
// reloads it and as the settings program starts. Every kill leaves one of the two saves
// whole, byte for byte, under the file's name or (between the save's two moves) under
// the previous name; every load gives the old or the new settings; and the next save
// completes or undoes the interrupted one and leaves nothing beside the file.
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

#include "emulator/device/exec_wrapper.h"
#include "tests/common/test_env.h"
#include "tests/faults/fault_settings.h"

// This test program's own settings object, as each deliverable holds one.
CWidgetConfig g_widgetConfig;

namespace {

using faults::Record;
using faults::Snapshot;

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the helper program with `args` (it inherits our open descriptors); its stdout
// goes to the pipe *outFd when given.
pid_t StartAgent(std::vector<std::string> args, int* outFd) {
    int out[2] = {-1, -1};
    if (outFd && pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (outFd) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        }
        std::vector<std::string> full{FAULTS_STORE_AGENT};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<std::string> command = emu::WrappedCommand(std::move(full));
        std::vector<char*> argv;
        for (auto& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (outFd) {
        close(out[1]);
        *outFd = out[0];
    }
    return pid;
}

std::string ReadAll(int fd) {
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

TEST(SettingsSaveKill, EveryKillLeavesTheOldOrTheNewFile) {
    testenv::TempDeviceRoot root;
    const std::filesystem::path file = root.Host("widgets/photo/config.ini");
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
        faults::Apply(c, true);
        ASSERT_EQ(c.SaveSettings(), 1);
        bytesSecond = ReadBytes(file);
        faults::Apply(c, false);
        ASSERT_EQ(c.SaveSettings(), 1);
        bytesFirst = ReadBytes(file);
        pairUs = std::max(pairUs, std::chrono::duration<double, std::micro>(
                                      std::chrono::steady_clock::now() - start).count());
    }
    ASSERT_NE(bytesFirst, bytesSecond);

    int readerOut = -1;
    const pid_t reader = StartAgent({"read"}, &readerOut);
    ASSERT_GT(reader, 0);
    // A failed assertion must not leave the reader running.
    struct Reaper {
        pid_t pid;
        bool done = false;
        ~Reaper() {
            if (!done) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{reader};

    std::mt19937 rng(20261218);
    // Microseconds of saving before the kill: up to about two pairs of saves.
    std::uniform_int_distribution<int> pause(0, static_cast<int>(2 * pairUs) + 1000);
    std::string last = bytesFirst;
    int changes = 0, sawFirst = 0, sawSecond = 0, undone = 0, stale = 0;
    const int rounds = testenv::RepeatCount("LUMENFRAME_SAVE_KILLS", 300);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t saver = StartAgent({"save", std::to_string(ready[1])}, nullptr);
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

        // Whole under the name, or, when the name is missing, whole under the previous one.
        const bool named = std::filesystem::exists(file);
        const std::string bytes = ReadBytes(named ? file : previous);
        ASSERT_TRUE(bytes == bytesFirst || bytes == bytesSecond)
            << (named ? "the file" : "the previous file") << ": " << bytes.size()
            << " bytes, neither save (" << bytesFirst.size() << " or " << bytesSecond.size() << ")";
        undone += !named;
        changes += bytes != last;

        // Loaded through the store, as each program loads it. The reader may hold the file
        // this moment: then try again, it lets go at once.
        CWidgetConfig after;
        for (int i = 0; i < 100 && after.iniFile.lines.empty(); ++i) after.Reload();
        ASSERT_FALSE(after.iniFile.lines.empty());
        const Snapshot got = faults::Take(after);
        ASSERT_TRUE(got == (bytes == bytesFirst ? first : second));
        sawFirst += got == first;
        sawSecond += got == second;

        // The next save completes or undoes the killed one, then does its own.
        const bool makeSecond = rng() % 2;
        faults::Apply(after, makeSecond);
        int saved = 0;
        for (int i = 0; i < 100 && !saved; ++i) saved = after.SaveSettings();
        ASSERT_EQ(saved, 1);
        last = ReadBytes(file);
        ASSERT_EQ(last, makeSecond ? bytesSecond : bytesFirst);
        // The previous file stays only when a load opened it in the moment before the
        // save removed it; the save after the next removes it.
        stale += std::filesystem::exists(previous);
        ASSERT_FALSE(std::filesystem::exists(temporary));
    }
    // The saves did run between the kills: the file changed hands.
    EXPECT_GT(changes, 0);

    ASSERT_EQ(kill(reader, SIGTERM), 0);
    const std::string report = ReadAll(readerOut);
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    reaper.done = true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    long reads = 0, held = 0, r1 = 0, r2 = 0, bad = -1;
    ASSERT_EQ(std::sscanf(report.c_str(), "reads %ld held %ld first %ld second %ld bad %ld", &reads,
                          &held, &r1, &r2, &bad),
              5)
        << report;
    EXPECT_EQ(bad, 0) << report;
    EXPECT_GT(r1 + r2, 0) << report;
    std::printf("kills %d within %.0f us of saving, file changed %d times by the killed saves, "
                "%d kills between the two moves, %d previous files held by a load; loads after "
                "kills: %d old-record %d new-record; reader: %s",
                rounds, 2 * pairUs + 1000, changes, undone, stale, sawFirst, sawSecond,
                report.c_str());

    // Nothing of a killed save stays in the way of the next one, nor beside the file.
    CWidgetConfig c;
    faults::Apply(c, true);
    EXPECT_EQ(c.SaveSettings(), 1);
    EXPECT_EQ(ReadBytes(file), bytesSecond);
    EXPECT_FALSE(std::filesystem::exists(previous));
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

}  // namespace
