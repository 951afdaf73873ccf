// The list: tap and scroll notifications, fling, the removal gesture, the layout record.
#include <string>

#include <algorithm>
#include <memory>
#include <vector>

#include "emulator/gfx/jpeg_writer.h"
#include "emulator/gfx/png_writer.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"
#include "tests/controls/controls_fixture.h"

namespace ctest {
namespace {

constexpr int kRow = 120;

ItemAttribute PhotoLayout(UiListEx& list) {
    ItemAttribute a = list.GetListItemAttribute();
    a.Word(2) += 40;
    a.Word(6) += 40;
    a.Word(20) = 110;
    a.Word(21) = 110;
    a.Word(22) = 5;
    a.Word(23) = 5;
    a.Word(24) = 120;
    return a;
}

class ListTest : public ControlsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.Open());
        wnd.list = &list;
        list.SetID(102);
        list.SetPos(0, 0, wnd.GetWidth(), wnd.GetHeight() - 65);
        list.EnableDragModeH(true);
        list.EnableInsideScroll(true);
        list.EnableUltraGridlines(true);
        list.SetItemHeight(kRow);
        list.EnablePressedHighlight(true);
        list.EnableNotifyMessage(true);
        list.RemoveAll();
        for (int i = 0; i < 10; ++i) {
            auto* row = new ListItemEx;
            std::u16string n = u"row " + std::u16string(1, static_cast<char16_t>(u'0' + i));
            row->m_textFirst = n.c_str();
            row->m_textSecond = u"\\Disk\\photo\\a.jpg";
            list.AddItem(row);
        }
        wnd.AddUiWin(&list);
        screen.RunUntilIdle();
    }
    void TearDown() override {
        ControlsTest::TearDown();
        wnd.RemoveUiWin(&list);
    }
    // Screen point of a point in list coordinates.
    POINT At(int x, int y) { return wnd.Screen(x, y); }
    std::vector<Notice> Of(UINT message) {
        std::vector<Notice> out;
        for (const Notice& n : wnd.notices)
            if (n.message == message) out.push_back(n);
        return out;
    }
    void Swipe(int row, int dx) {
        POINT a = At(400, row * kRow + 60), b = At(400 + dx, row * kRow + 64);
        screen.Drag(a.x, a.y, b.x, b.y, 200, 8);
    }

    HostWnd wnd;
    UiListEx list;
};

TEST_F(ListTest, TapNotifiesOnReleaseWithIdCodeAndListCoordinates) {
    POINT p = At(100, 250);
    screen.TouchDown(p.x, p.y);
    EXPECT_TRUE(wnd.notices.empty()) << "nothing before the release";
    screen.Advance(60);
    screen.TouchUp(p.x, p.y);
    ASSERT_EQ(wnd.notices.size(), 1u);
    const Notice& n = wnd.notices[0];
    EXPECT_EQ(n.message, MZ_WM_LIST_POINTER);
    EXPECT_EQ(LOWORD(n.wParam), 102);
    EXPECT_EQ(HIWORD(n.wParam), 3);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(n.lParam)), 100);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(n.lParam)), 250);
    EXPECT_FALSE(n.moved);
    EXPECT_FALSE(n.atScrolling);
    EXPECT_EQ(list.CalcIndexOfPos(100, 250), 2);

    // Without notifications turned on the window hears nothing.
    list.EnableNotifyMessage(false);
    wnd.notices.clear();
    screen.Tap(p.x, p.y);
    EXPECT_TRUE(wnd.notices.empty());
}

TEST_F(ListTest, DragScrollsAndIsReportedAsMoved) {
    POINT a = At(240, 500), b = At(240, 200);
    screen.Drag(a.x, a.y, b.x, b.y, 3000, 10);  // slow: no fling
    ASSERT_EQ(wnd.notices.size(), 1u);
    EXPECT_TRUE(wnd.notices[0].moved);
    EXPECT_FALSE(wnd.notices[0].atScrolling);
    EXPECT_EQ(list.CalcContentTopPosV(), 300);
    // The hit test adds the scroll offset: y 250 of the list now shows row (250 + 300) / 120.
    EXPECT_EQ(list.CalcIndexOfPos(100, 250), 4);
    // The content stops at its end, and SetTopPos(0) goes back to the top.
    screen.Drag(a.x, a.y, a.x, a.y - 600, 6000, 20);
    EXPECT_EQ(list.CalcContentTopPosV(), 10 * kRow - list.GetHeight());
    EXPECT_EQ(list.CalcIndexOfPos(10, list.GetHeight() - 1), 9);
    list.SetTopPos(0);
    EXPECT_EQ(list.CalcIndexOfPos(100, 250), 2);
}

