// Scripts run by lumenframe-phone --script, the refusals of the socket, and the modem.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "emulator/device/device_controls.h"
#include "emulator/device/utf_text.h"
#include "emulator/protocol/protocol.h"
#include "emulator/protocol/socket_address.h"
#include "platform/os/registry.h"
#include "tests/common/phone_harness.h"

namespace {

using screentest::Child;
using screentest::ReadFile;

struct ScriptRun {
    int status;
    std::string out, err;
};

// Runs the phone with the test app and a script; the script is written to the root.
ScriptRun RunScript(const testenv::TempDeviceRoot& root, const std::string& text,
                    const std::string& appArgs = "Form") {
    std::string script = (root.Path() / "test.script").string();
    std::ofstream(script) << text;
    std::string app = (root.Path() / "app.sh").string();
    std::ofstream(app) << "#!/bin/sh\nexec $LUMENFRAME_EXEC_WRAPPER '" << SCREEN_TEST_APP << "' " << appArgs << "\n";
    chmod(app.c_str(), 0755);
    Child phone({LUMENFRAME_PHONE_EXE, "--headless", "--device", root.Path().string(), "--app", app,
                 "--script", script},
                root.Path().string(), (root.Path() / "phone").string());
    int status = phone.Wait(90000);
    return {status, phone.Out(), phone.Err()};
}

DWORD LockValue() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\MiniOneShell", 0, KEY_READ, &key) != 0)
        return 99;
    DWORD value = 99, size = 4;
    RegQueryValueExW(key, u"IsLockState", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return value;
}

TEST(PhoneScript, LocksClosesTheGateAndTypesIntoAField) {
    testenv::TempDeviceRoot root;
    const char* script =
        "# lock, gate, typing\n"
        "lock on\n"
        "gate closed\n"
        "tap 240 300\n"
        "type héllo 世界\n"
        "key backspace\n"
        "waitfor field=héllo 世 10000\n"
        "shot out/screen.png\n"
        "dump out/screen.json\n";
    ScriptRun run = RunScript(root, script, "Form --fields");
    // The folder for the outputs must exist: the script's own folder resolves them.
    ASSERT_NE(run.status, 0) << "writing into a missing folder should fail";
    EXPECT_NE(run.err.find(":8: shot out/screen.png: cannot write"), std::string::npos) << run.err;

    std::filesystem::create_directories(root.Path() / "out");
    run = RunScript(root, script, "Form --fields");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LockValue(), 1u);
    EXPECT_EQ(emu::GetSwitchGateState(), emu::SwitchGateState::Closed);
    std::string png = ReadFile((root.Path() / "out/screen.png").string());
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto dump = emu::JsonValue::Parse(ReadFile((root.Path() / "out/screen.json").string()));
    ASSERT_TRUE(dump);
    const auto& w = dump->Get("windows")->Items().at(0);
    EXPECT_EQ(w.Get("class")->String(), "Form");
    const auto& rect = w.Get("rect")->Items();
    EXPECT_EQ(rect.at(1).Number(), 30);
    EXPECT_EQ(rect.at(3).Number(), 690);

