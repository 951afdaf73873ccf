// The demonstration's windows: a status bar, a settings form with every control, a
// picture list.
#pragma once

#include <memory>
#include <vector>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/mz_wnd.h"

namespace demo {

// The phone's status bar over the top 30 pixels (the shell's on a phone).
class StatusBarWnd : public CMzWndEx {
public:
    StatusBarWnd();
    ~StatusBarWnd() override;
    LPCWSTR GetMzClassName() override { return u"DemoStatusBar"; }
    BOOL OnInitDialog() override;

private:
    std::unique_ptr<UiWin> m_bar;
};

// A settings form: caption, four number fields, a list button, a list, a push button,
// and the toolbar, inside a scroll window.
class FormWnd : public CMzWndEx {
public:
    ~FormWnd() override;
    LPCWSTR GetMzClassName() override { return u"DemoFormWnd"; }
    BOOL OnInitDialog() override;
    void OnControlCommand(WPARAM wParam, LPARAM lParam) override;

    UiScrollWin scroll;
    UiCaption caption;
    UiSingleLineEdit edits[4];
    UiButtonEx listButton;
    UiCaption section;
    UiListEx recent;
    UiButtonEx saveButton;
    UiToolbar_Text toolbar;
    ImagingHelper thumbs[2];
    std::vector<std::pair<WPARAM, LPARAM>> commands;
};

// A picture list as the settings program shows it: 120-pixel rows with thumbnails.
class ListWnd : public CMzWndEx {
public:
    ~ListWnd() override;
    LPCWSTR GetMzClassName() override { return u"DemoListWnd"; }
    BOOL OnInitDialog() override;
    void AddPhoto(const char16_t* number, const char16_t* path);

    UiListEx list;
    UiToolbar_Text toolbar;
    std::vector<std::unique_ptr<ImagingHelper>> thumbs;
};

}  // namespace demo