TEST_F(ListTest, PressOnAFlingingListIsAtScrollingAndStopsIt) {
    POINT a = At(240, 500), b = At(240, 200);
    screen.Drag(a.x, a.y, b.x, b.y, 100, 5);  // quick: the list goes on by itself
    int afterDrag = list.CalcContentTopPosV();
    screen.Advance(48);
    EXPECT_GT(list.CalcContentTopPosV(), afterDrag) << "no fling";
    wnd.notices.clear();
    POINT p = At(100, 100);
    screen.Tap(p.x, p.y);
    ASSERT_EQ(wnd.notices.size(), 1u);
    EXPECT_TRUE(wnd.notices[0].atScrolling);
    EXPECT_FALSE(wnd.notices[0].moved);
    int stopped = list.CalcContentTopPosV();
    screen.Advance(1000);
    EXPECT_EQ(list.CalcContentTopPosV(), stopped);
    // Once at rest, a tap is a plain tap again.
    wnd.notices.clear();
    screen.Tap(p.x, p.y);
    ASSERT_EQ(wnd.notices.size(), 1u);
    EXPECT_FALSE(wnd.notices[0].atScrolling);
}

// An app busy through a drag reads its moves in a burst afterwards: whether the list goes
// on by itself is the finger's speed, never that of the reading.
TEST_F(ListTest, AFlingFollowsTheFingerNotALateRead) {
    struct Case {
        uint64_t ms;
        bool flings;
    };
    for (const Case c : {Case{3000, false}, Case{100, true}}) {
        list.SetTopPos(0);
        screen.Advance(1000);
        POINT a = At(240, 500), b = At(240, 200);
        ASSERT_TRUE(screen.DragReadLate(a.x, a.y, b.x, b.y, c.ms, 5));
        const int afterDrag = list.CalcContentTopPosV();
        EXPECT_EQ(afterDrag, 300) << c.ms << " ms";
        screen.Advance(48);
        EXPECT_EQ(list.CalcContentTopPosV() > afterDrag, c.flings) << c.ms << " ms";
        screen.Advance(2000);
    }
}

TEST_F(ListTest, SwipeRevealsDeleteAndItsTapRemovesTheRowAfterTheNotification) {
    Swipe(1, -200);
    EXPECT_EQ(list.GetDeletingIndex(), 1);
    EXPECT_EQ(list.GetItemCount(), 10);
    EXPECT_TRUE(Of(MZ_WM_LIST_REMOVE).empty());
    wnd.notices.clear();
    ASSERT_TRUE(screen.TapText(u"删除"));
    auto removed = Of(MZ_WM_LIST_REMOVE);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].lParam, 1);
    EXPECT_EQ(removed[0].rowsThen, 10);       // still in the list while the window is told
    EXPECT_EQ(removed[0].row, u"row 1");
    EXPECT_TRUE(Of(MZ_WM_LIST_POINTER).empty()) << "the delete tap is no row tap";
    EXPECT_EQ(list.GetItemCount(), 9);
    EXPECT_EQ(std::u16string(list.GetItem(1)->m_textFirst.C_Str()), u"row 2");
    EXPECT_EQ(list.GetDeletingIndex(), -1);
}

