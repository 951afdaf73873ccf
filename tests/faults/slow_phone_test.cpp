// A slow or loaded phone: an app waits for its screen server while the server works,
// however long, and gives up only on a server that has ended or does no work at all,
// naming it and what it waited for. The watch behind it tells work from a stall from an
// end.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "emulator/protocol/process_watch.h"
#include "emulator/protocol/socket_address.h"
#include "emulator/screen/screen_server.h"
#include "emulator/toolkit/screen_client.h"
#include "tests/common/test_env.h"

namespace {

using emu::ProcessWatch;

uint64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Keeps the processor busy for ms milliseconds of wall time.
void Work(uint64_t ms) {
    volatile uint64_t sink = 0;
    for (const uint64_t end = NowMs() + ms; NowMs() < end;)
        for (int i = 0; i < 100000; ++i) sink = sink + uint64_t(i);
}

// A forked child running f, killed and reaped when this goes.
class Forked {
public:
    template <class F>
    explicit Forked(F f) {
        m_pid = fork();
        if (m_pid == 0) {
            f();
            _exit(0);
        }
    }
    ~Forked() {
        if (m_pid <= 0 || m_reaped) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    pid_t Pid() const { return m_pid; }
    // Waits for it to end.
    void Reap() {
        if (m_pid > 0 && !m_reaped) waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

TEST(SlowPhone, TheWatchTellsWorkFromAStallFromAnEnd) {
    constexpr uint64_t kQuietMs = 1000;
    const uint64_t quiet = emu::ScaledMs(kQuietMs);
    Forked worker([] { Work(600000); });
    Forked sleeper([] { pause(); });
    Forked ender([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
    ASSERT_GT(worker.Pid(), 0);
    ASSERT_GT(sleeper.Pid(), 0);
    ASSERT_GT(ender.Pid(), 0);

    const uint64_t start = NowMs();
    ProcessWatch working(worker.Pid(), kQuietMs, start);
    ProcessWatch sleeping(sleeper.Pid(), kQuietMs, start);
    ProcessWatch ending(ender.Pid(), kQuietMs, start);
    uint64_t stalledAt = 0, endedAt = 0;
    for (uint64_t now = start; now - start < 2 * quiet; now = NowMs()) {
        EXPECT_EQ(working.Check(now), ProcessWatch::State::Working) << "after " << now - start << " ms";
        const ProcessWatch::State s = sleeping.Check(now);
        EXPECT_NE(s, ProcessWatch::State::Ended);
        if (s == ProcessWatch::State::Stalled && !stalledAt) stalledAt = now;
        if (ending.Check(now) == ProcessWatch::State::Ended && !endedAt) endedAt = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(ProcessWatch::kSampleMs / 5));
    }
    // The sleeper counts as stalled once the whole quiet spell has passed, not before.
    ASSERT_NE(stalledAt, 0u);
    EXPECT_GE(stalledAt - start, quiet);
    EXPECT_LT(stalledAt - start, 2 * quiet);
    EXPECT_NE(sleeping.Why(NowMs()).find("used no processor time for"), std::string::npos);
    // The ender is seen to end (a zombie not yet reaped counts), well before any spell.
    ASSERT_NE(endedAt, 0u);
    EXPECT_LT(endedAt - start, quiet);
    EXPECT_NE(ending.Why(NowMs()).find("it has ended"), std::string::npos);
    EXPECT_NE(ending.Name().find("(pid " + std::to_string(ender.Pid()) + ")"), std::string::npos);
    // A pid that names no process has ended from the start.
    ender.Reap();
    ProcessWatch gone(ender.Pid(), kQuietMs, NowMs());
    EXPECT_EQ(gone.Check(NowMs()), ProcessWatch::State::Ended);
}

// A screen server of a phone that prepares its device root for workMs after it listens
// (the copies and pictures of a first start on a slow phone), then serves.
void SlowServer(const std::string& root, uint64_t workMs) {
    emu::ScreenServer server;
    std::string error;
    if (!server.Listen(root, &error)) _exit(3);
    Work(workMs);
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        server.AddPollFds(fds);
        poll(fds.data(), fds.size(), -1);
        server.OnPoll(fds);
    }
}

TEST(SlowPhone, AnAppWaitsForAServerAtWorkLongerThanAnyFixedBound) {
    testenv::TempDeviceRoot root;
    // Longer than the ten seconds an app once gave its server.
    constexpr uint64_t kWorkMs = 12000;
    Forked server([&] { SlowServer(root.Path().string(), kWorkMs); });
    ASSERT_GT(server.Pid(), 0);
    std::unique_ptr<emu::ScreenClient> client;
    std::string error;
    const uint64_t start = NowMs();
    // Connected once the socket is there; the hello's answer comes after the work.
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            client = emu::ScreenClient::Connect(root.Path().string(), &error);
            return client != nullptr || error.find("did not answer") != std::string::npos;
        },
        10000));
    ASSERT_NE(client, nullptr) << error;
    client->SetEndOnLoss(false);
    EXPECT_GE(NowMs() - start, kWorkMs - 500);
    // And it is served: a request of its own is answered.
    std::u16string none = u"NoSuchWindow";
    EXPECT_EQ(client->FindWindow(&none, nullptr), 0u);
}

TEST(SlowPhone, AnAppNamesAServerThatStoppedOrEnded) {
    struct Case {
        const char* what;
        bool ends;  // the server takes the connection and ends; else it sleeps for good
        std::vector<std::string> said;  // one of these is in the message
    };
    const std::string quietSpell =
        std::to_string(emu::ScaledMs(emu::ScreenClient::kServerQuietMs) / 1000) + " s";
    const Case cases[] = {
        {"a server that does no work", false, {"used no processor time for " + quietSpell}},
        {"a server that ends", true, {"it has ended", "it closed the connection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::TempDeviceRoot root;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        Forked server([&] {
            emu::ScreenSocket socket;
            std::string error;
            const int fd = socket.Listen(root.Path().string(), &error);
            if (fd < 0) _exit(3);
            if (write(ready[1], "x", 1) != 1) _exit(4);
            if (!c.ends) pause();  // never accepted: the hello waits in the socket's queue
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, -1) != 1 || accept4(fd, nullptr, nullptr, SOCK_CLOEXEC) < 0) _exit(5);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        char x = 0;
        ASSERT_EQ(read(ready[0], &x, 1), 1);
        close(ready[0]);
        close(ready[1]);
        std::string error;
        bool refused = false;
        const uint64_t start = NowMs();
        EXPECT_EQ(emu::ScreenClient::Connect(root.Path().string(), &error, &refused), nullptr);
        const uint64_t took = NowMs() - start;
        EXPECT_TRUE(refused);
        EXPECT_NE(error.find("did not answer this app's hello"), std::string::npos) << error;
        EXPECT_NE(error.find("(pid " + std::to_string(server.Pid()) + ")"), std::string::npos) << error;
        bool named = false;
        for (const std::string& s : c.said) named = named || error.find(s) != std::string::npos;
        EXPECT_TRUE(named) << error;
        const uint64_t quiet = emu::ScaledMs(emu::ScreenClient::kServerQuietMs);
        if (c.ends) {
            EXPECT_LT(took, quiet);
        } else {
            EXPECT_GE(took, quiet - 500);
            EXPECT_LT(took, quiet + emu::ScaledMs(5000));
        }
    }
}

}  // namespace