    run = RunScript(root, "lock off\ngate absent\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LockValue(), 0u);
    EXPECT_EQ(emu::GetSwitchGateState(), emu::SwitchGateState::Absent);
}

TEST(PhoneScript, BadLinesFailNamingTheirLine) {
    struct Case {
        const char* script;
        const char* where;
    } cases[] = {
        {"wait 10\n# fine\ntapp 1 2\n", ":3: unknown command 'tapp'"},
        {"tap 1\n", ":1: tap: expected 2 whole numbers"},
        {"wait 1\nlock maybe\n", ":2: lock: expected on or off"},
        {"key nosuchkey\n", ":1: key: unknown key"},
        // Failures while running name their line too.
        {"wait 1\n\nwaitfor no such text 200\nwait 1\n", ":3: waitfor no such text 200: nothing on screen shows"},
        // a part of a text is no match
        {"waitfor press 200\n", ":1: waitfor press 200: nothing on screen shows 'press' after 200 ms"},
        {"taptext nothing here\n", ":1: taptext nothing here: nothing on screen shows"},
    };
    for (const Case& c : cases) {
        testenv::TempDeviceRoot root;
        ScriptRun run = RunScript(root, c.script);
        EXPECT_NE(run.status, 0) << c.script;
        EXPECT_NE(run.err.find(c.where), std::string::npos) << c.script << "\n" << run.err;
    }
}

// The app shows where in its window (at 0, 30) its latest touch ended ("last=X,Y"), so a
// waitfor after each command checks the place the command found.
TEST(PhoneScript, TapsWhatTheScreenShows) {
    testenv::TempDeviceRoot root;
    ScriptRun run = RunScript(root,
                              "waitfor press Form 10000\n"
                              // a field by a label of its own, then by the label beside it
                              "tapfield name\n"
                              "waitfor last=170,220 1000\n"
                              "tapfield phone\n"
                              "waitfor last=240,280 1000\n"
                              // the bar's copy of the button's text, not the button's
                              "tapin Bar press Form\n"
                              "waitfor last=360,630 1000\n"
                              "tapin Button press Form\n"
                              "waitfor last=70,125 1000\n"
                              // points from a control's corner and from a text's place
                              "dbltap 5 6 in Button\n"
                              "waitfor last=25,106 1000\n"
                              "hold 10 20 100 in SingleLineEdit\n"
                              "waitfor last=250,360 1000\n"
                              "drag 10 20 90 30 100 on name\n"
                              "waitfor last=110,230 1000\n"
                              // a row on view whole: nothing to drag
                              "scrollto row 1\n"
                              "waitfor taps=8 1000\n"
                              // typing reaches the field tapped last
                              "type 7\n"
                              "waitfor field=7 1000\n",
                              "Form --fields");
    EXPECT_EQ(run.status, 0) << run.err;

    struct Case {
        const char* script;
        const char* why;
    } refused[] = {
        {"tapfield nobody\n", ":2: tapfield nobody: no edit field on screen is labelled 'nobody'"},
        {"tapfield twin\n", ":2: tapfield twin: 2 edit fields are labelled 'twin'"},
        {"tapin Label press Form\n", "no control of class 'Label' on screen shows 'press Form'"},
        {"tap 5 6 in Slider\n", "no control of class 'Slider' on screen takes a touch at 5 6"},
        // a point beyond the control is no touch on it
        {"tap 150 6 in Button\n", "no control of class 'Button' on screen takes a touch at 150 6"},
        {"tap 2147483647 2147483647 in Button\n", "no control of class 'Button' on screen takes a touch"},
        {"drag 1 1 2 2 50 on no such text\n", "nothing showing 'no such text' on screen takes a touch at 1 1"},
        // the button and the bar both show it: a tap on either would be a guess
        {"taptext press Form\n", "'press Form' shows in 2 places, a tap on one would be a guess: Button (press Form) "
                                 "at 70,155; Bar (press Form) at 360,660"},
        {"drag 10 20 90 30 100 on press Form\n", "'press Form' shows in 2 places that take a touch there"},
        // nothing acts on these
        {"tap 1000 1000\n", ":2: tap 1000 1000: 1000 1000 is off the 480 x 720 screen"},
        {"drag 100 100 100 900 200\n", "100 900 is off the 480 x 720 screen"},
        {"tap 240 10\n", "no window at 240 10 takes the touch"},  // the status bar
        {"type abc\n", ":2: type abc: no edit field has the focus in Form (tap one first: tapfield LABEL): "
                       "the text would go nowhere"},
        {"key backspace\n", "no edit field has the focus in Form"},
        {"scrollto nothing like it\n", "nothing on screen shows 'nothing like it' and no list on screen holds it"},
        // a list that does not move under the drag
        {"scrollto row 3\n", ":2: scrollto row 3: 'row 3' did not come into view: the list stopped moving after 1 drags"},
        {"waitmodem ATD1; 300\n", ":2: waitmodem ATD1; 300: the modem received no line 'ATD1;' within 300 ms "
                                  "(it received nothing)"},
    };
    for (const Case& c : refused) {
        testenv::TempDeviceRoot root;
        ScriptRun run = RunScript(root, std::string("waitfor press Form 10000\n") + c.script, "Form --fields");
        EXPECT_NE(run.status, 0) << c.script;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << c.script << "\n" << run.err;
    }
}

// The settings file in the program's own form: UTF-16 with its mark, CR LF.
void WriteSettings(const std::filesystem::path& root, const std::vector<std::pair<std::string, std::string>>& pictures) {
    std::string text = "[setting]\r\nxGrid=2\r\nyGrid=2\r\ninflate=0\r\nperiod=0\r\n[photo]\r\ntotal=" +
                       std::to_string(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        text += "\r\npath" + std::to_string(i) + "=" + pictures[i].first + "\r\nphone" + std::to_string(i) + "=" +
                pictures[i].second;
    std::string bytes = "\xFF\xFE";
    for (char16_t c : emu::ToUtf16(text)) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    std::ofstream(root / "widgets/photo/config.ini", std::ios::binary | std::ios::trunc) << bytes;
}

// The rows of the front window's list on view: their texts, and whether each is whole
// within the list's part on view.
struct Row {
    std::vector<std::string> texts;
    bool whole;
    double top;
};
std::vector<Row> ListRows(const emu::JsonValue& dump) {
    std::vector<Row> rows;
    for (const auto& c : dump.Get("windows")->Items().at(0).Get("controls")->Items()) {
        if (c.Get("type")->String() != "UiListEx") continue;
        const auto& lr = c.Get("rect")->Items();
        const double top = lr[1].Number(), bottom = top + lr[3].Number();
        for (const auto& p : c.Get("parts")->Items()) {
            Row row;
            if (const auto* texts = p.Get("texts"))
                for (const auto& t : texts->Items()) row.texts.push_back(t.String());
            const auto& r = p.Get("rect")->Items();
            row.whole = r[1].Number() >= top && r[1].Number() + r[3].Number() <= bottom;
            row.top = r[1].Number();
            rows.push_back(row);
        }
    }
    return rows;
}

bool Holds(const std::vector<Row>& rows, const std::string& text, bool whole = true) {
    for (const Row& r : rows)
        if (std::find(r.texts.begin(), r.texts.end(), text) != r.texts.end()) return r.whole || !whole;
    return false;
}

// On the real phone: the settings program's picture list and the file browser, each
// longer than the screen. A row out of view is no match for a tap; scrollto brings it.
TEST(PhoneScript, RowsOutOfViewAreReachedByScrollingOrFail) {
    screentest::PhoneHarness phone(screentest::PhoneHarness::Start::Home, {});
    ASSERT_TRUE(phone.Connect());
    // Made by the first start: the sample photos. Twelve more in a folder of their own, and
    // a list of fourteen rows.
    const std::filesystem::path photos = phone.Root() / "Disk/photo";
    std::filesystem::create_directories(photos / "big");
    std::vector<std::pair<std::string, std::string>> pictures = {{"\\Disk\\photo\\forest.jpg", ""},
                                                                 {"\\Disk\\photo\\meadow.png", ""}};
    for (int i = 1; i <= 12; ++i) {
        std::filesystem::copy_file(photos / "forest.jpg", photos / "big" / ("huge" + std::to_string(i) + ".jpg"));
        pictures.push_back({"\\Disk\\photo\\big\\huge" + std::to_string(i) + ".jpg", ""});
    }
    std::filesystem::copy_file(photos / "night.jpg", photos / "z.heic");
    WriteSettings(phone.Root(), pictures);

    // Commands on the socket start at once: the home screen shows its widget first.
    ASSERT_TRUE(testenv::WaitUntil(
        [&] {
            auto d = phone.Dump();
            return d && d->Get("windows")->Items().size() == 1 &&
                   !d->Get("windows")->Items()[0].Get("controls")->Items().empty();
        },
        60000));
    ASSERT_TRUE(phone.Command("dbltap 40 40 in CPictureWidget"));
    ASSERT_TRUE(phone.WaitFor("预览", 60000));
    ASSERT_TRUE(phone.Command("taptext 图片列表--->"));
    const std::string far = "\\Disk\\photo\\big\\huge10.jpg";
    auto rows = ListRows(*phone.Dump());
    ASSERT_TRUE(Holds(rows, "\\Disk\\photo\\forest.jpg"));
    ASSERT_FALSE(Holds(rows, far, false));
    std::string message;
    EXPECT_FALSE(phone.Command("taptext " + far, &message));
    EXPECT_NE(message.find("nothing on screen shows '" + far + "'; a row of the UiListEx out of view holds it "
                           "(scrollto " + far + " brings it into view)"), std::string::npos) << message;
    // Nothing was tapped: the list is in front as it was.
    auto after = phone.Dump();
    EXPECT_EQ(screentest::WindowClasses(*after).at(0), "MzWndClass");
    EXPECT_TRUE(Holds(ListRows(*after), "\\Disk\\photo\\forest.jpg"));

    ASSERT_TRUE(phone.Command("scrollto " + far));
    EXPECT_TRUE(Holds(ListRows(*phone.Dump()), far));
    // The row is tapped now: its number editor opens, and the number shows in its row.
    ASSERT_TRUE(phone.Command("taptext " + far));
    // The editor opens as the app handles the tap, and typing refuses (doing nothing) until
    // its field has the focus.
    std::string refused;
    ASSERT_TRUE(testenv::WaitUntil([&] { return phone.Command("type 555", &refused); }, 60000)) << refused;
    ASSERT_TRUE(phone.Command("tapin UiToolbar_Text 完成"));
    rows = ListRows(*phone.Dump());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) {
        return r.texts == std::vector<std::string>{"555", far};
    }));
    // A quick drag flings the list on; the next command sees it where it stopped, so that
    // what it taps is where the screen shows it.
    const auto held = phone.Dump();
    ASSERT_TRUE(phone.Command("drag 240 250 240 650 100"));
    const auto flung = phone.Dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(testenv::ScaledMs(700)));
    auto rowTops = [](const emu::JsonValue& d) {
        std::vector<double> tops;
        for (const Row& r : ListRows(d)) tops.push_back(r.top);
        return tops;
    };
    EXPECT_NE(rowTops(*held), rowTops(*flung));
    EXPECT_EQ(rowTops(*flung), rowTops(*phone.Dump()));
    EXPECT_TRUE(Holds(ListRows(*flung), "\\Disk\\photo\\forest.jpg"));

    // The file browser: its rows' names past their mark, the last one out of view.
    ASSERT_TRUE(phone.Command("taptext 添加"));
    ASSERT_TRUE(phone.WaitFor("取消", 60000));
    rows = ListRows(*phone.Dump());
    ASSERT_FALSE(Holds(rows, "\u25CB z.heic", false));
    for (const char* line : {"taptext z.heic", "taptext \u25CB z.heic", "drag 420 40 60 40 400 on z.heic"}) {
        EXPECT_FALSE(phone.Command(line, &message)) << line;
        EXPECT_NE(message.find("z.heic"), std::string::npos) << line << ": " << message;
    }
    ASSERT_TRUE(phone.Command("scrollto z.heic"));
    ASSERT_TRUE(phone.Command("taptext z.heic"));
    ASSERT_TRUE(phone.WaitFor("\u25CF z.heic", 5000));
    ASSERT_TRUE(phone.Command("taptext night.jpg"));
    ASSERT_TRUE(phone.WaitFor("\u25CF night.jpg", 5000));
    // Back to the top, and a text no list holds.
    ASSERT_TRUE(phone.Command("scrollto huge1.jpg"));
    EXPECT_TRUE(Holds(ListRows(*phone.Dump()), "\u25CB huge1.jpg"));
    EXPECT_FALSE(phone.Command("scrollto huge99.jpg", &message));
    EXPECT_NE(message.find("no list on screen holds it"), std::string::npos) << message;
    // Nothing in the browser has the focus: keys go up its owners to the settings form,
    // whose focus is on the button tapped last: typing would go nowhere.
    EXPECT_FALSE(phone.Command("type abc", &message));
    EXPECT_NE(message.find("the focus is on a UiButtonEx of CMainWnd, not on an edit field"), std::string::npos)
        << message;
    EXPECT_FALSE(phone.Command("tap 1000 1000", &message));
    EXPECT_NE(message.find("off the 480 x 720 screen"), std::string::npos) << message;
}

