// The single-line edit: typing, the dump's texts, and the numeric soft keypad.
#include "emulator/toolkit/controls/soft_keypad.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "tests/controls/controls_fixture.h"

namespace ctest {
namespace {

class EditTest : public ControlsTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(wnd.Open());
        edit.SetID(105);
        edit.SetPos(40, 100, 400, 48);
        edit.SetTip(u"0为不显示");
        edit.SetTip2(u"边框大小", false);
        edit.SetLeftInvalid(120);
        edit.SetSipMode(SIP_MODE_NUMERIC, 0xFFFFFFFF);
        wnd.AddUiWin(&edit);
        other.SetID(106);
        other.SetPos(40, 160, 400, 48);
        other.SetText(u"2");
        wnd.AddUiWin(&other);
        bar.SetID(100);
        bar.SetPos(0, wnd.GetHeight() - 65, wnd.GetWidth(), 65);
        bar.SetButton(0, true, true, u"退出");
        bar.SetButton(2, true, true, u"预览");
        wnd.AddUiWin(&bar);
        screen.RunUntilIdle();
    }
    void TearDown() override {
        ControlsTest::TearDown();
        wnd.RemoveUiWin(&bar);
        wnd.RemoveUiWin(&other);
        wnd.RemoveUiWin(&edit);
    }
    std::u16string Text() { return std::u16string(edit.GetText().C_Str()); }
    void TapEdit() { ASSERT_TRUE(TapAt(wnd, 300, 124)); }

    HostWnd wnd;
    UiSingleLineEdit edit;
    UiSingleLineEdit other;
    UiToolbar_Text bar;
};

TEST_F(EditTest, TypingAndBackspaceWorkAtTheCursor) {
    TapEdit();
    EXPECT_TRUE(edit.IsFocused());
    screen.Type(u"138");
    EXPECT_EQ(Text(), u"138");
    screen.Key(8);
    EXPECT_EQ(Text(), u"13");
    screen.Key(0x25);  // left: between 1 and 3
    screen.Type(u"9");
    EXPECT_EQ(Text(), u"193");
    EXPECT_EQ(edit.GetCursorPos(), 2);
    screen.Key(0x24);  // home: backspace at the start removes nothing
    screen.Key(8);
    EXPECT_EQ(Text(), u"193");
    screen.Type(u"\t\r");  // control characters never enter a single line
    EXPECT_EQ(Text(), u"193");
    // SetText puts the cursor at the end.
    edit.SetText(u"10086");
    EXPECT_EQ(edit.GetCursorPos(), 5);
    screen.Key(8);
    EXPECT_EQ(Text(), u"1008");
}

// The keyboard (typed keys, an input method's commit, a paste: all arrive as text) puts
// into a numeric field only what its keypad could type; a field of another mode takes all.
TEST_F(EditTest, NumericFieldTakesOnlyTheKeypadsCharactersFromTheKeyboard) {
    const struct {
        const char* name;
        std::u16string typed;
        std::u16string numeric;  // what the numeric field then holds
    } cases[] = {
        {"letters", u"abcXYZ", u""},
        {"digits among letters", u"1a3b8", u"138"},
        {"chinese", u"电话号码", u""},
        {"a pasted number", u"+86 138-0013-8000 (home)", u"+8613800138000"},
        {"dial characters", u"*#+0123456789", u"*#+0123456789"},
        {"full-width forms", u"１３８＊＃＋", u"138*#+"},
        {"outside the basic plane", u"1\U0001F600\U00020000" u"2", u"12"},
        {"punctuation", u".,;:-()/pPwW", u""},
    };
    for (const auto& c : cases) {
        edit.SetText(u"");
        other.SetText(u"");
        TapEdit();
        screen.Type(c.typed);
        EXPECT_EQ(Text(), c.numeric) << c.name;
        EXPECT_EQ(edit.GetCursorPos(), static_cast<int>(c.numeric.size())) << c.name;
        TapAt(wnd, 300, 184);
        screen.Type(c.typed);
        EXPECT_EQ(std::u16string(other.GetText().C_Str()), c.typed) << c.name << ": another mode takes all";
    }
    // Refused characters neither move the cursor nor touch what is there.
    edit.SetText(u"10086");
    TapEdit();
    screen.Key(0x24);  // home
    screen.Type(u"x");
    screen.Key(0x27);  // right: after the 1
    screen.Type(u"y9");
    EXPECT_EQ(Text(), u"190086");
    EXPECT_EQ(edit.GetCursorPos(), 2);
    // What the program sets is shown as it is: the rule is the keypad's, for typing.
    edit.SetText(u"ext.12");
    EXPECT_EQ(Text(), u"ext.12");
    // A field switched to another mode takes letters again.
    edit.SetSipMode(SIP_MODE_NONE, 0);
    TapEdit();
    screen.Type(u"a");
    EXPECT_EQ(Text(), u"ext.12a");
}

