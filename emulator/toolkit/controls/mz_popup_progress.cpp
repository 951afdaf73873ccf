#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/controls/popup_wnd.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/mz_functions.h"

namespace {

constexpr int kCardWidth = 400;
constexpr int kCardHeight = 170;

struct ProgressState {
    LONGLONG minimum = 0;
    LONGLONG maximum = 100;
    LONGLONG value = 0;
    std::u16string title;
    std::u16string note;

    double Fraction() const {
        if (maximum <= minimum) return 1.0;
        double f = static_cast<double>(value - minimum) / static_cast<double>(maximum - minimum);
        return std::clamp(f, 0.0, 1.0);
    }
    std::u16string Percent() const {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(Fraction() * 100.0 + 0.5));
        return std::u16string(buf, buf + std::char_traits<char>::length(buf));
    }
};

class ProgressPanel : public UiWin {
public:
    explicit ProgressPanel(const ProgressState& state) : m_state(state) {
        emu::SetDumpTexts(*this, [this] {
            std::vector<std::u16string> texts;
            if (!m_state.title.empty()) texts.push_back(m_state.title);
            texts.push_back(m_state.Percent());
            if (!m_state.note.empty()) texts.push_back(m_state.note);
            return texts;
        });
    }
    ~ProgressPanel() override { emu::SetDumpTexts(*this, nullptr); }

    void PaintWin(HDC hdc, RECT* prc) override {
        if (!hdc || !prc) return;
        Surface& s = *hdc;
        int x = prc->left + (GetWidth() - kCardWidth) / 2, y = prc->top + (GetHeight() - kCardHeight) / 2;
        RECT card = emu::MakeRect(x, y, kCardWidth, kCardHeight);
        emu::PaintCard(s, card);
        emu::DrawLabel(s, {card.left + 24, card.top + 20, card.right - 24, card.top + 56}, m_state.title, 21,
                       emu::style::kText, emu::TextAlign::Center);
        RECT track = {card.left + 28, card.top + 76, card.right - 28, card.top + 86};
        emu::FillRoundRect(s, track, 5, emu::style::kProgressTrack);
        int w = static_cast<int>((track.right - track.left) * m_state.Fraction());
        if (w > 0) emu::FillRoundRect(s, {track.left, track.top, track.left + std::max(w, 10), track.bottom}, 5, emu::style::kAccent);
        emu::DrawLabel(s, {card.left + 28, card.top + 96, card.right - 28, card.top + 126}, m_state.note, 18,
                       emu::style::kTextSecondary, emu::TextAlign::Left);
        emu::DrawLabel(s, {card.left + 28, card.top + 96, card.right - 28, card.top + 126}, m_state.Percent(), 18,
                       emu::style::kAccent, emu::TextAlign::Right);
    }

private:
    const ProgressState& m_state;
};

class ProgressWnd : public emu::PopupWnd {
public:
    explicit ProgressWnd(const ProgressState& state) : m_panel(state) {}
    ~ProgressWnd() override { RemoveUiWin(&m_panel); }
    LPCWSTR GetMzClassName() override { return u"MzPopupProgress"; }
    RECT CardRect() const override {
        return emu::MakeRect((m_panel.GetWidth() - kCardWidth) / 2, (m_panel.GetHeight() - kCardHeight) / 2,
                             kCardWidth, kCardHeight);
    }
    BOOL OnInitDialog() override {
        if (!PopupWnd::OnInitDialog()) return FALSE;
        m_panel.SetPos(0, 0, GetWidth(), GetHeight());
        AddUiWin(&m_panel);
        return TRUE;
    }

private:
    ProgressPanel m_panel;
};

}  // namespace

class MzPopupProgressPrivate {
public:
    ProgressState state;
    std::unique_ptr<ProgressWnd> wnd;

    void Redraw() {
        if (!wnd) return;
        wnd->SetWindowTextW(state.title.c_str());
        wnd->Invalidate();
        wnd->UpdateWindow();
    }
};

MzPopupProgress::MzPopupProgress() : m_priv(new MzPopupProgressPrivate) {}

MzPopupProgress::~MzPopupProgress() {
    KillProgress();
    delete m_priv;
}

void MzPopupProgress::SetRange(LONGLONG minimum, LONGLONG maximum) {
    m_priv->state.minimum = minimum;
    m_priv->state.maximum = maximum;
}

void MzPopupProgress::SetCurrentValue(LONGLONG value) { m_priv->state.value = value; }

void MzPopupProgress::SetTitleText(LPCWSTR text) { m_priv->state.title = text ? text : u""; }

void MzPopupProgress::SetNoteText(LPCWSTR text) { m_priv->state.note = text ? text : u""; }

void MzPopupProgress::StartProgress(HWND owner, int, int, int) {
    if (!m_priv->wnd) {
        auto wnd = std::make_unique<ProgressWnd>(m_priv->state);
        if (!wnd->Open(owner)) return;
        m_priv->wnd = std::move(wnd);
    }
    m_priv->wnd->Show(true, false);
    m_priv->Redraw();
}

void MzPopupProgress::UpdateProgress(int) { m_priv->Redraw(); }

void MzPopupProgress::KillProgress() {
    if (!m_priv->wnd) return;
    m_priv->wnd->DestroyWindow();
    m_priv->wnd.reset();
}
