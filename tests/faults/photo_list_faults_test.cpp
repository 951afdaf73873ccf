// The settings program's picture list over files that are not pictures: each such row
// shows its path and number without a thumbnail, and works like any other row.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/input_wnd.h"
#include "config/main_wnd.h"
#include "config/photo_list_wnd.h"
#include "platform/toolkit/surface.h"
#include "tests/config/config_fixture.h"
#include "tests/config/main_wnd_fixture.h"

namespace {

using configtest::ReadBytes;
using configtest::Utf16File;
using configtest::WriteBytes;

class PhotoListFaultTest : public configtest::OpenMainWndTest {};

TEST_F(PhotoListFaultTest, BrokenPicturesGiveRowsWithoutThumbnails) {
    configtest::WriteSolidPng(Host("Disk/photo/good.png"), 64, 48, 0xFFFF0000);
    configtest::WriteSolidPng(Host("Disk/photo/garbled.png"), 64, 48, 0xFF00FF00);
    std::string bytes = ReadBytes(Host("Disk/photo/garbled.png"));
    for (size_t i = 16; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ i);
    WriteBytes(Host("Disk/photo/garbled.png"), bytes);
    WriteBytes(Host("Disk/photo/cut.jpg"), "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01");
    WriteBytes(Host("Disk/photo/empty.png"), "");
    std::filesystem::create_directories(Host("Disk/photo/folder.png/x").parent_path());

    const std::vector<std::u16string> paths = {
        u"\\Disk\\photo\\good.png", u"\\Disk\\photo\\garbled.png", u"\\Disk\\photo\\cut.jpg",
        u"\\Disk\\photo\\empty.png", u"\\Disk\\photo\\folder.png"};
    std::vector<std::u16string> phones = {u"1", u"2", u"3", u"4", u"5"};
    WriteSettings(PictureSettings(paths, phones));

    m_screen.WhenIdle([&] {
        auto* list = dynamic_cast<CPhotoListWnd*>(m_screen.FrontWindow());
        ASSERT_NE(list, nullptr) << "the picture list is not in front";
        UiListEx& rows = list->List();
        ASSERT_EQ(rows.GetItemCount(), 5);
        EXPECT_NE(rows.GetItem(0)->m_pImage, nullptr);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(testing::Message() << "row " << i);
            if (i > 0) {
                EXPECT_EQ(rows.GetItem(i)->m_pImage, nullptr);
            }
            EXPECT_EQ(std::u16string(rows.GetItem(i)->m_textSecond.C_Str()), paths[i]);
            EXPECT_EQ(std::u16string(rows.GetItem(i)->m_textFirst.C_Str()), phones[i]);
        }
        // Every row paints and is on view, found by its number.
        EXPECT_GT(m_screen.Pixels().Width(), 0);
        for (const std::u16string& phone : phones) {
            EXPECT_TRUE(m_screen.FindText(phone).has_value());
        }

        // A broken picture's row takes a number like any other.
        m_screen.WhenIdle([&] {
            auto* input = WindowOfType<CInputWnd>();
            ASSERT_NE(input, nullptr) << "the number editor is not in front";
            for (int i = 0; i < 4; ++i) m_screen.Key(8);
            m_screen.Type(u"10086");
            EXPECT_TRUE(TapPart(*input, INPUTWND_ID_TOOLBAR, u"完成"));
        });
        EXPECT_TRUE(m_screen.TapText(u"2"));
        EXPECT_EQ(std::u16string(rows.GetItem(1)->m_textFirst.C_Str()), u"10086");
        EXPECT_TRUE(m_screen.TapText(u"返回"));
    });
    ASSERT_TRUE(m_screen.TapText(u"图片列表--->"));
    m_screen.RunUntilIdle();

    phones[1] = u"10086";
    EXPECT_EQ(ReadBytes(ConfigPath()), Utf16File(PictureSettings(paths, phones)));
}

}  // namespace
