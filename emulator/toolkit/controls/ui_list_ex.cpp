#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "emulator/device/clock.h"
#include "emulator/device/utf_text.h"
#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/imaging/picture_failures.h"
#include "emulator/toolkit/gesture_limits.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/win_api.h"

namespace {

constexpr int kDefaultItemHeight = 72;
// A horizontal swipe must travel this far, and farther than vertically, to count.
constexpr int kSwipePx = 30;
// Fling: a release faster than this keeps the list moving, slowing down each tick.
constexpr double kFlingMinSpeed = 0.3;  // pixels per millisecond
constexpr double kFlingDecayPerMs = 0.996;
constexpr UINT kFlingTickMs = 16;

ItemAttribute DefaultAttribute() {
    ItemAttribute a{};
    a.textFirstX = 6;
    a.textFirstY = 4;
    a.textFirstWidth = 0;
    a.textFirstHeight = 32;
    a.textSecondX = 6;
    a.textSecondY = 36;
    a.textSecondWidth = 0;
    a.textSecondHeight = 28;
    a.textFirstSize = emu::style::kTextSize;
    a.textFirstColor = emu::style::kText;
    a.textSecondSize = 16;
    a.textSecondColor = emu::style::kTextSecondary;
    a.backColor = emu::style::kCardBack;
    a.highlightColor = emu::style::kPressedBack;
    a.gridlineColor = emu::style::kSeparator;
    a.deleteWidth = 96;
    a.deleteColor = emu::style::kDanger;
    a.gridlineInset = 16;
    a.paddingRight = 16;
    a.imageWidth = 56;
    a.imageHeight = 56;
    a.imageX = 8;
    a.imageY = 8;
    a.textLeft = 76;
    a.textIndent = 10;
    return a;
}

enum class Gesture { None, Pending, ScrollV, SwipeH, DeleteTap, Dismiss };

}  // namespace

class UiListExPrivate {
public:
    std::vector<std::unique_ptr<ListItemEx>> rows;
    int itemHeight = kDefaultItemHeight;
    bool insideScroll = false;
    bool ultraGridlines = false;
    bool pressedHighlight = false;
    ItemAttribute normal = DefaultAttribute();
    ItemAttribute selected = DefaultAttribute();
    ItemAttribute deleting = DefaultAttribute();

    // The current press.
    Gesture gesture = Gesture::None;
    int downX = 0, downY = 0;
    int downTop = 0;
    int pressedRow = -1;
    int swipeRow = -1;   // the row following a horizontal swipe
    int swipeShift = 0;  // how far that row is pushed left now
    int deletingRow = -1;  // the row showing its delete button
    // Velocity of the last moves, for the fling.
    uint64_t lastTime = 0;
    int lastY = 0;
    double velocity = 0;  // pixels per ms, positive: content moves up
    bool flinging = false;
    uint64_t flingTime = 0;
    double flingPos = 0;
};

