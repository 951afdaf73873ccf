#include "platform/widget_host/ui_widget.h"

#include <algorithm>
#include <bitset>
#include <mutex>

#include "emulator/gfx/rect_ops.h"
#include "emulator/shell/widget_host/widget_ids.h"
#include "platform/toolkit/surface.h"

namespace {

constexpr int kDesktopItemWidget = 1;

struct IdPool {
    std::mutex lock;
    std::bitset<emu::kWidgetIdCount> used;
    int limit = static_cast<int>(emu::kWidgetIdCount);
};

IdPool& Pool() {
    static IdPool* pool = new IdPool;  // outlives widgets ended during exit
    return *pool;
}

}  // namespace

UiDesktopItem::UiDesktopItem() = default;
UiDesktopItem::~UiDesktopItem() = default;

// The item paints itself (PaintWin) and then what it holds, clipped to its own tile:
// UiWin's painting does both in that order.
void UiDesktopItem::OnPaint(HDC hdcDst, RECT* prcWin, RECT* prcUpdate) {
    if (!hdcDst || !prcWin) return;
    const RECT saved = hdcDst->Clip();
    RECT clip = emu::RectIntersect(saved, *prcWin);
    if (emu::RectEmpty(clip)) return;
    hdcDst->SetClip(clip);
    UiWin::OnPaint(hdcDst, prcWin, prcUpdate);
    hdcDst->SetClip(saved);
}

LRESULT UiDesktopItem::OnWmNotify(UINT, WPARAM, LPARAM) { return 0; }
LRESULT UiDesktopItem::OnNotify(UINT, WPARAM, LPARAM) { return 0; }

void UiDesktopItem::GetGridSize(int* pCellsAcross, int* pCellsDown) {
    if (pCellsAcross) *pCellsAcross = 1;
    if (pCellsDown) *pCellsDown = 1;
}

int UiDesktopItem::GetDesktopItemType() { return kDesktopItemWidget; }
UiDesktopItem* UiDesktopItem::GetDesktopItem() { return m_pDesktopItem ? m_pDesktopItem : this; }
void UiDesktopItem::SetDesktopItem(UiDesktopItem* pItem) { m_pDesktopItem = pItem; }

UiWidget::UiWidget() = default;
UiWidget::~UiWidget() = default;
int UiWidget::StartWidget() { return 1; }
void UiWidget::EndWidget() {}

DWORD SW_GetFreeID() {
    IdPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (static_cast<int>(pool.used.count()) >= pool.limit) return 0;
    for (DWORD i = 0; i < emu::kWidgetIdCount; ++i) {
        if (!pool.used[i]) {
            pool.used[i] = true;
            return emu::kFirstWidgetId + i;
        }
    }
    return 0;
}

void SW_ReleaseID(DWORD id) {
    if (id < emu::kFirstWidgetId || id >= emu::kFirstWidgetId + emu::kWidgetIdCount) return;
    IdPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.used[id - emu::kFirstWidgetId] = false;
}

namespace emu {

void SetWidgetIdLimit(int limit) {
    IdPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    pool.limit = limit < 0 ? static_cast<int>(kWidgetIdCount)
                           : std::min(limit, static_cast<int>(kWidgetIdCount));
}

int WidgetIdsInUse() {
    IdPool& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    return static_cast<int>(pool.used.count());
}

}  // namespace emu
