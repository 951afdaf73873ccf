#include "config/main_wnd.h"

#include <string>

#include "config/number_text.h"
#include "config/photo_list_wnd.h"
#include "config/version.h"
#include "store/home_cell.h"
#include "store/widget_config.h"
#include "platform/os/library.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/win_api.h"
#include "platform/widget_host/ui_widget.h"

namespace {

constexpr char16_t kCaptionText[] = u"照片插件配置 ";
constexpr char16_t kAboutName[] = u"Lumenframe 照片插件 ";
constexpr char16_t kAboutAuthor[] = u"\n作者：Lumenframe 开发组";
constexpr char16_t kResizeReminder[] = u"如果您改变了插件大小，请重新加载插件。";
constexpr char16_t kWidgetLibrary[] = u"\\widgets\\photo\\Lumenframe.dll";
constexpr char16_t kWidgetExport[] = u"CreateWidgetInstance";

constexpr char16_t kFillOn[] = u"已开启：图片铺满格子，裁去多出的部分";
constexpr char16_t kFillOff[] = u"已关闭：完整显示图片";
constexpr char16_t kShuffleOn[] = u"已开启：每轮每张显示一次，顺序随机";
constexpr char16_t kShuffleOff[] = u"已关闭：按列表顺序显示";

}  // namespace

CMainWnd::CMainWnd() = default;

LPCWSTR CMainWnd::GetMzClassName() {
    return PlatformText(u"CMainWnd");
}

CMainWnd::~CMainWnd() { DropPreviewWidget(); }

BOOL CMainWnd::OnInitDialog() {
    if (!CMzWndEx::OnInitDialog()) return 0;

    m_scroll.EnableClipExtend(false);
    m_scroll.SetPos(0, 0, GetWidth(), GetHeight() - MZ_TOOLBAR_HEIGHT, 0);
    m_scroll.SetID(MAINWND_ID_SCROLL);
    AddUiWin(&m_scroll);

    m_layoutY = 0;
    {
        const std::u16string title = std::u16string(kCaptionText) + kVersionText;
        m_caption.SetText(title.c_str());
        AddFormControl(&m_caption, 0, GetWidth(), 42, 52);
    }
    SetupNumberEdit(m_editCellsAcross, MAINWND_ID_CELLS_ACROSS, nullptr, u"宽度格数",
                    g_widgetConfig.cellsAcross);
    SetupNumberEdit(m_editCellsDown, MAINWND_ID_CELLS_DOWN, nullptr, u"高度格数",
                    g_widgetConfig.cellsDown);
    SetupNumberEdit(m_editBorder, MAINWND_ID_BORDER, u"0为不显示", u"边框大小",
                    g_widgetConfig.borderWidth);
    SetupNumberEdit(m_editPeriod, MAINWND_ID_PERIOD, u"0为不切换", u"切换间隔",
                    g_widgetConfig.switchPeriod);

    m_btnPhotoList.SetID(MAINWND_ID_PHOTO_LIST);
    m_btnPhotoList.SetShowImage1(false);
    m_btnPhotoList.SetText(u"图片列表--->");
    m_btnPhotoList.SetText3(FormatWithNumber(u"当前共有",
                                             static_cast<int>(g_widgetConfig.picturePaths.size()),
                                             u" 张"));
    m_btnPhotoList.SetButtonType(MZC_BUTTON_LIST_ARROW);
    AddFormControl(&m_btnPhotoList, 40, GetWidth() - 80, 70, 80);

    // The options, below the controls above, which keep their places.
    m_fillOn = g_widgetConfig.fillTile != 0;
    SetupToggle(m_btnFill, MAINWND_ID_FILL, u"填满格子");
    ShowToggle(m_btnFill, m_fillOn, kFillOn, kFillOff);
    SetupNumberEdit(m_editFade, MAINWND_ID_FADE, u"毫秒，0为直接切换", u"淡入淡出",
                    g_widgetConfig.fadeMs);
    m_shuffleOn = g_widgetConfig.shuffle != 0;
    SetupToggle(m_btnShuffle, MAINWND_ID_SHUFFLE, u"随机顺序");
    ShowToggle(m_btnShuffle, m_shuffleOn, kShuffleOn, kShuffleOff);

    m_toolbar.SetPos(0, GetHeight() - MZ_TOOLBAR_HEIGHT, GetWidth(), MZ_TOOLBAR_HEIGHT, 0);
    m_toolbar.SetButton(0, true, true, u"退出");
    m_toolbar.SetButton(1, true, true, u"关于");
    m_toolbar.SetButton(2, true, true, u"预览");
    m_toolbar.SetID(MAINWND_ID_TOOLBAR);
    AddUiWin(&m_toolbar);
    return 1;
}

