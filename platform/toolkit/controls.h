// The toolkit's controls.
//
// Look: a light settings screen (grey background, white cards, blue accent), text about
// 22 pixels high. Every control reports the texts it shows to the screen dump, in display
// order. Controls are placed with SetPos; a control added to a UiScrollWin with AddChild
// is placed in the scroll window's content coordinates.
#pragma once

#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/ui_win.h"

class UiScrollWinPrivate;
class UiToolbarTextPrivate;
class UiSingleLineEditPrivate;
class UiButtonExPrivate;
class UiListExPrivate;

// Title line at the top of a form: the base text (SetText), centred.
class UiCaption : public UiWin {
public:
    UiCaption();
    ~UiCaption() override;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};

// A vertically scrolling container; its children are added with AddChild and placed in
// content coordinates. A vertical drag anywhere on it scrolls (a press that turns into a
// drag is no tap for the child it started on); the content stops at its top and at its
// bottom (the lowest child's bottom edge). SetTopPos(0) goes back to the top.
class UiScrollWin : public UiWin {
public:
    UiScrollWin();
    ~UiScrollWin() override;
    // Off: the scroll window clips its children to its rectangle. On: it does not (a host
    // window still clips each control it hosts to the control's rectangle).
    void EnableClipExtend(bool bEnable);
    // Room kept free below the content (pixels), so that its end can scroll above
    // something covering the window's bottom (the soft keypad sets it while it shows).
    void SetBottomInset(int pixels);
    int GetBottomInset() const;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    int OnLButtonDown(UINT fwKeys, int xPos, int yPos) override;
    int OnLButtonUp(UINT fwKeys, int xPos, int yPos) override;
    int OnMouseMove(UINT fwKeys, int xPos, int yPos) override;
    int CalcContentHeight() override;
    bool IsScrollable() override;

private:
    UiScrollWinPrivate* m_p;
};

// The height of a window's toolbar, which the numeric keypad keeps clear.
constexpr int MZ_TOOLBAR_HEIGHT = 65;

// A toolbar of three text buttons along a window's bottom edge (MZ_TOOLBAR_HEIGHT high):
// button 0 at the left, 1 in the centre, 2 at the right, each a third of the width. A
// press (down and up on the same enabled, visible button) sends
// OnControlCommand(MAKEWPARAM(toolbar ID, 0), button index) to the host window. A disabled
// button is drawn dimmed and sends nothing; a button never set is not shown.
class UiToolbar_Text : public UiWin {
public:
    UiToolbar_Text();
    ~UiToolbar_Text() override;
    void SetButton(int index, bool bEnable, bool bVisible, LPCWSTR text);
    void SetButtonText(int index, LPCWSTR text);
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    void SetButton(int index, bool bEnable, bool bVisible, const C* text) {
        SetButton(index, bEnable, bVisible, PlatformText(text));
    }
    template <platform_port::Utf16Unit C>
    void SetButtonText(int index, const C* text) {
        SetButtonText(index, PlatformText(text));
    }
#endif
    void EnableButton(int index, bool bEnable);
    CMzStringW GetButtonText(int index) const;
    bool IsButtonEnabled(int index) const;
    bool IsButtonVisible(int index) const;
    // The button's rectangle in toolbar coordinates (empty for an index out of range).
    RECT GetButtonRect(int index) const;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    int OnLButtonDown(UINT fwKeys, int xPos, int yPos) override;
    int OnLButtonUp(UINT fwKeys, int xPos, int yPos) override;
    int OnMouseMove(UINT fwKeys, int xPos, int yPos) override;

private:
    UiToolbarTextPrivate* m_p;
};

// Soft input panel modes of UiSingleLineEdit::SetSipMode.
constexpr int SIP_MODE_NONE = 0;
// A numeric keypad (1-9, *, 0, #, +, backspace, done) shown while the field has focus,
// just above the bottom MZ_TOOLBAR_HEIGHT pixels of the window it serves, so never over
// its toolbar.
constexpr int SIP_MODE_NUMERIC = 9;
// SetSipMode's param for a panel with every key (-1).
constexpr DWORD SIP_PARAM_ALL_KEYS = 0xFFFFFFFF;

