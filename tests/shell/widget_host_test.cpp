#include <string>
#include <vector>

#include "emulator/shell/widget_host/widget_host_piece.h"
#include "emulator/shell/widget_host/widget_ids.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/os/library.h"
#include "platform/toolkit/win_api.h"
#include "store/home_cell.h"
#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"

namespace {

using Log = std::vector<std::string>;

// The tile of across x down cells from the cell (column, row) of a grid at the origin.
RECT Cells(int column, int row, int across, int down) {
    return {column * kCellWidth, row * kCellHeight, (column + across) * kCellWidth,
            (row + down) * kCellHeight};
}

// The test widget's log lines of SetPos and of a paint into `r`.
std::string SetPosLine(const RECT& r) {
    return "setpos " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top) + ",0";
}
std::string PaintLine(const RECT& r) {
    return "paint " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom);
}

class WidgetHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(LUMENFRAME_TEST_WIDGET, m_root.Host("widgets/test/TestWidget.dll"));
        std::filesystem::copy_file(LUMENFRAME_NO_WIDGET, m_root.Host("widgets/test/Other.dll"));
        ASSERT_TRUE(m_wnd.Create(0, 0, 480, 720));
        m_wnd.Show(true, false);
        m_screen.RunUntilIdle();
    }
    void TearDown() override {
        EXPECT_TRUE(m_screen.Errors().empty());
        emu::SetWidgetIdLimit(-1);
    }

    // The test widget library's own log (the library stays loaded, so it is the same
    // log for every widget it makes in this process).
    Log& WidgetLog(emu::WidgetHostPiece& piece) {
        auto get = reinterpret_cast<Log* (*)()>(GetProcAddressW(piece.Module(), u"TestWidgetLog"));
        EXPECT_NE(get, nullptr);
        static Log none;
        return get ? *get() : none;
    }
    // The log lines since the last call.
    Log Take(emu::WidgetHostPiece& piece) {
        Log& log = WidgetLog(piece);
        Log taken(log.begin() + static_cast<long>(m_seen), log.end());
        m_seen = log.size();
        return taken;
    }

    testenv::TempDeviceRoot m_root;
    emu::test::TestScreen m_screen;
    CMzWndEx m_wnd;
    size_t m_seen = 0;
};

TEST_F(WidgetHostTest, WholeCallingOrderWithTimersTapsAndHolds) {
    emu::WidgetHostPiece piece(&m_wnd);
    const RECT tile = Cells(1, 1, 2, 1);
    ASSERT_EQ(piece.Start(u"\\Widgets\\TEST\\testwidget.dll", tile.left, tile.top),
              emu::WidgetHostPiece::Result::Started);
    EXPECT_EQ(Take(piece), (Log{"construct", "gridsize", SetPosLine(tile), "start hosted"}));
    EXPECT_EQ(piece.CellsAcross(), 2);
    EXPECT_EQ(piece.CellsDown(), 1);
    DWORD id = piece.Widget()->GetID();
    EXPECT_GE(id, emu::kFirstWidgetId);
    EXPECT_LT(id, emu::kFirstWidgetId + emu::kWidgetIdCount);

    // Painted by the window into its tile.
    m_wnd.Invalidate();
    m_wnd.UpdateWindow();
    m_screen.RunUntilIdle();
    Log painted = Take(piece);
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.back(), PaintLine(tile));
    // The tile in the widget's colour, the window's own background everywhere else.
    EXPECT_TRUE(pixelcheck::RegionFollows(
        m_screen.Pixels(), {0, 0, 480, 720},
        [&](int x, int y) {
            return x >= tile.left && x < tile.right && y >= tile.top && y < tile.bottom
                       ? 0xFF2040C0u
                       : 0xFFF4F4F4u;
        },
        "painted tile"));

    // Every timer of the window reaches it; it acts on its own.
    SetTimer(m_wnd.m_hWnd, 5, 400, nullptr);
    m_screen.Advance(1000);
    EXPECT_EQ(Take(piece), (Log{"other timer 5", "other timer 5", "tick"}));
    KillTimer(m_wnd.m_hWnd, 5);

    // Double-tap and hold, in the widget's own coordinates.
    ASSERT_TRUE(m_screen.DoubleTap(tile.left + 50, tile.top + 20));
    Log tapped = Take(piece);
    EXPECT_NE(std::find(tapped.begin(), tapped.end(), "doubletap 50,20"), tapped.end());
    ASSERT_TRUE(m_screen.Hold(tile.left + 200, tile.top + 100, 700));
    Log held = Take(piece);
    EXPECT_EQ(std::count(held.begin(), held.end(), "hold"), 1);

    // The end: removed, ended, deleted; its timer and ID gone with it.
    piece.Stop();
    EXPECT_EQ(piece.Widget(), nullptr);
    Log ended = Take(piece);
    EXPECT_EQ(ended, (Log{"end unhosted", "destroy"}));
    EXPECT_FALSE(KillTimer(m_wnd.m_hWnd, id));
    EXPECT_EQ(emu::WidgetIdsInUse(), 0);
    m_screen.Advance(5000);
    EXPECT_TRUE(Take(piece).empty());
}

