// The built library: its one export, and its own settings object beside the test's.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/device/device_controls.h"
#include "emulator/shell/widget_host/widget_host_piece.h"
#include "emulator/toolkit/message_loop.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/os/library.h"
#include "platform/widget_host/ui_widget.h"
#include "store/widget_config.h"
#include "tests/common/test_env.h"
#include "tests/widget/widget_files.h"

// The test program's own settings object, as the settings program holds one. Constructed
// before any device root is set, so it starts from the defaults.
CWidgetConfig g_widgetConfig;

namespace {

namespace fs = std::filesystem;

// The names of the symbols `nm` lists with `options` (each line: address, type, name).
std::vector<std::string> DefinedSymbols(const std::string& file, const std::string& options) {
    std::vector<std::string> names;
    const std::string cmd = "nm " + options + " --defined-only '" + file + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) return names;
    std::array<char, 4096> line;
    while (fgets(line.data(), line.size(), pipe.get())) {
        std::string s(line.data());
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t type = s.find(' ');
        const size_t name = type == std::string::npos ? type : s.find(' ', type + 1);
        names.push_back(name == std::string::npos ? s : s.substr(name + 1));
    }
    return names;
}

TEST(LumenframeLibrary, ExportsOnlyCreateWidgetInstance) {
    ASSERT_TRUE(fs::exists(LUMENFRAME_DLL)) << LUMENFRAME_DLL;
    EXPECT_EQ(fs::path(LUMENFRAME_DLL).filename(), "Lumenframe.dll");
    EXPECT_EQ(DefinedSymbols(LUMENFRAME_DLL, "-D"),
              std::vector<std::string>{"CreateWidgetInstance"});
}

// The widget only loads the settings: the library holds none of the editing and saving
// code, not even unexported.
TEST(LumenframeLibrary, HoldsNoEditingOrSavingCode) {
    const std::vector<std::string> names = DefinedSymbols(LUMENFRAME_DLL, "-C");
    auto holds = [&](const std::string& part) {
        for (const std::string& name : names)
            if (name.find(part) != std::string::npos) return true;
        return false;
    };
    // The symbol table was read: the loads are there.
    ASSERT_TRUE(holds("CIniFile::LoadFromFile(")) << names.size() << " symbols";
    ASSERT_TRUE(holds("CWidgetConfig::LoadSettings("));
    for (const char* part : {"SaveSettings", "CIniFile::Save", "SaveText", "CIniFile::Set",
                             "CIniFile::InsertKey(", "CIniFile::AppendSection(",
                             "CIniFile::NewKeyLine(", "CIniFile::WcsCopyEnd("})
        EXPECT_FALSE(holds(part)) << part;
}

