// The message box and the progress pop-up: windows of their own, modal or not.
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/message_loop.h"
#include "tests/common/pixel_check.h"
#include "tests/controls/controls_fixture.h"

namespace ctest {
namespace {

class PopupTest : public ControlsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.Open());
        bar.SetID(100);
        bar.SetPos(0, wnd.GetHeight() - 65, wnd.GetWidth(), 65);
        bar.SetButton(0, true, true, u"退出");
        wnd.AddUiWin(&bar);
        screen.RunUntilIdle();
    }
    void TearDown() override {
        ControlsTest::TearDown();
        wnd.RemoveUiWin(&bar);
    }
    HostWnd wnd;
    UiToolbar_Text bar;
};

TEST_F(PopupTest, MessageBoxIsModalAboveItsOwnerUntilOk) {
    const std::u16string text = u"如果您改变了插件大小，请重新加载插件。";
    bool ranInside = false;
    screen.WhenIdle([&] {
        ranInside = true;
        EXPECT_EQ(WindowClassOf(u"确定"), u"MzMessageBox");
        auto found = screen.FindText(text);
        ASSERT_TRUE(found) << "the text is in the dump";
        EXPECT_EQ(found->control.texts, (std::vector<std::u16string>{text}));
        CMzWnd* front = screen.FrontWindow();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(emu::OwnerOf(*front), wnd.m_hWnd);
        // The owner takes no input meanwhile.
        POINT p = wnd.Screen(40, wnd.GetHeight() - 30);
        screen.Tap(p.x, p.y);
        EXPECT_TRUE(wnd.commands.empty());
        screen.TapText(u"确定");
    });
    EXPECT_EQ(MzMessageBoxEx(wnd.m_hWnd, text.c_str(), u"", 0, 0), 1);
    EXPECT_TRUE(ranInside);
    EXPECT_FALSE(WindowRect(u"MzMessageBox")) << "gone after OK";
    ASSERT_TRUE(screen.TapText(u"退出"));
    EXPECT_EQ(wnd.commands.size(), 1u);
}

TEST_F(PopupTest, MessageBoxWithoutOwnerIsStillShownAndModal) {
    HostWnd second;
    ASSERT_TRUE(second.Open());
    screen.WhenIdle([&] {
        CMzWnd* front = screen.FrontWindow();
        ASSERT_NE(front, nullptr);
        EXPECT_EQ(emu::StateOf(*front).className, u"MzMessageBox");
        EXPECT_EQ(emu::OwnerOf(*front), nullptr);
        EXPECT_FALSE(emu::StateOf(wnd).acceptsInput);
        EXPECT_FALSE(emu::StateOf(second).acceptsInput);
        EXPECT_EQ(WindowClassOf(u"标题"), u"MzMessageBox");
        screen.TapText(u"确定");
    });
    EXPECT_EQ(MzMessageBoxEx(nullptr, u"无法拨号", u"标题"), 1);
    EXPECT_TRUE(emu::StateOf(wnd).acceptsInput);
}

