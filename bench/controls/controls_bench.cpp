// Frames of the controls: a picture list scrolled a step and repainted (thumbnails kept
// at their drawn size), the settings form repainted whole, and a keypad key typed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "emulator/device/device_root.h"
#include "emulator/gfx/png_writer.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/controls.h"
#include "platform/toolkit/mz_functions.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "tests/common/temp_dir.h"

namespace {

// A 640 x 480 picture with some detail, written once.
const std::u16string& PhotoPath() {
    static const std::u16string path = [] {
        // Pictures are read by device path: a temporary device root of this benchmark's own.
        static const testenv::TempDeviceRoot benchRoot("lfbench");
        const std::string root = benchRoot.Path().string();
        const std::string name = "controls-bench.png";
        Surface s(640, 480);
        for (int y = 0; y < 480; y += 8)
            s.FillRect({0, y, 640, y + 8}, 0xFF000000 | static_cast<uint32_t>(y * 0x10203));
        emu::SaveSurfacePng(s, root + "/" + name);
        const std::string device = "\\" + name;
        return std::u16string(device.begin(), device.end());
    }();
    return path;
}

struct ListScene {
    emu::test::TestScreen screen;
    CMzWndEx wnd;
    UiListEx list;
    std::vector<std::unique_ptr<ImagingHelper>> thumbs;
    ListScene() {
        RECT wa = MzGetWorkArea();
        wnd.Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top);
        list.SetPos(0, 0, wnd.GetWidth(), wnd.GetHeight() - 65);
        list.SetItemHeight(120);
        list.EnableInsideScroll(true);
        ItemAttribute a = list.GetListItemAttribute();
        a.Word(2) += 40;
        a.Word(6) += 40;
        a.Word(20) = a.Word(21) = 110;
        a.Word(22) = a.Word(23) = 5;
        a.Word(24) = 120;
        list.SetItemAttribute(a);
        for (int i = 0; i < 100; ++i) {
            auto row = new ListItemEx;
            row->m_textFirst = u"13800138000";
            row->m_textSecond = PhotoPath().c_str();
            auto img = std::make_unique<ImagingHelper>();
            if (img->LoadImageW(PhotoPath().c_str(), true, true, true)) row->m_pImage = img.get();
            thumbs.push_back(std::move(img));
            list.AddItem(row);
        }
        wnd.AddUiWin(&list);
        wnd.Show();
        screen.RunUntilIdle();
    }
    ~ListScene() { wnd.RemoveUiWin(&list); }
};

void BM_ListScrollFrame(benchmark::State& state) {
    ListScene scene;
    int top = 0;
    for (auto _ : state) {
        top = (top + 7) % (100 * 120 - 600);
        scene.list.SetTopPos(top);
        scene.list.Update();
    }
}
BENCHMARK(BM_ListScrollFrame)->Unit(benchmark::kMicrosecond);

struct FormScene {
    emu::test::TestScreen screen;
    CMzWndEx wnd;
    UiScrollWin scroll;
    UiCaption caption;
    UiSingleLineEdit edits[4];
    UiButtonEx button;
    UiToolbar_Text toolbar;
    FormScene() {
        RECT wa = MzGetWorkArea();
        wnd.Create(wa.left, wa.top, wa.right - wa.left, wa.bottom - wa.top);
        int w = wnd.GetWidth(), h = wnd.GetHeight();
        scroll.SetPos(0, 0, w, h - 65);
        wnd.AddUiWin(&scroll);
        caption.SetPos(0, 0, w, 42);
        caption.SetText(u"照片插件配置 v0.7.4");
        scroll.AddChild(&caption);
        for (int i = 0; i < 4; ++i) {
            edits[i].SetPos(40, 52 + 58 * i, w - 80, 48);
            edits[i].SetTip2(u"宽度格数", false);
            edits[i].SetLeftInvalid(120);
            edits[i].SetText(u"2");
            edits[i].SetSipMode(SIP_MODE_NUMERIC, 0xFFFFFFFF);
            scroll.AddChild(&edits[i]);
        }
        button.SetPos(40, 284, w - 80, 70);
        button.SetText(u"图片列表--->");
        button.SetText3(u"当前共有3 张");
        button.SetButtonType(MZC_BUTTON_LIST_ARROW);
        scroll.AddChild(&button);
        toolbar.SetPos(0, h - 65, w, 65);
        toolbar.SetButton(0, true, true, u"退出");
        toolbar.SetButton(1, true, true, u"关于");
        toolbar.SetButton(2, true, true, u"预览");
        wnd.AddUiWin(&toolbar);
        wnd.Show();
        screen.RunUntilIdle();
    }
    ~FormScene() {
        MzCloseSip();
        wnd.RemoveUiWin(&toolbar);
        wnd.RemoveUiWin(&scroll);
    }
};

void BM_FormFrame(benchmark::State& state) {
    FormScene scene;
    for (auto _ : state) {
        scene.wnd.Invalidate(nullptr, FALSE);
        scene.wnd.UpdateWindow();
    }
}
BENCHMARK(BM_FormFrame)->Unit(benchmark::kMicrosecond);

// A key of the numeric keypad: typed into the field and both windows repainted.
void BM_KeypadKey(benchmark::State& state) {
    FormScene scene;
    auto field = scene.screen.FindText(u"宽度格数");
    scene.screen.Tap(field->Centre().x, field->Centre().y);
    auto key = scene.screen.FindText(u"5");
    if (!key) {
        state.SkipWithError("no keypad");
        return;
    }
    POINT c = key->Centre();
    for (auto _ : state) {
        scene.screen.Tap(c.x, c.y, 0);
        state.PauseTiming();
        scene.edits[0].SetText(u"");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeypadKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