void CMainWnd::AddFormControl(UiWin* control, int x, int width, int height, int advance) {
    control->SetPos(x, m_layoutY, width, height, 0);
    m_scroll.AddChild(control);
    m_layoutY += advance;
}

void CMainWnd::SetupNumberEdit(UiSingleLineEdit& edit, DWORD id, const char16_t* hint,
                               const char16_t* label, int value) {
    edit.SetID(id);
    edit.SetPos(40, m_layoutY, GetWidth() - 80, 48, 0);
    if (hint) edit.SetTip(hint);
    edit.SetTip2(label, false);
    edit.SetLeftInvalid(120);
    edit.SetText(FormatDecimal(value));
    edit.SetSipMode(SIP_MODE_NUMERIC, SIP_PARAM_ALL_KEYS);
    m_scroll.AddChild(&edit);
    m_layoutY += 58;
}

void CMainWnd::SetupToggle(UiButtonEx& button, DWORD id, const char16_t* label) {
    button.SetID(id);
    button.SetShowImage1(false);
    button.SetText(label);
    button.SetButtonType(MZC_BUTTON_LIST_ARROW);
    AddFormControl(&button, 40, GetWidth() - 80, 70, 80);
}

void CMainWnd::ShowToggle(UiButtonEx& button, bool on, const char16_t* onText,
                          const char16_t* offText) {
    button.SetText3(on ? onText : offText);
    button.Invalidate();
    button.Update();
}

void CMainWnd::OnControlCommand(WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam);
    if (id == MAINWND_ID_TOOLBAR) {
        switch (lParam) {
        case 0:
            if (m_previewing) MzMessageBoxEx(m_hWnd, kResizeReminder, u"", 0, 0);
            PostQuitMessage(0);
            break;
        case 1: {
            const std::u16string about = std::u16string(kAboutName) + kVersionText + kAboutAuthor;
            MzMessageBoxEx(m_hWnd, about.c_str(), u"", 0, 0);
            break;
        }
        case 2:
            MzCloseSip();
            if (m_previewing)
                EndPreview();
            else
                StartPreview();
            break;
        default:
            break;
        }
    } else if (id == MAINWND_ID_PHOTO_LIST) {
        OpenPhotoList();
    } else if (id == MAINWND_ID_FILL) {
        m_fillOn = !m_fillOn;
        ShowToggle(m_btnFill, m_fillOn, kFillOn, kFillOff);
    } else if (id == MAINWND_ID_SHUFFLE) {
        m_shuffleOn = !m_shuffleOn;
        ShowToggle(m_btnShuffle, m_shuffleOn, kShuffleOn, kShuffleOff);
    }
}

void CMainWnd::OpenPhotoList() {
    CPhotoListWnd list;
    const RECT area = MzGetWorkArea();
    list.Create(area.left, area.top, area.right - area.left, area.bottom - area.top, m_hWnd, 0,
                WS_POPUP, 0);
    list.SetAnimateType_Show(MZ_ANIMATE_SLIDE_IN_FROM_RIGHT);
    list.SetAnimateType_Hide(MZ_ANIMATE_SLIDE_OUT_TO_RIGHT);
    if (list.DoModal(1) == PHOTOLIST_BACK) {
        m_btnPhotoList.SetText3(FormatWithNumber(
            u"当前共有", static_cast<int>(g_widgetConfig.picturePaths.size()), u" 张"));
        m_btnPhotoList.Invalidate();
        m_btnPhotoList.Update();
    }
}

