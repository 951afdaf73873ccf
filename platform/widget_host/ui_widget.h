// The shell's widget host: the base classes of home-screen widgets and their IDs.
// The virtual operations continue UiWin's slot order; do not reorder them.
#pragma once

#include "platform/toolkit/ui_win.h"
#include "platform/types.h"

class UiDesktopItem : public UiWin {
public:
    UiDesktopItem();
    ~UiDesktopItem() override;
    void OnPaint(HDC hdcDst, RECT* prcWin, RECT* prcUpdate) override;
    virtual LRESULT OnWmNotify(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnNotify(UINT message, WPARAM wParam, LPARAM lParam);
    // The item's size in home-screen cells (116 x 138 pixels each).
    virtual void GetGridSize(int* pCellsAcross, int* pCellsDown);
    virtual int GetDesktopItemType();
    virtual UiDesktopItem* GetDesktopItem();
    virtual void SetDesktopItem(UiDesktopItem* pItem);

private:
    UiDesktopItem* m_pDesktopItem = nullptr;
};

class UiWidget : public UiDesktopItem {
public:
    UiWidget();
    ~UiWidget() override;
    // 1 when started, 0 when not.
    virtual int StartWidget();
    virtual void EndWidget();
};

// A widget ID that no other widget of this host holds and that no other timer of the host
// window uses; 0 when none is free.
DWORD SW_GetFreeID();
void SW_ReleaseID(DWORD id);

// The export every widget library provides.
using CreateWidgetInstanceFn = UiWidget* (*)();
