// The emulated home screen with the real widget library: the widget's settings program
// (a stand-in that saves other cells) runs from the corner double-tap, the widget
// restarts itself with the new cells, and the home screen resizes the tile when the new
// size fits the grid at its place, and keeps the old size when it does not. The tile
// always keeps within the screen and the grid.
#include "emulator/shell/home/home_wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "emulator/shell/home/wallpaper.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_functions.h"
#include "store/home_cell.h"
#include "tests/common/test_env.h"
#include "tests/widget/widget_files.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBlue = 0xFF3366CC;

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s : {0, 8, 16}) d += std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
    return d;
}

class HomeWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(LUMENFRAME_DLL, m_root.Host("widgets/photo/Lumenframe.dll"));
        fs::copy_file(LUMENFRAME_FAKE_CONFIG, m_root.Host("widgets/photo/config.exe"));
        ASSERT_TRUE(widgettest::WriteSolidPng(m_root.Host("widgets/photo/bg.png"), 464, 552, 0xFF202020));
        ASSERT_TRUE(widgettest::WriteSolidPng(m_root.Host("Disk/photo/blue.png"), 444, 532, kBlue));
    }
    void TearDown() override { EXPECT_TRUE(m_screen.Errors().empty()); }

    widgettest::Settings Cells(int across, int down) {
        widgettest::Settings s;
        s.xGrid = across;
        s.yGrid = down;
        s.paths = {u"\\Disk\\photo\\blue.png"};
        return s;
    }

    testenv::TempDeviceRoot m_root;
    emu::test::TestScreen m_screen;
};

TEST_F(HomeWndTest, TheTileFollowsNewCellsWhereTheyFitAndKeepsItsSizeWhereNot) {
    struct Case {
        const char* what;
        int column, row;          // the widget's cell on the grid
        int across, down;         // the cells it starts with
        int newAcross, newDown;   // the cells its settings program saves
        bool follows;
    };
    const Case cases[] = {
        {"grows at the origin", 0, 0, 2, 2, 3, 2, true},
        {"grows to the whole width", 0, 0, 2, 2, 4, 4, true},
        {"shrinks", 0, 0, 3, 3, 1, 1, true},
        {"grows to the grid's corner", 1, 1, 2, 2, 3, 4, true},
        {"would pass the grid's right and bottom edges", 2, 3, 1, 1, 3, 3, false},
        {"would pass the grid's bottom edge", 0, 2, 2, 1, 2, 4, false},
        {"would pass the grid's right edge", 3, 0, 1, 2, 2, 2, false},
    };
    const Surface wallpaper = emu::Wallpaper::Paint(480, 690);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(widgettest::WriteSettings(m_root.Path(), Cells(c.across, c.down)));
        ASSERT_TRUE(widgettest::WriteUtf16File(m_root.Host("widgets/photo/config.next"),
                                               widgettest::SettingsText(Cells(c.newAcross, c.newDown))));
        fs::remove(m_root.Host("widgets/photo/config.ran"));

        CHomeWnd home(c.column, c.row);
        const RECT work = MzGetWorkArea();
        ASSERT_TRUE(home.Create(work.left, work.top, work.right - work.left, work.bottom - work.top));
        home.Show(true, false);
        m_screen.RunUntilIdle();
        UiWidget* w = home.Widget();
        ASSERT_NE(w, nullptr);
        const int x = CHomeWnd::kGridLeft + c.column * kCellWidth,
                  y = CHomeWnd::kGridTop + c.row * kCellHeight;
        ASSERT_EQ(w->GetPosX(), x);
        ASSERT_EQ(w->GetPosY(), y);
        ASSERT_EQ(w->GetWidth(), c.across * kCellWidth);
        ASSERT_EQ(w->GetHeight(), c.down * kCellHeight);

        // The corner double-tap runs the settings program; the widget restarts itself.
        ASSERT_TRUE(m_screen.DoubleTap(work.left + x + 40, work.top + y + 40));
        m_screen.RunUntilIdle();
        ASSERT_TRUE(fs::exists(m_root.Host("widgets/photo/config.ran")));
        int across = 0, down = 0;
        w->GetGridSize(&across, &down);
        EXPECT_EQ(across, c.newAcross);
        EXPECT_EQ(down, c.newDown);

        const int wantW = (c.follows ? c.newAcross : c.across) * kCellWidth;
        const int wantH = (c.follows ? c.newDown : c.down) * kCellHeight;
        EXPECT_EQ(w->GetPosX(), x);
        EXPECT_EQ(w->GetPosY(), y);
        EXPECT_EQ(w->GetWidth(), wantW);
        EXPECT_EQ(w->GetHeight(), wantH);
        // Within the home window (the screen's work area) and the grid.
        const RECT grid = {CHomeWnd::kGridLeft, CHomeWnd::kGridTop,
                           CHomeWnd::kGridLeft + CHomeWnd::kGridColumns * kCellWidth,
                           CHomeWnd::kGridTop + CHomeWnd::kGridRows * kCellHeight};
        EXPECT_GE(w->GetPosX(), grid.left);
        EXPECT_GE(w->GetPosY(), grid.top);
        EXPECT_LE(w->GetPosX() + w->GetWidth(), std::min<int>(grid.right, home.GetWidth()));
        EXPECT_LE(w->GetPosY() + w->GetHeight(), std::min<int>(grid.bottom, home.GetHeight()));

        // On the screen: the widget's picture up to the tile's inner corner, the wallpaper
        // just beyond the tile, where a bigger picture is cut off or a bigger tile was.
        auto screenAt = [&](int wx, int wy) { return m_screen.Pixel(work.left + wx, work.top + wy); };
        const int innerX = x + wantW - 12, innerY = y + wantH - 12;
        EXPECT_GT(Distance(screenAt(innerX, innerY), wallpaper.Pixel(innerX, innerY)), 40)
            << "the tile's inner corner shows the wallpaper";
        const int rightX = x + wantW + 4, belowY = y + wantH + 4;
        if (rightX < home.GetWidth()) {
            EXPECT_LT(Distance(screenAt(rightX, y + 20), wallpaper.Pixel(rightX, y + 20)), 12)
                << "right of the tile";
        }
        if (belowY < home.GetHeight()) {
            EXPECT_LT(Distance(screenAt(x + 20, belowY), wallpaper.Pixel(x + 20, belowY)), 12)
                << "below the tile";
        }
        home.DestroyWindow();
        m_screen.RunUntilIdle();
    }
}

}  // namespace
