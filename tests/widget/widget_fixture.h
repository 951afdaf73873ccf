// A widget hosted on a test window of the in-process screen, with a virtual clock and a
// temporary device root holding the widget's assets and pictures of known solid colours.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "emulator/device/device_controls.h"
#include "emulator/gfx/pixel_ops.h"
#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_wnd.h"
#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"
#include "tests/widget/picture_widget_probe.h"
#include "tests/widget/widget_files.h"
#include "widget/picture_widget.h"
#include "widget/widget_settings.h"

namespace widgettest {

constexpr uint32_t kBackground = 0xFF203040;
constexpr uint32_t kFrame = 0xFFE0C020;
constexpr uint32_t kRed = 0xFFD02020;
constexpr uint32_t kGreen = 0xFF20C040;
constexpr uint32_t kBlue = 0xFF2040D0;

// Per channel: scaling may round.
constexpr int kTolerance = 3;

class WidgetFixture : public ::testing::Test {
protected:
    static constexpr int kTileX = 8;  // where the host places the tile
    static constexpr int kTileY = 16;

    void SetUp() override {
        m_host.Create(0, 0, 480, 720);
        m_host.Show(true, false);
        ASSERT_NE(m_host.m_hWnd, nullptr);
        ASSERT_TRUE(WriteSolidPng(Host("widgets/photo/bg.png"), 444, 532, kBackground));
        ASSERT_TRUE(WriteSolidPng(Host("widgets/photo/frame.png"), 32, 32, kFrame));
    }

    void TearDown() override {
        for (auto& w : m_widgets) {
            m_host.RemoveUiWin(w.get());
            w->EndWidget();
        }
        m_widgets.clear();
        emu::SetFixedRandomSeed(std::nullopt);
        EXPECT_TRUE(m_screen.Errors().empty()) << m_screen.Errors().front();
    }

    std::filesystem::path Host(const std::string& relative) { return m_root.Host(relative); }

    // A solid picture at \Disk\photo\<name>.png; returns its device path.
    std::u16string Picture(const std::string& name, int w, int h, uint32_t colour) {
        EXPECT_TRUE(WriteSolidPng(Host("Disk/photo/" + name + ".png"), w, h, colour));
        std::string p = "\\Disk\\photo\\" + name + ".png";
        return std::u16string(p.begin(), p.end());
    }

    // Creates a widget the way a host does (grid size, SetPos, AddUiWin) without starting it.
    CPictureWidget* Place(int x = kTileX, int y = kTileY) {
        m_widgets.push_back(std::make_unique<CPictureWidget>());
        CPictureWidget* w = m_widgets.back().get();
        int across = 0, down = 0;
        w->GetGridSize(&across, &down);
        w->SetPos(x, y, across * 116, down * 138);
        m_host.AddUiWin(w);
        return w;
    }

    // Writes the settings, reloads them (as the library's load would), places and starts.
    CPictureWidget* Start(const Settings& s, int x = kTileX, int y = kTileY) {
        EXPECT_TRUE(WriteSettings(m_root.Path(), s));
        g_widgetConfig.Reload();
        CPictureWidget* w = Place(x, y);
        EXPECT_EQ(w->StartWidget(), 1);
        m_screen.RunUntilIdle();
        return w;
    }

    bool TimerArmed(CPictureWidget* w) {
        return emu::MessageLoop::Instance().HasTimer(m_host.m_hWnd, w->GetID());
    }

    // The colour at the centre of the picture area, which every fitted photo covers.
    uint32_t ShownColour(CPictureWidget* w) {
        return CPictureWidgetProbe::CanvasPixel(*w, CPictureWidgetProbe::Width(*w) / 2,
                                                CPictureWidgetProbe::Height(*w) / 2);
    }

