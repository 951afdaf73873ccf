// The window order rules of the screen: new windows in front, bring-forward with owned
// windows above their owners, removal of an app's windows.
#include <gtest/gtest.h>

#include "emulator/screen/window_stack.h"

namespace {

using emu::ScreenWindow;
using emu::WindowStack;

class WindowStackTest : public ::testing::Test {
protected:
    uint32_t Add(const char16_t* name, int client, uint32_t owner = 0, bool visible = true,
                 RECT rect = {0, 30, 480, 720}) {
        ScreenWindow w;
        w.className = name;
        w.client = client;
        w.owner = owner;
        w.visible = visible;
        w.rect = rect;
        return m_stack.Create(std::move(w))->id;
    }
    // Front first.
    std::u16string Order() const {
        std::u16string out;
        const auto& ws = m_stack.BackToFront();
        for (auto it = ws.rbegin(); it != ws.rend(); ++it) out += (*it)->className;
        return out;
    }
    WindowStack m_stack;
};

TEST_F(WindowStackTest, BringForwardTakesOwnedWindowsAlongAboveTheirOwner) {
    uint32_t home = Add(u"H", 1);
    uint32_t main = Add(u"M", 2);
    uint32_t list = Add(u"L", 2, main);
    Add(u"B", 2, list);  // a message box over the list
    Add(u"O", 3);
    EXPECT_EQ(Order(), u"OBLMH");
    ASSERT_TRUE(m_stack.BringToFront(main));
    EXPECT_EQ(Order(), u"BLMOH");
    ASSERT_TRUE(m_stack.BringToFront(home));
    EXPECT_EQ(Order(), u"HBLMO");
    // Bringing an owned window forward keeps what it owns above it.
    ASSERT_TRUE(m_stack.BringToFront(list));
    EXPECT_EQ(Order(), u"BLHMO");
    EXPECT_FALSE(m_stack.BringToFront(12345));
}

TEST_F(WindowStackTest, TouchTargetIsTheFrontVisibleWindowUnderThePoint) {
    Add(u"H", 1);
    Add(u"P", 2, 0, true, {40, 200, 440, 400});
    Add(u"X", 3, 0, false);
    EXPECT_EQ(m_stack.VisibleAt(240, 300)->className, u"P");
    EXPECT_EQ(m_stack.VisibleAt(10, 300)->className, u"H");
    EXPECT_EQ(m_stack.VisibleAt(10, 10), nullptr);  // the status bar belongs to no app
    EXPECT_EQ(m_stack.FrontVisible()->className, u"P");
}

TEST_F(WindowStackTest, SearchFindsHiddenWindowsByClassAndTitle) {
    Add(u"H", 1);
    uint32_t hidden = Add(u"CMainWnd", 2, 0, false);
    std::u16string cls = u"CMainWnd", lower = u"cmainwnd", other = u"Nope";
    EXPECT_EQ(m_stack.Search(&cls, nullptr)->id, hidden);
    EXPECT_EQ(m_stack.Search(&lower, nullptr)->id, hidden);
    EXPECT_EQ(m_stack.Search(&other, nullptr), nullptr);
    std::u16string title;  // windows made here have empty titles
    EXPECT_EQ(m_stack.Search(nullptr, &title)->className, u"CMainWnd");
}

TEST_F(WindowStackTest, EndingAnAppShowsWhatWasUnder) {
    uint32_t home = Add(u"H", 1);
    uint32_t main = Add(u"M", 2);
    Add(u"L", 2, main);
    Add(u"O", 3);
    EXPECT_EQ(m_stack.RemoveClient(2).size(), 2u);
    EXPECT_EQ(Order(), u"OH");
    // Destroying an owner takes its owned windows with it.
    uint32_t p = Add(u"P", 1, home);
    Add(u"Q", 1, p);
    EXPECT_EQ(m_stack.Destroy(home).size(), 3u);
    EXPECT_EQ(Order(), u"O");
}

}  // namespace