TEST_F(ListTest, SwipeAloneNeverLosesARow) {
    struct Case {
        const char* what;
        int dx;
        bool dragModeH;
        bool reveals;
    } cases[] = {
        {"full swipe left", -200, true, true},
        {"short swipe", -50, true, false},
        {"swipe right", 200, true, false},
        {"no horizontal drag mode", -200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.EnableDragModeH(c.dragModeH);
        wnd.notices.clear();
        Swipe(2, c.dx);
        EXPECT_EQ(list.GetDeletingIndex(), c.reveals ? 2 : -1);
        // A tap elsewhere hides the button; it is not a row tap either.
        wnd.notices.clear();
        POINT p = At(100, 4 * kRow + 20);
        screen.Tap(p.x, p.y);
        EXPECT_EQ(list.GetDeletingIndex(), -1);
        EXPECT_EQ(Of(MZ_WM_LIST_POINTER).size(), c.reveals ? 0u : 1u);
        EXPECT_TRUE(Of(MZ_WM_LIST_REMOVE).empty());
        EXPECT_EQ(list.GetItemCount(), 10);
    }
}

TEST_F(ListTest, RowsAccessAndDump) {
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(10), nullptr);
    EXPECT_EQ(list.CalcIndexOfPos(-1, 10), -1);
    list.SetItemHeight(40);  // ten rows of 40 leave the bottom of the list empty
    EXPECT_EQ(list.CalcIndexOfPos(10, 399), 9);
    EXPECT_EQ(list.CalcIndexOfPos(10, 400), -1);
    auto found = screen.FindText(u"row 0");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.type, "UiListEx");
    ASSERT_GE(found->control.texts.size(), 4u);
    EXPECT_EQ(found->control.texts[0], u"row 0");
    EXPECT_EQ(found->control.texts[1], u"\\Disk\\photo\\a.jpg");
    EXPECT_EQ(found->control.texts[2], u"row 1");
    EXPECT_FALSE(list.RemoveItem(10));
    EXPECT_TRUE(list.RemoveItem(0));
    EXPECT_EQ(Of(MZ_WM_LIST_REMOVE).size(), 1u);
    list.RemoveAll();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(Of(MZ_WM_LIST_REMOVE).size(), 1u) << "RemoveAll tells nobody";
}

// Pixels: the record moves the thumbnail box and the texts.
class ListLayoutTest : public ControlsTest {
protected:
    void SetUp() override {
        Surface red(40, 40);
        red.FillRect({0, 0, 40, 40}, 0xFFFF0000);
        ASSERT_TRUE(emu::SaveSurfacePng(red, root.Host("red.png").string()));
        ASSERT_NE(image.LoadImageW(u"\\red.png", true, true, true), 0);
        ASSERT_TRUE(wnd.Open());
        list.SetPos(0, 0, wnd.GetWidth(), 400);
        list.SetItemHeight(kRow);
        auto* row = new ListItemEx;
        row->m_pImage = &image;
        row->m_textFirst = u"8888888888";
        list.AddItem(row);
        wnd.AddUiWin(&list);
    }
    void TearDown() override {
        ControlsTest::TearDown();
        wnd.RemoveUiWin(&list);
    }
    bool Red(int x, int y) { return (screen.Pixels().Pixel(x, y + 30) & 0xFFFFFF) == 0xFF0000; }
    // The box (x, y, w, h), in list coordinates, is all red.
    ::testing::AssertionResult RedBox(int x, int y, int w, int h, const std::string& label) {
        return pixelcheck::RegionIs(screen.Pixels(), {x, y + 30, x + w, y + 30 + h}, 0xFFFF0000,
                                    label);
    }
    // Dark text pixels in a band of rows y0..y1 right of x0.
    int Dark(int x0, int y0, int y1) {
        const Surface& s = screen.Pixels();
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < 480; ++x) {
                uint32_t v = s.Pixel(x, y + 30);
                if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 200) ++n;
            }
        return n;
    }

    testenv::TempDeviceRoot root;
    ImagingHelper image;
    HostWnd wnd;
    UiListEx list;
};