// The phone with its own home screen, a script and the flags given.
ScriptRun RunHome(const testenv::TempDeviceRoot& root, const std::string& text, std::vector<std::string> flags = {}) {
    std::string script = (root.Path() / "home.script").string();
    std::ofstream(script, std::ios::trunc) << text;
    std::vector<std::string> argv = {LUMENFRAME_PHONE_EXE, "--headless", "--device", root.Path().string()};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back("--script");
    argv.push_back(script);
    Child phone(argv, root.Path().string(), (root.Path() / "home").string());
    int status = phone.Wait(90000);
    return {status, phone.Out(), phone.Err()};
}

// The first picture is chosen at random: with --seed every run shows, and so dials, the
// same one, and waitmodem sees what the modem received in its own run only.
TEST(PhoneScript, AFixedSeedDialsTheSameNumberInEveryRun) {
    testenv::TempDeviceRoot root;
    unsetenv("LUMENFRAME_RANDOM_SEED");  // the flag alone fixes it
    ASSERT_EQ(RunHome(root, "quit\n").status, 0);  // the first start makes the sample photos
    WriteSettings(root.Path(), {{"\\Disk\\photo\\sunset.jpg", "111"},
                                {"\\Disk\\photo\\forest.jpg", "222"},
                                {"\\Disk\\photo\\meadow.png", "333"},
                                {"\\Disk\\photo\\night.jpg", "444"}});
    const std::string hold = "hold 116 138 900 in CPictureWidget\n";
    const std::vector<std::string> seed = {"--seed", "12345"};
    // A number no picture has: the command fails, naming what the modem received.
    ScriptRun probe = RunHome(root, hold + "waitmodem ATD999; 3000\n", seed);
    ASSERT_EQ(probe.status, 1);
    const std::string said = "the modem received no line 'ATD999;' within 3000 ms (it received ";
    const size_t at = probe.err.find(said);
    ASSERT_NE(at, std::string::npos) << probe.err;
    const std::string dial = probe.err.substr(at + said.size(), std::string("ATD111;").size());
    ASSERT_TRUE(dial == "ATD111;" || dial == "ATD222;" || dial == "ATD333;" || dial == "ATD444;") << probe.err;
    const std::string log = (root.Path() / ".emulator/modem.log").string();
    for (int run = 0; run < 5; ++run) {
        const size_t before = ReadFile(log).size();
        ScriptRun r = RunHome(root, hold + "waitmodem " + dial + " 20000\n", seed);
        EXPECT_EQ(r.status, 0) << "run " << run << ": " << r.err;
        EXPECT_EQ(ReadFile(log).substr(before), dial + "\r\n") << "run " << run;
    }
    // The log holds the earlier runs' dials; a run that dials nothing sees none of them.
    ScriptRun quiet = RunHome(root, "waitmodem " + dial + " 500\n", seed);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.err.find("(it received nothing)"), std::string::npos) << quiet.err;
    // A seed that is no number is refused.
    EXPECT_EQ(RunHome(root, "quit\n", {"--seed", "-1"}).status, 2);
    EXPECT_EQ(RunHome(root, "quit\n", {"--seed", "4294967296"}).status, 2);
}

