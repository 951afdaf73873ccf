/*
 * A bar of three text buttons, each a third of the width, that reports a tap as a command.
 * GetButtonRect is the one source of the layout, shared by painting, hit testing and the dump
 * callbacks. A press remembers its button, moves only switch the pressed look on and off, and the
 * release decides whether the command is sent. The press state is cleared before that, so a
 * handler finds the bar at rest.
 */
#include <array>
#include <string>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"

class UiToolbarTextPrivate {
public:
    struct Button {
        std::u16string text;
        bool enabled = false;
        bool visible = false;
    };
    std::array<Button, 3> buttons;
    int pressed = -1;     // the button the current press started on
    bool pressedIn = false;  // the finger is still over it
};

namespace {

// Must equal the size of the buttons array, since ValidIndex guards the indexing with it.
// PaintWin's alignment also takes index 2 to be the last button.
constexpr int kButtons = 3;

bool ValidIndex(int index) { return index >= 0 && index < kButtons; }

}  // namespace

UiToolbar_Text::UiToolbar_Text() : m_p(new UiToolbarTextPrivate) {
    // Both callbacks skip hidden buttons, but only this one also leaves out those with empty text;
    // the parts list keeps them, with their rectangles.
    emu::SetDumpTexts(*this, [this] {
        std::vector<std::u16string> texts;
        for (const auto& b : m_p->buttons)
            if (b.visible && !b.text.empty()) texts.push_back(b.text);
        return texts;
    });
    emu::SetDumpParts(*this, [this] {
        std::vector<emu::ControlPart> parts;
        for (int i = 0; i < kButtons; ++i)
            if (m_p->buttons[i].visible) parts.push_back({m_p->buttons[i].text, GetButtonRect(i)});
        return parts;
    });
}

UiToolbar_Text::~UiToolbar_Text() {
    // Both callbacks captured this and read m_p, so they are removed before it is freed.
    emu::SetDumpTexts(*this, nullptr);
    emu::SetDumpParts(*this, nullptr);
    delete m_p;
}

// Replaces the whole state of one button. An index outside 0 to 2 is ignored, and a null text
// becomes an empty one. A press in progress is left alone; the release checks the new flags.
void UiToolbar_Text::SetButton(int index, bool bEnable, bool bVisible, LPCWSTR text) {
    if (!ValidIndex(index)) return;
    auto& b = m_p->buttons[index];
    b.enabled = bEnable;
    b.visible = bVisible;
    b.text = text ? text : u"";
    Invalidate();
}

void UiToolbar_Text::SetButtonText(int index, LPCWSTR text) {
    if (!ValidIndex(index)) return;
    m_p->buttons[index].text = text ? text : u"";
    Invalidate();
}

void UiToolbar_Text::EnableButton(int index, bool bEnable) {
    if (!ValidIndex(index)) return;
    m_p->buttons[index].enabled = bEnable;
    // Ends a press on this button for good: enabling it again before the finger lifts does not
    // bring the press back, and no command is sent.
    if (!bEnable && m_p->pressed == index) m_p->pressed = -1;
    Invalidate();
}

CMzStringW UiToolbar_Text::GetButtonText(int index) const {
    return ValidIndex(index) ? CMzStringW(m_p->buttons[index].text.c_str()) : CMzStringW();
}

bool UiToolbar_Text::IsButtonEnabled(int index) const {
    return ValidIndex(index) && m_p->buttons[index].enabled;
}

bool UiToolbar_Text::IsButtonVisible(int index) const {
    return ValidIndex(index) && m_p->buttons[index].visible;
}

RECT UiToolbar_Text::GetButtonRect(int index) const {
    if (!ValidIndex(index)) return {0, 0, 0, 0};
    int w = GetWidth();
    // Multiplying before dividing spreads the rounding, so neighbours share an edge and the last
    // one reaches the full width. A width of 100 gives 0 to 33, 33 to 66 and 66 to 100.
    return {w * index / kButtons, 0, w * (index + 1) / kButtons, GetHeight()};
}

void UiToolbar_Text::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    Surface& s = *hdcDst;
    const RECT& r = *prcWin;
    s.FillRect(r, emu::style::kToolbarBack);
    emu::DrawHLine(s, r.left, r.right, r.top, emu::style::kSeparator);
    for (int i = 0; i < kButtons; ++i) {
        const auto& b = m_p->buttons[i];
        if (!b.visible) continue;
        // GetButtonRect counts from the control's own corner, while painting happens where r lies
        // on the surface.
        RECT br = emu::RectOffset(GetButtonRect(i), r.left, r.top);
        bool down = m_p->pressed == i && m_p->pressedIn && b.enabled;
        if (down) emu::FillRoundRect(s, {br.left + 8, br.top + 9, br.right - 8, br.bottom - 8}, 12, emu::style::kPressedBack);
        uint32_t color = !b.enabled ? emu::style::kDisabled : down ? emu::style::kAccentPressed : emu::style::kAccent;
        // The outer buttons sit towards their edges, as on a phone's bar.
        emu::TextAlign align = i == 0 ? emu::TextAlign::Left : i == 2 ? emu::TextAlign::Right : emu::TextAlign::Center;
        RECT tr = {br.left + 24, br.top + 1, br.right - 24, br.bottom};
        emu::DrawLabel(s, tr, b.text, emu::style::kTextSizeToolbar, color, align);
    }
}

int UiToolbar_Text::OnLButtonDown(UINT, int xPos, int yPos) {
    m_p->pressed = -1;
    for (int i = 0; i < kButtons; ++i)
        if (emu::RectContains(GetButtonRect(i), xPos, yPos) && m_p->buttons[i].visible && m_p->buttons[i].enabled)
            m_p->pressed = i;
    // Hidden and disabled buttons cannot start a press; pressed then stays -1, and the moves and
    // release that follow do nothing.
    m_p->pressedIn = m_p->pressed >= 0;
    if (m_p->pressed >= 0) {
        Invalidate();
        Update();
    }
    return 1;
}

int UiToolbar_Text::OnMouseMove(UINT, int xPos, int yPos) {
    if (m_p->pressed < 0) return 1;
    bool in = emu::RectContains(GetButtonRect(m_p->pressed), xPos, yPos);
    // Repaints only when the finger crosses the button's edge. Sliding off does not cancel the
    // press: sliding back restores the look, and a release there still counts.
    if (in != m_p->pressedIn) {
        m_p->pressedIn = in;
        Invalidate();
        Update();
    }
    return 1;
}

int UiToolbar_Text::OnLButtonUp(UINT, int xPos, int yPos) {
    int index = m_p->pressed;
    // Only the local index survives from here on, so the reset and repaint come before the command
    // and hold on every path out.
    m_p->pressed = -1;
    m_p->pressedIn = false;
    if (index < 0) return 1;
    Invalidate();
    Update();
    const auto& b = m_p->buttons[index];
    // Checked again at release: the button may have been disabled during the press.
    if (!b.visible || !b.enabled || !emu::RectContains(GetButtonRect(index), xPos, yPos)) return 1;
    // The handler may open modal windows; nothing of this control is used afterwards.
    emu::SendCommand(*this, MAKEWPARAM(static_cast<WORD>(GetID()), 0), index);
    return 1;
}
