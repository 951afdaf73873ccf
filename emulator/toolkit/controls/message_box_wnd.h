// The window of MzMessageBoxEx: class "MzMessageBox", a card with the title (when not
// empty), the text wrapped over as many lines as it needs, and one OK button ("确定").
// OK ends its modal loop with 1. The dump lists the title, the text lines joined as
// given, and "确定", with "确定" as a tappable part.
#pragma once

#include <memory>
#include <string>

#include "emulator/toolkit/controls/popup_wnd.h"

namespace emu {

class MessageBoxPanel;

class MessageBoxWnd : public PopupWnd {
public:
    MessageBoxWnd(std::u16string text, std::u16string title);
    ~MessageBoxWnd() override;
    LPCWSTR GetMzClassName() override { return u"MzMessageBox"; }
    BOOL OnInitDialog() override;

private:
    std::u16string m_text;
    std::u16string m_title;
    std::unique_ptr<MessageBoxPanel> m_panel;
};

}  // namespace emu