namespace {

int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

ListItemEx::ListItemEx() = default;
ListItemEx::~ListItemEx() = default;

UiListEx::UiListEx() : m_p(new UiListExPrivate) {
    emu::SetDumpTexts(*this, [this] {
        std::vector<std::u16string> texts;
        // Two per row, empty ones included, so that row i's texts are at 2i and 2i + 1.
        for (const auto& row : m_p->rows) {
            texts.emplace_back(row->m_textFirst.C_Str());
            texts.emplace_back(row->m_textSecond.C_Str());
        }
        return texts;
    });
    emu::SetDumpParts(*this, [this] {
        std::vector<emu::ControlPart> parts;
        int top = CalcContentTopPosV();
        for (size_t i = 0; i < m_p->rows.size(); ++i) {
            RECT r = emu::MakeRect(0, static_cast<int>(i) * m_p->itemHeight - top, GetWidth(), m_p->itemHeight);
            if (r.bottom <= 0 || r.top >= GetHeight()) continue;
            const ListItemEx& row = *m_p->rows[i];
            parts.push_back({row.m_textFirst.C_Str(), r, {row.m_textSecond.C_Str()}});
        }
        if (m_p->deletingRow >= 0) parts.push_back({u"删除", GetDeleteButtonRect()});
        return parts;
    });
}

UiListEx::~UiListEx() {
    if (m_p->flinging) {
        if (HWND h = GetParentWnd()) KillTimer(h, reinterpret_cast<UINT_PTR>(this));
    }
    emu::SetDumpTexts(*this, nullptr);
    emu::SetDumpParts(*this, nullptr);
    delete m_p;
}

int UiListEx::GetItemCount() { return static_cast<int>(m_p->rows.size()); }

int UiListEx::CalcIndexOfPos(int x, int y) {
    if (x < 0 || x >= GetWidth() || y < 0 || y >= GetHeight() || m_p->itemHeight <= 0) return -1;
    int index = (y + CalcContentTopPosV()) / m_p->itemHeight;
    return index < GetItemCount() ? index : -1;
}

void UiListEx::SetItemAttribute(ItemAttribute attr) {
    m_p->normal = attr;
    Invalidate();
}

void UiListEx::EnablePressedHighlight(bool bEnable) { m_p->pressedHighlight = bEnable; }

void UiListEx::SetSelectedItemAttribute(ItemAttribute attr) {
    m_p->selected = attr;
    Invalidate();
}

void UiListEx::RemoveAll() {
    m_p->rows.clear();
    m_p->pressedRow = m_p->swipeRow = m_p->deletingRow = -1;
    m_p->swipeShift = 0;
    emu::SetContentOffsetY(*this, 0);
    Invalidate();
}

void UiListEx::SetDeletingItemAttribute(ItemAttribute attr) {
    m_p->deleting = attr;
    Invalidate();
}

int UiListEx::AddItem(ListItemEx* item) {
    if (!item) return -1;
    m_p->rows.emplace_back(item);
    Invalidate();
    return GetItemCount() - 1;
}

ListItemEx* UiListEx::GetItem(int index) {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return m_p->rows[static_cast<size_t>(index)].get();
}

bool UiListEx::RemoveItem(int index) {
    ListItemEx* row = GetItem(index);
    if (!row) return false;
    m_p->deletingRow = -1;
    m_p->pressedRow = -1;
    m_p->swipeRow = -1;
    m_p->swipeShift = 0;
    // The window sees the row still in the list, then it goes.
    emu::SendNotify(*this, MZ_WM_LIST_REMOVE, MAKEWPARAM(static_cast<WORD>(GetID()), 0), index);
    auto& rows = m_p->rows;
    auto it = std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; });
    if (it == rows.end()) return false;  // the handler already took it away
    rows.erase(it);
    SetTopPos(CalcContentTopPosV());  // clamp to the shorter content
    Invalidate();
    return true;
}

void UiListEx::SetItemHeight(int height) {
    if (height > 0) m_p->itemHeight = height;
    Invalidate();
}

int UiListEx::GetItemHeight() const { return m_p->itemHeight; }

void UiListEx::EnableInsideScroll(bool bEnable) { m_p->insideScroll = bEnable; }

void UiListEx::EnableUltraGridlines(bool bEnable) {
    m_p->ultraGridlines = bEnable;
    Invalidate();
}

ItemAttribute UiListEx::GetListItemAttribute() { return m_p->normal; }

int UiListEx::GetDeletingIndex() const { return m_p->deletingRow; }

RECT UiListEx::GetDeleteButtonRect() const {
    if (m_p->deletingRow < 0) return {0, 0, 0, 0};
    int top = m_p->deletingRow * m_p->itemHeight - emu::ContentOffset(*this).y;
    int w = std::max(0, m_p->deleting.deleteWidth);
    return {GetWidth() - w, top, GetWidth(), top + m_p->itemHeight};
}

