// The screen protocol against a real phone: clients that send garbage are disconnected
// with a line in the phone's log while a real app is served on; operations on windows the
// server removed already are races and ignored; the in-process screen and the server give
// the same answers to the same window operations.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "emulator/protocol/message_channel.h"
#include "emulator/protocol/protocol.h"
#include "emulator/protocol/socket_address.h"
#include "emulator/toolkit/in_process_screen.h"
#include "platform/toolkit/win_api.h"
#include "tests/common/phone_harness.h"
#include "tests/common/raw_client.h"

namespace {

namespace proto = emu::screenproto;
using screentest::CountLines;
using screentest::Desc;
using screentest::Frame;
using screentest::PhoneHarness;
using screentest::RawClient;

TEST(ScreenProtocol, BadClientsAreDisconnectedWhileARealAppIsServedOn) {
    PhoneHarness phone({SCREEN_TEST_APP, "Good"});
    ASSERT_TRUE(phone.Connect());
    ASSERT_TRUE(phone.WaitFor("press Good"));
    std::vector<uint8_t> present = proto::Encode(proto::Present{1, 4, 4, 0, 0, 2, 2, {}, "[]"});
    struct Case {
        const char* what;
        bool greet;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"garbage before Hello", false, {0xde, 0xad, 0xbe, 0xef, 1, 0, 0, 0, 7}},
        {"a message before Hello", false, proto::Encode(proto::BringToFront{0x10000})},
        {"an unknown kind", true, Frame(77, {1, 2, 3, 4})},
        {"a cut-short CreateWindow", true, Frame(uint32_t(proto::Kind::CreateWindow), {1, 0, 0})},
        {"bytes left over", true, Frame(uint32_t(proto::Kind::DestroyWindow), {0, 0, 1, 0, 9})},
        {"a boolean that is neither 0 nor 1",
         true, Frame(uint32_t(proto::Kind::FindWindow), {1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"a rectangle no screen holds", true, [] {
             emu::WindowDesc d = Desc(u"W");
             d.rect.right = 2000000000;
             return proto::Encode(proto::CreateWindow{1, d});
         }()},
        {"pixels that do not match their size", true, present},
        {"a frame wider than the screen", true,
         proto::Encode(proto::Present{1, proto::kScreenWidth + 1, 4, 0, 0, 0, 0, {}, "[]"})},
        {"a frame taller than the screen", true,
         proto::Encode(proto::Present{1, 4, proto::kScreenHeight + 1, 0, 0, 0, 0, {}, "[]"})},
        {"a dump longer than any app sends", true,
         proto::Encode(proto::Present{1, 4, 4, 0, 0, 0, 0, {},
                                      std::string(proto::kMaxControlsBytes + 1, ' ')})},
        {"a dirty part past the frame's edge", true,
         proto::Encode(proto::Present{1, 4, 4, 2147483647, 0, 2147483647, 0, {}, "[]"})},
        {"a window ID never handed out", true, proto::Encode(proto::DestroyWindow{0xFFFFFF00u})},
        {"a second Hello", true, proto::Encode(proto::Hello{proto::kVersion, 1})},
        {"a frame announcing more than any message holds", true,
         {uint8_t(proto::Kind::Command), 0, 0, 0, 0, 0, 0, 0x7F}},
        {"a first message longer than a Hello", false,
         Frame(uint32_t(proto::Kind::Hello), std::vector<uint8_t>(proto::kMaxHelloPayload + 1))},
    };
    int taps = 0;
    for (const Case& c : cases) {
        RawClient raw(phone.Root().string());
        if (c.greet) {
            ASSERT_TRUE(raw.Greet()) << c.what;
        }
        raw.SendBytes(c.bytes);
        EXPECT_TRUE(raw.Closed()) << c.what;
        // The real app is still served.
        ASSERT_TRUE(phone.Command("tap 240 400")) << c.what;
        ASSERT_TRUE(phone.WaitFor("taps=" + std::to_string(++taps))) << c.what;
    }
    std::string log = screentest::ReadFile(phone.Out("phone.err"));
    EXPECT_EQ(CountLines(log, "disconnected an app"), std::size(cases)) << log;
    EXPECT_NE(log.find("unknown message kind 77"), std::string::npos) << log;
    EXPECT_NE(log.find("malformed CreateWindow"), std::string::npos) << log;
    EXPECT_NE(log.find("larger than 64 bytes before its Hello"), std::string::npos) << log;
}

TEST(ScreenProtocol, OperationsOnWindowsAlreadyRemovedAreIgnored) {
    PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    RawClient raw(phone.Root().string());
    ASSERT_TRUE(raw.Greet());
    auto owner = raw.Ask(proto::Encode(proto::CreateWindow{1, Desc(u"Owner")}));
    ASSERT_TRUE(owner && *owner != 0);
    uint32_t a = uint32_t(*owner);
    auto owned = raw.Ask(proto::Encode(proto::CreateWindow{2, Desc(u"Owned", a)}));
    ASSERT_TRUE(owned && *owned != 0);
    uint32_t b = uint32_t(*owned);
    raw.SendBytes(proto::Encode(proto::DestroyWindow{a}));  // takes b along
    std::vector<uint8_t> pixels(4 * 4 * 4, 0xFF);
    raw.SendBytes(proto::Encode(proto::SetWindowState{b, Desc(u"Owned", a)}));
    raw.SendBytes(proto::Encode(proto::Present{b, 4, 4, 0, 0, 4, 4, pixels, "[]"}));
    raw.SendBytes(proto::Encode(proto::BringToFront{b}));
    raw.SendBytes(proto::Encode(proto::DestroyWindow{b}));
    // Still connected, and the windows are gone.
    EXPECT_EQ(raw.Ask(proto::Encode(proto::FindWindow{3, true, u"owned", false, u""})), 0);
    EXPECT_EQ(raw.Ask(proto::Encode(proto::IsWindowVisible{4, b})), 0);
    // A window owned by one that is gone cannot be made.
    EXPECT_EQ(raw.Ask(proto::Encode(proto::CreateWindow{5, Desc(u"Late", a)})), 0);
    std::string log = screentest::ReadFile(phone.Out("phone.err"));
    EXPECT_EQ(log.find("disconnected"), std::string::npos) << log;
}

// One run of window operations; every answer and event in one line each, window IDs
// named by the order they were made, so that two screens can be compared.
std::vector<std::string> RunWindowOperations(emu::ScreenLink& link) {
    std::vector<std::string> out;
    std::vector<uint32_t> made;
    auto name = [&made](uint32_t id) {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == id) return "w" + std::to_string(i);
        return id == 0 ? std::string("none") : std::string("unknown");
    };
    auto create = [&](const char16_t* cls, uint32_t owner, const char16_t* title) {
        emu::WindowDesc d = Desc(cls, owner);
        d.title = title;
        uint32_t id = link.CreateWindow(d);
        if (id) made.push_back(id);
        out.push_back("create " + name(id));
        return id;
    };
    auto find = [&](const char16_t* cls, const char16_t* title) {
        std::u16string c = cls ? cls : u"", t = title ? title : u"";
        out.push_back("find " + name(link.FindWindow(cls ? &c : nullptr, title ? &t : nullptr)));
    };
    auto events = [&] {
        find(nullptr, nullptr);  // a round trip: events sent before it have arrived
        emu::ScreenEvent e;
        while (link.PollEvent(&e))
            out.push_back("event " + std::to_string(int(e.kind)) + " " + name(e.window));
    };
    uint32_t main = create(u"CMainWnd", 0, u"Settings");
    uint32_t list = create(u"CListWnd", main, u"");
    uint32_t box = create(u"CBoxWnd", list, u"");
    uint32_t other = create(u"Other", 0, u"");
    create(u"Orphan", 0x7FFF0000u, u"");  // an owner never made
    find(u"cmainwnd", nullptr);
    find(u"CMAINWND", u"settings");
    find(u"CMainWn", nullptr);
    find(nullptr, nullptr);
    out.push_back("show " + std::to_string(link.ShowWindow(main, SW_SHOW)));
    out.push_back("show " + std::to_string(link.ShowWindow(main, SW_SHOW)));
    out.push_back("visible " + std::to_string(link.IsWindowVisible(main)));
    events();
    out.push_back("fore " + std::to_string(link.SetForegroundWindow(list)));
    find(nullptr, nullptr);
    link.BringToFront(other);
    events();
    link.DestroyWindow(main);
    find(u"CBoxWnd", nullptr);
    find(u"CListWnd", nullptr);
    out.push_back("visible " + std::to_string(link.IsWindowVisible(box)));
    out.push_back("show " + std::to_string(link.ShowWindow(box, SW_SHOW)));
    out.push_back("fore " + std::to_string(link.SetForegroundWindow(list)));
    link.SetWindowState(box, Desc(u"CBoxWnd"));  // a race: ignored
    events();
    // Nothing of this app stays on the screen (a phone ending ends the apps it shows).
    link.DestroyWindow(other);
    find(nullptr, nullptr);
    return out;
}

TEST(ScreenRules, TheInProcessScreenAndTheServerAnswerAlike) {
    emu::InProcessScreen local;
    std::vector<std::string> inProcess = RunWindowOperations(local);

    PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    std::string error;
    auto client = emu::ScreenClient::Connect(phone.Root().string(), &error);
    ASSERT_TRUE(client) << error;
    client->SetEndOnLoss(false);
    std::vector<std::string> server = RunWindowOperations(*client);

    EXPECT_EQ(inProcess, server);
    // The rules themselves, once: case-blind search, owned windows going with their owner.
    auto has = [&server](const std::string& line) {
        return std::find(server.begin(), server.end(), line) != server.end();
    };
    EXPECT_TRUE(has("create none"));  // the orphan
    EXPECT_EQ(std::count(server.begin(), server.end(), "find w0"), 2);
    EXPECT_TRUE(has("fore 0"));
}

}  // namespace
