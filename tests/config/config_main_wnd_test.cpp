// The main window: the form, the validation of the four fields, the preview and exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/main_wnd.h"
#include "config/version.h"
#include "platform/widget_host/ui_widget.h"
#include "store/home_cell.h"
#include "tests/common/pixel_check.h"
#include "tests/config/config_fixture.h"

namespace {

using configtest::ConfigTest;
using configtest::ReadBytes;
using configtest::Utf16File;

const std::u16string kFillOn = u"已开启：图片铺满格子，裁去多出的部分";
const std::u16string kFillOff = u"已关闭：完整显示图片";
const std::u16string kShuffleOn = u"已开启：每轮每张显示一次，顺序随机";
const std::u16string kShuffleOff = u"已关闭：按列表顺序显示";

class MainWndTest : public ConfigTest {
protected:
    void Open() {
        m_area = MzGetWorkArea();
        ASSERT_TRUE(m_wnd.Create(m_area.left, m_area.top, m_area.right - m_area.left,
                                 m_area.bottom - m_area.top, nullptr, 0, 0, 0));
        m_wnd.Show(true, true);
        m_screen.Advance(1000);
    }
    // Installs a library as the device's widget library.
    void InstallWidgetLibrary(const char* hostFile) {
        std::filesystem::copy_file(hostFile, m_photoDir / "Lumenframe.dll",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    bool InstallRealWidget() {
#ifdef LUMENFRAME_WIDGET_LIBRARY
        InstallWidgetLibrary(LUMENFRAME_WIDGET_LIBRARY);
        return true;
#else
        return false;
#endif
    }
    void PressPreview(std::vector<std::u16string>* boxes, int expectedBoxes,
                      std::vector<HWND>* owners = nullptr) {
        for (int i = 0; i < expectedBoxes; ++i) AnswerMessageBox(boxes, owners);
        // A second press at the same place right away would be a double-tap.
        m_screen.Advance(1000);
        ASSERT_TRUE(m_screen.TapText(m_wnd.IsPreviewing() ? u"返回" : u"预览"));
        m_screen.RunUntilIdle();
    }
    RECT Rect(int x, int y, int w, int h) const {
        return RECT{m_area.left + x, m_area.top + y, m_area.left + x + w, m_area.top + y + h};
    }
    int W() const { return m_area.right - m_area.left; }
    int H() const { return m_area.bottom - m_area.top; }

    RECT m_area{};
    CMainWnd m_wnd;
};

void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

bool HasText(const emu::DumpControl& c, const std::u16string& text) {
    for (const std::u16string& t : c.texts)
        if (t == text) return true;
    return false;
}

TEST_F(MainWndTest, FormShowsLoadedValuesInItsLayout) {
    // Values the preview would refuse still show as loaded; cells arrive held to 1..4.
    WriteSettings({u"[setting]", u"xGrid=9", u"yGrid=1", u"inflate=150", u"period=3", u"fill=1",
                   u"fade=750", u"[photo]", u"total=3"});
    Open();
    Screenshot("config_form");

    struct Expect {
        DWORD id;
        RECT rect;
        std::vector<std::u16string> texts;
    };
    const Expect expects[] = {
        {MAINWND_ID_SCROLL, Rect(0, 0, W(), H() - 65), {}},
        {MAINWND_ID_CELLS_ACROSS, Rect(40, 52, W() - 80, 48), {u"宽度格数", u"4"}},
        {MAINWND_ID_CELLS_DOWN, Rect(40, 110, W() - 80, 48), {u"高度格数", u"1"}},
        {MAINWND_ID_BORDER, Rect(40, 168, W() - 80, 48), {u"边框大小", u"150"}},
        {MAINWND_ID_PERIOD, Rect(40, 226, W() - 80, 48), {u"切换间隔", u"3"}},
        {MAINWND_ID_PHOTO_LIST, Rect(40, 284, W() - 80, 70), {u"图片列表--->", u"当前共有3 张"}},
        // The options below them.
        {MAINWND_ID_FILL, Rect(40, 364, W() - 80, 70), {u"填满格子", kFillOn}},
        {MAINWND_ID_FADE, Rect(40, 444, W() - 80, 48), {u"淡入淡出", u"750"}},
        {MAINWND_ID_SHUFFLE, Rect(40, 502, W() - 80, 70), {u"随机顺序", kShuffleOff}},
        {MAINWND_ID_TOOLBAR, Rect(0, H() - 65, W(), 65), {u"退出", u"关于", u"预览"}},
    };
    for (const Expect& e : expects) {
        std::optional<emu::DumpControl> c = DumpOf(m_wnd, e.id);
        ASSERT_TRUE(c.has_value()) << e.id;
        ExpectRect(c->rect, e.rect, std::to_string(e.id).c_str());
        for (const std::u16string& t : e.texts)
            EXPECT_TRUE(HasText(*c, t)) << e.id << " lacks " << emu::Utf8(t);
    }
    // The caption is the first child of the scroll window, at its top.
    std::optional<emu::test::FoundText> caption =
        m_screen.FindText(u"照片插件配置 " + std::u16string(kVersionText));
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->control.type, "UiCaption");
    ExpectRect(caption->rect, Rect(0, 0, W(), 42), "caption");

    auto* border = dynamic_cast<UiSingleLineEdit*>(FindControl(m_wnd, MAINWND_ID_BORDER));
    auto* period = dynamic_cast<UiSingleLineEdit*>(FindControl(m_wnd, MAINWND_ID_PERIOD));
    auto* across = dynamic_cast<UiSingleLineEdit*>(FindControl(m_wnd, MAINWND_ID_CELLS_ACROSS));
    ASSERT_TRUE(border && period && across);
    EXPECT_EQ(std::u16string(border->GetTip().C_Str()), u"0为不显示");
    EXPECT_EQ(std::u16string(period->GetTip().C_Str()), u"0为不切换");
    EXPECT_EQ(std::u16string(across->GetTip().C_Str()), u"");
    auto* fade = dynamic_cast<UiSingleLineEdit*>(FindControl(m_wnd, MAINWND_ID_FADE));
    ASSERT_TRUE(fade);
    EXPECT_EQ(std::u16string(fade->GetTip().C_Str()), u"毫秒，0为直接切换");
    auto* list = dynamic_cast<UiButtonEx*>(FindControl(m_wnd, MAINWND_ID_PHOTO_LIST));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetButtonType(), 263);
}

TEST_F(MainWndTest, WithoutSettingsFileTheSamplePictureCounts) {
    Open();
    std::optional<emu::DumpControl> c = DumpOf(m_wnd, MAINWND_ID_PHOTO_LIST);
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(HasText(*c, u"当前共有1 张"));
}

// One field typed, the other three left at their valid defaults (2, 2, 0, 0). The fields
// take only what their numeric keypad types, so the keyboard's other characters never reach
// them; a text they cannot take from the keyboard is placed in the field with SetText, to
// hold the form's reading of any text.
struct FieldCase {
    DWORD id;
    const char16_t* typed;
    const char16_t* shown;  // what the field then holds
    int stored;             // the field's value in the settings afterwards
    bool accepted;
    bool placed = false;    // set with SetText rather than typed
};

class FieldValidation : public MainWndTest, public ::testing::WithParamInterface<FieldCase> {};

int SettingOf(DWORD id) {
    switch (id) {
    case MAINWND_ID_CELLS_ACROSS: return g_widgetConfig.cellsAcross;
    case MAINWND_ID_CELLS_DOWN: return g_widgetConfig.cellsDown;
    case MAINWND_ID_BORDER: return g_widgetConfig.borderWidth;
    case MAINWND_ID_FADE: return g_widgetConfig.fadeMs;
    default: return g_widgetConfig.switchPeriod;
    }
}

std::u16string MessageOf(DWORD id) {
    switch (id) {
    case MAINWND_ID_CELLS_ACROSS: return u"宽度格数（1~4)";
    case MAINWND_ID_CELLS_DOWN: return u"高度格数（1~4)";
    case MAINWND_ID_BORDER: return u"边框大小（0~100）";
    case MAINWND_ID_FADE: return u"淡入淡出（0~2000毫秒）";
    default: return u"切换间隔只能是 0（不切换），或大于5";
    }
}

TEST_P(FieldValidation, AcceptsOrRejectsWithItsMessage) {
    const FieldCase c = GetParam();
    Open();
    if (c.placed) {
        auto* edit = FindControl(m_wnd, c.id);
        ASSERT_TRUE(edit);
        edit->SetText(c.typed);
    } else {
        TypeIntoField(m_wnd, c.id, c.typed);
    }
    // No widget library is installed: an accepted form goes on to the save and the load.
    std::vector<std::u16string> boxes;
    PressPreview(&boxes, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.accepted ? u"无法加载插件预览" : MessageOf(c.id));
    EXPECT_EQ(SettingOf(c.id), c.stored);
    EXPECT_EQ(std::filesystem::exists(ConfigPath()), c.accepted);
    EXPECT_FALSE(m_wnd.IsPreviewing());
    // The form keeps the text for correction.
    auto* edit = FindControl(m_wnd, c.id);
    ASSERT_TRUE(edit);
    EXPECT_EQ(std::u16string(edit->GetText().C_Str()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldValidation,
    ::testing::Values(FieldCase{MAINWND_ID_PERIOD, u"0", u"0", 0, true},
                      FieldCase{MAINWND_ID_PERIOD, u"5", u"5", 0, false},
                      FieldCase{MAINWND_ID_PERIOD, u"4", u"4", 0, false},
                      FieldCase{MAINWND_ID_PERIOD, u"1", u"1", 0, false},
                      FieldCase{MAINWND_ID_PERIOD, u"6", u"6", 6, true},
                      FieldCase{MAINWND_ID_PERIOD, u"-1", u"-1", 0, false, true},
                      FieldCase{MAINWND_ID_BORDER, u"0", u"0", 0, true},
                      FieldCase{MAINWND_ID_BORDER, u"100", u"100", 100, true},
                      FieldCase{MAINWND_ID_BORDER, u"101", u"101", 0, false},
                      FieldCase{MAINWND_ID_BORDER, u"-1", u"-1", 0, false, true},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"0", u"0", 2, false},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"", u"", 2, false},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"abc", u"abc", 2, false, true},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"3abc", u"3abc", 3, true, true},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"5", u"5", 2, false},
                      FieldCase{MAINWND_ID_CELLS_DOWN, u"4", u"4", 4, true},
                      FieldCase{MAINWND_ID_CELLS_DOWN, u"0", u"0", 2, false},
                      // The keyboard's letters, Chinese and minus signs never reach a field.
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"abc", u"", 2, false},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"x3格", u"3", 3, true},
                      FieldCase{MAINWND_ID_BORDER, u"-1", u"1", 1, true},
                      FieldCase{MAINWND_ID_PERIOD, u"1两0", u"10", 10, true},
                      // Full-width digits and signs are the keypad's own.
                      FieldCase{MAINWND_ID_PERIOD, u"１０", u"10", 10, true},
                      FieldCase{MAINWND_ID_PERIOD, u"－１", u"1", 0, false},
                      FieldCase{MAINWND_ID_BORDER, u"５", u"5", 5, true},
                      FieldCase{MAINWND_ID_CELLS_ACROSS, u"３", u"3", 3, true},
                      FieldCase{MAINWND_ID_CELLS_DOWN, u"＋５", u"+5", 2, false},
                      // Full-width forms placed in a field read as the value they show.
                      FieldCase{MAINWND_ID_PERIOD, u"－１", u"－１", 0, false, true},
                      FieldCase{MAINWND_ID_PERIOD, u"１０", u"１０", 10, true, true},
                      // The fade's length in ms, 0 to 2000.
                      FieldCase{MAINWND_ID_FADE, u"0", u"0", 0, true},
                      FieldCase{MAINWND_ID_FADE, u"2000", u"2000", 2000, true},
                      FieldCase{MAINWND_ID_FADE, u"2001", u"2001", 0, false},
                      FieldCase{MAINWND_ID_FADE, u"-1", u"-1", 0, false, true},
                      FieldCase{MAINWND_ID_FADE, u"１５００", u"1500", 1500, true},
                      FieldCase{MAINWND_ID_FADE, u"ms", u"", 0, true}));

