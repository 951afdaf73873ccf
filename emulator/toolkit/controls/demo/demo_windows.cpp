/*
 * Fills the demonstration windows with controls at fixed positions. Each OnInitDialog lets the
 * base class set up first, then places and configures the controls and attaches them. The controls
 * belong to the window objects, so the destructors detach them before the members go away. In the
 * form, everything but the toolbar is a child of the scroll window, and commands are merely
 * recorded.
 */
#include "emulator/toolkit/controls/demo/demo_windows.h"

#include "emulator/toolkit/controls/control_paint.h"
#include "emulator/toolkit/controls/control_style.h"
#include "platform/toolkit/surface.h"

namespace demo {

namespace {

// Paints a fixed picture of a status bar, with the time, operator and battery level as constants.
// All coordinates are offsets from the rectangle passed in, and the right-hand items are measured
// from its right edge.
class StatusBar : public UiWin {
public:
    void PaintWin(HDC hdc, RECT* r) override {
        Surface& s = *hdc;
        s.FillRect(*r, emu::style::kWindowBack);
        emu::DrawLabel(s, {r->left + 16, r->top, r->left + 120, r->bottom}, u"09:41", 17, emu::style::kText);
        emu::DrawLabel(s, {r->left + 140, r->top, r->right - 140, r->bottom}, u"中国移动", 15, emu::style::kText,
                       emu::TextAlign::Center);
        // Battery.
        RECT b = {r->right - 50, r->top + 9, r->right - 22, r->top + 21};
        emu::DrawRectOutline(s, b, 1, 3, emu::style::kText);
        // The level fills 18 of the 24 pixels inside the battery's 2-pixel inset; the small
        // rectangle after it is the terminal.
        emu::FillRoundRect(s, {b.left + 2, b.top + 2, b.right - 8, b.bottom - 2}, 1, emu::style::kText);
        s.FillRect({b.right, b.top + 4, b.right + 2, b.bottom - 4}, emu::style::kText);
        // Signal bars.
        for (int i = 0; i < 4; ++i)
            s.FillRect({r->right - 90 + i * 6, r->top + 19 - i * 3, r->right - 86 + i * 6, r->top + 21},
                       emu::style::kText);
    }
};

// Gives a form field its ID, label, value and numeric input mode. The hint may be null, and SetTip
// is then not called.
void SetupEdit(UiSingleLineEdit& e, int id, const char16_t* label, const char16_t* hint, const char16_t* value) {
    e.SetID(id);
    if (hint) e.SetTip(hint);
    e.SetTip2(label, false);
    e.SetLeftInvalid(120);
    e.SetText(value);
    e.SetSipMode(SIP_MODE_NUMERIC, 0xFFFFFFFF);
}

// Starts from the list's present attribute, so the words not touched here keep their values. Words
// 2 and 6 are moved by 40 relative to that, while 20 to 24 are set outright.
ItemAttribute PhotoRowLayout(UiListEx& list) {
    ItemAttribute a = list.GetListItemAttribute();
    a.Word(2) += 40;
    a.Word(6) += 40;
    a.Word(20) = 110;
    a.Word(21) = 110;
    a.Word(22) = 5;
    a.Word(23) = 5;
    a.Word(24) = 120;
    return a;
}

}  // namespace

StatusBarWnd::StatusBarWnd() : m_bar(std::make_unique<StatusBar>()) {}
// The destructor's body runs before m_bar is destroyed, so the control is detached while it still
// exists.
StatusBarWnd::~StatusBarWnd() { RemoveUiWin(m_bar.get()); }

BOOL StatusBarWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return FALSE;
    m_bar->SetPos(0, 0, GetWidth(), GetHeight());
    AddUiWin(m_bar.get());
    return TRUE;
}

// Only the two controls attached directly to the window are removed here; the others were added to
// scroll.
FormWnd::~FormWnd() {
    RemoveUiWin(&toolbar);
    RemoveUiWin(&scroll);
}

