// The virtual operations of UiWin, CMzWnd and CMzApp sit in the platform's slots. On the
// Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte offset of its
// vtable slot (on ARM, the offset itself, with the flag moved to the adjustment); a destructor takes two slots (complete and deleting). A first virtual
// added by a derived class lands right after the last slot, which pins the count.
#include <cstddef>
#include <cstring>

#include "platform/toolkit/mz_app.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/ui_win.h"
#include <gtest/gtest.h>

namespace {

template <typename F>
long Slot(F f) {
    struct {
        ptrdiff_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof(f) == sizeof(rep));
    std::memcpy(&rep, &f, sizeof rep);
#if defined(__arm__) || defined(__aarch64__)
    // The ARM ABI keeps the virtual flag in adj's low bit and the plain offset in ptr,
    // since code addresses there may be odd (Thumb).
    if ((rep.adj & 1) == 0) return -1;  // not virtual
    return static_cast<long>(rep.ptr / static_cast<ptrdiff_t>(sizeof(void*)));
#else
    if ((rep.ptr & 1) == 0) return -1;  // not virtual
    return static_cast<long>((rep.ptr - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
#endif
}

struct AfterUiWin : UiWin {
    virtual void Next() {}
};
struct AfterCMzWnd : CMzWndEx {
    virtual void Next() {}
};
struct AfterCMzApp : CMzApp {
    virtual void Next() {}
};

TEST(SlotOrder, UiWin) {
    using U = UiWin;
    const long slots[] = {
        Slot(&U::OnPaint), Slot(&U::PaintWin), Slot(&U::Invalidate), Slot(&U::Update),
        Slot(&U::PostUiMessage), Slot(&U::UiWinProc), Slot(&U::OnLButtonDblClk),
        Slot(&U::OnLButtonDown), Slot(&U::OnLButtonUp), Slot(&U::OnMouseMove),
        Slot(&U::OnTimer), Slot(&U::SetFocus), Slot(&U::OnFocused), Slot(&U::OnLostFocus),
        Slot(&U::OnKeyDown), Slot(&U::OnKeyUp), Slot(&U::OnChar), Slot(&U::OnImeComposition),
        Slot(&U::OnImeStartComposition), Slot(&U::OnImeEndComposition), Slot(&U::Move),
        Slot(&U::SetPos), Slot(&U::SetVisible), Slot(&U::SetEnable), Slot(&U::LockState),
        Slot(&U::PaintScrollBarV), Slot(&U::PaintScrollBarH), Slot(&U::PaintScrollBarHiding),
        Slot(&U::PaintScrollBarV_Ex), Slot(&U::CalcContentHeight),
        Slot(&U::CalcContentTopPosV), Slot(&U::CalcContentWidth),
        Slot(&U::CalcContentTopPosH), Slot(&U::ScrollTo), Slot(&U::SetTopPos),
        Slot(&U::MoveTopPos), Slot(&U::OnPressedHoldStart), Slot(&U::OnPressedHold),
        Slot(static_cast<void (U::*)()>(&U::OnPaste)),
        Slot(static_cast<void (U::*)(LPCWSTR)>(&U::OnPaste)), Slot(&U::OnInsertPic),
        Slot(&U::SetParent), Slot(&U::GetManager), Slot(&U::GetParentWnd),
        Slot(&U::IsScrollable), Slot(&U::GetScrollableParent), Slot(&U::ScrollStop),
        Slot(&U::ScrollStart), Slot(&U::OnParentScrollStart), Slot(&U::OnParentScrollStop),
        Slot(&U::SetText), Slot(&U::GetText), Slot(&U::OnCopy), Slot(&U::OnCut),
        Slot(&U::OnWmA4M8), Slot(&U::EnableDragScroll), Slot(&U::SetDragMode),
        Slot(&U::SetPassDown),
    };
    // Slots 0 and 1: the destructor.
    for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], 2 + long(i)) << "entry " << i;
    EXPECT_EQ(Slot(&AfterUiWin::Next), 2 + long(std::size(slots)));
    EXPECT_EQ(std::size(slots), 58u);
}

TEST(SlotOrder, CMzWndAndCMzWndEx) {
    using W = CMzWnd;
    const long slots[] = {
        Slot(&W::MzDefWndProc), Slot(&W::OnLButtonDblClk), Slot(&W::OnLButtonDown),
        Slot(&W::OnLButtonUp), Slot(&W::OnMouseMove), Slot(&W::OnTimer), Slot(&W::OnSize),
        Slot(&W::OnSettingChange), Slot(&W::MzRegisterClass), Slot(&W::Create),
        Slot(&W::CreateModalDialog), Slot(&W::CreateChildWindow), Slot(&W::DoModal),
        Slot(&W::OnPaint), Slot(&W::PaintWin), Slot(&W::PreSubClassWindow),
        Slot(&W::OnControlCommand), Slot(&W::OnInitDialog), Slot(&W::OnCommand),
        Slot(&W::OnShellHomeKey), Slot(static_cast<Surface* (W::*)(const RECT*)>(&W::GetWindowBitmap)),
        Slot(static_cast<Surface* (W::*)()>(&W::GetWindowBitmap)),
    };
    EXPECT_EQ(Slot(&W::GetMzClassName), 0);
    // Slots 1 and 2: the destructor.
    for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], 3 + long(i)) << "entry " << i;
    EXPECT_EQ(Slot(&AfterCMzWnd::Next), 3 + long(std::size(slots)));

    // The overrides of CMzWndEx keep their slots and add none.
    using X = CMzWndEx;
    EXPECT_EQ(Slot(&X::MzDefWndProc), Slot(&W::MzDefWndProc));
    EXPECT_EQ(Slot(&X::OnLButtonDblClk), Slot(&W::OnLButtonDblClk));
    EXPECT_EQ(Slot(&X::OnMouseMove), Slot(&W::OnMouseMove));
    EXPECT_EQ(Slot(&X::OnTimer), Slot(&W::OnTimer));
    EXPECT_EQ(Slot(&X::PaintWin), Slot(&W::PaintWin));
    EXPECT_EQ(Slot(&X::OnInitDialog), Slot(&W::OnInitDialog));
}

TEST(SlotOrder, CMzApp) {
    // Slots 0 and 1: the destructor.
    EXPECT_EQ(Slot(&CMzApp::Init), 2);
    EXPECT_EQ(Slot(&CMzApp::Run), 3);
    EXPECT_EQ(Slot(&CMzApp::Done), 4);
    EXPECT_EQ(Slot(&CMzApp::PreTranslateMessage), 5);
    EXPECT_EQ(Slot(&AfterCMzApp::Next), 6);
}

TEST(SlotOrder, NonVirtualsAreNotInTheTable) {
    EXPECT_EQ(Slot(&UiWin::SetID), -1);
    EXPECT_EQ(Slot(&CMzWnd::EndModal), -1);
}

}  // namespace
