/*
 * A one-line text field with a hint, a label on its left, a cursor and an optional numeric keypad.
 * The text itself lives in the base window and is reached through emu::OwnText; the private part
 * keeps the cursor and the horizontal shift. Painting brings that shift up to date, and a tap uses
 * it to turn a pointer position back into a cursor position. Gaining focus posts a message that
 * opens the keypad, while losing focus or being destroyed detaches the field from it.
 */
#include <algorithm>
#include <string>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/controls/soft_keypad.h"
#include "emulator/toolkit/input_router.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"

class UiSingleLineEditPrivate {
public:
    std::u16string tip;
    std::u16string tip2;
    bool tip2Right = false;
    // Width in pixels kept free at the left for the tip2 label; the text starts after it, though
    // never nearer the edge than kPadding.
    int leftInvalid = 0;
    int sipMode = SIP_MODE_NONE;
    DWORD sipParam = 0;
    int textSize = emu::style::kTextSize;
    // Counted in UTF-16 units, not characters. The editing and tap code steps over surrogate pairs
    // whole, so the cursor does not stop between two halves.
    size_t cursor = 0;
    int viewX = 0;  // how far the text is shifted left to keep the cursor in view
};

namespace {

constexpr int kPadding = 16;
constexpr int kVkBack = 8;
constexpr int kVkEnd = 0x23;
constexpr int kVkHome = 0x24;
constexpr int kVkLeft = 0x25;
constexpr int kVkRight = 0x27;
constexpr int kVkDelete = 0x2E;
// Posted to the field itself: opens the keypad once the window it serves is on screen.
constexpr UINT kMsgOpenSip = 0x8001;

// True for the second half of a surrogate pair, which must stay with the unit before it.
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

UiSingleLineEdit::UiSingleLineEdit() : m_p(new UiSingleLineEditPrivate) {
    // The callback reads m_p through the captured this, so the destructor has to clear it before
    // freeing m_p.
    emu::SetDumpTexts(*this, [this] {
        std::vector<std::u16string> texts;
        if (!emu::OwnText(*this).empty()) texts.push_back(emu::OwnText(*this));
        if (!m_p->tip2.empty()) texts.push_back(m_p->tip2);
        if (!m_p->tip.empty()) texts.push_back(m_p->tip);
        return texts;
    });
}

UiSingleLineEdit::~UiSingleLineEdit() {
    emu::SoftKeypad::Instance().Forget(this);
    emu::SetDumpTexts(*this, nullptr);
    delete m_p;
}

void UiSingleLineEdit::SetTip(LPCWSTR hint) {
    m_p->tip = hint ? hint : u"";
    Invalidate();
}

void UiSingleLineEdit::SetTip2(LPCWSTR label, bool bRight) {
    m_p->tip2 = label ? label : u"";
    m_p->tip2Right = bRight;
    Invalidate();
}

void UiSingleLineEdit::SetLeftInvalid(int width) {
    m_p->leftInvalid = std::max(0, width);
    Invalidate();
}

void UiSingleLineEdit::SetSipMode(int mode, DWORD param) {
    m_p->sipMode = mode;
    m_p->sipParam = param;
    // Leaving numeric mode lets go of the keypad at once. Entering it opens nothing here: the
    // keypad comes with the next focus or tap.
    if (mode != SIP_MODE_NUMERIC) emu::SoftKeypad::Instance().Forget(this);
}

void UiSingleLineEdit::SetTextSize(int size) {
    if (size > 0) m_p->textSize = size;
    Invalidate();
}

int UiSingleLineEdit::GetCursorPos() const { return static_cast<int>(m_p->cursor); }
CMzStringW UiSingleLineEdit::GetTip() const { return CMzStringW(m_p->tip.c_str()); }
CMzStringW UiSingleLineEdit::GetTip2() const { return CMzStringW(m_p->tip2.c_str()); }

void UiSingleLineEdit::SetText(LPCWSTR text) {
    UiWin::SetText(text);
    // The old cursor could lie past the end of the new text, so it moves to the end.
    m_p->cursor = emu::OwnText(*this).size();
}

CMzStringW UiSingleLineEdit::GetText() { return UiWin::GetText(); }

namespace {

// The part of r left for the text. With r from 0 to 300 and leftInvalid 80 it runs from 80 to 284;
// the outer max gives a field too narrow for its margins a zero width rather than a negative one.
RECT TextArea(const UiSingleLineEditPrivate& p, const RECT& r) {
    int left = r.left + std::max(kPadding, p.leftInvalid);
    return {left, r.top, std::max(left, static_cast<int>(r.right) - kPadding), r.bottom};
}

}  // namespace

void UiSingleLineEdit::PaintWin(HDC hdcDst, RECT* prcWin) {
    if (!hdcDst || !prcWin) return;
    Surface& s = *hdcDst;
    const RECT& r = *prcWin;
    bool focused = IsFocused();
    emu::PaintCardShape(s, r, emu::style::kCornerRadius, emu::style::kCardBack,
                        focused ? emu::style::kAccent : emu::style::kCardBorder, focused ? 2 : 1);
    // Without a reserved width there is no room for the label, so it is not drawn even if set.
    if (!m_p->tip2.empty() && m_p->leftInvalid > 0) {
        RECT lr = {r.left + kPadding, r.top, r.left + m_p->leftInvalid - 8, r.bottom};
        emu::DrawLabel(s, lr, m_p->tip2, std::min(m_p->textSize, emu::style::kTextSize), emu::style::kTextLabel,
                       m_p->tip2Right ? emu::TextAlign::Right : emu::TextAlign::Left);
    }
    RECT area = TextArea(*m_p, r);
    int areaW = area.right - area.left;
    const std::u16string& text = emu::OwnText(*this);
    RECT saved = s.Clip();
    // The text is drawn shifted left by viewX, and this clip stops it from running over the label
    // or the border. The caller's clip is put back at the end.
    s.SetClip(emu::RectIntersect(saved, area));
    if (text.empty()) {
        if (!m_p->tip.empty()) emu::DrawLabel(s, area, m_p->tip, m_p->textSize, emu::style::kTextHint);
        m_p->viewX = 0;
    } else {
        // Keep the cursor inside the area: shift the line when it runs past either edge.
        int caret = emu::TextWidth(std::u16string_view(text).substr(0, m_p->cursor), m_p->textSize);
        // The 2 is the width of the caret. With an area of 200 and the caret at 250, the shift
        // becomes 52 and the caret takes the last two pixels, 198 and 199.
        if (caret - m_p->viewX > areaW - 2) m_p->viewX = caret - areaW + 2;
        if (caret - m_p->viewX < 0) m_p->viewX = caret;
        int full = emu::TextWidth(text, m_p->textSize);
        m_p->viewX = std::clamp(m_p->viewX, 0, std::max(0, full - areaW + 2));
        emu::TextStyle st;
        st.pixelSize = m_p->textSize;
        st.color = emu::style::kText;
        st.ellipsis = false;
        emu::DrawText(s, {area.left - m_p->viewX, area.top, area.left - m_p->viewX + full + 4, area.bottom}, text, st);
    }
    if (focused) {
        int caret = text.empty() ? 0 : emu::TextWidth(std::u16string_view(text).substr(0, m_p->cursor), m_p->textSize);
        int x = area.left + caret - m_p->viewX;
        int mid = (r.top + r.bottom) / 2, half = m_p->textSize * 6 / 10;
        s.FillRect({x, mid - half, x + 2, mid + half}, emu::style::kAccent);
    }
    s.SetClip(saved);
}

// Takes the press without acting on it: focus and cursor wait for the release, because the press
// may still become a scroll.
int UiSingleLineEdit::OnLButtonDown(UINT, int, int) { return 1; }

int UiSingleLineEdit::OnLButtonUp(UINT, int xPos, int yPos) {
    // A press that turned into a scroll of the form neither focuses nor moves the cursor.
    if (IsMouseMoved() || emu::InputRouter::Instance().HoldFired(this)) return 1;
    if (!emu::RectContains(emu::MakeRect(0, 0, GetWidth(), GetHeight()), xPos, yPos)) return 1;
    const std::u16string& text = emu::OwnText(*this);
    RECT area = TextArea(*m_p, emu::MakeRect(0, 0, GetWidth(), GetHeight()));
    // Into the coordinates of the unshifted line: with area.left 16 and viewX 52, a tap at x 100
    // means 136 pixels into the text.
    int target = xPos - area.left + m_p->viewX;
    size_t best = 0;
    int bestDist = std::abs(target);
    // Measures the text up to each possible cursor position and keeps the nearest, skipping places
    // inside a surrogate pair. With positions at 0, 20 and 40 pixels, a tap at 27 is 27, 7 and 13
    // away and picks the second. A tie keeps the earlier one, and empty text leaves 0.
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i < text.size() && IsLow(text[i])) continue;
        int d = std::abs(emu::TextWidth(std::u16string_view(text).substr(0, i), m_p->textSize) - target);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    m_p->cursor = best;
    if (IsFocused()) {
        // A tap on the focused field brings a closed keypad back.
        if (m_p->sipMode == SIP_MODE_NUMERIC) emu::SoftKeypad::Instance().Open(this);
        Invalidate();
    } else {
        SetFocus(true);
    }
    return 1;
}

