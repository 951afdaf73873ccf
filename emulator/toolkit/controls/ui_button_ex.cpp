#include <string>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"

class UiButtonExPrivate {
public:
    std::u16string text3;
    bool showImage1 = true;
    ImagingHelper* image1 = nullptr;
    int type = MZC_BUTTON_DEFAULT;
    bool pressed = false;
};

UiButtonEx::UiButtonEx() : m_p(new UiButtonExPrivate) {
    emu::SetDumpTexts(*this, [this] {
        std::vector<std::u16string> texts;
        if (!emu::OwnText(*this).empty()) texts.push_back(emu::OwnText(*this));
        if (!m_p->text3.empty()) texts.push_back(m_p->text3);
        return texts;
    });
}

UiButtonEx::~UiButtonEx() {
    emu::SetDumpTexts(*this, nullptr);
    delete m_p;
}

void UiButtonEx::SetShowImage1(bool bShow) {
    m_p->showImage1 = bShow;
    Invalidate();
}

void UiButtonEx::SetImage1(ImagingHelper* image) {
    m_p->image1 = image;
    Invalidate();
}

void UiButtonEx::SetText3(LPCWSTR text) {
    m_p->text3 = text ? text : u"";
    Invalidate();
}

CMzStringW UiButtonEx::GetText3() const { return CMzStringW(m_p->text3.c_str()); }

void UiButtonEx::SetButtonType(int type) {
    m_p->type = type;
    Invalidate();
}

int UiButtonEx::GetButtonType() const { return m_p->type; }

void UiButtonEx::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    Surface& s = *hdcDst;
    const RECT& r = *prcWin;
    const std::u16string& text = emu::OwnText(*this);
    bool enabled = IsEnable();
    uint32_t back = m_p->pressed ? emu::style::kPressedBack : emu::style::kCardBack;
    if (m_p->type == MZC_BUTTON_LIST_ARROW) {
        emu::PaintCardShape(s, r, emu::style::kCornerRadius, back, emu::style::kCardBorder, 1);
        int left = r.left + 16;
        if (m_p->showImage1 && m_p->image1 && m_p->image1->GetImageWidth() > 0) {
            int side = (r.bottom - r.top) - 20;
            RECT box = {left, r.top + 10, left + side, r.top + 10 + side};
            RECT fit = emu::FitRect(box, m_p->image1->GetImageWidth(), m_p->image1->GetImageHeight());
            m_p->image1->Draw(hdcDst, &fit, true, true);
            left += side + 12;
        }
        RECT textArea = {left, r.top, r.right - 40, r.bottom};
        uint32_t color = enabled ? emu::style::kText : emu::style::kDisabled;
        if (m_p->text3.empty()) {
            emu::DrawLabel(s, textArea, text, emu::style::kTextSize, color);
        } else {
            int mid = (r.top + r.bottom) / 2;
            emu::DrawLabel(s, {textArea.left, r.top + 6, textArea.right, mid + 2}, text, emu::style::kTextSize, color);
            emu::DrawLabel(s, {textArea.left, mid + 2, textArea.right, r.bottom - 8}, m_p->text3,
                           emu::style::kTextSizeSmall, emu::style::kTextSecondary);
        }
        emu::DrawChevronRight(s, r.right - 22.0f, (r.top + r.bottom) / 2.0f, 14.0f, 2.2f, emu::style::kDisabled);
        return;
    }
    // A push button: accent fill, white text, the second line smaller under it.
    uint32_t fill = !enabled ? emu::style::kDisabled : m_p->pressed ? emu::style::kAccentPressed : emu::style::kAccent;
    emu::PaintCardShape(s, r, emu::style::kCornerRadius, fill, 0, 0);
    if (m_p->text3.empty()) {
        emu::DrawLabel(s, r, text, emu::style::kTextSize, 0xFFFFFFFF, emu::TextAlign::Center);
    } else {
        int mid = (r.top + r.bottom) / 2;
        emu::DrawLabel(s, {r.left + 8, r.top + 4, r.right - 8, mid + 2}, text, emu::style::kTextSize, 0xFFFFFFFF,
                       emu::TextAlign::Center);
        emu::DrawLabel(s, {r.left + 8, mid + 2, r.right - 8, r.bottom - 4}, m_p->text3, emu::style::kTextSizeSmall,
                       0xDDFFFFFF, emu::TextAlign::Center);
    }
}

int UiButtonEx::OnLButtonDown(UINT, int, int) {
    m_p->pressed = true;
    Invalidate();
    Update();
    return 1;
}

int UiButtonEx::OnMouseMove(UINT, int xPos, int yPos) {
    // A press that became a drag (a scroll of the form) is no longer a tap.
    bool pressed = !IsMouseMoved() && emu::RectContains(emu::MakeRect(0, 0, GetWidth(), GetHeight()), xPos, yPos);
    if (pressed != m_p->pressed) {
        m_p->pressed = pressed;
        Invalidate();
        Update();
    }
    return 1;
}

int UiButtonEx::OnLButtonUp(UINT, int xPos, int yPos) {
    bool wasPressed = m_p->pressed;
    m_p->pressed = false;
    Invalidate();
    Update();
    if (!wasPressed || IsMouseMoved() || emu::InputRouter::Instance().HoldFired(this)) return 1;
    if (!emu::RectContains(emu::MakeRect(0, 0, GetWidth(), GetHeight()), xPos, yPos)) return 1;
    SetFocus(true);
    emu::SendCommand(*this, MAKEWPARAM(static_cast<WORD>(GetID()), 0), 0);
    return 1;
}