TEST(PhoneSocket, RefusesAnotherProtocolVersion) {
    screentest::PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    std::string error;
    int fd = emu::ScreenSocket::Connect(phone.Root().string(), &error);
    ASSERT_GE(fd, 0) << error;
    const auto bytes = emu::screenproto::Encode(
        emu::screenproto::Hello{emu::screenproto::kVersion + 1, uint32_t(getpid())});
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    std::string got;
    char buf[4096];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, testenv::ScaledMs(20000)) > 0) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    close(fd);
    ASSERT_GT(got.size(), 8u);
    emu::screenproto::HelloReply reply;
    ASSERT_TRUE(emu::screenproto::Decode(
        std::span(reinterpret_cast<const uint8_t*>(got.data()) + 8, got.size() - 8), &reply));
    EXPECT_FALSE(reply.accepted);
    EXPECT_EQ(reply.version, emu::screenproto::kVersion);
    EXPECT_NE(reply.message.find("version " + std::to_string(emu::screenproto::kVersion + 1)),
              std::string::npos) << reply.message;
    // The server goes on serving the others.
    EXPECT_TRUE(phone.Command("wait 1"));
}

TEST(PhoneSocket, RefusesAnotherUsersProcess) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    screentest::PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        // The socket's folder is private: another user cannot even reach the socket.
        std::string error;
        auto client = emu::ScreenClient::Connect(phone.Root().string(), &error);
        if (client) _exit(11);
        _exit(error.find("emulator's folder") != std::string::npos ? 0 : 12);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_TRUE(phone.Command("wait 1"));
}

