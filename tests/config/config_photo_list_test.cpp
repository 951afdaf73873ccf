// The picture list window and the number editor, opened from the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/input_wnd.h"
#include "config/main_wnd.h"
#include "config/photo_list_wnd.h"
#include "tests/common/pixel_check.h"
#include "tests/config/config_fixture.h"
#include "tests/config/main_wnd_fixture.h"

namespace {

using configtest::OpenMainWndTest;
using configtest::ReadBytes;
using configtest::Utf16File;
using configtest::WriteSolidPng;
using testsettings::Num;

class PhotoListTest : public OpenMainWndTest {
protected:
    // Opens the list from the main window; `inside` runs in its modal loop and must end
    // it (Back). Returns the main window's count text afterwards.
    void RunList(std::function<void(CPhotoListWnd&)> inside) {
        m_screen.WhenIdle([this, inside] {
            auto* list = dynamic_cast<CPhotoListWnd*>(m_screen.FrontWindow());
            ASSERT_NE(list, nullptr) << "the picture list is not in front";
            inside(*list);
        });
        ASSERT_TRUE(m_screen.TapText(u"图片列表--->"));
        m_screen.RunUntilIdle();
    }
    std::u16string CountText() {
        auto* button = dynamic_cast<UiButtonEx*>(FindControl(m_main, MAINWND_ID_PHOTO_LIST));
        return button ? std::u16string(button->GetText3().C_Str()) : u"?";
    }
    POINT RowCentre(int row) const {
        return {m_area.left + 200, m_area.top + row * 120 + 60};
    }
    void TapRow(int row) {
        const POINT p = RowCentre(row);
        EXPECT_TRUE(m_screen.Tap(p.x, p.y));
    }
    // Queues the editor's part: checks its text, then types / presses as given.
    void ScriptEditor(const std::u16string& expectText, std::function<void(CInputWnd&)> act) {
        m_screen.WhenIdle([this, expectText, act] {
            auto* input = WindowOfType<CInputWnd>();
            ASSERT_NE(input, nullptr) << "the number editor is not in front";
            // A pop-up over the work area owned by the list, without animations.
            const emu::WindowState state = emu::StateOf(*input);
            EXPECT_EQ(state.owner, WindowOfType<CPhotoListWnd>()->m_hWnd);
            EXPECT_EQ(state.style, WS_POPUP);
            EXPECT_EQ(state.rect.top, m_area.top);
            EXPECT_EQ(state.rect.bottom, m_area.bottom);
            EXPECT_EQ(state.animateShow, 0);
            EXPECT_EQ(state.animateHide, 0);
            auto* edit = FindControl(*input, INPUTWND_ID_EDIT);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(std::u16string(edit->GetText().C_Str()), expectText);
            // 5 pixels in, as wide as the whole client area, 80 high, with the focus.
            const int w = m_area.right - m_area.left;
            const int h = m_area.bottom - m_area.top;
            EXPECT_EQ(edit->GetPosX(), 5);
            EXPECT_EQ(edit->GetPosY(), 5);
            EXPECT_EQ(edit->GetWidth(), w);
            EXPECT_EQ(edit->GetHeight(), 80);
            EXPECT_TRUE(edit->IsFocused());
            auto* bar = dynamic_cast<UiToolbar_Text*>(FindControl(*input, INPUTWND_ID_TOOLBAR));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->GetPosY(), h - 65);
            EXPECT_EQ(bar->GetWidth(), w);
            EXPECT_EQ(bar->GetHeight(), 65);
            EXPECT_EQ(std::u16string(bar->GetButtonText(0).C_Str()), u"取消");
            EXPECT_EQ(std::u16string(bar->GetButtonText(1).C_Str()), u"");
            EXPECT_EQ(std::u16string(bar->GetButtonText(2).C_Str()), u"完成");
            act(*input);
        });
    }
    std::vector<std::u16string> Column(CPhotoListWnd& list, bool phones) {
        std::vector<std::u16string> out;
        for (int i = 0; i < list.List().GetItemCount(); ++i) {
            ListItemEx* row = list.List().GetItem(i);
            out.push_back((phones ? row->m_textFirst : row->m_textSecond).C_Str());
        }
        return out;
    }
    std::string PngPath(const std::string& name) { return "Disk/photo/" + name; }
};

