// The screen's text search over the windows, each with the control tree its app presented,
// as every automation command that names a text, label or control uses it.
#include <gtest/gtest.h>

#include "emulator/protocol/control_texts.h"
#include "emulator/screen/screen_texts.h"
#include "tests/protocol/sample_tree.h"

namespace {

using emu::ControlTree;
using emu::ScreenTexts;

// A screen of windows, each with the control tree its app presented.
class Screen {
public:
    emu::ScreenWindow* Add(const char* cls, RECT rect, const char* controls, uint32_t owner = 0) {
        auto w = std::make_unique<emu::ScreenWindow>();
        w->className = std::u16string(cls, cls + std::char_traits<char>::length(cls));
        w->rect = rect;
        w->owner = owner;
        w->visible = true;
        w->controlsJson = controls;
        auto parsed = ControlTree::Parse(controls);
        EXPECT_TRUE(parsed) << controls;
        if (parsed) w->controls = std::make_shared<const ControlTree>(std::move(*parsed));
        return emu::AsScreenWindow(m_stack.Create(std::move(w)));
    }
    ScreenTexts Texts() const { return ScreenTexts(m_stack); }
    emu::WindowStack& Stack() { return m_stack; }

private:
    emu::WindowStack m_stack;
};

TEST(ScreenTexts, TapsTheOnePlaceShowingATextAndNamesTheCandidatesOfAGuess) {
    Screen screen;
    screen.Add("CMainWnd", {0, 30, 480, 720}, kTree);
    ScreenTexts texts = screen.Texts();
    struct Case {
        const char* text;
        const char* type;
        bool ok;
        int x, y;
        const char* why;
    } cases[] = {
        {"图片列表--->", "", true, 240, 135, ""},
        {"10086", "", true, 240, 460, ""},
        {"\\Disk\\b.jpg", "", true, 240, 580, ""},  // the centre of the row's part on view
        // in the button and the toolbar of the same window: a guess, refused
        {"当前共有4 张", "", false, 0, 0, "shows in 2 places"},
        {"当前共有4 张", "UiButtonEx", true, 240, 135, ""},
        {"返回", "UiButtonEx", false, 0, 0, "no control of class 'UiButtonEx' on screen shows '返回'"},
        // a row out of view: the search says how to reach it
        {"\\Disk\\c.jpg", "", false, 0, 0, "a row of the UiListEx out of view holds it (scrollto"},
    };
    for (const Case& c : cases) {
        ScreenTexts::Point at;
        std::string why;
        EXPECT_EQ(texts.Target(c.text, c.type, &at, &why), c.ok) << c.text << ": " << why;
        if (c.ok) {
            EXPECT_EQ(at.x, c.x) << c.text;
            EXPECT_EQ(at.y, c.y) << c.text;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
        }
    }
    ScreenTexts::Point at;
    std::string why;
    ASSERT_FALSE(texts.Target("当前共有4 张", "", &at, &why));
    EXPECT_NE(why.find("UiButtonEx"), std::string::npos) << why;
    EXPECT_NE(why.find("UiToolbar_Text"), std::string::npos) << why;
    EXPECT_FALSE(texts.Shows("\\Disk\\c.jpg"));
}

TEST(ScreenTexts, WhatAnotherWindowCoversIsNotOnScreen) {
    Screen screen;
    screen.Add("CHomeWnd", {0, 30, 480, 720},
               R"([{"type": "CPictureWidget", "rect": [8, 30, 232, 276], "texts": ["home"]},
                   {"type": "UiButtonEx", "rect": [8, 400, 200, 60], "texts": ["behind"]},
                   {"type": "UiButtonEx", "rect": [8, 320, 200, 60], "texts": ["half"]}])");
    screen.Add("CPopup", {0, 30, 480, 350}, R"([{"type": "UiButtonEx", "rect": [0, 30, 480, 320], "texts": ["pop"]}])");
    ScreenTexts texts = screen.Texts();
    ScreenTexts::Point at;
    std::string why;
    EXPECT_TRUE(texts.Shows("behind"));
    EXPECT_FALSE(texts.Shows("home"));
    EXPECT_FALSE(texts.Target("home", "", &at, &why));
    EXPECT_NE(why.find("nothing on screen shows 'home'"), std::string::npos) << why;
    // Half covered: the touch goes where it is not.
    ASSERT_TRUE(texts.Target("half", "", &at, &why)) << why;
    EXPECT_GE(at.y, 350);
    ASSERT_TRUE(texts.Target("pop", "", &at, &why)) << why;
    EXPECT_EQ(at.y, 190);
}

