// The phone's window stack rules: new windows in front, bring-forward with owned windows
// above their owners, owners taking their owned windows along when they go, owners that
// must exist and can never loop, names matched without regard to case.
#include <gtest/gtest.h>

#include "emulator/windows/window_stack.h"

namespace {

using emu::StackWindow;
using emu::WindowDesc;
using emu::WindowStack;

class WindowStackTest : public ::testing::Test {
protected:
    // The new window's ID, 0 when the stack refused it.
    uint32_t Add(const char16_t* name, int client, uint32_t owner = 0, bool visible = true,
                 RECT rect = {0, 30, 480, 720}) {
        auto w = std::make_unique<StackWindow>();
        w->className = name;
        w->client = client;
        w->owner = owner;
        w->visible = visible;
        w->rect = rect;
        StackWindow* made = m_stack.Create(std::move(w));
        return made ? made->id : 0;
    }
    // Front first.
    std::u16string Order() const {
        std::u16string out;
        for (uint32_t id : m_stack.FrontToBack()) out += m_stack.Find(id)->className;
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
    // Showing a hidden window brings it forward; showing a shown one does not.
    uint32_t hidden = Add(u"X", 3, 0, false);
    ASSERT_TRUE(m_stack.BringToFront(home));
    EXPECT_EQ(Order(), u"HXBLMO");
    EXPECT_EQ(m_stack.Show(hidden, true), std::optional<bool>(false));
    EXPECT_EQ(Order(), u"XHBLMO");
    ASSERT_TRUE(m_stack.BringToFront(home));
    EXPECT_EQ(m_stack.Show(hidden, true), std::optional<bool>(true));
    EXPECT_EQ(Order(), u"HXBLMO");
    EXPECT_EQ(m_stack.Show(99, true), std::nullopt);
}

TEST_F(WindowStackTest, TouchTargetIsTheFrontVisibleWindowUnderThePoint) {
    Add(u"H", 1);
    Add(u"P", 2, 0, true, {40, 200, 440, 400});
    Add(u"X", 3, 0, false);
    EXPECT_EQ(m_stack.VisibleAt(240, 300)->className, u"P");
    EXPECT_EQ(m_stack.VisibleAt(10, 300)->className, u"H");
    EXPECT_EQ(m_stack.VisibleAt(440, 300)->className, u"H");  // right edge is outside
    EXPECT_EQ(m_stack.VisibleAt(10, 10), nullptr);  // the status bar belongs to no app
    EXPECT_EQ(m_stack.FrontVisible()->className, u"P");
}

TEST_F(WindowStackTest, SearchMatchesClassAndTitleWithoutRegardToCaseHiddenIncluded) {
    Add(u"H", 1);
    uint32_t hidden = Add(u"CMainWnd", 2, 0, false);
    WindowDesc titled = *m_stack.Find(hidden);
    titled.title = u"Settings";
    ASSERT_TRUE(m_stack.SetState(hidden, titled));
    struct Case {
        const char16_t* cls;  // null: any
        const char16_t* title;
        bool found;
    } cases[] = {
        {u"CMainWnd", nullptr, true},  {u"cmainwnd", nullptr, true},
        {u"CMAINWND", u"settings", true}, {u"CMainWnd", u"Setting", false},
        {u"CMainWn", nullptr, false},  {nullptr, u"SETTINGS", true},
        {u"Nope", nullptr, false},
    };
    for (const Case& c : cases) {
        std::u16string cls = c.cls ? c.cls : u"", title = c.title ? c.title : u"";
        StackWindow* w = m_stack.Search(c.cls ? &cls : nullptr, c.title ? &title : nullptr);
        EXPECT_EQ(w ? w->id : 0, c.found ? hidden : 0)
            << (c.cls ? "class given" : "any class") << ", title given: " << (c.title != nullptr);
    }
    // Only ASCII letters fold: other scripts compare as they are.
    EXPECT_FALSE(WindowStack::SameName(u"\u00C9", u"\u00E9"));
    EXPECT_TRUE(WindowStack::SameName(u"照片Wnd", u"照片WND"));
}

TEST_F(WindowStackTest, OwnersTakeTheWindowsTheyOwnWhenTheyGo) {
    uint32_t home = Add(u"H", 1);
    uint32_t main = Add(u"M", 2);
    uint32_t list = Add(u"L", 2, main);
    Add(u"B", 3, list);  // another app's window owned by the list
    Add(u"O", 3);
    // Ending app 2 removes its windows and what they own, whichever app made those.
    auto removed = m_stack.RemoveClient(2);
    EXPECT_EQ(removed.size(), 3u);
    EXPECT_EQ(Order(), u"OH");
    uint32_t p = Add(u"P", 1, home);
    uint32_t q = Add(u"Q", 1, p);
    Add(u"R", 1, q);
    removed = m_stack.Destroy(home);
    ASSERT_EQ(removed.size(), 4u);
    EXPECT_EQ(removed.front(), home);
    EXPECT_EQ(Order(), u"O");
    EXPECT_TRUE(m_stack.Destroy(home).empty());  // already gone
    EXPECT_TRUE(m_stack.WasIssued(home));
    EXPECT_FALSE(m_stack.WasIssued(0xFFFFFFFFu));
}

TEST_F(WindowStackTest, OwnersMustExistAndCanNeverLoop) {
    uint32_t a = Add(u"A", 1);
    uint32_t b = Add(u"B", 1, a);
    uint32_t c = Add(u"C", 1, b);
    EXPECT_EQ(Add(u"X", 1, 0x7777), 0u);  // an owner never made
    m_stack.Destroy(c);
    EXPECT_EQ(Add(u"Y", 1, c), 0u);       // an owner gone
    EXPECT_EQ(Order(), u"BA");
    struct Case {
        uint32_t window, owner;
        bool taken;
    } cases[] = {
        {a, a, false},       // itself
        {a, b, false},       // a window it owns: a loop
        {a, 0x7777, false},  // unknown
        {b, 0, true},        // no owner any more
        {a, b, true},        // now allowed: b no longer hangs below a
    };
    for (const Case& k : cases) {
        WindowDesc d = *m_stack.Find(k.window);
        d.owner = k.owner;
        d.title = u"changed";
        EXPECT_EQ(m_stack.SetState(k.window, d), k.taken) << k.window << " owned by " << k.owner;
        EXPECT_EQ(m_stack.Find(k.window)->owner == k.owner, k.taken);
        EXPECT_EQ(m_stack.Find(k.window)->title == u"changed", k.taken);  // all or nothing
        d = *m_stack.Find(k.window);
        d.title.clear();
        m_stack.SetState(k.window, d);
    }
    // Destroying b now takes a, which it owns.
    EXPECT_EQ(m_stack.Destroy(b).size(), 2u);
    EXPECT_EQ(m_stack.Count(), 0u);
}

}  // namespace