TEST(LumenframeLibrary, KeepsItsOwnSettingsObject) {
    testenv::TempDeviceRoot root;
    fs::copy_file(LUMENFRAME_DLL, root.Host("widgets/photo/Lumenframe.dll"));

    // The test's object reads 3 x 2 ...
    widgettest::Settings mine;
    mine.xGrid = 3;
    mine.yGrid = 2;
    ASSERT_TRUE(widgettest::WriteSettings(root.Path(), mine));
    g_widgetConfig.Reload();
    ASSERT_EQ(g_widgetConfig.cellsAcross, 3);

    // ... the library's, constructed at load, reads 1 x 4.
    widgettest::Settings theirs;
    theirs.xGrid = 1;
    theirs.yGrid = 4;
    ASSERT_TRUE(widgettest::WriteSettings(root.Path(), theirs));
    HMODULE module = LoadLibraryW(u"\\widgets\\photo\\Lumenframe.dll");
    ASSERT_NE(module, nullptr);
    auto create = reinterpret_cast<CreateWidgetInstanceFn>(
        GetProcAddressW(module, u"CreateWidgetInstance"));
    ASSERT_NE(create, nullptr);
    for (const char16_t* hidden : {u"g_widgetConfig", u"_ZN14CPictureWidget15ShowNextPictureEv",
                                   u"_ZN8CIniFile4LoadEPKDsi", u"MakeDialCommand"})
        EXPECT_EQ(GetProcAddressW(module, hidden), nullptr);

    std::unique_ptr<UiWidget> widget(create());
    ASSERT_NE(widget, nullptr);
    int across = 0, down = 0;
    widget->GetGridSize(&across, &down);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 4);
    EXPECT_EQ(g_widgetConfig.cellsAcross, 3);
    EXPECT_EQ(g_widgetConfig.cellsDown, 2);

    // Started, it answers the counts of its own start, whatever a reload of ours reads.
    ASSERT_EQ(widget->StartWidget(), 1);
    mine.xGrid = 4;
    ASSERT_TRUE(widgettest::WriteSettings(root.Path(), mine));
    g_widgetConfig.Reload();
    EXPECT_EQ(g_widgetConfig.cellsAcross, 4);
    widget->GetGridSize(&across, &down);
    EXPECT_EQ(across, 1);
    EXPECT_EQ(down, 4);
    widget->EndWidget();

    // And the library's reload (at StartWidget) leaves ours alone.
    theirs.xGrid = 2;
    theirs.yGrid = 3;
    ASSERT_TRUE(widgettest::WriteSettings(root.Path(), theirs));
    ASSERT_EQ(widget->StartWidget(), 1);
    widget->GetGridSize(&across, &down);
    EXPECT_EQ(across, 2);
    EXPECT_EQ(down, 3);
    EXPECT_EQ(g_widgetConfig.cellsAcross, 4);
    EXPECT_EQ(g_widgetConfig.cellsDown, 2);
    widget->EndWidget();
}

// The library as the home screen runs it: loaded by path and hosted by the host piece.
TEST(LumenframeLibrary, RotatesWhenHostedLikeOnTheHomeScreen) {
    emu::test::TestScreen screen;
    testenv::TempDeviceRoot root;
    fs::copy_file(LUMENFRAME_DLL, root.Host("widgets/photo/Lumenframe.dll"));
    constexpr uint32_t kRed = 0xFFD02020, kGreen = 0xFF20C040;
    ASSERT_TRUE(widgettest::WriteSolidPng(root.Host("widgets/photo/bg.png"), 444, 532, 0xFF000000));
    ASSERT_TRUE(widgettest::WriteSolidPng(root.Host("Disk/photo/red.png"), 64, 48, kRed));
    ASSERT_TRUE(widgettest::WriteSolidPng(root.Host("Disk/photo/green.png"), 48, 64, kGreen));
    widgettest::Settings s;
    s.period = 1;
    s.paths = {u"\\Disk\\photo\\red.png", u"\\Disk\\photo\\green.png"};
    ASSERT_TRUE(widgettest::WriteSettings(root.Path(), s));

    CMzWndEx host;
    host.Create(0, 0, 480, 720);
    host.Show(true, false);
    emu::WidgetHostPiece piece(&host);
    ASSERT_EQ(piece.Start(u"\\widgets\\photo\\Lumenframe.dll", 8, 16),
              emu::WidgetHostPiece::Result::Started);
    screen.RunUntilIdle();
    const DWORD id = piece.Widget()->GetID();
    ASSERT_TRUE(emu::MessageLoop::Instance().HasTimer(host.m_hWnd, id));

    // The centre of the 2 x 2 tile shows one picture, then the other, every second.
    auto shown = [&] { return screen.Pixel(8 + 116, 16 + 138); };
    const uint32_t first = shown();
    ASSERT_TRUE(first == kRed || first == kGreen) << std::hex << first;
    const uint32_t second = first == kRed ? kGreen : kRed;
    screen.Advance(1000);
    EXPECT_EQ(shown(), second);
    ASSERT_TRUE(emu::SetShellLocked(true));
    screen.Advance(1000);
    EXPECT_EQ(shown(), second);
    ASSERT_TRUE(emu::SetShellLocked(false));
    screen.Advance(1000);
    EXPECT_EQ(shown(), first);

    piece.Stop();
    EXPECT_FALSE(emu::MessageLoop::Instance().HasTimer(host.m_hWnd, id));
    EXPECT_TRUE(screen.Errors().empty());
}

}  // namespace