TEST_F(MainWndTest, OneMessagePerRejectedFieldInFormOrderAndNothingSaved) {
    WriteSettings({u"[setting]", u"xGrid=3", u"yGrid=1", u"inflate=7", u"period=10"});
    const std::string before = ReadBytes(ConfigPath());
    Open();
    TypeIntoField(m_wnd, MAINWND_ID_PERIOD, u"5");
    TypeIntoField(m_wnd, MAINWND_ID_CELLS_ACROSS, u"0");
    TypeIntoField(m_wnd, MAINWND_ID_BORDER, u"20");
    std::vector<std::u16string> boxes;
    // The start's progress pop-up is up behind the first message box.
    std::vector<std::u16string> progress;
    m_screen.WhenIdle([&] { progress = TextsOfWindow(u"MzPopupProgress"); });
    std::vector<HWND> owners;
    PressPreview(&boxes, 2, &owners);
    EXPECT_EQ(owners, (std::vector<HWND>{m_wnd.m_hWnd, m_wnd.m_hWnd}));
    EXPECT_EQ(progress, (std::vector<std::u16string>{u"正在保存配置", u"20%", u"插件预览"}));
    EXPECT_TRUE(TextsOfWindow(u"MzPopupProgress").empty());
    EXPECT_EQ(boxes, (std::vector<std::u16string>{u"宽度格数（1~4)",
                                                  u"切换间隔只能是 0（不切换），或大于5"}));
    EXPECT_EQ(ReadBytes(ConfigPath()), before);
    // Rejected fields keep their earlier values; the accepted one is taken over.
    EXPECT_EQ(g_widgetConfig.cellsAcross, 3);
    EXPECT_EQ(g_widgetConfig.borderWidth, 20);
    EXPECT_EQ(g_widgetConfig.switchPeriod, 10);
    EXPECT_FALSE(m_wnd.IsPreviewing());
    auto* toolbar = dynamic_cast<UiToolbar_Text*>(FindControl(m_wnd, MAINWND_ID_TOOLBAR));
    ASSERT_TRUE(toolbar);
    EXPECT_TRUE(toolbar->IsButtonEnabled(2));
    EXPECT_EQ(std::u16string(toolbar->GetButtonText(2).C_Str()), u"预览");
}