TEST_F(PhotoListTest, RowsFollowTheSettingsWithTheirThumbnails) {
    WriteSolidPng(Host(PngPath("a.png")), 64, 48, 0xFFFF0000);
    WriteSolidPng(Host(PngPath("b.png")), 40, 40, 0xFF00FF00);
    const std::vector<std::u16string> paths = {u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\gone.jpg",
                                               u"\\Disk\\photo\\b.png", u"\\Disk\\photo\\a.png"};
    const std::vector<std::u16string> phones = {u"111", u"", u"333", u"444"};
    WriteSettings(PictureSettings(paths, phones));
    const std::string before = ReadBytes(ConfigPath());
    RunList([&](CPhotoListWnd& list) {
        EXPECT_EQ(Column(list, false), paths);
        EXPECT_EQ(Column(list, true), phones);
        UiListEx& rows = list.List();
        ASSERT_EQ(rows.GetItemCount(), 4);
        EXPECT_NE(rows.GetItem(0)->m_pImage, nullptr);
        EXPECT_EQ(rows.GetItem(1)->m_pImage, nullptr);
        EXPECT_NE(rows.GetItem(2)->m_pImage, nullptr);
        // The same path twice: two rows, each with its own thumbnail.
        EXPECT_NE(rows.GetItem(3)->m_pImage, nullptr);
        EXPECT_NE(rows.GetItem(3)->m_pImage, rows.GetItem(0)->m_pImage);
        EXPECT_EQ(rows.GetItem(0)->m_pImage->GetImageWidth(), 64);
        EXPECT_EQ(rows.GetItemHeight(), 120);
        const ItemAttribute attr = rows.GetListItemAttribute();
        EXPECT_EQ(attr.imageWidth, 110);
        EXPECT_EQ(attr.imageHeight, 110);
        EXPECT_EQ(attr.imageX, 5);
        EXPECT_EQ(attr.imageY, 5);
        EXPECT_EQ(attr.textLeft, 120);
        ItemAttribute defaults = UiListEx().GetListItemAttribute();
        EXPECT_EQ(attr.textFirstY, defaults.textFirstY + 40);
        EXPECT_EQ(attr.textSecondY, defaults.textSecondY + 40);
        EXPECT_FALSE(list.IsModified());
        // The list above the toolbar, which has Back and Add only.
        const int w = m_area.right - m_area.left;
        const int h = m_area.bottom - m_area.top;
        EXPECT_EQ(rows.GetPosY(), 0);
        EXPECT_EQ(rows.GetWidth(), w);
        EXPECT_EQ(rows.GetHeight(), h - 65);
        auto* bar = dynamic_cast<UiToolbar_Text*>(FindControl(list, PHOTOLIST_ID_TOOLBAR));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetPosY(), h - 65);
        EXPECT_EQ(bar->GetWidth(), w);
        EXPECT_EQ(bar->GetHeight(), 65);
        EXPECT_EQ(std::u16string(bar->GetButtonText(0).C_Str()), u"返回");
        EXPECT_EQ(std::u16string(bar->GetButtonText(1).C_Str()), u"");
        EXPECT_EQ(std::u16string(bar->GetButtonText(2).C_Str()), u"添加");
        // Over the work area, owned by the main window as a pop-up, with its animations.
        const emu::WindowState state = emu::StateOf(list);
        EXPECT_EQ(state.owner, m_main.m_hWnd);
        EXPECT_EQ(state.style, WS_POPUP);
        EXPECT_EQ(state.rect.top, m_area.top);
        EXPECT_EQ(state.rect.bottom, m_area.bottom);
        EXPECT_EQ(state.animateShow, 13);
        EXPECT_EQ(state.animateHide, 14);
        Screenshot("config_list");
        // A tap below the last row hits no row: no editor (it would find no script).
        TapRow(4);
        EXPECT_EQ(m_screen.FrontWindow(), &list);
        EXPECT_FALSE(list.IsModified());
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    // Back without a change writes nothing; the count is refreshed all the same.
    EXPECT_EQ(ReadBytes(ConfigPath()), before);
    EXPECT_EQ(CountText(), u"当前共有4 张");
}

struct EditCase {
    const char* name;
    const char16_t* typed;  // null: the field is left as it is
    bool done;              // Done, or Cancel
    const char16_t* number; // the row's number afterwards
};

class NumberEdit : public PhotoListTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(NumberEdit, DoneTakesTheTextCancelKeepsTheRow) {
    const EditCase c = GetParam();
    WriteSolidPng(Host(PngPath("a.png")), 20, 20, 0xFF0000FF);
    WriteSettings(PictureSettings({u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\b.png"}, {u"", u"10086"}));
    const std::string before = ReadBytes(ConfigPath());
    RunList([&](CPhotoListWnd& list) {
        ScriptEditor(u"10086", [&](CInputWnd& input) {
            if (c.typed) {
                for (int i = 0; i < 8; ++i) m_screen.Key(8);
                m_screen.Type(c.typed);
            }
            if (std::string(c.name) == "typed") Screenshot("config_number_editor");
            EXPECT_TRUE(TapPart(input, INPUTWND_ID_TOOLBAR, c.done ? u"完成" : u"取消"));
            // Done also makes the number the window's title; Cancel leaves both alone.
            EXPECT_EQ(std::u16string(input.GetWindowText().C_Str()), c.done ? c.number : u"");
            EXPECT_EQ(std::u16string(input.GetText().C_Str()), c.number);
        });
        TapRow(1);
        EXPECT_EQ(std::u16string(list.List().GetItem(1)->m_textFirst.C_Str()), c.number);
        EXPECT_EQ(list.IsModified(), c.done);
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    if (c.done) {
        // Even an unchanged number counts as a change: the file is rewritten.
        EXPECT_EQ(ReadBytes(ConfigPath()),
                  Utf16File(PictureSettings({u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\b.png"},
                                          {u"", c.number})));
    } else {
        EXPECT_EQ(ReadBytes(ConfigPath()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberEdit,
                         ::testing::Values(EditCase{"typed", u"13800138000", true, u"13800138000"},
                                           EditCase{"unchanged", nullptr, true, u"10086"},
                                           EditCase{"emptied", u"", true, u""},
                                           EditCase{"cancelled", u"999", false, u"10086"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Letters and Chinese typed on the host keyboard never show in the number editor: its
// screen after "1a3中b8" is, pixel for pixel, its screen after "138", and the number
// taken is the digits.
TEST_F(PhotoListTest, NumberEditorShowsOnlyWhatItsKeypadTypes) {
    WriteSolidPng(Host(PngPath("a.png")), 20, 20, 0xFF0000FF);
    WriteSettings(PictureSettings({u"\\Disk\\photo\\a.png"}, {u""}));
    Surface digitsOnly;
    RunList([&](CPhotoListWnd&) {
        for (const char16_t* typed : {u"138", u"1a3中b8"}) {
            ScriptEditor(u"", [&, typed](CInputWnd& input) {
                m_screen.Type(typed);
                auto* edit = FindControl(input, INPUTWND_ID_EDIT);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(std::u16string(edit->GetText().C_Str()), u"138") << emu::Utf8(typed);
                EXPECT_EQ(m_screen.DumpJson().find(emu::Utf8(u"中")), std::string::npos);
                const Surface& shown = m_screen.Pixels();
                if (digitsOnly.IsEmpty()) {
                    ASSERT_TRUE(digitsOnly.Resize(shown.Width(), shown.Height()));
                    for (int y = 0; y < shown.Height(); ++y)
                        std::copy_n(shown.Row(y), shown.Width(), digitsOnly.Row(y));
                } else {
                    EXPECT_TRUE(pixelcheck::ImageMatches(m_screen.Pixels(), digitsOnly, "editor"));
                    Screenshot("config_number_editor_letters");
                }
                EXPECT_TRUE(TapPart(input, INPUTWND_ID_TOOLBAR, u"取消"));
            });
            TapRow(0);
        }
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
}

TEST_F(PhotoListTest, OnlyAStillTapOpensTheEditor) {
    std::vector<std::u16string> paths, phones;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(u"\\Disk\\photo\\p" + Num(i) + u".jpg");
        phones.push_back(Num(i));
    }
    WriteSettings(PictureSettings(paths, phones));
    RunList([&](CPhotoListWnd& list) {
        // A finger that moves and comes back is no tap.
        const POINT p = RowCentre(1);
        m_screen.TouchDown(p.x, p.y);
        m_screen.Advance(30);
        m_screen.TouchMove(p.x, p.y + 40);
        m_screen.Advance(30);
        m_screen.TouchMove(p.x, p.y);
        m_screen.TouchUp(p.x, p.y);
        EXPECT_EQ(m_screen.FrontWindow(), &list);
        // A quick scroll, then a touch while the list still moves: no tap either.
        const POINT q = RowCentre(4);
        m_screen.Drag(q.x, q.y, q.x, q.y - 300, 60, 6);
        m_screen.Tap(q.x, q.y);
        EXPECT_EQ(m_screen.FrontWindow(), &list);
        // At rest again, a still tap on the first row opens the editor (cancelled).
        m_screen.Advance(5000);
        list.List().SetTopPos(0);
        ScriptEditor(u"0", [&](CInputWnd& input) {
            EXPECT_TRUE(TapPart(input, INPUTWND_ID_TOOLBAR, u"取消"));
        });
        TapRow(0);
        EXPECT_FALSE(list.IsModified());

        // Only the list's own release notification opens the editor: another code or
        // another control's ID does nothing (an editor would find no script and fail).
        struct Note {
            WORD id;
            WORD code;
            bool opens;
        };
        const Note notes[] = {{PHOTOLIST_ID_LIST, 1, false},
                              {PHOTOLIST_ID_TOOLBAR, MZ_LIST_POINTER_RELEASE, false},
                              {PHOTOLIST_ID_LIST, MZ_LIST_POINTER_RELEASE, true}};
        for (const Note& n : notes) {
            SCOPED_TRACE(testing::Message() << n.id << "/" << n.code);
            bool opened = false;
            if (n.opens) {
                ScriptEditor(u"1", [&](CInputWnd& input) {
                    opened = true;
                    EXPECT_TRUE(TapPart(input, INPUTWND_ID_TOOLBAR, u"取消"));
                });
            }
            list.MzDefWndProc(MZ_WM_LIST_POINTER, MAKEWPARAM(n.id, n.code),
                              MAKELPARAM(200, 180));  // row 1
            EXPECT_EQ(opened, n.opens);
            EXPECT_TRUE(m_screen.Errors().empty());
        }
        // A removal notification for an index without a row changes nothing.
        list.MzDefWndProc(MZ_WM_LIST_REMOVE, 0, 12);
        EXPECT_FALSE(list.IsModified());
        EXPECT_EQ(list.List().GetItemCount(), 12);
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
}

TEST_F(PhotoListTest, RemovingRowsReleasesThemAndBackSavesTheRest) {
    WriteSolidPng(Host(PngPath("a.png")), 20, 20, 0xFF0000FF);
    const std::vector<std::u16string> paths = {u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\b.png",
                                               u"\\Disk\\photo\\c.png"};
    WriteSettings(PictureSettings(paths, {u"1", u"2", u"3"}));
    auto swipeAndDelete = [this](CPhotoListWnd& list, int row) {
        const POINT p = RowCentre(row);
        m_screen.Drag(p.x + 150, p.y, p.x - 150, p.y, 300, 10);
        ASSERT_EQ(list.List().GetDeletingIndex(), row);
        const RECT r = list.List().GetDeleteButtonRect();
        EXPECT_TRUE(m_screen.Tap(m_area.left + (r.left + r.right) / 2,
                                 m_area.top + (r.top + r.bottom) / 2));
    };
    RunList([&](CPhotoListWnd& list) {
        swipeAndDelete(list, 1);
        EXPECT_EQ(Column(list, false),
                  (std::vector<std::u16string>{u"\\Disk\\photo\\a.png", u"\\Disk\\photo\\c.png"}));
        EXPECT_TRUE(list.IsModified());
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    std::vector<std::u16string> lines = PictureSettings(paths, {u"1", u"2", u"3"});
    lines[6] = u"total=2";
    lines[9] = u"path1=\\Disk\\photo\\c.png";
    lines[10] = u"phone1=3";
    EXPECT_EQ(ReadBytes(ConfigPath()), Utf16File(lines));
    EXPECT_EQ(CountText(), u"当前共有2 张");

    // Every row removed: the save keeps the old picture keys and writes a total of 0.
    RunList([&](CPhotoListWnd& list) {
        swipeAndDelete(list, 0);
        swipeAndDelete(list, 0);
        EXPECT_EQ(list.List().GetItemCount(), 0);
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    lines[6] = u"total=0";
    EXPECT_EQ(ReadBytes(ConfigPath()), Utf16File(lines));
    EXPECT_EQ(CountText(), u"当前共有0 张");
}

// The longest dump an app sends the screen: the list of the most rows a settings file
// can hold, with the rest of the file's megabyte given to values of 259 control
// characters, each of which the dump writes as a six-byte escape. It fits the screen's
// bound whole, nothing cut, and its frame with it fits a message.
TEST_F(PhotoListTest, TheLongestListASettingsFileMakesIsDumpedWhole) {
    std::vector<std::u16string> lines = {u"[photo]", u"total=100000"};
    size_t bytes = 2 + 2 * (lines[0].size() + 2 + lines[1].size());
    const std::u16string value(259, u'\x01');
    for (size_t i = 0;; ++i) {
        std::u16string line = u"phone" + Num(i) + u"=" + value;
        if (bytes + 2 * (2 + line.size()) > CIniFile::kMaxFileBytes) break;
        bytes += 2 * (2 + line.size());
        lines.push_back(line);
    }
    WriteSettings(lines);
    ASSERT_LE(ReadBytes(ConfigPath()).size(), size_t(1) << 20);
    ASSERT_EQ(g_widgetConfig.picturePaths.size(), 100000u);
    RunList([&](CPhotoListWnd& list) {
        const std::vector<emu::DumpControl> controls = emu::CollectControls(list);
        const std::string dump = emu::ControlsJson(controls);
        EXPECT_EQ(dump, emu::ControlsJson(controls, SIZE_MAX)) << "the dump was cut";
        EXPECT_GT(dump.size(), 7000000u);
        EXPECT_LE(dump.size(), emu::screenproto::kMaxControlsBytes);
        // The Present message: its fixed fields, the whole frame's pixels, the dump.
        const size_t message = 4 + 6 * 4 + 4 + size_t(list.GetWidth()) * list.GetHeight() * 4 + 4 + dump.size();
        EXPECT_LE(message, emu::screenproto::kMaxPayload);
        RecordProperty("dump_bytes", std::to_string(dump.size()));
        RecordProperty("message_bytes", std::to_string(message));
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
}

TEST_F(PhotoListTest, AFailedSaveIsShownAndTheListStillEnds) {
    // A folder where the file should be: it reads as missing and cannot be replaced.
    std::filesystem::create_directory(ConfigPath());
    g_widgetConfig.Reload();
    std::vector<std::u16string> boxes;
    std::vector<HWND> owners;
    HWND listHandle = nullptr;
    RunList([&](CPhotoListWnd& list) {
        ScriptEditor(u"", [&](CInputWnd& input) {
            m_screen.Type(u"5");
            EXPECT_TRUE(TapPart(input, INPUTWND_ID_TOOLBAR, u"完成"));
        });
        TapRow(0);
        EXPECT_TRUE(list.IsModified());
        listHandle = list.m_hWnd;
        AnswerMessageBox(&boxes, &owners);
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    EXPECT_EQ(boxes, std::vector<std::u16string>{u"保存配置失败"});
    EXPECT_EQ(owners, std::vector<HWND>{listHandle});
    EXPECT_TRUE(std::filesystem::is_directory(ConfigPath()));
    EXPECT_EQ(CountText(), u"当前共有1 张");
    EXPECT_EQ(std::u16string(g_widgetConfig.phoneNumbers.at(0).C_Str()), u"5");
    std::filesystem::remove(ConfigPath());
}

TEST_F(PhotoListTest, ARejectedPreviewValueNeverReachesALaterSave) {
    WriteSettings(PictureSettings({u"\\Disk\\photo\\a.png"}, {u""}));
    std::vector<std::u16string> boxes;
    TypeIntoField(m_main, MAINWND_ID_BORDER, u"101");
    TypeIntoField(m_main, MAINWND_ID_PERIOD, u"3");
    AnswerMessageBox(&boxes);
    AnswerMessageBox(&boxes);
    ASSERT_TRUE(m_screen.TapText(u"预览"));
    ASSERT_EQ(boxes.size(), 2u);
    RunList([&](CPhotoListWnd&) {
        ScriptEditor(u"", [&](CInputWnd& input) {
            EXPECT_TRUE(TapPart(input, INPUTWND_ID_TOOLBAR, u"完成"));
        });
        TapRow(0);
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    EXPECT_EQ(ReadBytes(ConfigPath()), Utf16File(PictureSettings({u"\\Disk\\photo\\a.png"}, {u""})));
}

}  // namespace