int CMainWnd::TakeOverFields() {
    struct Field {
        UiSingleLineEdit* edit;
        int* value;
        int low;
        int high;
        bool zeroAllowed;
        const char16_t* message;
    };
    const Field fields[] = {
        {&m_editCellsAcross, &g_widgetConfig.cellsAcross, 1, 4, false, u"宽度格数（1~4)"},
        {&m_editCellsDown, &g_widgetConfig.cellsDown, 1, 4, false, u"高度格数（1~4)"},
        {&m_editBorder, &g_widgetConfig.borderWidth, 0, 100, false, u"边框大小（0~100）"},
        {&m_editPeriod, &g_widgetConfig.switchPeriod, 6, 0x7FFFFFFF, true,
         u"切换间隔只能是 0（不切换），或大于5"},
        {&m_editFade, &g_widgetConfig.fadeMs, 0, 2000, false, u"淡入淡出（0~2000毫秒）"},
    };
    int errors = 0;
    for (const Field& f : fields) {
        const int previous = *f.value;
        const int typed = ParseLeadingInt(f.edit->GetText());
        const bool accepted = (typed >= f.low && typed <= f.high) || (f.zeroAllowed && typed == 0);
        // A rejected value never reaches the settings: a later save from the picture list
        // must not write what this form refused.
        *f.value = accepted ? typed : previous;
        if (!accepted) {
            MzMessageBoxEx(m_hWnd, f.message, u"", 0, 0);
            ++errors;
        }
    }
    g_widgetConfig.fillTile = m_fillOn ? 1 : 0;
    g_widgetConfig.shuffle = m_shuffleOn ? 1 : 0;
    return errors;
}

void CMainWnd::StartPreview() {
    m_toolbar.EnableButton(2, false);

    MzPopupProgress progress;
    progress.SetRange(0, 100);
    progress.SetCurrentValue(0);
    progress.SetTitleText(u"正在启动预览");
    progress.SetNoteText(u"插件预览");
    progress.StartProgress(m_hWnd, 0, 0, 0);

    progress.SetCurrentValue(20);
    progress.SetTitleText(u"正在保存配置");
    progress.UpdateProgress(0);

    if (TakeOverFields() > 0) {
        progress.KillProgress();
        m_toolbar.EnableButton(2, true);
        return;
    }

    progress.SetCurrentValue(60);
    progress.UpdateProgress(0);
    if (!g_widgetConfig.SaveSettings()) {
        MzMessageBoxEx(m_hWnd, u"保存配置失败", u"", 0, 0);
        progress.KillProgress();
        m_toolbar.EnableButton(2, true);
        return;
    }

    progress.SetCurrentValue(80);
    progress.SetTitleText(u"正在加载插件");
    progress.UpdateProgress(0);

    m_btnPhotoList.SetFocus(true);
    RemoveUiWin(&m_scroll);

    if (!HostPreviewWidget()) {
        progress.KillProgress();
        MzMessageBoxEx(m_hWnd, u"无法加载插件预览", u"", 0, 0);
        RestoreForm();
        m_toolbar.EnableButton(2, true);
        RepaintNow();
        return;
    }

    progress.KillProgress();
    m_previewing = 1;
    m_toolbar.SetButtonText(2, u"返回");
    m_toolbar.EnableButton(2, true);
    RepaintNow();
}

int CMainWnd::HostPreviewWidget() {
    // The library stays loaded for the rest of the run; a later load hands it back.
    HMODULE module = LoadLibraryW(kWidgetLibrary);
    if (!module) return 0;
    // Through the generic function type: FARPROC's own result type differs between SDKs.
    auto create = reinterpret_cast<CreateWidgetInstanceFn>(
        reinterpret_cast<void (*)()>(GetProcAddressW(module, kWidgetExport)));
    if (!create) return 0;
    UiWidget* widget = create();
    if (!widget) return 0;
    m_pPreviewWidget = widget;

    int across = 0;
    int down = 0;
    widget->GetGridSize(&across, &down);
    widget->SetPos(0, 0, kCellWidth * across, kCellHeight * down, 0);
    AddUiWin(widget);
    widget->StartWidget();
    return 1;
}

void CMainWnd::EndPreview() {
    m_previewing = 0;
    m_toolbar.SetButtonText(2, u"预览");
    DropPreviewWidget();
    RestoreForm();
    RepaintNow();
}

void CMainWnd::DropPreviewWidget() {
    if (!m_pPreviewWidget) return;
    // Detach first so that the window never keeps a pointer to a deleted control.
    RemoveUiWin(m_pPreviewWidget);
    m_pPreviewWidget->EndWidget();
    delete m_pPreviewWidget;
    m_pPreviewWidget = nullptr;
}

void CMainWnd::RestoreForm() {
    AddUiWin(&m_scroll);
    m_scroll.SetPos(0, 0, GetWidth(), GetHeight() - MZ_TOOLBAR_HEIGHT, 0);
    m_scroll.SetTopPos(0);
}

void CMainWnd::RepaintNow() {
    Invalidate(nullptr, 0);
    UpdateWindow();
}