TEST_F(WidgetHostTest, TwoWidgetsOfOneLibraryShareItAndKeepTheirIds) {
    emu::WidgetHostPiece first(&m_wnd), second(&m_wnd);
    ASSERT_EQ(first.Start(u"\\widgets\\test\\TestWidget.dll", 0, 0),
              emu::WidgetHostPiece::Result::Started);
    ASSERT_EQ(second.Start(u"\\widgets\\test\\TestWidget.dll", 0, 2 * kCellHeight),
              emu::WidgetHostPiece::Result::Started);
    EXPECT_EQ(first.Module(), second.Module());
    EXPECT_NE(first.Widget()->GetID(), second.Widget()->GetID());
    Take(first);
    m_screen.Advance(1000);
    // Each gets both timers of the window and acts on its own one.
    Log both = Take(first);
    EXPECT_EQ(std::count(both.begin(), both.end(), "tick"), 2);
    EXPECT_EQ(std::count(both.begin(), both.end(),
                         "other timer " + std::to_string(first.Widget()->GetID())),
              1);
    first.Stop();
    m_screen.Advance(1000);
    Log after = Take(first);
    EXPECT_EQ(std::count(after.begin(), after.end(), "tick"), 1);
    EXPECT_EQ(emu::WidgetIdsInUse(), 1);
}

TEST_F(WidgetHostTest, ErrorsAreClearResults) {
    emu::WidgetHostPiece piece(&m_wnd);
    using R = emu::WidgetHostPiece::Result;
    EXPECT_EQ(piece.Start(u"\\widgets\\test\\Missing.dll", 0, 0), R::NoLibrary);
    EXPECT_EQ(piece.Start(u"\\widgets\\test\\Other.dll", 0, 0), R::NoExport);
    EXPECT_EQ(piece.Widget(), nullptr);

    ASSERT_EQ(piece.Start(u"\\widgets\\test\\TestWidget.dll", 0, 0), R::Started);
    piece.Stop();
    auto failNext = reinterpret_cast<void (*)()>(GetProcAddressW(piece.Module(), u"TestWidgetFailNextCreate"));
    ASSERT_NE(failNext, nullptr);
    failNext();
    EXPECT_EQ(piece.Start(u"\\widgets\\test\\TestWidget.dll", 0, 0), R::NoWidget);
    Take(piece);

    // No free ID: hosted but not started; the calling order still ends it.
    emu::SetWidgetIdLimit(0);
    ASSERT_EQ(piece.Start(u"\\widgets\\test\\TestWidget.dll", 0, 0), R::NotStarted);
    EXPECT_EQ(piece.Start(u"\\widgets\\test\\TestWidget.dll", 0, 0), R::Busy);
    piece.Stop();
    EXPECT_EQ(Take(piece), (Log{"construct", "gridsize", SetPosLine(Cells(0, 0, 2, 1)),
                                "start without id", "end unhosted", "destroy"}));
}