int UiListEx::CalcContentHeight() {
    return std::max(GetHeight(), GetItemCount() * m_p->itemHeight);
}

int UiListEx::CalcContentTopPosV() { return emu::ContentOffset(*this).y; }

void UiListEx::SetTopPos(int nTopPos) {
    int maxTop = std::max(0, GetItemCount() * m_p->itemHeight - GetHeight());
    int top = Clamp(nTopPos, 0, maxTop);
    if (top == emu::ContentOffset(*this).y) return;
    emu::SetContentOffsetY(*this, top);
    Invalidate();
}

bool UiListEx::IsScrollable() { return m_p->insideScroll; }

// --- Painting -------------------------------------------------------------------------------

namespace {

RECT TextBox(const ItemAttribute& a, bool imageBox, int x, int y, int w, int h, int rowLeft, int rowTop,
             int rowRight) {
    int left = rowLeft + (imageBox ? a.textLeft : x);
    int indent = std::max(0, a.textIndent);
    int right = w > 0 ? left + w : rowRight - a.paddingRight;
    return {left + indent, rowTop + y, std::max(left + indent, right), rowTop + y + h};
}

}  // namespace

void UiListEx::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    Surface& s = *hdcDst;
    const RECT& r = *prcWin;
    s.FillRect(r, m_p->normal.backColor);
    int h = m_p->itemHeight, top = CalcContentTopPosV();
    int first = std::max(0, top / std::max(1, h));
    RECT saved = s.Clip();
    for (int i = first; i < GetItemCount(); ++i) {
        int rowTop = r.top + i * h - top;
        if (rowTop >= r.bottom) break;
        const ListItemEx& row = *m_p->rows[static_cast<size_t>(i)];
        bool isDeleting = i == m_p->deletingRow;
        bool isSwiping = i == m_p->swipeRow && m_p->swipeShift > 0;
        bool isPressed = i == m_p->pressedRow && m_p->gesture == Gesture::Pending && !IsMouseMoved();
        const ItemAttribute& a = isDeleting || isSwiping ? m_p->deleting : isPressed ? m_p->selected : m_p->normal;
        int shift = isDeleting ? std::max(0, a.deleteWidth) : isSwiping ? m_p->swipeShift : 0;
        RECT rowRect = {r.left, rowTop, r.right, rowTop + h};
        s.SetClip(emu::RectIntersect(saved, rowRect));
        if (shift > 0) {
            RECT del = {r.right - shift, rowTop, r.right, rowTop + h};
            bool down = isDeleting && m_p->gesture == Gesture::DeleteTap;
            s.FillRect(del, down ? emu::style::kDangerPressed : a.deleteColor);
            emu::DrawLabel(s, {r.right - std::max(shift, a.deleteWidth), rowTop, r.right, rowTop + h}, u"删除",
                           emu::style::kTextSize, 0xFFFFFFFF, emu::TextAlign::Center);
            s.SetClip(emu::RectIntersect(saved, {r.left, rowTop, r.right - shift, rowTop + h}));
        }
        int left = r.left - shift, right = r.right - shift;
        bool highlight = isPressed && m_p->pressedHighlight;
        s.FillRect({left, rowTop, right, rowTop + h}, highlight ? a.highlightColor : a.backColor);
        bool imageBox = a.imageWidth > 0 && a.imageHeight > 0;
        if (imageBox) {
            RECT box = emu::MakeRect(left + a.imageX, rowTop + a.imageY, a.imageWidth, a.imageHeight);
            ImagingHelper* img = row.m_pImage;
            // A picture that cannot be shown is marked so: one that does not draw (broken
            // data that only decoding finds, a file gone) or holds nothing, and a row
            // without one that names a path this process failed to load (the program then
            // keeps no helper). Any other row without a picture has one still to come.
            bool drawn = false;
            if (img && img->GetImageWidth() > 0 && img->GetImageHeight() > 0) {
                RECT fit = emu::FitRect(box, img->GetImageWidth(), img->GetImageHeight());
                drawn = img->Draw(hdcDst, &fit, true, true) != 0;
            }
            const bool broken = img ? !drawn
                                    : emu::PictureFailedToLoad(emu::TextOf(row.m_textSecond.C_Str())) ||
                                          emu::PictureFailedToLoad(emu::TextOf(row.m_textFirst.C_Str()));
            if (broken) emu::DrawBrokenPicture(s, box);
            else if (!drawn) emu::DrawPicturePlaceholder(s, box);
        }
        RECT t1 = TextBox(a, imageBox, a.textFirstX, a.textFirstY, a.textFirstWidth, a.textFirstHeight, left, rowTop, right);
        RECT t2 = TextBox(a, imageBox, a.textSecondX, a.textSecondY, a.textSecondWidth, a.textSecondHeight, left, rowTop,
                          right);
        emu::DrawLabel(s, t1, row.m_textFirst.C_Str(), a.textFirstSize, a.textFirstColor);
        emu::DrawLabel(s, t2, row.m_textSecond.C_Str(), a.textSecondSize, a.textSecondColor);
        s.SetClip(saved);
        int inset = m_p->ultraGridlines ? 0 : (imageBox ? a.textLeft : a.gridlineInset);
        emu::DrawHLine(s, r.left + inset, r.right, rowTop + h - 1, a.gridlineColor);
    }
    s.SetClip(saved);
    PaintScrollBarV(hdcDst, prcWin);
}

