// A test screen per test, a host window that records what its controls tell it, and a
// check that no scripted modal loop was left waiting.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/mz_wnd.h"

namespace ctest {

struct Command {
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Command& o) const { return wParam == o.wParam && lParam == o.lParam; }
};

struct Notice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool moved;        // the list's IsMouseMoved while the window handled it
    bool atScrolling;  // the list's IsMouseDownAtScrolling
    int rowsThen;      // the list's row count then
    std::u16string row;  // first text of the row at lParam, for a removal
};

// Over the work area, like the settings program's windows.
class HostWnd : public CMzWndEx {
public:
    UiListEx* list = nullptr;  // observed in notifications when set
    std::vector<Command> commands;
    std::vector<Notice> notices;

    bool Open(HWND owner = nullptr) {
        RECT wa = MzGetWorkArea();
        if (!Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, owner, 0, owner ? 0x80000000 : 0))
            return false;
        Show(true, false);
        return true;
    }
    void OnControlCommand(WPARAM wParam, LPARAM lParam) override { commands.push_back({wParam, lParam}); }
    LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if ((message & 0xFFFF0000u) == 0xFFF10000u && list) {
            ListItemEx* row = message == MZ_WM_LIST_REMOVE ? list->GetItem(static_cast<int>(lParam)) : nullptr;
            notices.push_back({message, wParam, lParam, list->IsMouseMoved(), list->IsMouseDownAtScrolling(),
                               list->GetItemCount(), row ? row->m_textFirst.C_Str() : u""});
        }
        return CMzWndEx::MzDefWndProc(message, wParam, lParam);
    }
    // Screen coordinates of a point given in window coordinates.
    POINT Screen(int x, int y) const {
        const RECT at = emu::ScreenRect(*this);
        return {at.left + x, at.top + y};
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void TearDown() override {
        MzCloseSip();
        EXPECT_TRUE(screen.Errors().empty()) << screen.Errors().front();
        EXPECT_EQ(screen.PendingActions(), 0u) << "scripted actions never ran";
    }

    // The class of the front-most visible window showing the text, or "" when none.
    std::u16string WindowClassOf(const std::u16string& text) {
        auto found = screen.FindText(text);
        if (!found) return u"";
        const emu::WindowDesc* d = screen.Screen().Describe(found->window);
        return d ? d->className : u"";
    }
    // The screen rectangle of the front-most visible window of a class; nullopt if none.
    std::optional<RECT> WindowRect(const std::u16string& cls) {
        screen.RunUntilIdle();
        for (uint32_t id : screen.Screen().FrontToBack()) {
            const emu::WindowDesc* d = screen.Screen().Describe(id);
            if (d && d->visible && d->className == cls) return d->rect;
        }
        return std::nullopt;
    }
    bool TapAt(const HostWnd& w, int x, int y) {
        POINT p = w.Screen(x, y);
        return screen.Tap(p.x, p.y);
    }

    emu::test::TestScreen screen;
};

}  // namespace ctest
