// The widget's actions that leave it: the settings program started from the corner, and
// dialling the picture's number through the modem port (a pseudo-terminal).
#include "tests/widget/modem_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "emulator/device/modem_pty.h"
#include "emulator/shell/widget_host/widget_ids.h"
#include "platform/os/file.h"
#include "platform/os/serial.h"

namespace widgettest {
namespace {

using Probe = CPictureWidgetProbe;

// ---- The configuration cycle ----

class ConfigCycleTest : public WidgetFixture {
protected:
    void InstallConfigProgram() {
        const auto target = Host("widgets/photo/config.exe");
        std::filesystem::copy_file(LUMENFRAME_FAKE_CONFIG, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    bool ConfigProgramRan() { return std::filesystem::exists(Host("widgets/photo/config.ran")); }
};

TEST_F(ConfigCycleTest, CornerDoubleTapRunsTheProgramAndRestartsWithItsSettings) {
    InstallConfigProgram();
    Settings before;
    before.period = 2;
    before.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    CPictureWidget* w = Start(before);
    ASSERT_TRUE(TimerArmed(w));

    // What the settings program will save: another size, one blue picture, no period.
    Settings after;
    after.xGrid = 3;
    after.yGrid = 1;
    after.paths = {Picture("blue", 328, 118, kBlue)};  // fills the new picture area
    ASSERT_TRUE(WriteUtf16File(Host("widgets/photo/config.next"), SettingsText(after)));

    ASSERT_TRUE(m_screen.DoubleTap(w->GetPosX() + 99, w->GetPosY() + 99));
    EXPECT_TRUE(ConfigProgramRan());
    int across = 0, down = 0;
    w->GetGridSize(&across, &down);
    EXPECT_EQ(across, 3);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(Probe::Width(*w), 328);
    EXPECT_EQ(Probe::Height(*w), 118);
    EXPECT_NE(w->GetID(), 0u);
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_TRUE(Shows(w, kBlue));
    // The tile is the host's: it keeps the size and place its host gave it (2 x 2), and
    // shows the new picture from the area's top-left corner; a host that follows the new
    // counts resizes it.
    EXPECT_EQ(w->GetPosX(), kTileX);
    EXPECT_EQ(w->GetPosY(), kTileY);
    EXPECT_EQ(w->GetWidth(), 232);
    EXPECT_EQ(w->GetHeight(), 276);
    EXPECT_TRUE(ScreenAt(kTileX + 10, kTileY + 10, kBlue));
    EXPECT_TRUE(ScreenAt(kTileX + 221, kTileY + 127, kBlue));
    EXPECT_TRUE(ScreenAt(kTileX + 240, kTileY + 60, HostColour()));  // beyond the tile: the host's
    EXPECT_FALSE(TimerArmed(w));  // one picture, no period
    m_screen.Advance(5000);
    EXPECT_TRUE(Shows(w, kBlue));
}

TEST_F(ConfigCycleTest, RestartArmsTheNewPeriod) {
    InstallConfigProgram();
    Settings before;
    before.paths = {Picture("red", 40, 30, kRed)};
    CPictureWidget* w = Start(before);
    EXPECT_FALSE(TimerArmed(w));
    Settings after;
    after.period = 1;
    after.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    ASSERT_TRUE(WriteUtf16File(Host("widgets/photo/config.next"), SettingsText(after)));
    EXPECT_EQ(w->OnLButtonDblClk(0, 0, 0), 0);
    ASSERT_TRUE(ConfigProgramRan());
    ASSERT_TRUE(TimerArmed(w));
    const uint32_t first = Probe::Index(*w);
    m_screen.Advance(1000);
    EXPECT_EQ(Probe::Index(*w), 1 - first);
}

TEST_F(ConfigCycleTest, RestartWithoutAFreeIdLeavesTheWidgetEnded) {
    InstallConfigProgram();
    Settings s;
    s.period = 2;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    CPictureWidget* w = Start(s);
    const uint32_t shown = ShownColour(w);
    ASSERT_TRUE(WriteUtf16File(Host("widgets/photo/config.next"), SettingsText(s)));
    emu::SetWidgetIdLimit(0);
    w->OnLButtonDblClk(0, 5, 5);
    emu::SetWidgetIdLimit(-1);
    ASSERT_TRUE(ConfigProgramRan());
    // Ended: no ID, no timer, the last picture still on show.
    EXPECT_EQ(w->GetID(), 0u);
    EXPECT_EQ(emu::WidgetIdsInUse(), 0);
    m_screen.Advance(6000);
    EXPECT_TRUE(Shows(w, shown));

    // Another widget takes the ID this one held; this one's end must leave it alone.
    CPictureWidget* other = Place(8, 400);
    ASSERT_EQ(other->StartWidget(), 1);
    EXPECT_EQ(emu::WidgetIdsInUse(), 1);
    m_host.RemoveUiWin(w);
    w->EndWidget();
    EXPECT_EQ(emu::WidgetIdsInUse(), 1);
    EXPECT_TRUE(TimerArmed(other));
}

TEST_F(ConfigCycleTest, MissingProgramShowsTheMessageAndChangesNothing) {
    Settings s;
    s.period = 2;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    CPictureWidget* w = Start(s);
    const DWORD id = w->GetID();
    const uint32_t index = Probe::Index(*w);
    // The corner test is signed: points left of or above the widget count as the corner.
    for (POINT at : {POINT{10, 10}, POINT{99, 99}, POINT{-1, 50}, POINT{50, -200}}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
        int result = -1;
        const std::u16string text =
            AnswerMessageBox([&] { result = w->OnLButtonDblClk(0, at.x, at.y); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(text, u"找不到配置程序");
        EXPECT_EQ(m_boxTitle, u"");
        EXPECT_EQ(m_boxOwner, 0u);
        EXPECT_EQ(w->GetID(), id);
        EXPECT_EQ(Probe::Index(*w), index);
        EXPECT_TRUE(TimerArmed(w));
    }
}

// ---- Dialling ----

// Every dial test runs on two ports: one whose driver bounds reads and writes by default,
// and one whose driver blocks a read until its count has arrived and a write until all is
// sent (the device's own default). On both the widget's own time-outs must bring the dial
// back.
enum class PortDriver { Bounding, Blocking };

class DialTest : public ModemFixture, public ::testing::WithParamInterface<PortDriver> {
protected:
    void SetUp() override {
        ModemFixture::SetUp();
        const COMMTIMEOUTS defaults = GetParam() == PortDriver::Bounding
                                          ? COMMTIMEOUTS{10, 0, 100, 0, 3000}
                                          : COMMTIMEOUTS{0, 0, 0, 0, 0};
        ASSERT_TRUE(emu::SetSerialPortDefaultTimeouts(u"COM9:", defaults));
    }

    // A widget showing one picture with this number.
    CPictureWidget* WithNumber(const std::u16string& number) {
        Settings s;
        s.paths = {Picture("red", 40, 30, kRed)};
        s.phones = {number};
        return Start(s);
    }

    void Hold(CPictureWidget* w) {
        ASSERT_TRUE(m_screen.Hold(w->GetPosX() + 116, w->GetPosY() + 138, 700));
    }

};

TEST_P(DialTest, HoldSendsTheExactDialCommand) {
    const struct {
        std::u16string number;
        std::string bytes;
    } cases[] = {
        {u"1234567", std::string("ATD1234567;\r\n")},
        {u"+8613800138000", "ATD+8613800138000;\r\n"},
        {u"\uFF11\uFF13\uFF18\uFF10\uFF10\uFF11\uFF13\uFF18\uFF10\uFF10\uFF10", "ATD13800138000;\r\n"},
        {u"\uFF0B86 (10) 8888-1234", "ATD+861088881234;\r\n"},
        {u"\uFF08010\uFF09\u3000\uFF18\uFF18\uFF18\uFF18\uFF0D1234\uFF0E5", "ATD010888812345;\r\n"},
    };
    for (const auto& c : cases) {
        CPictureWidget* w = WithNumber(c.number);
        Hold(w);
        const std::string got = Received(c.bytes.size());
        EXPECT_EQ(got, c.bytes);
        if (c.number == u"1234567") {
            EXPECT_EQ(got.size(), 13u);
        }
        if (c.number[0] == u'+') {
            EXPECT_EQ(got.substr(0, 6), "ATD+86");
        }
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
}

// In the list's order and shuffled alike, the number of the picture that shows.
TEST_P(DialTest, DialsTheNumberOfThePictureOnShow) {
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kFrame};
    for (int shuffle : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "shuffle " << shuffle);
        Settings s;
        s.shuffle = shuffle;
        s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen),
                   Picture("blue", 40, 30, kBlue), Picture("gold", 40, 30, kFrame)};
        s.phones = {u"111", u"222", u"333", u"444"};
        CPictureWidget* w = Start(s);
        for (int i = 0; i < 6; ++i) {
            const uint32_t index = Probe::Index(*w);
            ASSERT_LT(index, 4u);
            EXPECT_TRUE(Shows(w, colours[index]));
            Hold(w);
            const char digit = static_cast<char>('1' + index);
            EXPECT_EQ(Received(9), "ATD" + std::string(3, digit) + ";\r\n");
            w->ShowNextPicture();
        }
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
}

TEST_P(DialTest, TwoHoldsInARowEachUseAndCloseThePort) {
    CPictureWidget* w = WithNumber(u"10086");
    Hold(w);
    Hold(w);
    EXPECT_EQ(Received(22), "ATD10086;\r\nATD10086;\r\n");
    // The modem gets its 200 ms before the reply is read (device clock).
    const uint64_t before = m_screen.Now();
    CPictureWidget::DialNumber(u"10086", true);
    EXPECT_GE(m_screen.Now() - before, 200u);
    EXPECT_EQ(Received(11), "ATD10086;\r\n");
    // Closed after each dial: the port can be opened again here.
    HANDLE port = CreateFileW(u"COM9:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
}

TEST_P(DialTest, RefusedNumbersLeaveThePortAlone) {
    // The port held elsewhere: had the widget tried it, the message would be the port's.
    HANDLE held = CreateFileW(u"COM9:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Numbers as the settings file can hold them ...
    for (const std::u16string& number :
         {std::u16string(u"110;+CMGS=1"), std::u16string(u"\uFF1B1"), std::u16string(u"12x"),
          std::u16string(u"1\t2")}) {
        CPictureWidget* w = WithNumber(number);
        EXPECT_EQ(AnswerMessageBox([&] { w->OnPressedHold(); }), u"电话号码无效");
        EXPECT_EQ(m_boxTitle, u"");
        EXPECT_EQ(m_boxOwner, 0u);
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
    // ... and line breaks, which only a caller can pass; refused even when no report of an
    // empty number is asked for.
    for (const char16_t* number : {u"123\r\nATH", u"1\n", u"\r"}) {
        EXPECT_EQ(AnswerMessageBox([&] { CPictureWidget::DialNumber(number, false); }),
                  u"电话号码无效");
    }
    CloseHandle(held);
    EXPECT_EQ(Received(), "");
}

TEST_P(DialTest, EmptyNumbersAskForOne) {
    for (const std::u16string& number : {std::u16string(), std::u16string(u" - ")}) {
        CPictureWidget* w = WithNumber(number);
        EXPECT_EQ(AnswerMessageBox([&] { w->OnPressedHold(); }), u"关联电话为空");
        EXPECT_EQ(m_boxTitle, u"");
        EXPECT_EQ(Received(), "");
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
    // Pictures saved without numbers.
    Settings s;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    CPictureWidget* w = Start(s);
    EXPECT_EQ(AnswerMessageBox([&] { w->OnPressedHold(); }), u"关联电话为空");
    // Without reportEmpty, an empty number is quiet (a box would end in Errors()).
    CPictureWidget::DialNumber(u"", false);
    CPictureWidget::DialNumber(u"()", false);
    EXPECT_EQ(Received(), "");
}

TEST_P(DialTest, NoPictureAtTheIndexCountsAsEmpty) {
    ASSERT_TRUE(WriteUtf16File(Host("widgets/photo/config.ini"), u"[photo]\r\ntotal=-1\r\n"));
    g_widgetConfig.Reload();
    CPictureWidget* w = Place();
    ASSERT_EQ(w->StartWidget(), 1);
    EXPECT_EQ(AnswerMessageBox([&] { w->OnPressedHold(); }), u"关联电话为空");
}

TEST_P(DialTest, MissingOrBusyPortIsReported) {
    CPictureWidget* w = WithNumber(u"10086");
    HANDLE held = CreateFileW(u"COM9:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(AnswerMessageBox([&] { w->OnPressedHold(); }), u"无法打开电话端口");
    CloseHandle(held);

    ASSERT_TRUE(emu::SetSerialPortPath(u"COM9:", ""));
    EXPECT_EQ(AnswerMessageBox([&] { w->OnPressedHold(); }), u"无法打开电话端口");
    EXPECT_EQ(m_boxTitle, u"");
    EXPECT_EQ(m_boxOwner, 0u);
    EXPECT_EQ(Received(), "");
}

// Runs a dial on a thread of its own; one that does not come back ends the run (the hung
// call cannot be joined). Returns the host time it took.
std::chrono::milliseconds DialOnItsOwn(const std::u16string& number) {
    const auto start = std::chrono::steady_clock::now();
    auto done = std::async(std::launch::async,
                           [number] { CPictureWidget::DialNumber(number, true); });
    if (done.wait_for(std::chrono::milliseconds(testenv::ScaledMs(30000))) !=
        std::future_status::ready) {
        ADD_FAILURE() << "DialNumber did not return";
        std::_Exit(1);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
}

TEST_P(DialTest, SilentModemDoesNotHoldTheWidget) {
    // Nobody answers on the modem end; the dial must still come back.
    DialOnItsOwn(u"1");
    EXPECT_EQ(Received(7), "ATD1;\r\n");
}

TEST_P(DialTest, AnsweringModemGetsExactlyTheDialString) {
    // The reply is there before the read and shorter than the 512 bytes asked: a read
    // left to wait for its count would never end.
    ASSERT_EQ(write(m_modem->MasterFd(), "\r\nOK\r\n", 6), 6);
    DialOnItsOwn(u"+86 138-0013-8000");
    EXPECT_EQ(Received(20), "ATD+8613800138000;\r\n");
    // The reply was taken off the line by the dial's read.
    char buf[16];
    EXPECT_LE(read(m_modem->MasterFd(), buf, sizeof buf), 0);
}

TEST_P(DialTest, StuckLineHoldsTheDialOnlyForTheWriteBound) {
    // A line the modem no longer empties: filled through the tty itself, so the dial's
    // write cannot go out.
    const int line = open(m_modem->SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(line, 0);
    const std::string block(4096, 'z');
    size_t filled = 0;
    // The terminal moves bytes on towards the modem's side a moment later: full means
    // still full after a pause.
    for (int round = 0; round < 100; ++round) {
        ssize_t n;
        while ((n = write(line, block.data(), block.size())) > 0) filled += static_cast<size_t>(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        n = write(line, block.data(), 64);
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    ASSERT_GT(filled, 0u);
    const std::chrono::milliseconds took = DialOnItsOwn(u"10086");
    // It waited its bound for the line, then gave up (not a speed goal: a hang would be
    // minutes, the driver's own bound 3 s).
    EXPECT_GE(took.count(), 450);
    EXPECT_LT(took.count(), 2500);
    close(line);
}

INSTANTIATE_TEST_SUITE_P(Ports, DialTest,
                         ::testing::Values(PortDriver::Bounding, PortDriver::Blocking),
                         [](const ::testing::TestParamInfo<PortDriver>& info) {
                             return info.param == PortDriver::Blocking ? "BlockingDriver"
                                                                       : "BoundingDriver";
                         });

}  // namespace
}  // namespace widgettest