// --- Gestures ---------------------------------------------------------------------------------

int UiListEx::OnLButtonDown(UINT, int xPos, int yPos) {
    UiListExPrivate& p = *m_p;
    if (p.flinging) {
        // A press on a moving list stops it; the router saw it scrolling.
        if (HWND hw = GetParentWnd()) KillTimer(hw, reinterpret_cast<UINT_PTR>(this));
        p.flinging = false;
        ScrollStop();
    }
    p.downX = xPos;
    p.downY = yPos;
    p.downTop = CalcContentTopPosV();
    p.lastY = yPos;
    p.lastTime = emu::InputRouter::Instance().TouchTimeMs();
    p.velocity = 0;
    p.swipeRow = -1;
    p.swipeShift = 0;
    p.pressedRow = CalcIndexOfPos(xPos, yPos);
    if (p.deletingRow >= 0) {
        p.gesture = emu::RectContains(GetDeleteButtonRect(), xPos, yPos) ? Gesture::DeleteTap : Gesture::Dismiss;
        p.pressedRow = -1;
    } else {
        p.gesture = Gesture::Pending;
    }
    Invalidate();
    Update();
    return 1;
}

int UiListEx::OnMouseMove(UINT, int xPos, int yPos) {
    UiListExPrivate& p = *m_p;
    int dx = xPos - p.downX, dy = yPos - p.downY;
    uint64_t now = emu::InputRouter::Instance().TouchTimeMs();
    if (now > p.lastTime) {
        double v = static_cast<double>(p.lastY - yPos) / static_cast<double>(now - p.lastTime);
        p.velocity = 0.5 * p.velocity + 0.5 * v;
        p.lastTime = now;
        p.lastY = yPos;
    }
    bool moved = IsMouseMoved() || std::abs(dx) > emu::kDragThresholdPx || std::abs(dy) > emu::kDragThresholdPx;
    switch (p.gesture) {
    case Gesture::Pending:
        if (!moved) break;
        if (emu::DragModeH(*this) && p.pressedRow >= 0 && -dx > kSwipePx && std::abs(dx) > std::abs(dy)) {
            p.gesture = Gesture::SwipeH;
            p.swipeRow = p.pressedRow;
        } else if (std::abs(dy) >= std::abs(dx) && m_p->insideScroll) {
            p.gesture = Gesture::ScrollV;
        } else if (std::abs(dy) > std::abs(dx) || std::abs(dx) > kSwipePx) {
            p.gesture = Gesture::None;  // a drag the list does not take
        } else {
            // Not yet a gesture, but no longer a tap: the pressed row lets go.
            Invalidate();
            Update();
            break;
        }
        Invalidate();
        [[fallthrough]];
    case Gesture::ScrollV:
    case Gesture::SwipeH:
        if (p.gesture == Gesture::ScrollV) {
            int before = CalcContentTopPosV();
            SetTopPos(p.downTop - dy);
            if (before != CalcContentTopPosV()) Update();
        } else if (p.gesture == Gesture::SwipeH) {
            int w = std::max(0, p.deleting.deleteWidth);
            p.swipeShift = Clamp(-dx - kSwipePx / 2, 0, w + w / 4);
            Invalidate();
            Update();
        }
        break;
    case Gesture::DeleteTap:
        if (moved || !emu::RectContains(GetDeleteButtonRect(), xPos, yPos)) {
            p.gesture = Gesture::Dismiss;
            Invalidate();
            Update();
        }
        break;
    default:
        break;
    }
    return 1;
}