TEST_F(EditTest, TypedTextGoesOnlyToTheFocusedField) {
    TapAt(wnd, 300, 184);  // the other field
    screen.Type(u"4");
    EXPECT_EQ(std::u16string(other.GetText().C_Str()), u"24");
    EXPECT_EQ(Text(), u"");
    EXPECT_FALSE(edit.IsFocused());
}

TEST_F(EditTest, DumpShowsTextThenLabelThenHint) {
    auto found = screen.FindText(u"边框大小");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.type, "UiSingleLineEdit");
    EXPECT_EQ(found->control.texts, (std::vector<std::u16string>{u"边框大小", u"0为不显示"}));
    edit.SetText(u"12");
    found = screen.FindText(u"边框大小");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->control.texts, (std::vector<std::u16string>{u"12", u"边框大小", u"0为不显示"}));
}

TEST_F(EditTest, KeypadAppearsOnFocusAboveTheToolbarAndItsKeysType) {
    EXPECT_FALSE(WindowRect(u"MzSip"));
    TapEdit();
    auto pad = WindowRect(u"MzSip");
    ASSERT_TRUE(pad) << "no keypad after focusing the field";
    RECT host = emu::ScreenRect(wnd);
    EXPECT_EQ(pad->bottom, host.bottom - 65);  // the toolbar stays free
    EXPECT_EQ(pad->left, host.left);
    EXPECT_EQ(pad->right, host.right);
    auto exitButton = screen.FindText(u"退出");
    ASSERT_TRUE(exitButton);
    EXPECT_EQ(WindowClassOf(u"退出"), u"MzWndClass");  // still the host's, uncovered
    EXPECT_GE(exitButton->rect.top, pad->bottom);

    for (const char16_t* key : {u"1", u"3", u"+", u"8", u"*", u"#", u"0"}) ASSERT_TRUE(screen.TapText(key)) << emu::Utf8(key);
    EXPECT_EQ(Text(), u"13+8*#0");
    ASSERT_TRUE(screen.TapText(u"⌫"));
    EXPECT_EQ(Text(), u"13+8*#");
    // Keys typed on a keyboard while the keypad is in front still reach the field.
    screen.Type(u"5");
    EXPECT_EQ(Text(), u"13+8*#5");

    // The toolbar under it still works.
    ASSERT_TRUE(screen.TapText(u"预览"));
    ASSERT_EQ(wnd.commands.size(), 1u);
    EXPECT_EQ(wnd.commands[0], (Command{MAKEWPARAM(100, 0), 2}));
}

TEST_F(EditTest, CloseSipAndDoneHideTheKeypadAndATapBringsItBack) {
    TapEdit();
    ASSERT_TRUE(WindowRect(u"MzSip"));
    MzCloseSip();
    EXPECT_FALSE(WindowRect(u"MzSip"));
    EXPECT_TRUE(edit.IsFocused());
    TapEdit();
    ASSERT_TRUE(WindowRect(u"MzSip"));
    ASSERT_TRUE(screen.TapText(u"收起"));
    EXPECT_FALSE(WindowRect(u"MzSip"));
    TapEdit();
    EXPECT_TRUE(WindowRect(u"MzSip"));
    // Focus moving to a field without a keypad mode closes it.
    TapAt(wnd, 300, 184);
    EXPECT_FALSE(WindowRect(u"MzSip"));
}