    // Pixel checks that leave the canvas or the screen behind when they fail (colours
    // straight 0xAARRGGBB).
    ::testing::AssertionResult CanvasAt(CPictureWidget* w, int x, int y, uint32_t colour,
                                        int tolerance = kTolerance) {
        const Surface* canvas = CPictureWidgetProbe::Canvas(*w);
        if (!canvas) return ::testing::AssertionFailure() << "the widget holds no canvas";
        return pixelcheck::PixelIs(*canvas, x, y, colour,
                                   "canvas at " + std::to_string(x) + "," + std::to_string(y),
                                   tolerance);
    }
    ::testing::AssertionResult ScreenAt(int x, int y, uint32_t colour, int tolerance = kTolerance) {
        return pixelcheck::PixelIs(m_screen.Pixels(), x, y, colour,
                                   "screen at " + std::to_string(x) + "," + std::to_string(y),
                                   tolerance);
    }
    // The picture at the centre of the area (see ShownColour) is `colour`.
    ::testing::AssertionResult Shows(CPictureWidget* w, uint32_t colour) {
        return CanvasAt(w, CPictureWidgetProbe::Width(*w) / 2, CPictureWidgetProbe::Height(*w) / 2,
                        colour);
    }
    // The host window's own colour, where no widget paints.
    uint32_t HostColour() { return emu::Unpremultiply(m_screen.Pixel(479, 719)); }

    // The canvas's picture area follows `picture` (at area coordinates).
    void ExpectCanvas(CPictureWidget* w, const pixelcheck::Pattern& picture,
                      const std::string& label) {
        const Surface* canvas = CPictureWidgetProbe::Canvas(*w);
        ASSERT_NE(canvas, nullptr) << label;
        const RECT area = {0, 0, CPictureWidgetProbe::Width(*w), CPictureWidgetProbe::Height(*w)};
        EXPECT_TRUE(pixelcheck::RegionFollows(*canvas, area, picture, label + " canvas",
                                              {kTolerance}));
    }
    // The same, and the tile on the screen shows it inside a 10-pixel margin that shows the
    // host window.
    void ExpectTile(CPictureWidget* w, const pixelcheck::Pattern& picture, const std::string& label) {
        ExpectCanvas(w, picture, label);
        const uint32_t host = HostColour();
        const int tileW = w->GetWidth(), tileH = w->GetHeight();
        const RECT tile = {w->GetPosX(), w->GetPosY(), w->GetPosX() + tileW, w->GetPosY() + tileH};
        EXPECT_TRUE(pixelcheck::RegionFollows(
            m_screen.Pixels(), tile,
            [&](int x, int y) {
                const bool margin = x < 10 || y < 10 || x >= tileW - 10 || y >= tileH - 10;
                return margin ? host : picture(x - 10, y - 10);
            },
            label + " tile", {kTolerance}));
    }

    // Runs `act` and answers the one message box it must open; returns the box's text. A box
    // that comes where no test expects one ends in the screen's Errors(). `act` calls the
    // widget directly: a gesture helper would still hold the finger down on the tile.
    template <class Act>
    std::u16string AnswerMessageBox(Act act) {
        std::u16string text;
        m_screen.WhenIdle([&] {
            auto ok = m_screen.FindText(u"确定");
            if (!ok) return;
            const emu::WindowDesc* box = m_screen.Screen().Describe(ok->window);
            if (box) {
                m_boxTitle = box->title;
                m_boxOwner = box->owner;
            }
            const std::string dump = m_screen.DumpJson();
            for (const char16_t* t : {u"关联电话为空", u"电话号码无效", u"无法打开电话端口",
                                      u"找不到配置程序"})
                if (dump.find("\"" + emu::Utf8(t) + "\"") != std::string::npos) text = t;
            m_screen.TapText(u"确定");
        });
        act();
        m_screen.RunUntilIdle();
        EXPECT_EQ(m_screen.PendingActions(), 0u) << "no message box came";
        return text;
    }

    emu::test::TestScreen m_screen;
    testenv::TempDeviceRoot m_root;
    CMzWndEx m_host;
    std::vector<std::unique_ptr<CPictureWidget>> m_widgets;
    std::u16string m_boxTitle;
    uint32_t m_boxOwner = 0;
};

}  // namespace widgettest