void UiSingleLineEdit::OnFocused(UiWin* pWinPrev) {
    UiWin::OnFocused(pWinPrev);
    if (m_p->sipMode == SIP_MODE_NUMERIC) PostUiMessage(kMsgOpenSip, 0, 0);
}

void UiSingleLineEdit::OnLostFocus(UiWin* pWinNext) {
    UiWin::OnLostFocus(pWinNext);
    emu::SoftKeypad::Instance().Forget(this);
}

LRESULT UiSingleLineEdit::UiWinProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgOpenSip) {
        // Focus or mode may have changed between posting and handling, so both are checked again.
        if (IsFocused() && m_p->sipMode == SIP_MODE_NUMERIC) emu::SoftKeypad::Instance().Open(this);
        return 0;
    }
    return UiWin::UiWinProc(message, wParam, lParam);
}

// Returns 1 for the keys it handles, even when the cursor is already at an end and nothing
// changes, and 0 for others.
int UiSingleLineEdit::OnKeyDown(int nVirtKey, DWORD) {
    std::u16string& text = emu::OwnText(*this);
    size_t& c = m_p->cursor;
    // The text can be changed through OwnText without the cursor being told, so it is brought back
    // into range before it is used as an index.
    c = std::min(c, text.size());
    switch (nVirtKey) {
    case kVkBack:
        // Shares the deletion code in OnChar, so both ways of sending a backspace behave alike.
        return OnChar(u'\b', 0);
    case kVkDelete:
        // Takes both units when the cursor stands before a surrogate pair: in a letter followed by
        // a pair, cursor 1 sees a low half at index 2 and erases two units. At the end of the text
        // nothing is erased.
        if (c < text.size()) text.erase(c, c + 1 < text.size() && IsLow(text[c + 1]) ? 2 : 1);
        break;
    case kVkLeft:
        if (c > 0) c -= (c >= 2 && IsLow(text[c - 1])) ? 2 : 1;
        break;
    case kVkRight:
        if (c < text.size()) c += (c + 1 < text.size() && IsLow(text[c + 1])) ? 2 : 1;
        break;
    case kVkHome:
        c = 0;
        break;
    case kVkEnd:
        c = text.size();
        break;
    default:
        return 0;
    }
    Invalidate();
    return 1;
}

int UiSingleLineEdit::OnChar(WCHAR chCharCode, LPARAM) {
    std::u16string& text = emu::OwnText(*this);
    size_t& c = m_p->cursor;
    c = std::min(c, text.size());
    if (chCharCode == u'\b') {
        // Nothing stands before the cursor, but the backspace still counts as handled.
        if (c == 0) return 1;
        size_t n = (c >= 2 && IsLow(text[c - 1])) ? 2 : 1;
        text.erase(c - n, n);
        c -= n;
    } else if (chCharCode < 0x20 || chCharCode == 0x7F) {
        return 0;  // a single line takes no control characters
    } else {
        // The numeric keypad's field holds only what its keys type, whatever the keyboard
        // or an input method sends: a letter is swallowed, a full-width digit is the digit.
        if (m_p->sipMode == SIP_MODE_NUMERIC) {
            chCharCode = emu::SoftKeypad::KeypadChar(chCharCode);
            if (chCharCode == 0) return 1;
        }
        // Inserts one UTF-16 unit and steps past it. A pair sent as two calls, high half first,
        // therefore ends up in the right order.
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(c), chCharCode);
        ++c;
    }
    Invalidate();
    return 1;
}