TEST(PhoneModem, LogsEveryByteAndAnswersEachLine) {
    screentest::PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    std::optional<std::string> port = emu::SerialPortPath(u"COM9:");
    ASSERT_TRUE(port);
    std::string sent;
    for (const std::string& dial : {std::string("ATD1234567;\r\n"), std::string("AT+CHUP\rATD+86\x11;\r\n")}) {
        // Each dial opens and closes the port, as the widget does.
        int fd = open(port->c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, dial.data(), dial.size()), ssize_t(dial.size()));
        sent += dial;
        std::string reply;
        char buf[64];
        pollfd p{fd, POLLIN, 0};
        uint64_t deadline = screentest::NowMs() + uint64_t(testenv::ScaledMs(20000));
        while (reply.find("OK\r\n") == std::string::npos && screentest::NowMs() < deadline &&
               poll(&p, 1, 1000) >= 0) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) reply.append(buf, size_t(n));
        }
        EXPECT_NE(reply.find("OK\r\n"), std::string::npos);
        close(fd);
    }
    std::string log;
    testenv::WaitUntil(
        [&] {
            log = ReadFile((phone.Root() / ".emulator/modem.log").string());
            return log.size() >= sent.size();
        },
        10000);
    EXPECT_EQ(log, sent);
    // waitmodem takes whole lines, each once, in the order they came.
    std::string message;
    EXPECT_FALSE(phone.Command("waitmodem ATD1234567 300", &message));
    EXPECT_TRUE(phone.Command("waitmodem ATD1234567; 5000"));
    EXPECT_TRUE(phone.Command("waitmodem AT+CHUP 5000"));
    EXPECT_FALSE(phone.Command("waitmodem ATD1234567; 300", &message));
    EXPECT_NE(message.find("(it received ATD+86"), std::string::npos) << message;
}

}  // namespace