// A single-line text field, drawn as a white card. A tap focuses it and places the cursor;
// typed characters (OnChar) go in at the cursor, backspace (8) removes the one before it;
// left, right, home and end keys move the cursor. The text is the base text (SetText,
// GetText); SetText puts the cursor at the end.
class UiSingleLineEdit : public UiWin {
public:
    UiSingleLineEdit();
    ~UiSingleLineEdit() override;
    void SetTip(LPCWSTR hint);                 // shown in grey while the field is empty
    // Label drawn in the left margin reserved by SetLeftInvalid: left-aligned, or
    // right-aligned against the text when bRight is set.
    void SetTip2(LPCWSTR label, bool bRight);
    void SetLeftInvalid(int width);            // left margin kept free of text, pixels
    // The soft input panel shown while the field has focus: SIP_MODE_NUMERIC gives the
    // numeric keypad, and the field then takes only what its keys type (a keyboard's
    // other characters are dropped); param is kept for the panel (SIP_PARAM_ALL_KEYS: every
    // key). Other modes: none.
    void SetSipMode(int mode, DWORD param);
    void SetTextSize(int size);                // text height in pixels (default 22)
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    void SetTip(const C* hint) {
        SetTip(PlatformText(hint));
    }
    template <platform_port::Utf16Unit C>
    void SetTip2(const C* label, bool bRight) {
        SetTip2(PlatformText(label), bRight);
    }
    using UiWin::SetText;
#endif
    int GetCursorPos() const;                  // in UTF-16 units
    CMzStringW GetTip() const;
    CMzStringW GetTip2() const;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    int OnLButtonDown(UINT fwKeys, int xPos, int yPos) override;
    int OnLButtonUp(UINT fwKeys, int xPos, int yPos) override;
    void OnFocused(UiWin* pWinPrev) override;
    void OnLostFocus(UiWin* pWinNext) override;
    int OnKeyDown(int nVirtKey, DWORD lKeyData) override;
    int OnChar(WCHAR chCharCode, LPARAM lKeyData) override;
    LRESULT UiWinProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetText(LPCWSTR text) override;
    CMzStringW GetText() override;

private:
    UiSingleLineEditPrivate* m_p;
};

// Button types of UiButtonEx::SetButtonType.
constexpr int MZC_BUTTON_DEFAULT = 0;          // a rounded push button, text centred
constexpr int MZC_BUTTON_LIST_ARROW = 263;     // a list row: texts at the left, ">" at the right

// A button with a main text (SetText) and a second line (SetText3). A tap (down and up on
// the button, the press not taken by a scroll) sends OnControlCommand(MAKEWPARAM(its ID,
// 0), 0) to the host window.
class UiButtonEx : public UiWin {
public:
    UiButtonEx();
    ~UiButtonEx() override;
    void SetShowImage1(bool bShow);       // off: no icon space is kept
    void SetImage1(ImagingHelper* image); // icon drawn at the left when shown; not owned
    void SetText3(LPCWSTR text);          // second line
#ifdef _WIN32
    template <platform_port::Utf16Unit C>
    void SetText3(const C* text) {
        SetText3(PlatformText(text));
    }
#endif
    CMzStringW GetText3() const;
    void SetButtonType(int type);
    int GetButtonType() const;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    int OnLButtonDown(UINT fwKeys, int xPos, int yPos) override;
    int OnLButtonUp(UINT fwKeys, int xPos, int yPos) override;
    int OnMouseMove(UINT fwKeys, int xPos, int yPos) override;

private:
    UiButtonExPrivate* m_p;
};

// The layout record of a list's rows: 49 consecutive 32-bit words, handed out and taken
// back by value. Positions are in pixels from the row's top-left corner; colours are
// 0xAARRGGBB. A text is drawn in its box (x, y, width, height), vertically centred.
// When the record has an image box (width and height above 0) both texts start at
// textLeft and the box shows the row's image fitted with its proportions kept (a grey
// tile when the row has none); otherwise the texts start at their own x.
// The defaults (GetListItemAttribute of a new list) suit a 72-pixel row: a 56 x 56 box
// at (8, 8), text boxes from x 76, the first text in y 4..36, the second in y 36..64.
// For a 120-pixel row, words 20 and 21 set to 110, 22 and 23 to 5 and 24 to 120 give a
// 110 x 110 box 5 pixels in from the row's corner with the texts to its right; adding 40
// to words 2 and 6 moves the texts 40 pixels lower (y 44..76 and 76..104).
struct ItemAttribute {
    int32_t textFirstX;       // word 1 (6)
    int32_t textFirstY;       // word 2 (4)
    int32_t textFirstWidth;   // word 3 (0: to the row's right edge less the padding)
    int32_t textFirstHeight;  // word 4 (32)
    int32_t textSecondX;      // word 5 (6)
    int32_t textSecondY;      // word 6 (36)
    int32_t textSecondWidth;  // word 7 (0)
    int32_t textSecondHeight; // word 8 (28)
    int32_t textFirstSize;    // word 9 (22)
    uint32_t textFirstColor;  // word 10
    int32_t textSecondSize;   // word 11 (16)
    uint32_t textSecondColor; // word 12
    uint32_t backColor;       // word 13: the row's background
    uint32_t highlightColor;  // word 14: the background of a pressed row
    uint32_t gridlineColor;   // word 15
    int32_t deleteWidth;      // word 16: width of the revealed delete button (96)
    uint32_t deleteColor;     // word 17
    int32_t gridlineInset;    // word 18: left inset of the gridline without ultra gridlines
    int32_t paddingRight;     // word 19: kept free at the right of the texts (16)
    int32_t imageWidth;       // word 20 (56)
    int32_t imageHeight;      // word 21 (56)
    int32_t imageX;           // word 22 (8)
    int32_t imageY;           // word 23 (8)
    int32_t textLeft;         // word 24: where the texts start when there is an image box (76)
    int32_t textIndent;       // word 25: space between a text box's left edge and its text (10)
    int32_t reservedB[24];    // words 26 to 49 (0)