TEST_F(ListLayoutTest, ChangedRecordPutsThumbnailAt5And110AndTextsLower) {
    screen.RunUntilIdle();
    // Defaults: a 56 x 56 box at (8, 8), the first text in y 4..36.
    EXPECT_TRUE(RedBox(8, 8, 56, 56, "default box"));
    EXPECT_FALSE(Red(64, 64));
    EXPECT_GT(Dark(76, 4, 36), 50);

    list.SetItemAttribute(PhotoLayout(list));
    screen.RunUntilIdle();
    EXPECT_TRUE(RedBox(5, 5, 110, 110, "photo layout box"));
    for (POINT p : {POINT{4, 5}, POINT{5, 4}, POINT{115, 114}, POINT{114, 115}})
        EXPECT_FALSE(Red(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(Dark(120, 0, 40), 0) << "texts left their default place";
    EXPECT_GT(Dark(120, 44, 76), 50) << "the first text is 40 pixels lower";
    EXPECT_EQ(Dark(0, 0, 120) - Dark(115, 0, 120), 0) << "no text left of the thumbnail";
}

// A thin picture's thumbnail is a line of one pixel, centred in the box, not nothing.
class ListThumbnailTest : public ControlsTest {};

TEST_F(ListThumbnailTest, ThinPicturesShowAsALine) {
    const struct {
        int w, h;
        RECT red;  // the line, in window coordinates, in the 56 x 56 box at (8, 8)
        std::vector<POINT> clear;
    } cases[] = {
        {4000, 1, {8, 35, 64, 36}, {{8, 34}, {8, 36}, {35, 34}, {35, 36}, {64, 35}}},
        {1, 4000, {35, 8, 36, 64}, {{34, 8}, {36, 8}, {34, 35}, {36, 35}, {35, 64}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        testenv::TempDeviceRoot root;
        Surface thin(c.w, c.h);
        thin.FillRect({0, 0, c.w, c.h}, 0xFFFF0000);
        ASSERT_TRUE(emu::SaveSurfacePng(thin, root.Host("thin.png").string()));
        ImagingHelper image;
        ASSERT_NE(image.LoadImageW(u"\\thin.png", true, true, true), 0);
        HostWnd wnd;
        ASSERT_TRUE(wnd.Open());
        UiListEx list;
        list.SetPos(0, 0, wnd.GetWidth(), 400);
        list.SetItemHeight(kRow);
        auto* row = new ListItemEx;
        row->m_pImage = &image;
        list.AddItem(row);
        wnd.AddUiWin(&list);
        screen.RunUntilIdle();
        auto red = [&](POINT p) { return (screen.Pixels().Pixel(p.x, p.y + 30) & 0xFFFFFF) == 0xFF0000; };
        EXPECT_TRUE(pixelcheck::RegionIs(
            screen.Pixels(), {c.red.left, c.red.top + 30, c.red.right, c.red.bottom + 30},
            0xFFFF0000, std::to_string(c.w) + "x" + std::to_string(c.h) + " line"));
        for (POINT p : c.clear) EXPECT_FALSE(red(p)) << p.x << "," << p.y;
        wnd.RemoveUiWin(&list);
    }
}

// A picture that cannot be shown is marked so, distinct from a row whose picture is still
// to come: one that loads but does not draw (broken data that only decoding finds), and a
// row without a picture that names a path whose load failed (a 12-bit or truncated JPEG,
// a file that is no picture), as the settings program's rows do. A path that loads again
// afterwards is no longer marked.
TEST_F(ControlsTest, PicturesThatCannotBeShownAreMarkedAndOthersKeepThePlaceholder) {
    testenv::TempDeviceRoot root;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::FILE* f = std::fopen(root.Host(name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    auto png = [&](const std::string& name, int w, int h) {
        Surface red(w, h);
        red.FillRect({0, 0, w, h}, 0xFFFF0000);
        ASSERT_TRUE(emu::SaveSurfacePng(red, root.Host(name).string()));
    };
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(emu::EncodeJpeg(64, 64, [](int, uint32_t* row) { std::fill_n(row, 64, 0xFF3060A0u); }, {},
                                jpeg));
    std::vector<uint8_t> twelve = jpeg;  // the frame header's precision says 12 bits
    for (size_t i = 2; i + 4 < twelve.size(); ++i)
        if (twelve[i] == 0xFF && twelve[i + 1] == 0xC0) {
            twelve[i + 4] = 12;
            break;
        }
    png("good.png", 40, 40);
    png("garbled.png", 40, 40);
    {
        // Deflate data garbled behind a valid structure: the load passes, drawing fails.
        std::FILE* f = std::fopen(root.Host("garbled.png").string().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 33 + 8 + 2, SEEK_SET);  // into the first IDAT's zlib stream
        const unsigned char junk[8] = {0xde, 0xad, 0xbe, 0xef, 0xde, 0xad, 0xbe, 0xef};
        std::fwrite(junk, 1, sizeof junk, f);
        std::fclose(f);
    }
    write("twelve.jpg", twelve);
    write("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 6 / 10)));
    write("junk.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    write("fixed.png", {'s', 'o', 'o', 'n'});

    struct Row {
        const char16_t* path;
        bool keepHelper;  // the row holds its helper, as the file browser's rows do
        enum { Picture, Broken, Placeholder } shows;
    };
    const Row rows[] = {
        {u"\\good.png", true, Row::Picture},        {u"\\garbled.png", true, Row::Broken},
        {u"\\twelve.jpg", false, Row::Broken},      {u"\\cut.jpg", false, Row::Broken},
        {u"\\junk.jpg", true, Row::Broken},         {u"\\later.png", false, Row::Placeholder},
        {u"\\FIXED.png", false, Row::Placeholder},
    };
    std::vector<std::unique_ptr<ImagingHelper>> helpers;
    HostWnd wnd;
    UiListEx list;
    ASSERT_TRUE(wnd.Open());
    constexpr int kShort = 90;
    list.SetPos(0, 0, wnd.GetWidth(), wnd.GetHeight());
    list.SetItemHeight(kShort);
    {
        // Failed first, then written whole and loaded: no longer a failure.
        ImagingHelper once;
        EXPECT_EQ(once.LoadImageW(u"\\fixed.png", true, true, true), 0);
        png("fixed.png", 10, 10);
        EXPECT_EQ(once.LoadImageW(u"\\fixed.png", true, true, true), 1);
    }
    for (const Row& r : rows) {
        auto* row = new ListItemEx;
        row->m_textSecond = r.path;
        if (std::u16string(r.path) != u"\\later.png" && std::u16string(r.path) != u"\\FIXED.png") {
            auto image = std::make_unique<ImagingHelper>();
            const bool loaded = image->LoadImageW(r.path, true, true, true) != 0;
            // A program that keeps no failed helper, as the settings program does.
            if (r.keepHelper || loaded) row->m_pImage = image.get();
            helpers.push_back(std::move(image));
        }
        list.AddItem(row);
    }
    wnd.AddUiWin(&list);
    screen.RunUntilIdle();

    // The two marks as the toolkit draws them on a row's background.
    Surface broken(56, 56), placeholder(56, 56);
    broken.FillRect({0, 0, 56, 56}, emu::style::kCardBack);
    placeholder.FillRect({0, 0, 56, 56}, emu::style::kCardBack);
    emu::DrawBrokenPicture(broken, {0, 0, 56, 56});
    emu::DrawPicturePlaceholder(placeholder, {0, 0, 56, 56});
    int differ = 0;
    for (int y = 0; y < 56; ++y)
        for (int x = 0; x < 56; ++x) differ += broken.Pixel(x, y) != placeholder.Pixel(x, y);
    EXPECT_GT(differ, 200) << "the mark must stand out from the placeholder";
    EXPECT_TRUE(pixelcheck::PixelIs(broken, 28, 28, emu::style::kDanger, "struck through", 8));

    const Surface& s = screen.Pixels();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const RECT box = {8, 30 + int(i) * kShort + 8, 64, 30 + int(i) * kShort + 64};
        const std::string label = emu::Utf8(rows[i].path + 1);
        switch (rows[i].shows) {
            case Row::Picture: EXPECT_TRUE(pixelcheck::RegionIs(s, box, 0xFFFF0000, label, {2})); break;
            case Row::Broken: EXPECT_TRUE(pixelcheck::RegionMatches(s, box, broken, {0, 0}, label)); break;
            case Row::Placeholder: EXPECT_TRUE(pixelcheck::RegionMatches(s, box, placeholder, {0, 0}, label)); break;
        }
    }
    wnd.RemoveUiWin(&list);
}

}  // namespace
}  // namespace ctest
