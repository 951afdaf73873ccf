#include "emulator/toolkit/controls/soft_keypad.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/gfx/rect_ops.h"
#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "emulator/toolkit/mz_wnd_internal.h"
#include "emulator/toolkit/ui_win_internal.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_wnd.h"

namespace emu {

namespace {

constexpr int kRows = 4;
constexpr int kCols = 4;
constexpr int kKeyHeight = 52;
constexpr int kGap = 6;
constexpr int kPadHeight = kRows * kKeyHeight + (kRows + 1) * kGap;
constexpr char16_t kDone = 0;
constexpr char16_t kBack = u'\b';
// Checks now and then that the window served is still shown (a modal window that ends
// hides itself without telling its fields).
constexpr UINT_PTR kWatchTimer = 0x53495001;
constexpr UINT kWatchMs = 100;

struct Key {
    char16_t code;
    const char16_t* label;
    int row, col, rows;
};

constexpr std::array<Key, 15> kKeys = {{
    {u'1', u"1", 0, 0, 1}, {u'2', u"2", 0, 1, 1}, {u'3', u"3", 0, 2, 1}, {kBack, u"⌫", 0, 3, 1},
    {u'4', u"4", 1, 0, 1}, {u'5', u"5", 1, 1, 1}, {u'6', u"6", 1, 2, 1}, {u'+', u"+", 1, 3, 1},
    {u'7', u"7", 2, 0, 1}, {u'8', u"8", 2, 1, 1}, {u'9', u"9", 2, 2, 1}, {kDone, u"收起", 2, 3, 2},
    {u'*', u"*", 3, 0, 1}, {u'0', u"0", 3, 1, 1}, {u'#', u"#", 3, 2, 1},
}};

}  // namespace

// The keys, as one control filling the keypad window.
class KeypadPad : public UiWin {
public:
    KeypadPad() {
        emu::SetDumpTexts(*this, [] {
            std::vector<std::u16string> texts;
            for (const Key& k : kKeys) texts.push_back(k.label);
            return texts;
        });
        emu::SetDumpParts(*this, [this] {
            std::vector<emu::ControlPart> parts;
            for (size_t i = 0; i < kKeys.size(); ++i) parts.push_back({kKeys[i].label, KeyRect(i)});
            return parts;
        });
    }
    ~KeypadPad() override {
        emu::SetDumpTexts(*this, nullptr);
        emu::SetDumpParts(*this, nullptr);
    }

    RECT KeyRect(size_t i) const {
        const Key& k = kKeys[i];
        int w = GetWidth();
        int x0 = kGap + (w - kGap) * k.col / kCols, x1 = (w - kGap) * (k.col + 1) / kCols;
        int y0 = kGap + k.row * (kKeyHeight + kGap);
        int y1 = y0 + k.rows * kKeyHeight + (k.rows - 1) * kGap;
        return {x0, y0, x1, y1};
    }

    int KeyAt(int x, int y) const {
        for (size_t i = 0; i < kKeys.size(); ++i)
            if (RectContains(KeyRect(i), x, y)) return static_cast<int>(i);
        return -1;
    }

    void PaintWin(HDC hdc, RECT* prc) override {
        if (!hdc || !prc) return;
        Surface& s = *hdc;
        s.FillRect(*prc, style::kKeypadBack);
        for (size_t i = 0; i < kKeys.size(); ++i) {
            const Key& k = kKeys[i];
            RECT r = RectOffset(KeyRect(i), prc->left, prc->top);
            bool down = m_pressed == static_cast<int>(i);
            bool function = k.code == kBack || k.code == kDone;
            uint32_t back = k.code == kDone ? (down ? style::kAccentPressed : style::kAccent)
                            : function    ? (down ? style::kKeyBack : style::kKeyFunctionBack)
                                          : (down ? style::kKeyFunctionBack : style::kKeyBack);
            PaintCardShape(s, {r.left, r.top + 1, r.right, r.bottom + 1}, 8, style::kKeyShadow, 0, 0);
            PaintCardShape(s, r, 8, back, 0, 0);
            if (k.code == kBack) {
                PaintBackspace(s, r);
            } else {
                int size = k.code == kDone ? 22 : 28;
                DrawLabel(s, r, k.label, size, k.code == kDone ? 0xFFFFFFFF : style::kText, TextAlign::Center);
            }
        }
    }