BOOL FormWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return FALSE;
    int w = GetWidth(), h = GetHeight();
    scroll.EnableClipExtend(false);
    // The scroll window ends 65 pixels above the bottom, exactly where the toolbar begins, so the
    // two don't overlap.
    scroll.SetPos(0, 0, w, h - 65);
    scroll.SetID(108);
    AddUiWin(&scroll);

    caption.SetPos(0, 0, w, 42);
    caption.SetText(u"照片插件配置 v0.7.4");
    scroll.AddChild(&caption);
    const char16_t* labels[4] = {u"宽度格数", u"高度格数", u"边框大小", u"切换间隔"};
    const char16_t* hints[4] = {nullptr, nullptr, u"0为不显示", u"0为不切换"};
    const char16_t* values[4] = {u"2", u"2", u"", u"6"};
    // The four arrays run in parallel, one entry per field from top to bottom. The IDs follow that
    // order and are not ascending.
    const int ids[4] = {106, 107, 105, 103};
    for (int i = 0; i < 4; ++i) {
        // The rows start at 52, 110, 168 and 226, and the last ends at 274, ten pixels above the
        // list button at 284. A fifth row would mean moving everything below.
        edits[i].SetPos(40, 52 + 58 * i, w - 80, 48);
        SetupEdit(edits[i], ids[i], labels[i], hints[i], values[i]);
        scroll.AddChild(&edits[i]);
    }
    listButton.SetPos(40, 284, w - 80, 70);
    listButton.SetID(110);
    listButton.SetShowImage1(false);
    listButton.SetText(u"图片列表--->");
    listButton.SetText3(u"当前共有3 张");
    listButton.SetButtonType(MZC_BUTTON_LIST_ARROW);
    scroll.AddChild(&listButton);

    section.SetPos(0, 366, w, 36);
    section.SetText(u"最近添加");
    scroll.AddChild(&section);
    recent.SetPos(0, 402, w, 2 * 72);
    recent.SetID(120);
    recent.EnableUltraGridlines(false);
    ListItemEx* a = new ListItemEx;
    a->m_textFirst = u"13800138000";
    a->m_textSecond = u"\\Disk\\photo\\summer.png";
    // The row gets a plain pointer to the form's own ImagingHelper, and only when loading
    // succeeded; otherwise it stays without a picture.
    if (thumbs[0].LoadImageW(a->m_textSecond, true, true, true)) a->m_pImage = &thumbs[0];
    recent.AddItem(a);
    ListItemEx* b = new ListItemEx;
    b->m_textFirst = u"妈妈 13912345678";
    b->m_textSecond = u"\\Disk\\photo\\sunset.png";
    if (thumbs[1].LoadImageW(b->m_textSecond, true, true, true)) b->m_pImage = &thumbs[1];
    recent.AddItem(b);
    scroll.AddChild(&recent);

    saveButton.SetPos(40, 562, w - 80, 52);
    saveButton.SetID(111);
    saveButton.SetText(u"保存设置");
    scroll.AddChild(&saveButton);

    toolbar.SetPos(0, h - 65, w, 65);
    toolbar.SetButton(0, true, true, u"退出");
    toolbar.SetButton(1, true, true, u"关于");
    toolbar.SetButton(2, true, true, u"预览");
    toolbar.SetID(100);
    AddUiWin(&toolbar);
    return TRUE;
}

// Keeps the commands in order of arrival for whoever holds the form to read; the form itself does
// not act on them.
void FormWnd::OnControlCommand(WPARAM wParam, LPARAM lParam) { commands.emplace_back(wParam, lParam); }

ListWnd::~ListWnd() {
    RemoveUiWin(&toolbar);
    RemoveUiWin(&list);
}

BOOL ListWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return FALSE;
    int w = GetWidth(), h = GetHeight();
    toolbar.SetID(101);
    toolbar.SetPos(0, h - 65, w, 65);
    toolbar.SetButton(0, true, true, u"返回");
    toolbar.SetButton(2, true, true, u"添加");
    AddUiWin(&toolbar);
    list.SetID(102);
    list.SetPos(0, 0, w, h - 65);
    list.EnableDragModeH(true);
    list.EnableInsideScroll(true);
    list.EnableUltraGridlines(true);
    list.SetItemHeight(120);
    list.EnablePressedHighlight(true);
    list.EnableNotifyMessage(true);
    list.RemoveAll();
    // The layout is read back from the list, changed, and then set for normal, selected and
    // deleting rows alike, so that a row's layout stays the same in all three states.
    ItemAttribute a = PhotoRowLayout(list);
    list.SetItemAttribute(a);
    list.SetSelectedItemAttribute(a);
    list.SetDeletingItemAttribute(a);
    AddUiWin(&list);
    return TRUE;
}

// Adds one row and keeps its picture alive in thumbs. If the file cannot be loaded, the helper is
// dropped and the row is still added, with its texts alone.
void ListWnd::AddPhoto(const char16_t* number, const char16_t* path) {
    auto row = new ListItemEx;
    row->m_textFirst = number;
    row->m_textSecond = path;
    // Each helper is allocated separately because the row keeps its address: growing the thumbs
    // vector moves the unique_ptrs but not the objects they point to.
    auto img = std::make_unique<ImagingHelper>();
    if (img->LoadImageW(path, true, true, true)) {
        row->m_pImage = img.get();
        thumbs.push_back(std::move(img));
    }
    list.AddItem(row);
}

}  // namespace demo