// A modal editor that focuses its field while it is built, as the number editor does.
class EditorWnd : public HostWnd {
public:
    UiSingleLineEdit field;
    UiToolbar_Text bar;
    BOOL OnInitDialog() override {
        if (!HostWnd::OnInitDialog()) return FALSE;
        field.SetPos(5, 5, GetWidth(), 80);
        field.SetSipMode(9, 0xFFFFFFFF);
        field.SetTextSize(24);
        AddUiWin(&field);
        bar.SetID(1001);
        bar.SetPos(0, GetHeight() - 65, GetWidth(), 65);
        bar.SetButton(2, true, true, u"完成");
        AddUiWin(&bar);
        field.SetFocus(true);
        return TRUE;
    }
    void OnControlCommand(WPARAM, LPARAM) override { EndModal(1); }
    ~EditorWnd() override {
        RemoveUiWin(&bar);
        RemoveUiWin(&field);
    }
};

TEST_F(EditTest, KeypadOfAModalWindowComesWithItAndGoesWithIt) {
    EditorWnd editor;
    RECT wa = MzGetWorkArea();
    ASSERT_TRUE(editor.Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, wnd.m_hWnd, 0, 0x80000000));
    std::optional<RECT> pad;
    screen.WhenIdle([&] {
        pad = WindowRect(u"MzSip");
        screen.TapText(u"7");
        // With the keypad up, "完成" is still the editor's own toolbar button.
        EXPECT_EQ(WindowClassOf(u"7"), u"MzSip");
        EXPECT_EQ(WindowClassOf(u"完成"), u"MzWndClass");
        screen.TapText(u"完成");
    });
    EXPECT_EQ(editor.DoModal(1), 1);
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->bottom, wa.bottom - 65);
    EXPECT_EQ(std::u16string(editor.field.GetText().C_Str()), u"7");
    screen.Advance(500);  // the keypad notices its window went
    EXPECT_FALSE(WindowRect(u"MzSip"));
}

TEST_F(EditTest, DestroyingTheFocusedFieldTakesTheKeypadDown) {
    auto field = std::make_unique<UiSingleLineEdit>();
    field->SetPos(40, 300, 400, 48);
    field->SetSipMode(SIP_MODE_NUMERIC, 0xFFFFFFFF);
    wnd.AddUiWin(field.get());
    TapAt(wnd, 200, 324);
    ASSERT_TRUE(WindowRect(u"MzSip"));
    field.reset();
    EXPECT_FALSE(WindowRect(u"MzSip"));
    EXPECT_EQ(emu::SoftKeypad::Instance().Target(), nullptr);
}

}  // namespace
}  // namespace ctest

namespace ctest {
namespace {

TEST_F(ControlsTest, FieldLowInAScrollWindowIsScrolledAboveTheKeypad) {
    HostWnd wnd;
    ASSERT_TRUE(wnd.Open());
    UiScrollWin scroll;
    scroll.SetPos(0, 0, wnd.GetWidth(), wnd.GetHeight() - 65);
    wnd.AddUiWin(&scroll);
    UiSingleLineEdit low;
    low.SetPos(40, 500, 400, 48);
    low.SetSipMode(SIP_MODE_NUMERIC, 0xFFFFFFFF);
    scroll.AddChild(&low);
    TapAt(wnd, 200, 524);
    auto pad = WindowRect(u"MzSip");
    ASSERT_TRUE(pad);
    RECT field = emu::RectInWindow(low);
    EXPECT_LE(emu::ScreenRect(wnd).top + field.bottom, pad->top) << "the keypad covers the field";
    screen.Type(u"6");
    EXPECT_EQ(std::u16string(low.GetText().C_Str()), u"6");
    MzCloseSip();
    screen.RunUntilIdle();
    EXPECT_EQ(scroll.GetBottomInset(), 0);
    EXPECT_EQ(scroll.CalcContentTopPosV(), 0) << "the short form is back at its top";
    scroll.RemoveChild(&low);
    wnd.RemoveUiWin(&scroll);
}

}  // namespace
}  // namespace ctest
