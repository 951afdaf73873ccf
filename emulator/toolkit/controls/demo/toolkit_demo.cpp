// Builds the demonstration windows on the headless in-process screen and saves what the
// screen shows at each step as PNG files: form, a pressed button, keypad, progress
// pop-up, message box, list with a revealed delete button.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "emulator/device/device_root.h"
#include "emulator/toolkit/controls/demo/demo_photos.h"
#include "emulator/toolkit/controls/demo/demo_windows.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_functions.h"

namespace fs = std::filesystem;

namespace {

bool Save(emu::test::TestScreen& screen, const fs::path& dir, const char* name) {
    std::string path = (dir / name).string();
    bool ok = screen.SavePng(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path out = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    std::error_code ec;
    fs::create_directories(out, ec);

    // A device root of its own with the sample pictures.
    fs::path root = fs::temp_directory_path() / ("toolkit-demo-" + std::to_string(::getpid()));
    fs::create_directories(root / "Disk" / "photo", ec);
    emu::SetDeviceRoot(root.string());
    const char* files[4] = {"summer.png", "sunset.png", "night.png", "snow.png"};
    for (int i = 0; i < 4; ++i) demo::WriteSamplePhoto((root / "Disk" / "photo" / files[i]).string(), i, 320, 240);

    int failures = 0;
    {
        emu::test::TestScreen screen;
        RECT wa = MzGetWorkArea();
        demo::StatusBarWnd status;
        status.Create(0, 0, 480, wa.top);
        status.Show(true, false);
        demo::FormWnd form;
        form.Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top);
        form.Show(true, false);
        screen.RunUntilIdle();
        failures += !Save(screen, out, "demo-form.png");

        // Pressed states: the list button held down, then let go elsewhere (no command).
        if (auto button = screen.FindText(u"图片列表--->")) {
            POINT c = button->Centre();
            screen.TouchDown(c.x, c.y);
            failures += !Save(screen, out, "demo-pressed.png");
            screen.TouchMove(c.x, c.y + 200);
            screen.TouchUp(c.x, c.y + 200);
        }

        // The keypad: a tap on the border field, a digit typed on the keypad.
        screen.TapText(u"边框大小");
        screen.Advance(200);
        screen.TapText(u"8");
        failures += !Save(screen, out, "demo-keypad.png");
        {
            // What automation sees at this moment: the form, the keypad, the status bar.
            std::ofstream dump(out / "demo-keypad.json");
            dump << screen.DumpJson() << "\n";
        }
        MzCloseSip();
        screen.RunUntilIdle();

        // The progress pop-up half-way.
        {
            MzPopupProgress progress;
            progress.SetRange(0, 100);
            progress.SetCurrentValue(60);
            progress.SetTitleText(u"正在保存配置");
            progress.SetNoteText(u"插件预览");
            progress.StartProgress(form.m_hWnd, 0, 0, 0);
            progress.UpdateProgress(0);
            failures += !Save(screen, out, "demo-progress.png");
        }
        screen.RunUntilIdle();

        // A message box, saved from inside its modal loop, then closed with OK.
        screen.WhenIdle([&] {
            failures += !Save(screen, out, "demo-message.png");
            screen.TapText(u"确定");
        });
        MzMessageBoxEx(form.m_hWnd, u"如果您改变了插件大小，请重新加载插件。", u"", 0, 0);
        screen.RunUntilIdle();

        // The picture list, with the second row swiped open.
        demo::ListWnd list;
        list.Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top, form.m_hWnd, 0, 0x80000000);
        list.AddPhoto(u"13800138000", u"\\Disk\\photo\\summer.png");
        list.AddPhoto(u"13912345678", u"\\Disk\\photo\\sunset.png");
        list.AddPhoto(u"", u"\\Disk\\photo\\night.png");
        list.AddPhoto(u"10086", u"\\Disk\\photo\\snow.png");
        list.AddPhoto(u"", u"\\Disk\\photo\\missing.jpg");
        list.Show(true, false);
        screen.RunUntilIdle();
        screen.Drag(400, wa.top + 180, 200, wa.top + 185, 200, 8);
        failures += !Save(screen, out, "demo-list.png");
        for (const auto& e : screen.Errors()) std::printf("screen error: %s\n", e.c_str());
    }
    fs::remove_all(root, ec);
    return failures == 0 ? 0 : 1;
}
