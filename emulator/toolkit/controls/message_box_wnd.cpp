/*
 * Builds a modal message box from two controls: a panel that wraps the text and paints the card,
 * and a button that ends the modal loop with 1. The panel's Card() is the source of the geometry,
 * worked out anew on each call from the line count, the window size and an optional top edge. The
 * button's place is taken from it once, in OnInitDialog, so the card has to be in its final
 * position by then.
 */
#include "emulator/toolkit/controls/message_box_wnd.h"

#include <algorithm>
#include <vector>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/ui_win_internal.h"

namespace emu {

namespace {

constexpr int kCardWidth = 400;
constexpr int kPad = 24;
constexpr int kTitleHeight = 36;
constexpr int kLineHeight = 30;
constexpr int kTextSize = 20;
constexpr int kButtonHeight = 58;

}  // namespace

// The card with the title and the text, over the whole window; the OK button is a
// control of its own laid over the card's bottom.
class MessageBoxPanel : public UiWin {
public:
    MessageBoxPanel(const std::u16string& text, const std::u16string& title) : m_title(title) {
        // The wrapping width is the card less its padding, 400 - 48 = 352 pixels, whatever the
        // window's size.
        m_lines = WrapText(text, kTextSize, kCardWidth - 2 * kPad);
        // Reports the message as one unwrapped string, leaving out empty parts. The text is
        // captured by value because the callback outlives the constructor's argument.
        emu::SetDumpTexts(*this, [this, text] {
            std::vector<std::u16string> texts;
            if (!m_title.empty()) texts.push_back(m_title);
            if (!text.empty()) texts.push_back(text);
            return texts;
        });
    }
    // The callback holds this panel's address, so it is cleared before the panel is gone.
    ~MessageBoxPanel() override { emu::SetDumpTexts(*this, nullptr); }

    // The card in panel coordinates, as tall as its text needs. Two lines without a title give 24
    // + 60 + 24 + 58 = 166, and a title adds 36.
    RECT Card() const {
        int lines = static_cast<int>(m_lines.size());
        // Limits the lines so that the card leaves at least 80 pixels of the window free, with
        // room for a title always counted in. A height of 690 allows 468 / 30 = 15 lines; a very
        // low window still gets one.
        int maxLines = std::max(1, (GetHeight() - 80 - 2 * kPad - kButtonHeight - kTitleHeight) / kLineHeight);
        lines = std::min(lines, maxLines);
        int h = kPad + (m_title.empty() ? 0 : kTitleHeight) + lines * kLineHeight + kPad + kButtonHeight;
        int x = (GetWidth() - kCardWidth) / 2, y = m_top >= 0 ? m_top : (GetHeight() - h) / 2;
        return MakeRect(x, y, kCardWidth, h);
    }
    // The card's top edge in the window; -1: centred.
    void SetTop(int top) { m_top = top; }
    RECT ButtonRect() const {
        RECT c = Card();
        return {c.left, c.bottom - kButtonHeight, c.right, c.bottom};
    }

    void PaintWin(HDC hdc, RECT* prc) override {
        if (!hdc || !prc) return;
        Surface& s = *hdc;
        // Card() and ButtonRect() are relative to the panel, so both are shifted by the corner of
        // the paint rectangle before drawing.
        RECT card = RectOffset(Card(), prc->left, prc->top);
        PaintCard(s, card);
        int y = card.top + kPad;
        if (!m_title.empty()) {
            DrawLabel(s, {card.left + kPad, y, card.right - kPad, y + kTitleHeight - 6}, m_title, 22, style::kText,
                      TextAlign::Center);
            y += kTitleHeight;
        }
        RECT button = RectOffset(ButtonRect(), prc->left, prc->top);
        for (const auto& line : m_lines) {
            // Leaves out the lines that Card() had no room for. The last counted line ends exactly
            // kPad above the button, and the 2 pixels of tolerance are too few to let another one
            // in.
            if (y + kLineHeight > button.top - kPad + 2) break;
            // The label box is 8 pixels wider than the wrapping width, which gives a full line
            // some slack before DrawLabel would cut it with an ellipsis.
            DrawLabel(s, {card.left + kPad - 4, y, card.right - kPad + 4, y + kLineHeight}, line, kTextSize,
                      m_title.empty() ? style::kText : style::kTextLabel, TextAlign::Center);
            y += kLineHeight;
        }
        DrawHLine(s, card.left, card.right, button.top, style::kSeparator);
    }

private:
    std::u16string m_title;
    std::vector<std::u16string> m_lines;
    int m_top = -1;
};

// "确定": ends the box's modal loop with 1.
class MessageBoxButton : public UiWin {
public:
    explicit MessageBoxButton(MessageBoxWnd* wnd) : m_wnd(wnd) { SetText(u"确定"); }