namespace {

TEST(PhoneStart, ASecondPhoneOnTheSameRootEndsAndTouchesNothing) {
    screentest::PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    std::string bg = (phone.Root() / "widgets/photo/bg.png").string();
    std::ofstream(bg, std::ios::trunc) << "left alone";
    // Another spelling of the same folder meets the same phone.
    std::string link = phone.Root().string() + "-link";
    ASSERT_EQ(symlink(phone.Root().c_str(), link.c_str()), 0);
    Child second({LUMENFRAME_PHONE_EXE, "--headless", "--no-home", "--device", link + "/", "--seconds", "1"},
                 phone.Root().string(), phone.Out("second"));
    EXPECT_EQ(second.Wait(60000), 1);
    EXPECT_NE(second.Err().find("a phone already runs"), std::string::npos) << second.Err();
    EXPECT_EQ(ReadFile(bg), "left alone");
    unlink(link.c_str());
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// What the phone ignores is said at its start, once: a picture folder that is a link, a
// linked file beside the widget, and a switch gate an earlier run left closed.
TEST(PhoneStart, SaysWhichLinksItIgnoresAndThatTheGateIsClosed) {
    testenv::TempDeviceRoot root;
    testenv::TempFolder pictures;
    std::ofstream(pictures.Host("a.jpg")) << "jpeg";
    std::filesystem::create_directories(root.Path() / "Disk");
    std::filesystem::create_symlink(pictures.Path(), root.Path() / "Disk/photo");
    const std::string photo = "\\Disk\\photo is a link (to " + pictures.Path().string() + "): the phone has no links";
    // A first start, which would make the sample photos there, names the link and starts.
    ScriptRun run = RunScript(root, "quit\n");
    EXPECT_EQ(run.status, 0) << "a linked picture folder is the user's, not a reason to fail: " << run.err;
    EXPECT_EQ(Count(run.err, photo), 1u) << run.err;

    // A device made by an earlier start.
    std::filesystem::remove(root.Path() / "Disk/photo");
    run = RunScript(root, "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::filesystem::remove_all(root.Path() / "Disk/photo");
    std::filesystem::create_symlink(pictures.Path(), root.Path() / "Disk/photo");
    std::filesystem::create_symlink(pictures.Path() / "a.jpg", root.Path() / "widgets/photo/extra.jpg");
    ASSERT_TRUE(emu::SetSwitchGateState(emu::SwitchGateState::Closed));
    run = RunScript(root, "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(run.err, photo), 1u) << run.err;
    EXPECT_EQ(Count(run.err, "\\widgets\\photo\\extra.jpg is a link"), 1u) << run.err;
    EXPECT_EQ(Count(run.err, "the switch gate is closed"), 1u) << run.err;

    ASSERT_TRUE(emu::SetSwitchGateState(emu::SwitchGateState::Open));
    run = RunScript(root, "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("switch gate"), std::string::npos) << "an open gate is nothing to say: " << run.err;
    EXPECT_EQ(Count(run.err, photo), 1u) << run.err;
}

// A link made while the phone runs is said as soon as it is made, and a path only once.
TEST(PhoneStart, SaysOfALinkMadeWhileItRunsOncePerPath) {
    screentest::PhoneHarness phone;
    ASSERT_TRUE(phone.Connect());
    testenv::TempFolder pictures;
    std::ofstream(pictures.Host("a.jpg")) << "jpeg";
    const auto photo = phone.Root() / "Disk/photo";
    auto told = [&](const std::string& part) {
        uint64_t deadline = screentest::NowMs() + uint64_t(testenv::ScaledMs(10000));
        while (screentest::NowMs() < deadline) {
            if (phone.Phone().Err().find(part) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    std::filesystem::create_symlink(pictures.Path() / "a.jpg", photo / "linked.jpg");
    EXPECT_TRUE(told("\\Disk\\photo\\linked.jpg is a link")) << phone.Phone().Err();
    std::filesystem::remove(photo / "linked.jpg");
    std::filesystem::create_symlink(pictures.Path() / "a.jpg", photo / "linked.jpg");
    std::filesystem::create_symlink(pictures.Path() / "a.jpg", photo / "second.jpg");
    EXPECT_TRUE(told("\\Disk\\photo\\second.jpg is a link")) << phone.Phone().Err();
    EXPECT_EQ(Count(phone.Phone().Err(), "\\Disk\\photo\\linked.jpg is a link"), 1u) << phone.Phone().Err();
}

}  // namespace

namespace {

// The flags --help lists are those of the README's table, in the same order.
TEST(PhoneStart, HelpListsTheFlagsOfTheReadme) {
    testenv::TempDeviceRoot root;
    Child phone({LUMENFRAME_PHONE_EXE, "--help"}, root.Path().string(), (root.Path() / "help").string());
    ASSERT_EQ(phone.Wait(30000), 0) << phone.Err();
    auto flags = [](const std::string& text, const std::string& lead) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(lead, 0) != 0) continue;
            size_t end = line.find_first_of(" `", lead.size());
            out.push_back(line.substr(lead.size(), end - lead.size()));
        }
        return out;
    };
    std::vector<std::string> help = flags(phone.Out(), "  --");
    std::string readme = ReadFile(LUMENFRAME_README);
    size_t table = readme.find("Flags of `lumenframe-phone`");
    ASSERT_NE(table, std::string::npos);
    std::vector<std::string> listed = flags(readme.substr(table), "| `--");
    ASSERT_GE(help.size(), 5u) << phone.Out();
    EXPECT_EQ(help, listed) << phone.Out();
}

// --seconds: runs that long, saves the screen, prints the file's path, exits 0; with a
// display (here SDL's dummy driver, asked for by name) through the window's code too.
TEST(PhoneStart, SecondsSavesAScreenshotAndPrintsItsPath) {
    for (bool window : {false, true}) {
        testenv::TempDeviceRoot root;
        std::string app = (root.Path() / "app.sh").string();
        std::ofstream(app) << "#!/bin/sh\nexec $LUMENFRAME_EXEC_WRAPPER '" << SCREEN_TEST_APP << "' Seconds\n";
        chmod(app.c_str(), 0755);
        std::vector<std::string> argv = {LUMENFRAME_PHONE_EXE, "--device", root.Path().string(),
                                         "--app", app, "--seconds", "2"};
        const char* display = std::getenv("DISPLAY");
        std::string savedDisplay = display ? display : "";
        if (window) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("DISPLAY", ":0", 1);
        } else {
            argv.push_back("--headless");
        }
        Child phone(argv, root.Path().string(), (root.Path() / "phone").string());
        unsetenv("SDL_VIDEODRIVER");
        if (display) setenv("DISPLAY", savedDisplay.c_str(), 1);
        else unsetenv("DISPLAY");
        EXPECT_EQ(phone.Wait(60000), 0) << phone.Err();
        // Named as every screenshot: shot-<date>-<time>.png in the shots folder.
        std::string out = phone.Out();
        std::string folder = (root.Path() / ".emulator/shots/shot-").string();
        ASSERT_EQ(out.rfind(folder, 0), 0u) << out;
        std::string name = out.substr(folder.size());
        EXPECT_EQ(name.size(), std::string("20261218-205716.png\n").size()) << out;
        EXPECT_EQ(name.substr(8, 1), "-") << out;
        EXPECT_EQ(name.substr(15), ".png\n") << out;
        std::string path = out.substr(0, out.size() - 1);
        std::string png = ReadFile(path);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // 480 x 720: the phone's screen only, whatever shows beside it.
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\xE0\0\0\x02\xD0", 8));
        // A phone built without SDL2 has no window to open and says so.
        if (window) {
            const bool headless = phone.Err().find("no display") != std::string::npos;
            const bool saysWhy = phone.Err().find("built without SDL2") != std::string::npos;
            EXPECT_EQ(headless, !LUMENFRAME_SDL) << phone.Err();
            EXPECT_EQ(saysWhy, !LUMENFRAME_SDL) << phone.Err();
        }
    }
}

}  // namespace