TEST_F(MainWndTest, PreviewStartWritesTheSettingsFile) {
    Open();
    TypeIntoField(m_wnd, MAINWND_ID_BORDER, u"10");
    TypeIntoField(m_wnd, MAINWND_ID_PERIOD, u"15");
    std::vector<std::u16string> boxes;
    PressPreview(&boxes, InstallRealWidget() ? 0 : 1);
    EXPECT_EQ(ReadBytes(ConfigPath()),
              Utf16File({u"[setting]", u"period=15", u"inflate=10", u"yGrid=2", u"xGrid=2",
                         u"[photo]", u"phone0=", u"path0=\\widgets\\photo\\sample\\photo.png",
                         u"total=1"}));
}

// The option rows: a tap turns fill or shuffle on or off, the fade is typed like the other
// numbers; the preview takes them over, saves them and shows them. Turned off again, the
// keys now in the file are updated in place.
TEST_F(MainWndTest, OptionRowsSetTheKeysAndThePreviewShowsThem) {
    const bool real = InstallRealWidget();
    configtest::WriteSolidPng(Host("widgets/photo/bg.png"), 444, 532, 0xFF202020);
    // Wide: fitted into 2 x 2 cells it leaves bands above and below; filled, none.
    configtest::WriteSolidPng(Host("Disk/photo/blue.png"), 400, 100, 0xFF3366CC);
    WriteSettings({u"[setting]", u"xGrid=2", u"yGrid=2", u"inflate=0", u"period=0", u"[photo]",
                   u"total=1", u"path0=\\Disk\\photo\\blue.png", u"phone0="});
    Open();
    auto shows = [&](DWORD id, const std::u16string& text) {
        std::optional<emu::DumpControl> c = DumpOf(m_wnd, id);
        return c.has_value() && HasText(*c, text);
    };
    EXPECT_TRUE(shows(MAINWND_ID_FILL, kFillOff));
    EXPECT_TRUE(shows(MAINWND_ID_SHUFFLE, kShuffleOff));
    ASSERT_TRUE(m_screen.TapText(u"填满格子"));
    EXPECT_TRUE(shows(MAINWND_ID_FILL, kFillOn));
    for (const std::u16string& state : {kShuffleOn, kShuffleOff, kShuffleOn}) {
        m_screen.Advance(1000);  // not a double-tap
        ASSERT_TRUE(m_screen.TapText(u"随机顺序"));
        EXPECT_TRUE(shows(MAINWND_ID_SHUFFLE, state));
    }
    TypeIntoField(m_wnd, MAINWND_ID_FADE, u"600");
    // Nothing is taken over before the preview.
    EXPECT_EQ(g_widgetConfig.fillTile, 0);
    EXPECT_EQ(g_widgetConfig.shuffle, 0);
    EXPECT_EQ(g_widgetConfig.fadeMs, 0);

    std::vector<std::u16string> boxes;
    PressPreview(&boxes, real ? 0 : 1);
    EXPECT_EQ(g_widgetConfig.fillTile, 1);
    EXPECT_EQ(g_widgetConfig.shuffle, 1);
    EXPECT_EQ(g_widgetConfig.fadeMs, 600);
    EXPECT_EQ(ReadBytes(ConfigPath()),
              Utf16File({u"[setting]", u"shuffle=1", u"fade=600", u"fill=1", u"xGrid=2", u"yGrid=2",
                         u"inflate=0", u"period=0", u"[photo]", u"total=1",
                         u"path0=\\Disk\\photo\\blue.png", u"phone0="}));
    if (real) {
        ASSERT_TRUE(m_wnd.IsPreviewing());
        // Filled: the photo reaches the top and bottom of the picture area.
        for (int y : {10, kCellHeight, 2 * kCellHeight - 11})
            EXPECT_TRUE(pixelcheck::PixelIs(m_screen.Pixels(), m_area.left + kCellWidth,
                                            m_area.top + y, 0xFF3366CC,
                                            "row " + std::to_string(y)));
        PressPreview(&boxes, 0);
    }

    ASSERT_TRUE(m_screen.TapText(u"填满格子"));
    m_screen.Advance(1000);
    ASSERT_TRUE(m_screen.TapText(u"随机顺序"));
    TypeIntoField(m_wnd, MAINWND_ID_FADE, u"0");
    PressPreview(&boxes, real ? 0 : 1);
    EXPECT_EQ(ReadBytes(ConfigPath()),
              Utf16File({u"[setting]", u"shuffle=0", u"fade=0", u"fill=0", u"xGrid=2", u"yGrid=2",
                         u"inflate=0", u"period=0", u"[photo]", u"total=1",
                         u"path0=\\Disk\\photo\\blue.png", u"phone0="}));
    if (real) {
        // Fitted again: a band of background above the photo.
        EXPECT_TRUE(pixelcheck::PixelIs(m_screen.Pixels(), m_area.left + kCellWidth,
                                        m_area.top + 20, 0xFF202020,
                                        "band above the fitted photo"));
        PressPreview(&boxes, 0);
    }
    EXPECT_TRUE(boxes.empty() || !real);
}

