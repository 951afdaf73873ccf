// What the screen server holds for its clients is bounded: connections beyond the limits
// are refused (one that never greets gives way), a client past a memory limit is cut off
// while the others are served on, the lines about bad clients are rate-limited, and the
// longest dump an app sends still passes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <regex>
#include <thread>

#include "emulator/screen/screen_server.h"
#include "emulator/toolkit/screen_dump.h"
#include "tests/common/phone_harness.h"
#include "tests/common/raw_client.h"

namespace {

namespace proto = emu::screenproto;
using emu::ScreenServer;
using screentest::CountLines;
using screentest::Desc;
using screentest::PhoneHarness;
using screentest::RawClient;

// The real app still takes taps: `taps` of them so far.
void ExpectServed(PhoneHarness& phone, int* taps) {
    ASSERT_TRUE(phone.Command("tap 240 400"));
    ASSERT_TRUE(phone.WaitFor("taps=" + std::to_string(++*taps)));
}

// A hidden window of this client, or 0: it holds what it is sent but takes no taps.
uint32_t MakeWindow(RawClient& c, uint32_t request) {
    return uint32_t(c.Ask(proto::Encode(proto::CreateWindow{request, Desc(u"Big")})).value_or(0));
}

// A greeted client that takes part in the automation's handshake.
std::unique_ptr<RawClient> Greeted(const std::string& root) {
    auto c = std::make_unique<RawClient>(root);
    EXPECT_TRUE(c->Greet());
    c->ReportIdle();
    return c;
}

// What a window holds for a whole frame and the longest dump.
constexpr size_t kWholeWindow = size_t(proto::kMaxFrameWidth) * proto::kMaxFrameHeight * 4 + proto::kMaxControlsBytes;

// A Present of a whole frame of the screen with a dump of `dump`.
std::vector<uint8_t> WholeFrame(uint32_t window, const std::string& dump) {
    static const std::vector<uint8_t> pixels(size_t(proto::kMaxFrameWidth) * proto::kMaxFrameHeight * 4, 0x80);
    return proto::Encode(proto::Present{window, proto::kMaxFrameWidth, proto::kMaxFrameHeight, 0, 0,
                                        proto::kMaxFrameWidth, proto::kMaxFrameHeight, pixels, dump});
}

// The longest dump the toolkit sends: blanks in an empty array.
std::string LongestDump() {
    std::string dump(proto::kMaxControlsBytes, ' ');
    dump.front() = '[';
    dump.back() = ']';
    return dump;
}

std::string Log(PhoneHarness& phone) { return screentest::ReadFile(phone.Out("phone.err")); }

TEST(ScreenLimits, ConnectionsBeyondTheLimitsAreRefusedAndOneThatNeverGreetsGivesWay) {
    PhoneHarness phone({SCREEN_TEST_APP, "Good"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Good"));
    int taps = 0;

    // Connections that say nothing: one more than may wait for their Hello is refused.
    std::vector<std::unique_ptr<RawClient>> silent;
    for (size_t i = 0; i < ScreenServer::kMaxUngreeted; ++i)
        silent.push_back(std::make_unique<RawClient>(phone.Root().string()));
    {
        RawClient refused(phone.Root().string());
        EXPECT_FALSE(refused.Greet());
    }
    ExpectServed(phone, &taps);
    // Once the first has waited its time, a new connection takes its place.
    std::this_thread::sleep_for(std::chrono::milliseconds(ScreenServer::kHelloWaitMs + 200));
    auto late = std::make_unique<RawClient>(phone.Root().string());
    EXPECT_TRUE(late->Greet());
    EXPECT_TRUE(silent.front()->Closed());
    silent.clear();
    ExpectServed(phone, &taps);

    // Greeted connections up to the limit: the phone's driver, the app, the late one and
    // these; the one past it is refused.
    std::vector<std::unique_ptr<RawClient>> greeted;
    for (size_t i = 0; i < ScreenServer::kMaxClients + 4; ++i) {
        auto c = std::make_unique<RawClient>(phone.Root().string());
        if (!c->Greet()) break;
        greeted.push_back(std::move(c));
    }
    EXPECT_EQ(greeted.size() + 3, ScreenServer::kMaxClients);
    ExpectServed(phone, &taps);
    // One gone, there is room again.
    greeted.pop_back();
    bool again = false;
    for (int i = 0; i < 50 && !again; ++i) {
        again = RawClient(phone.Root().string()).Greet();
        if (!again) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(again);
    const std::string log = Log(phone);
    EXPECT_EQ(CountLines(log, "connections are waiting for their Hello"), 1u) << log;
    EXPECT_EQ(CountLines(log, "no Hello within"), 1u) << log;
    EXPECT_GE(CountLines(log, "apps are connected already"), 1u) << log;
}

// A window larger than the screen sends the part of it that can show, and stays.
TEST(ScreenLimits, AWindowLargerThanTheScreenSendsAFrameOfTheScreen) {
    PhoneHarness phone({SCREEN_TEST_APP, "Huge", "--rect", "0", "30", "900", "1400"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Huge"));
    int taps = 0;
    ExpectServed(phone, &taps);
    ExpectServed(phone, &taps);
    EXPECT_EQ(Log(phone).find("disconnected"), std::string::npos) << Log(phone);
}

TEST(ScreenLimits, AClientPastAMemoryLimitIsCutOffWhileTheOthersAreServed) {
    PhoneHarness phone({SCREEN_TEST_APP, "Good"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Good"));
    int taps = 0;
    const std::string root = phone.Root().string();
    const std::string dump = LongestDump();

    // Messages not yet complete: three clients each hold all but the last byte of the
    // largest frame an app sends, more than all may hold together: the one that holds
    // the most goes, the others complete theirs and are served on.
    ASSERT_LE(2 * (kWholeWindow + 64), ScreenServer::kMaxPending);
    ASSERT_GT(3 * kWholeWindow, ScreenServer::kMaxPending);
    {
        std::vector<std::unique_ptr<RawClient>> clients;
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 0; i < 3; ++i) {
            clients.push_back(Greeted(root));
            uint32_t w = MakeWindow(*clients.back(), 1);
            ASSERT_NE(w, 0u);
            frames.push_back(WholeFrame(w, dump));
            clients.back()->SendBytes({frames.back().begin(), frames.back().end() - 1});
        }
        int answering = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->SendBytes({frames[i].end() - 1, frames[i].end()});
            answering += clients[i]->Answers();
        }
        EXPECT_EQ(answering, 2);
    }
    ExpectServed(phone, &taps);
    std::string log = Log(phone);
    EXPECT_EQ(CountLines(log, "the messages not yet complete of all apps passed"), 1u) << log;

    // One client's windows past its share.
    {
        auto hog = Greeted(root);
        size_t made = 0;
        for (uint32_t w; made < 12 && (w = MakeWindow(*hog, 2)) != 0; ++made) {
            hog->SendBytes(WholeFrame(w, dump));
            if (!hog->Answers()) {
                ++made;
                break;
            }
        }
        EXPECT_FALSE(hog->Answers());
        EXPECT_GT(made * kWholeWindow, ScreenServer::kMaxHeldPerClient);
        EXPECT_LE((made - 1) * kWholeWindow, ScreenServer::kMaxHeldPerClient);
    }
    ExpectServed(phone, &taps);
    log = Log(phone);
    EXPECT_EQ(CountLines(log, "its windows hold"), 1u) << log;

    // All windows together past the total: of two clients, the one holding the most goes.
    {
        auto first = Greeted(root), second = Greeted(root);
        for (int i = 0; i < 4; ++i) {
            uint32_t w = MakeWindow(*first, 3);
            ASSERT_NE(w, 0u);
            first->SendBytes(WholeFrame(w, dump));
        }
        ASSERT_TRUE(first->Answers());
        for (int i = 0; i < 4 && first->Answers(); ++i) {
            uint32_t w = MakeWindow(*second, 4);
            ASSERT_NE(w, 0u);
            second->SendBytes(WholeFrame(w, dump));
        }
        EXPECT_FALSE(first->Answers());
        EXPECT_TRUE(second->Answers());
    }
    ExpectServed(phone, &taps);
    log = Log(phone);
    EXPECT_EQ(CountLines(log, "the windows of all apps passed"), 1u) << log;

    // Windows past a client's number are refused; the client stays.
    {
        auto many = Greeted(root);
        for (size_t i = 0; i < ScreenServer::kMaxWindowsPerClient; ++i)
            ASSERT_NE(many->Ask(proto::Encode(proto::CreateWindow{5, Desc(u"Small")})).value_or(0), 0) << i;
        EXPECT_EQ(many->Ask(proto::Encode(proto::CreateWindow{6, Desc(u"Small")})), 0);
        EXPECT_TRUE(many->Answers());
    }
    ExpectServed(phone, &taps);
}

TEST(ScreenLimits, LinesAboutBadClientsAreRateLimited) {
    PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    const auto start = std::chrono::steady_clock::now();
    constexpr int kBad = 60;
    for (int i = 0; i < kBad; ++i) {
        RawClient bad(phone.Root().string());
        bad.SendBytes({0xde, 0xad, 0xbe, 0xef, 1, 0, 0, 0, 7});
        ASSERT_TRUE(bad.Closed()) << i;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // After a pause, the next line says how many were left out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    {
        RawClient bad(phone.Root().string());
        bad.SendBytes({0xde, 0xad, 0xbe, 0xef, 1, 0, 0, 0, 7});
        ASSERT_TRUE(bad.Closed());
    }
    ASSERT_TRUE(phone.Command("wait 1"));
    const std::string log = Log(phone);
    const size_t shown = CountLines(log, "disconnected an app");
    size_t leftOut = 0;
    const std::regex summary("(\\d+) more lines about bad apps left out");
    for (std::sregex_iterator it(log.begin(), log.end(), summary), end; it != end; ++it)
        leftOut += std::stoul((*it)[1]);
    EXPECT_EQ(shown + leftOut, size_t(kBad + 1)) << log;
    EXPECT_GE(shown, size_t(ScreenServer::kLogBurst)) << log;
    EXPECT_LE(shown, size_t(ScreenServer::kLogBurst) + size_t(seconds + 1.2) + 2) << log;
    EXPECT_GT(leftOut, 0u) << log;
}

// The settings program's longest picture list: 100,000 rows, and the rest of a full
// settings file in phone numbers of 259 control characters (see the settings program's
// own test of it). Its whole dump goes with a whole frame, and the automation finds its
// rows.
TEST(ScreenLimits, TheLongestLegitimateDumpPasses) {
    emu::DumpControl list;
    list.type = "UiListEx";
    list.rect = {0, 30, 480, 655};
    for (int i = 0; i < 100000; ++i) {
        list.texts.push_back(i < 1940 ? std::u16string(259, u'\x01') : std::u16string());
        list.texts.push_back(u"\\widgets\\photo\\sample\\photo.png");
    }
    list.texts[0] = u"10086";
    list.texts[2 * 99999] = u"13900000000";
    list.parts = {{u"10086", {0, 30, 480, 150}}, {list.texts[2], {0, 150, 480, 270}}};
    emu::DumpControl bar;
    bar.type = "UiToolbar_Text";
    bar.rect = {0, 655, 480, 720};
    bar.texts = {u"返回", u"添加"};
    bar.parts = {{u"返回", {0, 655, 160, 720}}, {u"添加", {320, 655, 480, 720}}};
    const std::vector<emu::DumpControl> controls = {list, bar};
    const std::string dump = emu::ControlsJson(controls);
    ASSERT_EQ(dump, emu::ControlsJson(controls, SIZE_MAX)) << "the dump was cut";
    ASSERT_GT(dump.size(), 7000000u);

    PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    auto app = Greeted(phone.Root().string());
    emu::WindowDesc d = Desc(u"CPhotoListWnd");
    d.visible = true;
    const uint32_t w = uint32_t(app->Ask(proto::Encode(proto::CreateWindow{1, d})).value_or(0));
    ASSERT_NE(w, 0u);
    const std::vector<uint8_t> pixels(size_t(480) * 690 * 4, 0xFF);
    for (int frame = 0; frame < 3; ++frame)
        app->SendBytes(proto::Encode(proto::Present{w, 480, 690, 0, 0, 480, 690, pixels, dump}));
    EXPECT_TRUE(app->Answers());
    // Its first row and the bar after the list show; its last row, out of view, is in
    // the dump.
    for (const char* text : {"10086", "添加"})
        EXPECT_TRUE(phone.WaitFor(text, 5000)) << text;
    const std::string path = phone.Out("long.json");
    ASSERT_TRUE(phone.Command("dump " + path));
    const std::string whole = screentest::ReadFile(path);
    EXPECT_GT(whole.size(), dump.size());
    EXPECT_NE(whole.find("\"13900000000\""), std::string::npos);
    EXPECT_TRUE(app->Answers());
    EXPECT_EQ(Log(phone).find("disconnected"), std::string::npos) << Log(phone);
}

}  // namespace
