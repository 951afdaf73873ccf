// Opening the picture list with 100 large photos: time to the first shown frame and the
// process's resident memory with the list open. And the list of a settings file that asks
// for 1,000 or 100,000 pictures by its count alone (44 bytes can): every row is the phone's
// sample picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/config/big_photo.h"
#include "config/photo_list_wnd.h"
#include "emulator/device/device_root.h"
#include "emulator/gfx/png_writer.h"
#include "emulator/phone/setup/asset_painter.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_functions.h"
#include "store/widget_config.h"

namespace {

constexpr int kPhotos = 100;

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(1 << 20, '\n');
    }
    return -1;
}

// A device root with 100 distinct 4000 x 3000 photos listed in the settings (made once).
const std::string& PreparedRoot() {
    static const std::string root = [] {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / "lumenframe-bench-config";
        std::filesystem::create_directories(dir / "widgets/photo");
        std::filesystem::create_directories(dir / "Disk/photo");
        const std::filesystem::path first = dir / "Disk/photo/photo000.jpg";
        if (!std::filesystem::exists(first) && !benchphotos::WriteBigJpeg(first.string(), 4000, 3000))
            std::abort();
        for (int i = 1; i < kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Disk/photo/photo%03d.jpg", i);
            if (!std::filesystem::exists(dir / name)) std::filesystem::copy_file(first, dir / name);
        }
        emu::SetDeviceRoot(dir.string());
        g_widgetConfig.Reload();
        g_widgetConfig.picturePaths.clear();
        g_widgetConfig.phoneNumbers.clear();
        for (int i = 0; i < kPhotos; ++i) {
            std::u16string p = u"\\Disk\\photo\\photo";
            p += static_cast<char16_t>(u'0' + i / 100);
            p += static_cast<char16_t>(u'0' + i / 10 % 10);
            p += static_cast<char16_t>(u'0' + i % 10);
            p += u".jpg";
            g_widgetConfig.picturePaths.emplace_back(p.c_str());
            g_widgetConfig.phoneNumbers.emplace_back(u"");
        }
        if (!g_widgetConfig.SaveSettings()) std::abort();
        return dir.string();
    }();
    return root;
}

// Opens the list on the settings now loaded, once per iteration, until its first screen
// is drawn; counts the peak resident memory.
void OpenListEachIteration(benchmark::State& state) {
    emu::test::TestScreen screen;
    const RECT area = MzGetWorkArea();
    long peakKb = 0;
    for (auto _ : state) {
        CPhotoListWnd list;
        list.Create(area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr, 0,
                    0, 0);
        list.Show(true, false);
        screen.RunUntilIdle();
        benchmark::DoNotOptimize(screen.Pixels().Pixel(60, 100));
        state.PauseTiming();
        peakKb = std::max(peakKb, ResidentKb());
        state.ResumeTiming();
    }
    state.counters["rss_mb_open"] = static_cast<double>(peakKb) / 1024.0;
}

void BM_OpenPhotoList100(benchmark::State& state) {
    PreparedRoot();
    OpenListEachIteration(state);
    state.counters["rows"] = kPhotos;
}
BENCHMARK(BM_OpenPhotoList100)->Unit(benchmark::kMillisecond)->Iterations(5);

// The list opened, then scrolled from top to bottom a screen at a time, each screen drawn:
// every row's thumbnail gets drawn once; memory must not grow with the rows seen.
void BM_ScrollPhotoList100(benchmark::State& state) {
    PreparedRoot();
    emu::test::TestScreen screen;
    const RECT area = MzGetWorkArea();
    long peakKb = 0;
    int screens = 0;
    for (auto _ : state) {
        CPhotoListWnd list;
        list.Create(area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr, 0,
                    0, 0);
        list.Show(true, false);
        screen.RunUntilIdle();
        screens = 0;
        const int page = list.List().GetHeight();
        for (int top = 0; top < kPhotos * list.List().GetItemHeight(); top += page) {
            list.List().SetTopPos(top);
            list.List().Invalidate();
            list.List().Update();
            screen.RunUntilIdle();
            benchmark::DoNotOptimize(screen.Pixels().Pixel(60, 100));
            ++screens;
        }
        state.PauseTiming();
        peakKb = std::max(peakKb, ResidentKb());
        state.ResumeTiming();
    }
    state.counters["rss_mb_scrolled"] = static_cast<double>(peakKb) / 1024.0;
    state.counters["screens"] = screens;
}
BENCHMARK(BM_ScrollPhotoList100)->Unit(benchmark::kMillisecond)->Iterations(3);

// A device root whose settings file lists no path, only a count of pictures.
void CountOnlyRoot(int rows) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "lumenframe-bench-config-count";
    std::filesystem::create_directories(dir / "widgets/photo/sample");
    const std::filesystem::path sample = dir / "widgets/photo/sample/photo.png";
    if (!std::filesystem::exists(sample) &&
        !emu::SaveSurfacePng(emu::AssetPainter::Landscape(640, 480, emu::AssetPainter::Look::Lake, 1),
                             sample.string()))
        std::abort();
    // UTF-16 LE with its mark, as the settings program writes it.
    const std::string text = "[photo]\r\ntotal=" + std::to_string(rows) + "\r\n";
    std::ofstream out(dir / "widgets/photo/config.ini", std::ios::binary | std::ios::trunc);
    out.write("\xFF\xFE", 2);
    for (char c : text) out.put(c).put('\0');
    out.close();
    emu::SetDeviceRoot(dir.string());
    g_widgetConfig.Reload();
}

void BM_OpenPhotoListCountOnly(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    CountOnlyRoot(rows);
    if (g_widgetConfig.picturePaths.size() != static_cast<size_t>(rows)) {
        state.SkipWithError("the settings did not ask for the rows");
        return;
    }
    OpenListEachIteration(state);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenPhotoListCountOnly)->Arg(1000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPhotoListCountOnly)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