TEST_F(MainWndTest, FailedStartBringsTheFormBack) {
    struct Case {
        const char* name;
        const char* library;  // null: none installed
        bool saveFails;       // a folder stands where the settings file goes
        const char16_t* message;
    };
    const Case cases[] = {
        {"absent", nullptr, false, u"无法加载插件预览"},
        {"without export", LUMENFRAME_NO_EXPORT_LIBRARY, false, u"无法加载插件预览"},
        {"save fails", nullptr, true, u"保存配置失败"},
    };
    Open();
    TypeIntoField(m_wnd, MAINWND_ID_BORDER, u"10");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.library) InstallWidgetLibrary(c.library);
        if (c.saveFails) {
            std::filesystem::remove(ConfigPath());
            std::filesystem::remove(m_photoDir / "Lumenframe.dll");
            ASSERT_TRUE(std::filesystem::create_directory(ConfigPath()));
        }
        // While the message shows, the start has not ended: button 2 stays disabled.
        bool enabledDuringBox = true;
        std::vector<std::u16string> progress;
        m_screen.WhenIdle([&] {
            auto* bar = dynamic_cast<UiToolbar_Text*>(FindControl(m_wnd, MAINWND_ID_TOOLBAR));
            enabledDuringBox = !bar || bar->IsButtonEnabled(2);
            progress = TextsOfWindow(u"MzPopupProgress");
        });
        std::vector<std::u16string> boxes;
        std::vector<HWND> owners;
        PressPreview(&boxes, 1, &owners);
        EXPECT_EQ(boxes, std::vector<std::u16string>{c.message});
        EXPECT_EQ(owners, std::vector<HWND>{m_wnd.m_hWnd});
        EXPECT_FALSE(enabledDuringBox);
        if (c.saveFails) {
            // The save's failure is told while its progress step still shows.
            EXPECT_EQ(progress, (std::vector<std::u16string>{u"正在保存配置", u"60%", u"插件预览"}));
            EXPECT_TRUE(std::filesystem::is_directory(ConfigPath()));
        }
        EXPECT_TRUE(TextsOfWindow(u"MzPopupProgress").empty());
        // The accepted values stay in the settings object, saved or not.
        EXPECT_EQ(g_widgetConfig.borderWidth, 10);
        EXPECT_FALSE(m_wnd.IsPreviewing());
        EXPECT_EQ(m_wnd.PreviewWidget(), nullptr);
        EXPECT_TRUE(DumpOf(m_wnd, MAINWND_ID_SCROLL).has_value());
        EXPECT_TRUE(DumpOf(m_wnd, MAINWND_ID_CELLS_ACROSS).has_value());
        auto* toolbar = dynamic_cast<UiToolbar_Text*>(FindControl(m_wnd, MAINWND_ID_TOOLBAR));
        ASSERT_TRUE(toolbar);
        EXPECT_TRUE(toolbar->IsButtonEnabled(2));
        EXPECT_EQ(std::u16string(toolbar->GetButtonText(2).C_Str()), u"预览");
    }
    std::filesystem::remove(ConfigPath());
}