    int OnLButtonDown(UINT, int x, int y) override {
        m_pressed = KeyAt(x, y);
        Invalidate();
        Update();
        return 1;
    }

    int OnMouseMove(UINT, int x, int y) override {
        int k = KeyAt(x, y);
        if (k != m_pressed && m_pressed >= 0) {
            m_pressed = -1;
            Invalidate();
            Update();
        }
        return 1;
    }

    int OnLButtonUp(UINT, int x, int y) override {
        int k = m_pressed;
        m_pressed = -1;
        Invalidate();
        Update();
        if (k >= 0 && KeyAt(x, y) == k) SoftKeypad::Instance().KeyTapped(kKeys[k].code);
        return 1;
    }

private:
    static void PaintBackspace(Surface& s, const RECT& r) {
        float cx = (r.left + r.right) / 2.0f, cy = (r.top + r.bottom) / 2.0f;
        float w = 15, h = 10;
        uint32_t c = style::kText;
        DrawLine(s, cx - w, cy, cx - w + 8, cy - h, 2.2f, c);
        DrawLine(s, cx - w, cy, cx - w + 8, cy + h, 2.2f, c);
        DrawLine(s, cx - w + 8, cy - h, cx + w, cy - h, 2.2f, c);
        DrawLine(s, cx - w + 8, cy + h, cx + w, cy + h, 2.2f, c);
        DrawLine(s, cx + w, cy - h, cx + w, cy + h, 2.2f, c);
        DrawLine(s, cx - 2, cy - 5, cx + 8, cy + 5, 2.2f, c);
        DrawLine(s, cx - 2, cy + 5, cx + 8, cy - 5, 2.2f, c);
    }

    int m_pressed = -1;
};

class SoftKeypadWnd : public CMzWndEx {
public:
    LPCWSTR GetMzClassName() override { return u"MzSip"; }
    BOOL OnInitDialog() override {
        if (!CMzWndEx::OnInitDialog()) return FALSE;
        m_pad.SetPos(0, 0, GetWidth(), GetHeight());
        AddUiWin(&m_pad);
        SetTimer(m_hWnd, kWatchTimer, kWatchMs, nullptr);
        return TRUE;
    }
    // The keypad is the front window while it shows, so the screen's keys come here: they
    // belong to the field it serves.
    LRESULT MzDefWndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        UiSingleLineEdit* t = SoftKeypad::Instance().Target();
        if (t && (message == WM_CHAR || message == WM_KEYDOWN || message == WM_KEYUP)) {
            int r = message == WM_CHAR    ? t->OnChar(static_cast<WCHAR>(wParam), lParam)
                    : message == WM_KEYUP ? t->OnKeyUp(static_cast<int>(wParam), static_cast<DWORD>(lParam))
                                          : t->OnKeyDown(static_cast<int>(wParam), static_cast<DWORD>(lParam));
            t->Update();
            return r;
        }
        return CMzWndEx::MzDefWndProc(message, wParam, lParam);
    }
    void OnTimer(UINT_PTR id) override {
        if (id == kWatchTimer) SoftKeypad::Instance().Watch();
    }
    ~SoftKeypadWnd() override {
        if (m_hWnd) KillTimer(m_hWnd, kWatchTimer);
        RemoveUiWin(&m_pad);
    }

private:
    KeypadPad m_pad;
};

SoftKeypad& SoftKeypad::Instance() {
    // Never destroyed: its window must not outlive the toolkit's own registries at exit.
    static SoftKeypad* keypad = new SoftKeypad;
    return *keypad;
}

SoftKeypad::SoftKeypad() = default;
SoftKeypad::~SoftKeypad() = default;

CMzWnd* SoftKeypad::Window() const { return m_wnd.get(); }

