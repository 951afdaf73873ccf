// The message box and the progress pop-up: windows of their own, modal or not.
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/message_loop.h"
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
        EXPECT_EQ(front->Private()->owner, wnd.m_hWnd);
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
        EXPECT_EQ(front->Private()->className, u"MzMessageBox");
        EXPECT_EQ(front->Private()->owner, nullptr);
        EXPECT_FALSE(wnd.Private()->AcceptsInput());
        EXPECT_FALSE(second.Private()->AcceptsInput());
        EXPECT_EQ(WindowClassOf(u"标题"), u"MzMessageBox");
        screen.TapText(u"确定");
    });
    EXPECT_EQ(MzMessageBoxEx(nullptr, u"无法拨号", u"标题"), 1);
    EXPECT_TRUE(wnd.Private()->AcceptsInput());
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