TEST_F(MainWndTest, PreviewHostsTheWidgetAndGoesBack) {
    if (!InstallRealWidget()) GTEST_SKIP() << "the widget library is not built";
    configtest::WriteSolidPng(Host("widgets/photo/bg.png"), 444, 532, 0xFF202020);
    configtest::WriteSolidPng(Host("Disk/photo/blue.png"), 300, 200, 0xFF3366CC);
    configtest::WriteSolidPng(Host("Disk/photo/orange.png"), 300, 200, 0xFFCC6633);
    WriteSettings({u"[setting]", u"xGrid=2", u"yGrid=2", u"inflate=0", u"period=6", u"[photo]",
                   u"total=2", u"path0=\\Disk\\photo\\blue.png", u"phone0=",
                   u"path1=\\Disk\\photo\\orange.png", u"phone1="});
    Open();
    std::vector<std::u16string> boxes;
    PressPreview(&boxes, 0);
    ASSERT_TRUE(m_wnd.IsPreviewing());
    // The widget paints inside the tile's 10-pixel margin, not beyond the tile.
    const uint32_t first = m_screen.Pixel(m_area.left + kCellWidth, m_area.top + kCellHeight);
    EXPECT_TRUE(first == 0xFF3366CCu || first == 0xFFCC6633u) << std::hex << first;
    // The photo's middle row, across the whole picture area inside the margin.
    const RECT middleRow = {m_area.left + 10, m_area.top + kCellHeight,
                            m_area.left + 2 * kCellWidth - 10, m_area.top + kCellHeight + 1};
    EXPECT_TRUE(pixelcheck::RegionIs(m_screen.Pixels(), middleRow, first, "first picture"));
    // Hosted on this window, the widget gets its timer: after the period the other picture.
    m_screen.Advance(6100);
    EXPECT_TRUE(pixelcheck::RegionIs(m_screen.Pixels(), middleRow,
                                     first == 0xFF3366CCu ? 0xFFCC6633u : 0xFF3366CCu,
                                     "other picture"));
    UiWidget* widget = m_wnd.PreviewWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetPosX(), 0);
    EXPECT_EQ(widget->GetPosY(), 0);
    EXPECT_EQ(widget->GetWidth(), 2 * kCellWidth);
    EXPECT_EQ(widget->GetHeight(), 2 * kCellHeight);
    EXPECT_EQ(widget->GetParentWnd(), m_wnd.m_hWnd);
    EXPECT_FALSE(DumpOf(m_wnd, MAINWND_ID_SCROLL).has_value());
    std::optional<emu::DumpControl> toolbar = DumpOf(m_wnd, MAINWND_ID_TOOLBAR);
    ASSERT_TRUE(toolbar.has_value());
    ExpectRect(toolbar->rect, Rect(0, H() - 65, W(), 65), "toolbar");
    EXPECT_TRUE(HasText(*toolbar, u"返回"));
    Screenshot("config_preview");

    PressPreview(&boxes, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(m_wnd.IsPreviewing());
    EXPECT_EQ(m_wnd.PreviewWidget(), nullptr);
    std::optional<emu::DumpControl> scroll = DumpOf(m_wnd, MAINWND_ID_SCROLL);
    ASSERT_TRUE(scroll.has_value());
    ExpectRect(scroll->rect, Rect(0, 0, W(), H() - 65), "scroll");
    UiWin* scrollWin = FindControl(m_wnd, MAINWND_ID_SCROLL);
    ASSERT_TRUE(scrollWin);
    EXPECT_EQ(scrollWin->CalcContentTopPosV(), 0);
    toolbar = DumpOf(m_wnd, MAINWND_ID_TOOLBAR);
    ASSERT_TRUE(toolbar.has_value());
    EXPECT_TRUE(HasText(*toolbar, u"预览"));

    // The ended widget's timer is gone with it: a period later nothing reaches it.
    m_screen.Advance(6100);
    // Back in the form, exit reminds of nothing although the preview ran (a message box
    // here would find no scripted answer and fail the test).
    ASSERT_TRUE(m_screen.TapText(u"退出"));
    EXPECT_TRUE(emu::MessageLoop::Instance().QuitPending());
    emu::MessageLoop::Instance().ConsumeQuit();
}

