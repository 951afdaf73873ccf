// The widget hosted on a test window: lifecycle, composition by pixels, rotation, the lock
// state, the switch gate and the double-tap outside the corner.
#include "tests/widget/widget_fixture.h"

#include <cstdlib>

#include "emulator/shell/widget_host/widget_ids.h"
#include "platform/os/file.h"
#include "platform/os/time.h"

namespace widgettest {
namespace {

using Probe = CPictureWidgetProbe;

using PictureWidgetTest = WidgetFixture;

bool Within(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

struct GeometryCase {
    int cells;
    int photoW, photoH;
    int border;
    RECT fitted;  // where the photo (border 0) or the frame (border set) goes
};

TEST_F(PictureWidgetTest, ComposesTheGeometryTable) {
    const GeometryCase cases[] = {
        {2, 800, 600, 0, {0, 48, 212, 207}},
        {2, 800, 600, 5, {0, 48, 212, 207}},
        {2, 600, 800, 0, {10, 0, 202, 256}},
        {2, 100, 50, 0, {0, 75, 212, 181}},
        {1, 212, 256, 0, {0, 1, 96, 116}},
        {2, 212, 256, 0, {0, 0, 212, 256}},
        {3, 600, 800, 12, {16, 0, 311, 394}},
        // Thin pictures: a line of one pixel, not nothing.
        {2, 4000, 1, 0, {0, 127, 212, 128}},
        {2, 1, 4000, 0, {105, 0, 106, 256}},
    };
    for (const GeometryCase& c : cases) {
        const std::string name = std::to_string(c.cells) + " cells, photo " +
                                 std::to_string(c.photoW) + "x" + std::to_string(c.photoH) +
                                 ", border " + std::to_string(c.border);
        SCOPED_TRACE(name);
        Settings s;
        s.xGrid = s.yGrid = c.cells;
        s.inflate = c.border;
        s.paths = {Picture("p" + std::to_string(c.photoW) + "x" + std::to_string(c.photoH), c.photoW,
                           c.photoH, kRed)};
        CPictureWidget* w = Start(s);
        ASSERT_TRUE(Probe::HasCanvas(*w));
        const int W = c.cells * 116 - 20, H = c.cells * 138 - 20;
        ASSERT_EQ(Probe::Width(*w), W);
        ASSERT_EQ(Probe::Height(*w), H);
        RECT photo = c.fitted;
        if (c.border)
            photo = {c.fitted.left + c.border, c.fitted.top + c.border,
                     c.fitted.right - c.border, c.fitted.bottom - c.border};
        // The photo exactly in its place, the frame's band around it when there is a border,
        // the background elsewhere; on the screen, inside the tile's 10-pixel margin.
        ExpectTile(
            w,
            [&](int x, int y) {
                if (Within(photo, x, y)) return kRed;
                return Within(c.fitted, x, y) ? kFrame : kBackground;
            },
            name);
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
        m_screen.RunUntilIdle();
    }
}

TEST_F(PictureWidgetTest, PhotoWithExifOrientationIsFittedUpright) {
    // Stored 60 x 40, red on the left and green on the right; orientation 6 shows it turned
    // a quarter clockwise: 40 x 60, red on top.
    ASSERT_TRUE(WriteJpeg(Host("Disk/photo/turned.jpg"), 60, 40, 95,
                          [](int x, int) { return x < 30 ? 0xD02020u : 0x20C040u; }, 6));
    Settings s;
    s.paths = {u"\\Disk\\photo\\turned.jpg"};
    CPictureWidget* w = Start(s);
    // 40 x 60 upright into 212 x 256: 170 x 256 at (21, 0, 191, 256).
    EXPECT_TRUE(CanvasAt(w, 106, 40, kRed, 40));
    EXPECT_TRUE(CanvasAt(w, 106, 216, kGreen, 40));
    EXPECT_TRUE(CanvasAt(w, 23, 40, kRed, 40));
    EXPECT_TRUE(CanvasAt(w, 188, 216, kGreen, 40));
    EXPECT_TRUE(CanvasAt(w, 18, 128, kBackground, 40));
    EXPECT_TRUE(CanvasAt(w, 194, 128, kBackground, 40));
    EXPECT_TRUE(ScreenAt(kTileX + 10 + 106, kTileY + 10 + 40, kRed, 40));
}

TEST_F(PictureWidgetTest, BorderWiderThanThePhotoDrawsOnlyTheFrame) {
    for (int border : {80, 106, 150, 100000, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(testing::Message() << "border " << border);
        Settings s;
        s.inflate = border;
        s.paths = {Picture("wide", 800, 600, kRed)};
        CPictureWidget* w = Start(s);
        // The fitted rectangle (0, 48, 212, 207) holds the frame, and no photo anywhere.
        ExpectTile(w, [](int, int y) { return y >= 48 && y < 207 ? kFrame : kBackground; },
                   "frame only");
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
}

TEST_F(PictureWidgetTest, ThinPictureUnderABorderLeavesTheFrameAlone) {
    // Fitted one pixel high, the photo has no room inside any border: the frame's line shows.
    Settings s;
    s.inflate = 1;
    s.paths = {Picture("thin", 4000, 1, kRed)};
    CPictureWidget* w = Start(s);
    ExpectTile(w, [](int, int y) { return y == 127 ? kFrame : kBackground; }, "frame line");
}

TEST_F(PictureWidgetTest, FrameNotLoadedLeavesTheBandBareAndStillShrinksThePhoto) {
    // 800 x 600 in 2 x 2 cells fits (0, 48, 212, 207); a border of 5 puts the photo at
    // (5, 53, 207, 202). Without a loaded frame the band shows the background.
    const struct {
        const char* name;
        bool frameFile;
        bool borderAtStart;
    } cases[] = {{"frame.png missing", false, true},
                 {"border 0 at start, set by another widget's reload", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.frameFile) std::filesystem::remove(Host("widgets/photo/frame.png"));
        Settings s;
        s.inflate = c.borderAtStart ? 5 : 0;
        s.paths = {Picture("wide", 800, 600, kRed), Picture("wide2", 800, 600, kRed)};
        CPictureWidget* w = Start(s);
        if (!c.borderAtStart) {
            s.inflate = 5;
            ASSERT_TRUE(WriteSettings(m_root.Path(), s));
            ASSERT_EQ(Place(8, 400)->StartWidget(), 1);
            ASSERT_EQ(g_widgetConfig.borderWidth, 5);
            w->ShowNextPicture();
        }
        EXPECT_FALSE(Probe::HasFrame(*w));
        ExpectCanvas(
            w, [](int x, int y) { return Within({5, 53, 207, 202}, x, y) ? kRed : kBackground; },
            "bare band");
        for (auto& other : m_widgets) {
            m_host.RemoveUiWin(other.get());
            other->EndWidget();
        }
        m_widgets.clear();
        ASSERT_TRUE(WriteSolidPng(Host("widgets/photo/frame.png"), 32, 32, kFrame));
    }
}

TEST_F(PictureWidgetTest, EveryChangeReadsTheFilesAnew) {
    Settings s;
    s.paths = {Picture("only", 40, 30, kRed)};
    CPictureWidget* w = Start(s);
    EXPECT_TRUE(Shows(w, kRed));
    EXPECT_TRUE(CanvasAt(w, 106, 10, kBackground));
    // The same one picture, redrawn from what the files hold now.
    Picture("only", 40, 30, kBlue);
    ASSERT_TRUE(WriteSolidPng(Host("widgets/photo/bg.png"), 444, 532, kGreen));
    w->ShowNextPicture();
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_TRUE(Shows(w, kBlue));
    EXPECT_TRUE(CanvasAt(w, 106, 10, kGreen));
}

TEST_F(PictureWidgetTest, CellCountsSizeTheAreaAndTheTile) {
    for (int across = 1; across <= 4; ++across) {
        const int down = 5 - across;
        SCOPED_TRACE(testing::Message() << across << " x " << down);
        const int W = across * 116 - 20, H = down * 138 - 20;
        Settings s;
        s.xGrid = across;
        s.yGrid = down;
        s.paths = {Picture("exact" + std::to_string(across), W, H, kBlue)};
        CPictureWidget* w = Start(s, 0, 0);
        int a = 0, d = 0;
        w->GetGridSize(&a, &d);
        EXPECT_EQ(a, across);
        EXPECT_EQ(d, down);
        EXPECT_EQ(w->GetWidth(), across * 116);
        EXPECT_EQ(w->GetHeight(), down * 138);
        EXPECT_EQ(Probe::Width(*w), W);
        EXPECT_EQ(Probe::Height(*w), H);
        // The photo of exactly the area's size fills it, and the tile shows exactly it.
        ExpectTile(w, [](int, int) { return kBlue; }, "exact photo");
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
        m_screen.RunUntilIdle();
    }
}

TEST_F(PictureWidgetTest, FreshWidgetHoldsNothingAndReportsLoadedCells) {
    Settings s;
    s.xGrid = 3;
    s.yGrid = 1;
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    g_widgetConfig.Reload();
    CPictureWidget w;
    int a = 0, d = 0;
    w.GetGridSize(&a, &d);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(Probe::Width(w), 0);
    EXPECT_EQ(Probe::Height(w), 0);
    EXPECT_EQ(Probe::Index(w), 0u);
    EXPECT_FALSE(Probe::HasCanvas(w));
}

// A host asks GetGridSize before it places the widget. Not started, the widget reads the
// settings anew, so counts saved after the library's load (a second preview) are the ones
// a host gets; started, it answers its start's counts without reading a file, whatever
// the file or another widget's reload hold since. Its tile is never its own to resize.
TEST_F(PictureWidgetTest, GridSizeIsTheFileUntilStartedThenTheStartsCounts) {
    auto gridSize = [](CPictureWidget* w) {
        int a = 0, d = 0;
        w->GetGridSize(&a, &d);
        return std::make_pair(a, d);
    };
    Settings s;
    s.xGrid = 1;
    s.yGrid = 1;
    s.paths = {Picture("red", 40, 30, kRed)};
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    g_widgetConfig.Reload();
    s.xGrid = 4;
    s.yGrid = 2;
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));  // saved after the load

    CPictureWidget* w = Place();
    EXPECT_EQ(gridSize(w), std::make_pair(4, 2));
    EXPECT_EQ(w->GetWidth(), 464);
    EXPECT_EQ(w->GetHeight(), 276);
    ASSERT_EQ(w->StartWidget(), 1);

    s.xGrid = 1;
    s.yGrid = 3;
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    EXPECT_EQ(gridSize(w), std::make_pair(4, 2));
    g_widgetConfig.Reload();  // as another widget's start would
    EXPECT_EQ(gridSize(w), std::make_pair(4, 2));

    m_host.RemoveUiWin(w);
    w->EndWidget();
    EXPECT_EQ(gridSize(w), std::make_pair(1, 3));
    m_host.AddUiWin(w);
    ASSERT_EQ(w->StartWidget(), 1);
    EXPECT_EQ(gridSize(w), std::make_pair(1, 3));
    EXPECT_EQ(Probe::Width(*w), 96);
    EXPECT_EQ(Probe::Height(*w), 394);
    EXPECT_EQ(w->GetWidth(), 464);
    EXPECT_EQ(w->GetHeight(), 276);
}

TEST_F(PictureWidgetTest, NoFreeIdStartsNothing) {
    Settings s;
    s.xGrid = 3;
    s.period = 2;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    g_widgetConfig.Reload();
    CPictureWidget* w = Place();
    s.xGrid = 1;
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    emu::SetWidgetIdLimit(0);
    EXPECT_EQ(w->StartWidget(), 0);
    emu::SetWidgetIdLimit(-1);
    EXPECT_EQ(w->GetID(), 0u);
    EXPECT_EQ(g_widgetConfig.cellsAcross, 3);  // no reload
    EXPECT_EQ(Probe::Width(*w), 0);
    EXPECT_EQ(Probe::Height(*w), 0);
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_FALSE(Probe::HasCanvas(*w));
    EXPECT_FALSE(Probe::HasPhoto(*w));
    EXPECT_EQ(emu::WidgetIdsInUse(), 0);
    w->EndWidget();  // ending a widget that never started gives nothing back
    EXPECT_EQ(emu::WidgetIdsInUse(), 0);
}

TEST_F(PictureWidgetTest, StartPositionWithOnePicture) {
    Settings s;
    s.period = 3;
    s.paths = {Picture("red", 40, 30, kRed)};
    CPictureWidget* w = Start(s);
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_TRUE(Shows(w, kRed));
    EXPECT_FALSE(TimerArmed(w));
}

TEST_F(PictureWidgetTest, FirstPictureIsTheOneAfterTheDrawnPosition) {
    Settings s;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    const uint32_t colours[] = {kRed, kGreen};
    bool seen[2] = {false, false};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        emu::SetFixedRandomSeed(seed);
        std::srand(0);
        const unsigned drawn = static_cast<unsigned>(std::rand()) % 2;
        CPictureWidget* w = Start(s);
        EXPECT_EQ(Probe::Index(*w), (drawn + 1) % 2) << "seed " << seed;
        EXPECT_TRUE(Shows(w, colours[(drawn + 1) % 2]));
        seen[(drawn + 1) % 2] = true;
        m_host.RemoveUiWin(w);
        w->EndWidget();
        m_widgets.clear();
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "the seeds drew only one position";
}

TEST_F(PictureWidgetTest, RestartDrawsANewPositionAndRereads) {
    Settings s;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    CPictureWidget* w = Start(s);
    const DWORD firstId = w->GetID();
    EXPECT_NE(firstId, 0u);
    const uint32_t shown = ShownColour(w);
    EXPECT_TRUE(Shows(w, Probe::Index(*w) ? kGreen : kRed));
    w->EndWidget();
    EXPECT_TRUE(Shows(w, shown));  // the canvas keeps the last picture

    s.xGrid = 4;
    s.paths = {Picture("blue", 40, 30, kBlue)};
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    ASSERT_EQ(w->StartWidget(), 1);
    EXPECT_EQ(Probe::Width(*w), 444);
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_TRUE(Shows(w, kBlue));
}

TEST_F(PictureWidgetTest, TimerArmedOnlyForSeveralPicturesAndAPeriod) {
    const struct {
        int pictures;
        int period;
        bool armed;
    } cases[] = {{2, 2, true}, {3, 1, true}, {2, 0, false}, {2, -5, false}, {1, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures, period " << c.period);
        Settings s;
        s.period = c.period;
        for (int i = 0; i < c.pictures; ++i)
            s.paths.push_back(Picture("c" + std::to_string(i), 40, 30, i % 2 ? kGreen : kRed));
        CPictureWidget* w = Start(s);
        EXPECT_EQ(TimerArmed(w), c.armed);
        m_host.RemoveUiWin(w);
        w->EndWidget();
        EXPECT_FALSE(TimerArmed(w));
        m_widgets.clear();
    }
    // No pictures at all (a negative total): no timer, no canvas.
    ASSERT_TRUE(WriteUtf16File(Host("widgets/photo/config.ini"),
                               u"[setting]\r\nperiod=2\r\n[photo]\r\ntotal=-1\r\n"));
    g_widgetConfig.Reload();
    CPictureWidget* w = Place();
    ASSERT_EQ(w->StartWidget(), 1);
    EXPECT_FALSE(TimerArmed(w));
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_FALSE(Probe::HasCanvas(*w));
    m_screen.Advance(5000);
    EXPECT_FALSE(Probe::HasCanvas(*w));
}

class RotationTest : public PictureWidgetTest {
protected:
    void SetUp() override {
        PictureWidgetTest::SetUp();
        Settings s;
        s.period = 2;
        s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
        m_w = Start(s);
        ASSERT_TRUE(TimerArmed(m_w));
    }
    uint32_t Index() const { return Probe::Index(*m_w); }
    // The screen shows the picture at the widget's index.
    void ExpectShowing(uint32_t index) {
        EXPECT_EQ(Index(), index);
        const uint32_t colour = index ? kGreen : kRed;
        EXPECT_TRUE(Shows(m_w, colour));
        EXPECT_TRUE(ScreenAt(m_w->GetPosX() + 116, m_w->GetPosY() + 138, colour));
    }
    CPictureWidget* m_w = nullptr;
};

TEST_F(RotationTest, TicksChangeThePictureEveryPeriod) {
    const uint32_t first = Index();
    m_screen.Advance(1999);
    ExpectShowing(first);
    m_screen.Advance(1);
    ExpectShowing(1 - first);
    m_screen.Advance(2000);
    ExpectShowing(first);
}

TEST_F(RotationTest, TicksWithOtherIdsAreIgnored) {
    const uint32_t first = Index();
    EXPECT_EQ(m_w->OnTimer(m_w->GetID() + 1), 0);
    EXPECT_EQ(m_w->OnTimer(0), 0);
    ExpectShowing(first);
    // Another timer of the host window reaches the widget too.
    SetTimer(m_host.m_hWnd, m_w->GetID() + 7, 300, nullptr);
    m_screen.Advance(1500);
    ExpectShowing(first);
    KillTimer(m_host.m_hWnd, m_w->GetID() + 7);
    EXPECT_EQ(m_w->OnTimer(m_w->GetID()), 0);
    ExpectShowing(1 - first);
}

TEST_F(RotationTest, LockedShellHoldsThePicture) {
    const uint32_t first = Index();
    ASSERT_TRUE(emu::SetShellLocked(true));
    EXPECT_TRUE(CPictureWidget::IsShellLocked());
    m_screen.Advance(4000);
    ExpectShowing(first);
    EXPECT_TRUE(TimerArmed(m_w));  // the tick is ignored, the timer keeps running

    ASSERT_TRUE(emu::SetShellLocked(false));
    EXPECT_FALSE(CPictureWidget::IsShellLocked());
    m_screen.Advance(2000);
    ExpectShowing(1 - first);

    ASSERT_TRUE(emu::SetShellLocked(true));
    m_screen.Advance(2000);
    ExpectShowing(1 - first);
    ASSERT_TRUE(emu::ClearShellLockState());  // value absent: unlocked
    EXPECT_FALSE(CPictureWidget::IsShellLocked());
    m_screen.Advance(2000);
    ExpectShowing(first);
}

TEST_F(RotationTest, SwitchGateOpenClosedAbsent) {
    const uint32_t first = Index();
    ASSERT_TRUE(emu::SetSwitchGateState(emu::SwitchGateState::Closed));
    EXPECT_EQ(CPictureWidget::QuerySwitchGate(), 0);
    m_w->ShowNextPicture();
    ExpectShowing(first);
    m_screen.Advance(2000);
    ExpectShowing(first);

    ASSERT_TRUE(emu::SetSwitchGateState(emu::SwitchGateState::Absent));
    EXPECT_EQ(CPictureWidget::QuerySwitchGate(), -1);
    EXPECT_EQ(CPictureWidget::OpenSwitchGateDevice(), INVALID_HANDLE_VALUE);
    m_screen.Advance(2000);
    ExpectShowing(1 - first);

    ASSERT_TRUE(emu::SetSwitchGateState(emu::SwitchGateState::Open));
    EXPECT_EQ(CPictureWidget::QuerySwitchGate(), 1);
    HANDLE gate = CPictureWidget::OpenSwitchGateDevice();
    EXPECT_NE(gate, INVALID_HANDLE_VALUE);
    CloseHandle(gate);
    m_screen.Advance(2000);
    ExpectShowing(first);
}

TEST_F(RotationTest, PeriodTurnedOffByAnotherWidgetsReload) {
    const uint32_t first = Index();
    Settings s;
    s.period = 0;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    ASSERT_TRUE(WriteSettings(m_root.Path(), s));
    CPictureWidget* other = Place(8, 400);
    ASSERT_EQ(other->StartWidget(), 1);  // reloads the shared settings
    EXPECT_NE(other->GetID(), m_w->GetID());
    EXPECT_FALSE(TimerArmed(other));
    EXPECT_TRUE(TimerArmed(m_w));
    m_screen.Advance(2000);  // one last change, and the timer stops
    ExpectShowing(1 - first);
    EXPECT_FALSE(TimerArmed(m_w));
    m_screen.Advance(6000);
    ExpectShowing(1 - first);
}

TEST_F(RotationTest, DoubleTapOutsideTheCornerAdvancesAndRestartsThePeriod) {
    for (POINT at : {POINT{100, 0}, POINT{0, 100}, POINT{200, 250}}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
        const uint32_t before = Index();
        m_screen.Advance(1500);
        ExpectShowing(before);
        const uint64_t tapped = m_screen.Now();
        ASSERT_TRUE(m_screen.DoubleTap(m_w->GetPosX() + at.x, m_w->GetPosY() + at.y));
        ExpectShowing(1 - before);
        // The period runs afresh from the tap: nothing at the old deadline.
        m_screen.Advance(tapped + 1900 - m_screen.Now());
        ExpectShowing(1 - before);
        m_screen.Advance(500);
        ExpectShowing(before);
    }
}

TEST_F(PictureWidgetTest, DoubleTapArmsTheTimerForOnePicture) {
    Settings s;
    s.period = 2;
    s.paths = {Picture("red", 40, 30, kRed)};
    CPictureWidget* w = Start(s);
    EXPECT_FALSE(TimerArmed(w));
    ASSERT_TRUE(m_screen.DoubleTap(w->GetPosX() + 150, w->GetPosY() + 150));
    EXPECT_TRUE(TimerArmed(w));
    m_screen.Advance(4100);
    EXPECT_EQ(Probe::Index(*w), 0u);
    EXPECT_TRUE(Shows(w, kRed));
}

TEST_F(PictureWidgetTest, MissingPhotoLeavesTheBareBackground) {
    Settings s;
    s.paths = {u"\\Disk\\photo\\gone.png", Picture("red", 40, 30, kRed)};
    CPictureWidget* w = Start(s);
    for (int i = 0; i < 2; ++i) {
        const uint32_t colour = Probe::Index(*w) == 0 ? kBackground : kRed;
        EXPECT_TRUE(Shows(w, colour));
        w->ShowNextPicture();
    }
}

TEST_F(PictureWidgetTest, MissingBackgroundStopsAfterTheIndexMoves) {
    Settings s;
    s.paths = {Picture("red", 40, 30, kRed), Picture("green", 40, 30, kGreen)};
    CPictureWidget* w = Start(s);
    const uint32_t first = Probe::Index(*w);
    std::filesystem::remove(Host("widgets/photo/bg.png"));
    w->ShowNextPicture();
    EXPECT_EQ(Probe::Index(*w), 1 - first);
    EXPECT_FALSE(Probe::HasCanvas(*w));
}

}  // namespace
}  // namespace widgettest