int UiListEx::OnLButtonUp(UINT, int xPos, int yPos) {
    UiListExPrivate& p = *m_p;
    Gesture g = p.gesture;
    p.gesture = Gesture::None;
    p.pressedRow = -1;
    Invalidate();
    if (g == Gesture::DeleteTap) {
        // Only a tap on the button itself removes: a swipe never loses a row by itself.
        if (emu::RectContains(GetDeleteButtonRect(), xPos, yPos)) RemoveItem(p.deletingRow);
        Update();
        return 1;
    }
    if (g == Gesture::Dismiss) {
        p.deletingRow = -1;
        Update();
        return 1;
    }
    if (g == Gesture::SwipeH) {
        int w = std::max(0, p.deleting.deleteWidth);
        if (p.swipeShift >= w / 2 && w > 0) p.deletingRow = p.swipeRow;
        p.swipeRow = -1;
        p.swipeShift = 0;
    }
    if (g == Gesture::ScrollV && std::abs(p.velocity) > kFlingMinSpeed) {
        HWND hw = GetParentWnd();
        if (hw && SetTimer(hw, reinterpret_cast<UINT_PTR>(this), kFlingTickMs, nullptr)) {
            p.flinging = true;
            p.flingTime = emu::CurrentClock().NowMs();
            p.flingPos = CalcContentTopPosV();
            ScrollStart();
        }
    }
    Update();
    // Every release is reported; the window tells taps from scrolls by the moved flags.
    emu::SendNotify(*this, MZ_WM_LIST_POINTER, MAKEWPARAM(static_cast<WORD>(GetID()), MZ_LIST_POINTER_RELEASE),
                          MAKELPARAM(static_cast<WORD>(xPos), static_cast<WORD>(yPos)));
    return 1;
}

int UiListEx::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != reinterpret_cast<UINT_PTR>(this) || !m_p->flinging) return 0;
    UiListExPrivate& p = *m_p;
    uint64_t now = emu::CurrentClock().NowMs();
    double dt = static_cast<double>(now - p.flingTime);
    p.flingTime = now;
    p.flingPos += p.velocity * dt;
    p.velocity *= std::pow(kFlingDecayPerMs, dt);
    int before = CalcContentTopPosV();
    SetTopPos(static_cast<int>(std::lround(p.flingPos)));
    bool atEnd = CalcContentTopPosV() == before && dt > 0;
    if (std::abs(p.velocity) < 0.05 || atEnd) {
        if (HWND hw = GetParentWnd()) KillTimer(hw, nIDEvent);
        p.flinging = false;
        ScrollStop();
    }
    Update();
    return 1;
}
