// The toolkit's controls.
#pragma once

#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/ui_win.h"

// Title line at the top of a form.
class UiCaption : public UiWin {
public:
    UiCaption();
    ~UiCaption() override;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};

// A vertically scrolling container; its children are added with AddChild.
class UiScrollWin : public UiWin {
public:
    UiScrollWin();
    ~UiScrollWin() override;
    void EnableClipExtend(bool bEnable);
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};

// A toolbar of three text buttons along a window's bottom edge (65 pixels high). A press
// of an enabled button sends OnControlCommand(toolbar ID, button index) to the window.
class UiToolbar_Text : public UiWin {
public:
    UiToolbar_Text();
    ~UiToolbar_Text() override;
    void SetButton(int index, bool bEnable, bool bVisible, LPCWSTR text);
    void SetButtonText(int index, LPCWSTR text);
    void EnableButton(int index, bool bEnable);
    CMzStringW GetButtonText(int index) const;
    bool IsButtonEnabled(int index) const;
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};

// A single-line text field.
class UiSingleLineEdit : public UiWin {
public:
    UiSingleLineEdit();
    ~UiSingleLineEdit() override;
    void SetTip(LPCWSTR hint);                   // shown while the field is empty
    void SetTip2(LPCWSTR label, bool bRight);    // label in the reserved left margin
    void SetLeftInvalid(int width);              // left margin kept free of text
    void SetSipMode(int mode, DWORD param);      // soft input panel while focused
    void SetTextSize(int size);
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};

// A button with a main text and a second line. A tap sends OnControlCommand(its ID, 0).
class UiButtonEx : public UiWin {
public:
    UiButtonEx();
    ~UiButtonEx() override;
    void SetShowImage1(bool bShow);
    void SetText3(LPCWSTR text);  // second line
    CMzStringW GetText3() const;
    void SetButtonType(int type);
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};

// The layout record of a list's rows: 49 consecutive 32-bit words, handed out and taken
// back by value. Positions are in pixels from the row's top-left corner.
struct ItemAttribute {
    int32_t textFirstX;       // word 1
    int32_t textFirstY;       // word 2
    int32_t textFirstWidth;   // word 3 (0: to the row's right edge)
    int32_t textFirstHeight;  // word 4
    int32_t textSecondX;      // word 5
    int32_t textSecondY;      // word 6
    int32_t textSecondWidth;  // word 7
    int32_t textSecondHeight; // word 8
    int32_t textFirstSize;    // word 9
    uint32_t textFirstColor;  // word 10
    int32_t textSecondSize;   // word 11
    uint32_t textSecondColor; // word 12
    uint32_t backColor;       // word 13
    uint32_t highlightColor;  // word 14
    uint32_t gridlineColor;   // word 15
    int32_t reservedA[4];     // words 16 to 19
    int32_t imageWidth;       // word 20
    int32_t imageHeight;      // word 21
    int32_t imageX;           // word 22
    int32_t imageY;           // word 23
    int32_t textLeft;         // word 24: where the texts start when the row has an image
    int32_t reservedB[25];    // words 25 to 49
};
static_assert(sizeof(ItemAttribute) == 49 * 4);

// A row of a UiListEx. The list owns its rows; the image is owned by whoever set it.
class ListItemEx {
public:
    ListItemEx();
    ~ListItemEx();
    ImagingHelper* m_pImage = nullptr;
    CMzStringW m_textFirst;
    CMzStringW m_textSecond;
    void* m_pData = nullptr;
};

// A scrolling list of ListItemEx rows. Notifications to the owner window's MzDefWndProc
// (when EnableNotifyMessage is on):
//   MZ_WM_LIST_POINTER (0xFFF10002): wParam = MAKEWPARAM(list ID, 3), lParam = MAKELPARAM(x, y)
//     in list coordinates, on release of a press;
//   MZ_WM_LIST_REMOVE (0xFFF10046): lParam = index of the row about to be removed.
constexpr UINT MZ_WM_LIST_POINTER = 0xFFF10002;
constexpr UINT MZ_WM_LIST_REMOVE = 0xFFF10046;

class UiListEx : public UiWin {
public:
    UiListEx();
    ~UiListEx() override;

    // In the order of their places in the list's interface.
    int GetItemCount();
    int CalcIndexOfPos(int x, int y);  // -1 when no row is there
    void SetItemAttribute(ItemAttribute attr);
    void EnablePressedHighlight(bool bEnable);
    void SetSelectedItemAttribute(ItemAttribute attr);
    void RemoveAll();
    void SetDeletingItemAttribute(ItemAttribute attr);

    int AddItem(ListItemEx* item);  // appends; the list owns the row; returns its index
    ListItemEx* GetItem(int index);  // null when there is no row there
    bool RemoveItem(int index);     // notifies, then destroys the row
    void SetItemHeight(int height);
    int GetItemHeight() const;
    void EnableInsideScroll(bool bEnable);
    void EnableUltraGridlines(bool bEnable);
    ItemAttribute GetListItemAttribute();
    void PaintWin(HDC hdcDst, RECT* prcWin) override;
};
