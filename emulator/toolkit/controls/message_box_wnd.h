// The window of MzMessageBoxEx: class "MzMessageBox", a card with the title (when not
// empty), the text wrapped over as many lines as it needs, and one OK button ("确定").
// OK ends its modal loop with 1. The dump lists two controls: the card with the title and
// the text as given, then the button with "确定". The card is centred, or placed clear of
// the card of another pop-up of the process showing beneath it.
#pragma once

#include <memory>
#include <string>

#include "emulator/toolkit/controls/popup_wnd.h"

namespace emu {

class MessageBoxPanel;
class MessageBoxButton;

class MessageBoxWnd : public PopupWnd {
public:
    MessageBoxWnd(std::u16string text, std::u16string title);
    ~MessageBoxWnd() override;
    LPCWSTR GetMzClassName() override { return u"MzMessageBox"; }
    BOOL OnInitDialog() override;
    RECT CardRect() const override;

private:
    void PlaceClearOfCardsBelow();
    std::u16string m_text;
    std::u16string m_title;
    std::unique_ptr<MessageBoxPanel> m_panel;
    std::unique_ptr<MessageBoxButton> m_button;
};

}  // namespace emu