// A widget that reports another grid size gets it only where the new tile fits at its
// place: within the grid and the host window, over no neighbour. Otherwise, and when
// nothing changed, the tile is left alone.
TEST_F(WidgetHostTest, TheTileFollowsANewGridSizeOnlyWhereItFits) {
    emu::WidgetHostPiece piece(&m_wnd);
    ASSERT_EQ(piece.Start(u"\\widgets\\test\\TestWidget.dll", 0, kCellHeight),
              emu::WidgetHostPiece::Result::Started);
    auto setGridSize = reinterpret_cast<void (*)(int, int)>(
        GetProcAddressW(piece.Module(), u"TestWidgetSetGridSize"));
    ASSERT_NE(setGridSize, nullptr);
    // The library stays loaded for the other tests, which expect its first 2 x 1.
    struct Restore {
        void (*set)(int, int);
        ~Restore() { set(2, 1); }
    } restore{setGridSize};
    // A 4 x 5 grid from (0, 0); a neighbour in the first row's third cell and one in the
    // fourth row's first cell. The widget sits in row 1, column 0, at 2 x 1.
    piece.SetGrid(Cells(0, 0, 4, 5), {Cells(2, 0, 1, 1), Cells(0, 3, 1, 1)});
    struct Case {
        const char* what;
        int across, down;
        bool follows;
        RECT tile;  // what the tile is afterwards, in the window
    };
    const Case cases[] = {
        {"the same size", 2, 1, false, Cells(0, 1, 2, 1)},
        {"wider, to the grid's edge", 4, 1, true, Cells(0, 1, 4, 1)},
        {"back to 2 x 1", 2, 1, true, Cells(0, 1, 2, 1)},
        {"down to the neighbour below", 2, 2, true, Cells(0, 1, 2, 2)},
        {"over the neighbour below", 1, 3, false, Cells(0, 1, 2, 2)},
        {"past the grid's bottom, beside the neighbour", 4, 4, false, Cells(0, 1, 2, 2)},
        {"a size out of range, held to 4 x 2", 9, 2, true, Cells(0, 1, 4, 2)},
        {"one cell", 1, 1, true, Cells(0, 1, 1, 1)},
    };
    Take(piece);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setGridSize(c.across, c.down);
        EXPECT_EQ(piece.FollowGridSize(), c.follows);
        UiWidget* w = piece.Widget();
        EXPECT_EQ(w->GetPosX(), c.tile.left);
        EXPECT_EQ(w->GetPosY(), c.tile.top);
        EXPECT_EQ(w->GetWidth(), c.tile.right - c.tile.left);
        EXPECT_EQ(w->GetHeight(), c.tile.bottom - c.tile.top);
        EXPECT_EQ(piece.CellsAcross(), (c.tile.right - c.tile.left) / kCellWidth);
        EXPECT_EQ(piece.CellsDown(), (c.tile.bottom - c.tile.top) / kCellHeight);
        const Log calls = Take(piece);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "gridsize"), 1);
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& l) { return l.rfind("setpos", 0) == 0; }),
                  c.follows ? 1 : 0);
    }
    // Without a grid the host window bounds it: 480 x 720 here.
    emu::WidgetHostPiece free(&m_wnd);
    ASSERT_EQ(free.Start(u"\\widgets\\test\\TestWidget.dll", 240, 540),
              emu::WidgetHostPiece::Result::Started);  // 1 x 1, as set last
    setGridSize(3, 1);
    EXPECT_FALSE(free.FollowGridSize());  // 240 + 3 x 116 > 480
    setGridSize(1, 2);
    EXPECT_FALSE(free.FollowGridSize());  // 540 + 2 x 138 > 720
    EXPECT_EQ(free.Widget()->GetWidth(), kCellWidth);
    EXPECT_EQ(free.Widget()->GetHeight(), kCellHeight);
    setGridSize(2, 1);
    EXPECT_TRUE(free.FollowGridSize());  // 240 + 2 x 116 <= 480
    EXPECT_EQ(free.Widget()->GetWidth(), 2 * kCellWidth);
    free.Stop();
    piece.Stop();
}

TEST(WidgetIdTest, IdsAreUniqueNonZeroAndRunOut) {
    std::vector<DWORD> ids;
    for (DWORD i = 0; i < emu::kWidgetIdCount; ++i) {
        DWORD id = SW_GetFreeID();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end());
        ids.push_back(id);
    }
    EXPECT_EQ(SW_GetFreeID(), 0u);
    SW_ReleaseID(ids[7]);
    EXPECT_EQ(SW_GetFreeID(), ids[7]);
    SW_ReleaseID(12345);  // not one of ours: ignored
    for (DWORD id : ids) SW_ReleaseID(id);
    EXPECT_EQ(emu::WidgetIdsInUse(), 0);
    emu::SetWidgetIdLimit(2);
    DWORD a = SW_GetFreeID(), b = SW_GetFreeID();
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(SW_GetFreeID(), 0u);
    SW_ReleaseID(a);
    SW_ReleaseID(b);
    emu::SetWidgetIdLimit(-1);
}

TEST(DesktopItemTest, BaseBehaviour) {
    UiWidget widget;
    int across = 0, down = 0;
    widget.GetGridSize(&across, &down);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 1);
    EXPECT_EQ(widget.OnWmNotify(1, 2, 3), 0);
    EXPECT_EQ(widget.OnNotify(1, 2, 3), 0);
    EXPECT_EQ(widget.GetDesktopItem(), &widget);
    UiWidget other;
    widget.SetDesktopItem(&other);
    EXPECT_EQ(widget.GetDesktopItem(), &other);
    EXPECT_EQ(widget.StartWidget(), 1);
    widget.EndWidget();
    EXPECT_EQ(widget.GetDesktopItemType(), other.GetDesktopItemType());
}

}  // namespace