    void PaintWin(HDC hdc, RECT* prc) override {
        if (!hdc || !prc) return;
        Surface& s = *hdc;
        // The top pixel row is left out because the panel draws its separator there, and the
        // pressed background would cover it.
        RECT r = {prc->left, prc->top + 1, prc->right, prc->bottom};
        if (m_pressed) {
            // Only the card's bottom corners are round.
            RECT saved = s.Clip();
            s.SetClip(RectIntersect(saved, r));
            // The shape starts 20 pixels above the clip, more than its radius of 16, so its upper
            // corners are cut off and the top edge looks straight.
            FillRoundRect(s, {r.left, r.top - 20, r.right, r.bottom}, 16, style::kPressedBack);
            s.SetClip(saved);
        }
        DrawLabel(s, r, emu::OwnText(*this), 22, style::kAccent, TextAlign::Center);
    }
    int OnLButtonDown(UINT, int, int) override {
        m_pressed = true;
        Invalidate();
        Update();
        return 1;
    }
    // Sliding off the button ends the press for good: the new state requires the old one, so
    // coming back does not press it again and the release does nothing.
    int OnMouseMove(UINT, int x, int y) override {
        bool in = m_pressed && RectContains(MakeRect(0, 0, GetWidth(), GetHeight()), x, y);
        if (in != m_pressed) {
            m_pressed = in;
            Invalidate();
            Update();
        }
        return 1;
    }
    int OnLButtonUp(UINT, int x, int y) override {
        // The hit has to be worked out before m_pressed is cleared, as it depends on it.
        bool hit = m_pressed && RectContains(MakeRect(0, 0, GetWidth(), GetHeight()), x, y);
        m_pressed = false;
        Invalidate();
        if (hit) m_wnd->EndModal(1);
        return 1;
    }

private:
    MessageBoxWnd* m_wnd;
    bool m_pressed = false;
};

MessageBoxWnd::MessageBoxWnd(std::u16string text, std::u16string title)
    : m_text(std::move(text)), m_title(std::move(title)) {}

MessageBoxWnd::~MessageBoxWnd() {
    // Both controls are created in OnInitDialog, so they are still null if the box was never set
    // up that far.
    if (m_button) RemoveUiWin(m_button.get());
    if (m_panel) RemoveUiWin(m_panel.get());
}

void MessageBoxWnd::PlaceClearOfCardsBelow() {
    // A pop-up that stays up while the box runs (the preview's progress) would otherwise
    // lie under the box's card, both centred, and show as an empty frame round it: the box
    // goes below that card, or above it, where the window has room.
    constexpr int kGap = 16, kMargin = 8;
    const RECT at = emu::ScreenRect(*this);
    for (const RECT& below : CardsBelow()) {
        // Brings the other card from screen coordinates into this window's, in which Card() and
        // SetTop work.
        const RECT other = RectOffset(below, -at.left, -at.top);
        const RECT card = m_panel->Card();
        const int h = card.bottom - card.top;
        // Card() is read again for each card below, so this test sees a move made for an earlier
        // one.
        if (RectEmpty(RectIntersect(card, other))) continue;
        // Below is tried first. With a height of 690, a box 166 tall and another card ending at
        // 440, 440 + 16 + 166 = 622 is within 682, so the box moves to 456. If neither side has
        // room, it stays where it is.
        if (other.bottom + kGap + h <= GetHeight() - kMargin)
            m_panel->SetTop(other.bottom + kGap);
        else if (other.top - kGap - h >= kMargin)
            m_panel->SetTop(other.top - kGap - h);
    }
}

BOOL MessageBoxWnd::OnInitDialog() {
    if (!PopupWnd::OnInitDialog()) return FALSE;
    m_panel = std::make_unique<MessageBoxPanel>(m_text, m_title);
    // The panel needs its size before anything asks for Card(), which centres the card in it.
    m_panel->SetPos(0, 0, GetWidth(), GetHeight());
    PlaceClearOfCardsBelow();
    AddUiWin(m_panel.get());
    RECT b = m_panel->ButtonRect();
    m_button = std::make_unique<MessageBoxButton>(this);
    m_button->SetPos(b.left, b.top, b.right - b.left, b.bottom - b.top);
    AddUiWin(m_button.get());
    SetWindowTextW(m_title.c_str());
    return TRUE;
}

// In window coordinates; empty until OnInitDialog has made the panel.
RECT MessageBoxWnd::CardRect() const { return m_panel ? m_panel->Card() : RECT{0, 0, 0, 0}; }

}  // namespace emu
