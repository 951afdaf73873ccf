#include "emulator/toolkit/controls/message_box_wnd.h"

#include <algorithm>
#include <vector>

#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/rect_ops.h"
#include "emulator/toolkit/ui_win_private.h"

namespace emu {

namespace {

constexpr int kCardWidth = 400;
constexpr int kPad = 24;
constexpr int kTitleHeight = 36;
constexpr int kLineHeight = 30;
constexpr int kTextSize = 20;
constexpr int kButtonHeight = 58;

}  // namespace

// The whole window: the card is laid out in its middle; only the OK button reacts.
class MessageBoxPanel : public UiWin {
public:
    MessageBoxPanel(MessageBoxWnd* wnd, const std::u16string& text, const std::u16string& title)
        : m_wnd(wnd), m_title(title) {
        m_lines = WrapText(text, kTextSize, kCardWidth - 2 * kPad);
        Private()->textsHook = [this, text] {
            std::vector<std::u16string> texts;
            if (!m_title.empty()) texts.push_back(m_title);
            if (!text.empty()) texts.push_back(text);
            texts.push_back(u"确定");
            return texts;
        };
        Private()->partsHook = [this] { return std::vector<UiWinPart>{{u"确定", ButtonRect()}}; };
    }
    ~MessageBoxPanel() override {
        Private()->textsHook = nullptr;
        Private()->partsHook = nullptr;
    }

    RECT Card() const {
        int lines = static_cast<int>(m_lines.size());
        int maxLines = std::max(1, (GetHeight() - 80 - 2 * kPad - kButtonHeight - kTitleHeight) / kLineHeight);
        lines = std::min(lines, maxLines);
        int h = kPad + (m_title.empty() ? 0 : kTitleHeight) + lines * kLineHeight + kPad + kButtonHeight;
        int x = (GetWidth() - kCardWidth) / 2, y = (GetHeight() - h) / 2;
        return MakeRect(x, y, kCardWidth, h);
    }
    RECT ButtonRect() const {
        RECT c = Card();
        return {c.left, c.bottom - kButtonHeight, c.right, c.bottom};
    }

    void PaintWin(HDC hdc, RECT* prc) override {
        if (!hdc || !prc) return;
        Surface& s = *hdc;
        RECT card = RectOffset(Card(), prc->left, prc->top);
        PaintCard(s, card);
        int y = card.top + kPad;
        if (!m_title.empty()) {
            DrawLabel(s, {card.left + kPad, y, card.right - kPad, y + kTitleHeight - 6}, m_title, 22, style::kText,
                      TextAlign::Center);
            y += kTitleHeight;
        }
        RECT button = RectOffset(ButtonRect(), prc->left, prc->top);
        // Lines are centred as a block: a one-line message sits in the middle.
        for (const auto& line : m_lines) {
            if (y + kLineHeight > button.top - kPad + 2) break;
            DrawLabel(s, {card.left + kPad - 4, y, card.right - kPad + 4, y + kLineHeight}, line, kTextSize,
                      m_title.empty() ? style::kText : style::kTextLabel, TextAlign::Center);
            y += kLineHeight;
        }
        DrawHLine(s, card.left, card.right, button.top, style::kSeparator);
        if (m_pressed) {
            RECT saved = s.Clip();
            s.SetClip(RectIntersect(saved, {button.left, button.top + 1, button.right, button.bottom}));
            FillRoundRect(s, {button.left, button.top - 20, button.right, button.bottom}, 16, style::kPressedBack);
            s.SetClip(saved);
        }
        DrawLabel(s, button, u"确定", 22, style::kAccent, TextAlign::Center);
    }

    int OnLButtonDown(UINT, int x, int y) override {
        m_pressed = RectContains(ButtonRect(), x, y);
        if (m_pressed) {
            Invalidate();
            Update();
        }
        return 1;
    }
    int OnMouseMove(UINT, int x, int y) override {
        bool in = m_pressed && RectContains(ButtonRect(), x, y);
        if (in != m_pressed) {
            m_pressed = in;
            Invalidate();
            Update();
        }
        return 1;
    }
    int OnLButtonUp(UINT, int x, int y) override {
        bool hit = m_pressed && RectContains(ButtonRect(), x, y);
        m_pressed = false;
        Invalidate();
        if (hit) m_wnd->EndModal(1);
        return 1;
    }

private:
    MessageBoxWnd* m_wnd;
    std::u16string m_title;
    std::vector<std::u16string> m_lines;
    bool m_pressed = false;
};

MessageBoxWnd::MessageBoxWnd(std::u16string text, std::u16string title)
    : m_text(std::move(text)), m_title(std::move(title)) {}

MessageBoxWnd::~MessageBoxWnd() {
    if (m_panel) RemoveUiWin(m_panel.get());
}

BOOL MessageBoxWnd::OnInitDialog() {
    if (!PopupWnd::OnInitDialog()) return FALSE;
    m_panel = std::make_unique<MessageBoxPanel>(this, m_text, m_title);
    m_panel->SetPos(0, 0, GetWidth(), GetHeight());
    AddUiWin(m_panel.get());
    SetWindowTextW(m_title.c_str());
    return TRUE;
}

}  // namespace emu