    // Word n, counted from 1 (1..49).
    int32_t& Word(int n) { return reinterpret_cast<int32_t*>(this)[n - 1]; }
};
static_assert(sizeof(ItemAttribute) == 49 * 4);

// A row of a UiListEx. The list owns its rows; the image is owned by whoever set it.
class ListItemEx {
public:
    ListItemEx();
    ~ListItemEx();
    ListItemEx(const ListItemEx&) = delete;
    ListItemEx& operator=(const ListItemEx&) = delete;
    ImagingHelper* m_pImage = nullptr;
    CMzStringW m_textFirst;
    CMzStringW m_textSecond;
    void* m_pData = nullptr;
};

// A scrolling list of ListItemEx rows. Notifications to the owner window's MzDefWndProc
// (when EnableNotifyMessage is on):
//   MZ_WM_LIST_POINTER (0xFFF10002): wParam = MAKEWPARAM(list ID, 3), lParam = MAKELPARAM(x, y)
//     in list coordinates (CalcIndexOfPos takes them as they are), on every release of a
//     press on the list; IsMouseMoved and IsMouseDownAtScrolling tell a tap from a scroll.
//   MZ_WM_LIST_REMOVE (0xFFF10046): lParam = index of the row about to be removed; the row
//     is still in the list while the window handles it, and is destroyed afterwards.
// Gestures: a vertical drag scrolls (EnableInsideScroll) and a quick one goes on for a
// while on its own; with EnableDragModeH, a horizontal swipe to the left on a row reveals a
// delete button ("删除") at its right end; a tap on that button removes the row, a swipe to
// the right or a tap anywhere else hides it again (that tap sends no pointer notification).
// The dump lists every row's first and second text (empty ones too, so row i's texts are
// the 2i-th and the next); its parts are the rows on view, by first text, and the delete
// button ("删除") while one shows.
constexpr UINT MZ_WM_LIST_POINTER = 0xFFF10002;
constexpr UINT MZ_WM_LIST_REMOVE = 0xFFF10046;
constexpr WORD MZ_LIST_POINTER_RELEASE = 3;

class UiListEx : public UiWin {
public:
    UiListEx();
    ~UiListEx() override;

    // In the order of their places in the list's interface.
    int GetItemCount();
    // The row at (x, y) in list coordinates (the scroll offset is added); -1 when none.
    int CalcIndexOfPos(int x, int y);
    // Attribute operation A: the layout of rows at rest.
    void SetItemAttribute(ItemAttribute attr);
    // The boolean option: a pressed row is drawn in its record's highlightColor (off:
    // pressed rows look as at rest).
    void EnablePressedHighlight(bool bEnable);
    // Attribute operation B: the layout of the pressed row.
    void SetSelectedItemAttribute(ItemAttribute attr);
    // The operation without arguments: removes and destroys every row, without
    // notifications, and scrolls back to the top.
    void RemoveAll();
    // Attribute operation C: the layout of a row that shows its delete button.
    void SetDeletingItemAttribute(ItemAttribute attr);

    int AddItem(ListItemEx* item);  // appends; the list owns the row; returns its index
    ListItemEx* GetItem(int index);  // null when there is no row there
    // Sends MZ_WM_LIST_REMOVE, then takes the row out and destroys it; false when no row.
    bool RemoveItem(int index);
    void SetItemHeight(int height);  // pixels, default 72
    int GetItemHeight() const;
    void EnableInsideScroll(bool bEnable);    // vertical drags scroll the list (default off)
    void EnableUltraGridlines(bool bEnable);  // separators run across the full width
    // The record of attribute operation A as the list holds it (the defaults until set).
    ItemAttribute GetListItemAttribute();
    // The row showing its delete button, or -1.
    int GetDeletingIndex() const;
    // The delete button's rectangle in list coordinates (empty when none is shown).
    RECT GetDeleteButtonRect() const;

    void PaintWin(HDC hdcDst, RECT* prcWin) override;
    int OnLButtonDown(UINT fwKeys, int xPos, int yPos) override;
    int OnLButtonUp(UINT fwKeys, int xPos, int yPos) override;
    int OnMouseMove(UINT fwKeys, int xPos, int yPos) override;
    int OnTimer(UINT_PTR nIDEvent) override;
    int CalcContentHeight() override;
    int CalcContentTopPosV() override;
    void SetTopPos(int nTopPos) override;
    bool IsScrollable() override;

private:
    UiListExPrivate* m_p;
};