TEST(ScreenTexts, AnchorsMustShowWhereTheGestureStarts) {
    Screen screen;
    screen.Add("CMainWnd", {0, 30, 480, 720}, kTree);
    ScreenTexts texts = screen.Texts();
    struct Case {
        bool byControl;
        const char* name;
        int dx, dy;
        bool ok;
        int x, y;
    } cases[] = {
        {true, "UiListEx", 10, 10, true, 0, 400},
        {true, "UiListEx", 10, 239, true, 0, 400},
        {true, "UiListEx", 10, 250, false, 0, 0},  // beyond the list
        {true, "UiStatic", 5, 20, false, 0, 0},    // its part out of its parent's sight
        {true, "UiStatic", 5, 5, true, 40, 360},
        {false, "\\Disk\\b.jpg", 420, 60, true, 0, 520},
        {false, "\\Disk\\b.jpg", 420, 150, false, 0, 0},  // the row's part below the list
        {false, "\\Disk\\c.jpg", 1, 1, false, 0, 0},      // out of view
        {false, "当前共有4 张", 1, 1, false, 0, 0},        // two places take it: a guess
        {false, "当前共有4 张", 300, 50, true, 40, 100},   // only the button is that wide
        {true, "UiListEx", 2147483647, 2147483647, false, 0, 0},
    };
    for (const Case& c : cases) {
        ScreenTexts::Point corner;
        std::string why;
        EXPECT_EQ(texts.Anchor(c.byControl, c.name, c.dx, c.dy, &corner, &why), c.ok)
            << c.name << " " << c.dx << " " << c.dy << ": " << why;
        if (!c.ok) continue;
        EXPECT_EQ(corner.x, c.x) << c.name;
        EXPECT_EQ(corner.y, c.y) << c.name;
    }
}

TEST(ScreenTexts, KeysReachAFocusedEditUpTheOwnerChain) {
    Screen screen;
    auto* form = screen.Add("CMainWnd", {0, 30, 480, 720},
                            R"([{"type": "UiSingleLineEdit", "rect": [40, 80, 400, 48], "texts": ["3"]}])");
    std::string why;
    EXPECT_FALSE(screen.Texts().KeysReachAField(&why));
    EXPECT_NE(why.find("no edit field has the focus in CMainWnd"), std::string::npos) << why;
    form->controls = std::make_shared<const ControlTree>(*ControlTree::Parse(
        R"([{"type": "UiSingleLineEdit", "rect": [40, 80, 400, 48], "texts": ["3"], "focused": true}])"));
    EXPECT_TRUE(screen.Texts().KeysReachAField(&why)) << why;
    // A keypad without a focus of its own passes keys to its owner.
    auto* keypad = screen.Add("SoftKeypad", {0, 400, 480, 720},
                              R"([{"type": "KeypadPad", "rect": [0, 400, 480, 320], "texts": [], "parts": []}])",
                              form->id);
    EXPECT_TRUE(screen.Texts().KeysReachAField(&why)) << why;
    // A focused button takes no typing.
    keypad->controls = std::make_shared<const ControlTree>(*ControlTree::Parse(
        R"([{"type": "UiButtonEx", "rect": [0, 400, 480, 320], "texts": ["ok"], "focused": true}])"));
    EXPECT_FALSE(screen.Texts().KeysReachAField(&why));
    EXPECT_NE(why.find("the focus is on a UiButtonEx"), std::string::npos) << why;
    EXPECT_TRUE(screen.Texts().TouchLands(10, 30));
    EXPECT_FALSE(screen.Texts().TouchLands(10, 29));  // the status bar is no window
    EXPECT_FALSE(screen.Texts().TouchLands(480, 100));
}

TEST(ScreenTexts, FindsTheListToScrollAndWhichWay) {
    Screen screen;
    auto* w = screen.Add("CMainWnd", {0, 30, 480, 720}, kTree);
    struct Case {
        const char* text;
        bool ok;
        bool whole;
        int direction;
        bool partly;
    } cases[] = {
        {"10086", true, true, 0, false},          // whole on view: nothing to do
        {"图片列表--->", true, true, 0, false},    // not a row, but on view
        {"\\Disk\\b.jpg", true, false, 1, true},  // partly: below the list's bottom
        {"\\Disk\\d.jpg", true, false, 1, false}, // after the rows on view
        {"no such row", false, false, 0, false},
    };
    for (const Case& c : cases) {
        ScreenTexts::Scroll s;
        std::string why;
        ASSERT_EQ(screen.Texts().FindScroll(c.text, &s, &why), c.ok) << c.text << ": " << why;
        if (!c.ok) continue;
        EXPECT_EQ(s.whole, c.whole) << c.text;
        if (c.whole) continue;
        EXPECT_EQ(s.direction, c.direction) << c.text;
        EXPECT_EQ(bool(s.partly), c.partly) << c.text;
        EXPECT_EQ(s.list.y, 400) << c.text;
        EXPECT_EQ(s.list.h, 240) << c.text;
        EXPECT_TRUE(s.list.Contains(s.grip.x, s.grip.y)) << c.text;
    }
    // Scrolled to its end: the rows on view are the last two, the first row lies before.
    w->controls = std::make_shared<const ControlTree>(*ControlTree::Parse(R"([
      {"type": "UiListEx", "rect": [0, 400, 480, 240],
       "texts": ["10086", "\\Disk\\a.jpg", "", "\\Disk\\b.jpg", "", "\\Disk\\c.jpg", "", "\\Disk\\d.jpg"],
       "parts": [{"text": "", "rect": [0, 400, 480, 120], "texts": ["", "\\Disk\\c.jpg"]},
                 {"text": "", "rect": [0, 520, 480, 120], "texts": ["", "\\Disk\\d.jpg"]}]}])"));
    ScreenTexts::Scroll s;
    std::string why;
    ASSERT_TRUE(screen.Texts().FindScroll("\\Disk\\a.jpg", &s, &why)) << why;
    EXPECT_EQ(s.direction, -1);
    ScreenTexts::Scroll again;
    ASSERT_TRUE(screen.Texts().FindScroll("\\Disk\\b.jpg", &again, &why)) << why;
    EXPECT_EQ(again.rows, s.rows);  // the same rows on view: the list did not move
}

}  // namespace