TEST_F(MainWndTest, SecondPreviewTakesTheCellCountsItSaved) {
    if (!InstallRealWidget()) GTEST_SKIP() << "the widget library is not built";
    configtest::WriteSolidPng(Host("widgets/photo/bg.png"), 444, 532, 0xFF202020);
    // Wide enough to span a 4 x 1 tile: fitted 444 x 111 into its picture area.
    configtest::WriteSolidPng(Host("Disk/photo/blue.png"), 400, 100, 0xFF3366CC);
    WriteSettings({u"[setting]", u"xGrid=1", u"yGrid=1", u"inflate=0", u"period=0", u"[photo]",
                   u"total=1", u"path0=\\Disk\\photo\\blue.png", u"phone0="});
    Open();
    std::vector<std::u16string> boxes;
    PressPreview(&boxes, 0);
    ASSERT_NE(m_wnd.PreviewWidget(), nullptr);
    EXPECT_EQ(m_wnd.PreviewWidget()->GetWidth(), kCellWidth);
    EXPECT_EQ(m_wnd.PreviewWidget()->GetHeight(), kCellHeight);
    PressPreview(&boxes, 0);
    TypeIntoField(m_wnd, MAINWND_ID_CELLS_ACROSS, u"4");
    PressPreview(&boxes, 0);
    // The library stayed loaded with its first load's 1 x 1; the new widget's size query,
    // made before its start, reads the 4 x 1 just saved, and the window sizes the tile so.
    UiWidget* widget = m_wnd.PreviewWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetPosX(), 0);
    EXPECT_EQ(widget->GetPosY(), 0);
    EXPECT_EQ(widget->GetWidth(), 4 * kCellWidth);
    EXPECT_EQ(widget->GetHeight(), kCellHeight);
    // The picture shows across the new tile, up to its right margin.
    EXPECT_TRUE(pixelcheck::RegionIs(m_screen.Pixels(),
                                     {m_area.left + 10, m_area.top + 69, m_area.left + 454,
                                      m_area.top + 70},
                                     0xFF3366CC, "across the new tile"));
    Screenshot("config_second_preview");
    PressPreview(&boxes, 0);
    // A third, smaller and taller: both counts follow, and the old width is gone.
    TypeIntoField(m_wnd, MAINWND_ID_CELLS_ACROSS, u"2");
    TypeIntoField(m_wnd, MAINWND_ID_CELLS_DOWN, u"3");
    PressPreview(&boxes, 0);
    widget = m_wnd.PreviewWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetWidth(), 2 * kCellWidth);
    EXPECT_EQ(widget->GetHeight(), 3 * kCellHeight);
    EXPECT_TRUE(pixelcheck::PixelIs(m_screen.Pixels(), m_area.left + 300, m_area.top + 69,
                                    m_screen.Pixel(m_area.left + 479, m_area.top + 450),
                                    "beyond the third preview's tile"));
    PressPreview(&boxes, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWndTest, ExitFromTheFormQuitsAtOnce) {
    Open();
    TypeIntoField(m_wnd, MAINWND_ID_BORDER, u"50");
    ASSERT_TRUE(m_screen.TapText(u"退出"));
    EXPECT_TRUE(emu::MessageLoop::Instance().QuitPending());
    EXPECT_EQ(emu::MessageLoop::Instance().ExitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
    EXPECT_EQ(g_widgetConfig.borderWidth, 0);
    emu::MessageLoop::Instance().ConsumeQuit();
}

TEST_F(MainWndTest, ExitFromThePreviewRemindsFirst) {
    if (!InstallRealWidget()) GTEST_SKIP() << "the widget library is not built";
    Open();
    std::vector<std::u16string> boxes;
    PressPreview(&boxes, 0);
    ASSERT_TRUE(m_wnd.IsPreviewing());
    AnswerMessageBox(&boxes);
    ASSERT_TRUE(m_screen.TapText(u"退出"));
    EXPECT_EQ(boxes, std::vector<std::u16string>{u"如果您改变了插件大小，请重新加载插件。"});
    EXPECT_TRUE(emu::MessageLoop::Instance().QuitPending());
    emu::MessageLoop::Instance().ConsumeQuit();
    // The widget is still hosted; the window's destructor ends and deletes it.
    EXPECT_NE(m_wnd.PreviewWidget(), nullptr);
}

TEST_F(MainWndTest, AboutNamesTheVersionAndTheAuthors) {
    Open();
    std::vector<std::u16string> boxes;
    AnswerMessageBox(&boxes);
    ASSERT_TRUE(m_screen.TapText(u"关于"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(u"Lumenframe 照片插件 " + std::u16string(kVersionText)), 0u)
        << emu::Utf8(boxes[0]);
    EXPECT_NE(boxes[0].find(u"Lumenframe 开发组"), std::u16string::npos);
    EXPECT_FALSE(emu::MessageLoop::Instance().QuitPending());
}

}  // namespace