TEST_F(PopupTest, MessageBoxTextWrapsWithinTheCard) {
    const std::u16string text =
        u"这是一段很长的提示文字，它必须在消息框里分成好几行显示，而且每一行都不能超出消息框的宽度。 Latin words wrap at spaces too.";
    auto lines = emu::WrapText(text, 20, 352);
    ASSERT_GE(lines.size(), 3u);
    std::u16string joined;
    for (const auto& l : lines) {
        EXPECT_LE(emu::TextWidth(l, 20), 352);
        EXPECT_FALSE(l.empty());
        EXPECT_NE(l.front(), u'，') << "no line starts with a comma";
        joined += l;
    }
    std::u16string squeezed;  // the spaces at the breaks go
    for (char16_t c : text)
        if (c != u' ') squeezed += c;
    std::u16string joinedSqueezed;
    for (char16_t c : joined)
        if (c != u' ') joinedSqueezed += c;
    EXPECT_EQ(joinedSqueezed, squeezed);
    // Latin words stay whole.
    for (const char16_t* word : {u"Latin", u"words", u"wrap", u"spaces"}) {
        bool whole = false;
        for (const auto& l : lines) whole = whole || l.find(word) != std::u16string::npos;
        EXPECT_TRUE(whole) << emu::Utf8(word);
    }
    EXPECT_EQ(emu::WrapText(u"a\nb", 20, 352), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST_F(PopupTest, ProgressShowsAtOnceAndUpdatesWithoutTheLoop) {
    auto progress = std::make_unique<MzPopupProgress>();
    progress->SetRange(0, 100);
    progress->SetCurrentValue(0);
    progress->SetTitleText(u"正在启动预览");
    progress->SetNoteText(u"插件预览");
    progress->StartProgress(wnd.m_hWnd, 0, 0, 0);
    // The caller is busy: no loop runs between these calls and the screen's reading.
    auto dump = [&] { return screen.Screen().DumpJson(); };
    EXPECT_NE(dump().find("MzPopupProgress"), std::string::npos);
    EXPECT_NE(dump().find(emu::Utf8(u"正在启动预览")), std::string::npos);
    progress->SetCurrentValue(60);
    progress->SetTitleText(u"正在加载插件");
    progress->UpdateProgress(0);
    EXPECT_NE(dump().find(emu::Utf8(u"正在加载插件")), std::string::npos);
    EXPECT_NE(dump().find("60%"), std::string::npos);
    EXPECT_EQ(dump().find(emu::Utf8(u"正在启动预览")), std::string::npos);

    auto found = screen.FindText(u"正在加载插件");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.texts, (std::vector<std::u16string>{u"正在加载插件", u"60%", u"插件预览"}));
    EXPECT_EQ(WindowClassOf(u"插件预览"), u"MzPopupProgress");
    // Not modal: the caller goes on; input below is swallowed by the pop-up.
    POINT p = wnd.Screen(40, wnd.GetHeight() - 30);
    screen.Tap(p.x, p.y);
    EXPECT_TRUE(wnd.commands.empty());

    progress->KillProgress();
    EXPECT_FALSE(WindowRect(u"MzPopupProgress"));
    progress->StartProgress(wnd.m_hWnd, 0, 0, 0);
    EXPECT_TRUE(WindowRect(u"MzPopupProgress"));
    progress.reset();  // destruction closes it too
    EXPECT_FALSE(WindowRect(u"MzPopupProgress"));
}

// A message box run while a progress pop-up stays up (the preview's validation) leaves the
// progress card readable: its title and bar show, dimmed by the box's scrim and nothing
// else, and the box's card lies clear of it. Both centred, the box hid all but an empty
// frame of the progress card.
TEST_F(PopupTest, ProgressStaysReadableUnderAMessageBox) {
    MzPopupProgress progress;
    progress.SetRange(0, 100);
    progress.SetCurrentValue(20);
    progress.SetTitleText(u"正在保存配置");
    progress.SetNoteText(u"插件预览");
    progress.StartProgress(wnd.m_hWnd, 0, 0, 0);
    screen.RunUntilIdle();
    // The card as it shows alone, dimmed as a scrim over it would dim it.
    const RECT wa = MzGetWorkArea();
    const RECT card = {wa.left + 40, wa.top + (wa.bottom - wa.top - 170) / 2, wa.right - 40,
                       wa.top + (wa.bottom - wa.top - 170) / 2 + 170};
    const int w = card.right - card.left, h = card.bottom - card.top;
    Surface dimmed(w, h);
    const Surface& alone = screen.Pixels();
    const uint32_t keep = 255 - (emu::style::kScrim >> 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = alone.Pixel(card.left + x, card.top + y);
            auto ch = [&](int shift) { return ((p >> shift & 0xFF) * keep + 127) / 255 << shift; };
            dimmed.Row(y)[x] = 0xFF000000u | ch(16) | ch(8) | ch(0);
        }
    int titleInk = 0;  // the title is there to be seen
    for (int y = 20; y < 56; ++y)
        for (int x = 24; x < w - 24; ++x) titleInk += (alone.Pixel(card.left + x, card.top + y) & 0xFF) < 0x80;
    ASSERT_GT(titleInk, 50);

    bool ranInside = false;
    screen.WhenIdle([&] {
        ranInside = true;
        // Inside the card, away from its rounded corners: only the scrim lies over it.
        EXPECT_TRUE(pixelcheck::RegionMatches(screen.Pixels(), {card.left + 16, card.top + 4, card.right - 16,
                                                                card.bottom - 4},
                                              dimmed, {16, 4}, "progress under the box", {2}));
        auto ok = screen.FindText(u"确定");
        ASSERT_TRUE(ok);
        EXPECT_GE(ok->rect.top, card.bottom + 16) << "the box's card lies below the progress card";
        EXPECT_LE(ok->rect.bottom, wa.bottom);
        screen.TapText(u"确定");
    });
    EXPECT_EQ(MzMessageBoxEx(wnd.m_hWnd, u"宽度格数（1~4)", u"", 0, 0), 1);
    EXPECT_TRUE(ranInside);
    // Alone, a box is centred as before.
    screen.WhenIdle([&] {
        auto ok = screen.FindText(u"确定");
        ASSERT_TRUE(ok);
        const int cardBottom = ok->rect.bottom, cardTop = cardBottom - (24 + 30 + 24 + 58);
        EXPECT_NEAR(cardTop - wa.top, wa.bottom - cardBottom, 1);
        screen.TapText(u"确定");
    });
    progress.KillProgress();
    EXPECT_EQ(MzMessageBoxEx(wnd.m_hWnd, u"宽度格数（1~4)", u"", 0, 0), 1);
}

TEST_F(PopupTest, ProgressWithAnEmptyRangeShowsFull) {
    MzPopupProgress progress;
    progress.SetRange(0, -1);
    progress.SetCurrentValue(0);
    progress.SetNoteText(u"正在添加图片");
    progress.StartProgress(wnd.m_hWnd, 0, 0, 0);
    EXPECT_NE(screen.Screen().DumpJson().find("100%"), std::string::npos);
}

TEST(WorkArea, IsTheScreenLessTheStatusBar) {
    RECT wa = MzGetWorkArea();
    EXPECT_EQ(wa.left, 0);
    EXPECT_EQ(wa.top, 30);
    EXPECT_EQ(wa.right, 480);
    EXPECT_EQ(wa.bottom, 720);
}

}  // namespace
}  // namespace ctest