RECT SoftKeypad::PlaceFor(const RECT& w) {
    int bottom = w.bottom - style::kToolbarHeight;
    return {w.left, bottom - kPadHeight, w.right, bottom};
}

char16_t SoftKeypad::KeypadChar(char16_t c) {
    // Full-width forms U+FF01-FF5E stand for the ASCII characters 0x21-0x7E.
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    for (const Key& k : kKeys)
        if (k.code == c && k.code != kBack && k.code != kDone) return c;
    return 0;
}

void SoftKeypad::Open(UiSingleLineEdit* target) {
    Reap();
    if (!target) return;
    CMzWnd* served = emu::HostWindow(*target);
    if (!served || !served->m_hWnd || !served->IsVisible()) return;
    RECT place = PlaceFor(emu::ScreenRect(*served));
    const RECT at = m_wnd ? emu::ScreenRect(*m_wnd) : RECT{};
    if (m_wnd && (emu::OwnerOf(*m_wnd) != served->m_hWnd || std::memcmp(&at, &place, sizeof place) != 0))
        Close();
    if (m_target != target) Unreveal();
    m_target = target;
    if (m_wnd) {
        Reveal(place);
        return;
    }
    auto wnd = std::make_unique<SoftKeypadWnd>();
    if (!wnd->Create(place.left, place.top, place.right - place.left, place.bottom - place.top, served->m_hWnd, 0,
                     WS_POPUP, 0)) {
        m_target = nullptr;
        return;
    }
    wnd->Show(true, false);
    wnd->UpdateWindow();
    m_wnd = std::move(wnd);
    Reveal(place);
}

void SoftKeypad::Reveal(const RECT& pad) {
    if (!m_target) return;
    auto* scroll = dynamic_cast<UiScrollWin*>(m_target->GetScrollableParent());
    CMzWnd* served = emu::HostWindow(*m_target);
    if (!scroll || !served) return;
    // Window coordinates: where the keypad begins, where the field and the scroll window end.
    int padTop = pad.top - emu::ScreenRect(*served).top;
    int fieldBottom = emu::RectInWindow(*m_target).bottom + 8;
    if (fieldBottom <= padTop) return;
    int scrollBottom = emu::RectInWindow(*scroll).bottom;
    scroll->SetBottomInset(std::max(0, scrollBottom - padTop));
    scroll->MoveTopPos(fieldBottom - padTop);
    scroll->Update();
    m_revealed = scroll;
}

void SoftKeypad::Unreveal() {
    UiScrollWin* scroll = m_revealed;
    m_revealed = nullptr;
    // Only while the field still sits in it: a scroll window that went away left it.
    if (!scroll || !m_target || m_target->GetScrollableParent() != scroll) return;
    scroll->SetBottomInset(0);
    scroll->Update();
}

void SoftKeypad::Close() {
    Unreveal();
    m_target = nullptr;
    Reap();
    if (!m_wnd) return;
    std::unique_ptr<SoftKeypadWnd> wnd = std::move(m_wnd);
    wnd->Show(false, false);
    wnd->DestroyWindow();
    // Closing from inside its own key handler: the object goes on the next occasion.
    if (m_inHandler) m_retired.push_back(std::move(wnd));
}

void SoftKeypad::Reap() {
    if (!m_inHandler) m_retired.clear();
}

void SoftKeypad::Forget(UiSingleLineEdit* target) {
    if (target && target == m_target) Close();
}

void SoftKeypad::Watch() {
    if (!m_target) return;
    CMzWnd* served = emu::HostWindow(*m_target);
    if (served && served->IsVisible() && m_target->IsFocused()) return;
    m_inHandler = true;
    Close();
    m_inHandler = false;
}

void SoftKeypad::KeyTapped(char16_t key) {
    UiSingleLineEdit* t = m_target;
    if (!t) return;
    m_inHandler = true;
    if (key == kDone) {
        Close();
    } else {
        if (key == kBack)
            t->OnKeyDown(8, 0);
        else
            t->OnChar(key, 0);
        t->Update();
    }
    m_inHandler = false;
}

}  // namespace emu
