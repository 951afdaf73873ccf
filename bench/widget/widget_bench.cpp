// A picture change of the widget (ShowNextPicture + PaintWin) on large photos, the peak
// memory of rotating through ten 12-megapixel photos, and a soak of 10,000 changes whose
// resident memory must stay flat.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "emulator/device/device_root.h"
#include "platform/toolkit/surface.h"
#include "tests/widget/widget_files.h"
#include "widget/picture_widget.h"

namespace fs = std::filesystem;

namespace {

// Photo-like content: smooth gradients with a little noise, so the JPEG is not trivial.
uint32_t PhotoPixel(int x, int y) {
    uint32_t n = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 2246822519u;
    n ^= n >> 13;
    const int noise = static_cast<int>(n & 15) - 8;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    const int r = clamp((x * 255) / 4000 + noise);
    const int g = clamp((y * 255) / 3000 + noise);
    const int b = clamp(((x + y) & 511) / 2 + noise);
    return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

long ResidentKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The device root with the widget's assets and the benchmark's photos, made once.
class BenchRoot {
public:
    BenchRoot() {
        std::string tmpl = (fs::temp_directory_path() / "lfbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        m_root = tmpl;
        emu::SetDeviceRoot(m_root.string());
        const fs::path photo = m_root / "widgets/photo";
        widgettest::WriteSolidPng(photo / "bg.png", 444, 532, 0xFF202020);
        widgettest::WriteSolidPng(photo / "frame.png", 64, 64, 0xFFC0A060);
        widgettest::WriteJpeg(m_root / "Disk/photo/big.jpg", 4000, 3000, 90, PhotoPixel);
        widgettest::WritePng(m_root / "Disk/photo/hd.png", 1920, 1080, [](int x, int y) {
            return 0xFF000000u | PhotoPixel(x * 2, y * 2);
        });
        widgettest::WriteJpeg(m_root / "Disk/photo/a.jpg", 800, 600, 90, PhotoPixel);
        widgettest::WriteJpeg(m_root / "Disk/photo/b.jpg", 600, 800, 90,
                              [](int x, int y) { return PhotoPixel(y, x); });
    }
    ~BenchRoot() {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& Path() const { return m_root; }

    // Ten distinct 4000 x 3000 photos for the rotation, made on first use.
    void MakeTenBigPhotos() {
        if (m_tenMade) return;
        for (int i = 0; i < 10; ++i)
            widgettest::WriteJpeg(m_root / ("Disk/photo/big" + std::to_string(i) + ".jpg"), 4000,
                                  3000, 90, [i](int x, int y) { return PhotoPixel(x + 97 * i, y); });
        m_tenMade = true;
    }

private:
    fs::path m_root;
    bool m_tenMade = false;
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

// A started widget of cells x cells showing the given pictures.
std::unique_ptr<CPictureWidget> StartedWidget(int cells, int border,
                                              std::vector<std::u16string> paths) {
    widgettest::Settings s;
    s.xGrid = cells;
    s.yGrid = cells;
    s.inflate = border;
    s.paths = std::move(paths);
    widgettest::WriteSettings(Root().Path(), s);
    auto widget = std::make_unique<CPictureWidget>();
    widget->SetPos(0, 0, cells * 116, cells * 138);
    if (!widget->StartWidget()) return nullptr;
    return widget;
}

void PictureChange(benchmark::State& state, int cells, const char16_t* path) {
    auto widget = StartedWidget(cells, 4, {path});
    if (!widget) {
        state.SkipWithError("the widget did not start");
        return;
    }
    Surface target(cells * 116, cells * 138);
    RECT tile = {0, 0, cells * 116, cells * 138};
    for (auto _ : state) {
        widget->ShowNextPicture();
        widget->PaintWin(&target, &tile);
        benchmark::DoNotOptimize(target.Pixel(cells * 58, cells * 69));
    }
    widget->EndWidget();
}

void BM_Jpeg4000x3000_2x2(benchmark::State& state) {
    PictureChange(state, 2, u"\\Disk\\photo\\big.jpg");
}
void BM_Jpeg4000x3000_4x4(benchmark::State& state) {
    PictureChange(state, 4, u"\\Disk\\photo\\big.jpg");
}
void BM_Png1920x1080_4x4(benchmark::State& state) {
    PictureChange(state, 4, u"\\Disk\\photo\\hd.png");
}

// Ten different 12-megapixel photos in turn, as the home screen shows them.
void BM_RotateTenBigPhotos(benchmark::State& state) {
    Root().MakeTenBigPhotos();
    std::vector<std::u16string> paths;
    for (int i = 0; i < 10; ++i) {
        std::string p = "\\Disk\\photo\\big" + std::to_string(i) + ".jpg";
        paths.emplace_back(p.begin(), p.end());
    }
    auto widget = StartedWidget(4, 4, paths);
    if (!widget) {
        state.SkipWithError("the widget did not start");
        return;
    }
    Surface target(464, 552);
    RECT tile = {0, 0, 464, 552};
    const long before = ResidentKiB();
    for (auto _ : state) {
        widget->ShowNextPicture();
        widget->PaintWin(&target, &tile);
    }
    state.counters["rss_before_KiB"] = static_cast<double>(before);
    state.counters["rss_after_KiB"] = static_cast<double>(ResidentKiB());
    state.counters["peak_rss_KiB"] = static_cast<double>(PeakResidentKiB());
    widget->EndWidget();
}

// 10,000 changes between two photos; resident memory before (after a warm-up) and after.
void BM_Soak10000(benchmark::State& state) {
    auto widget = StartedWidget(2, 4, {u"\\Disk\\photo\\a.jpg", u"\\Disk\\photo\\b.jpg"});
    if (!widget) {
        state.SkipWithError("the widget did not start");
        return;
    }
    Surface target(232, 276);
    RECT tile = {0, 0, 232, 276};
    for (int i = 0; i < 200; ++i) {
        widget->ShowNextPicture();
        widget->PaintWin(&target, &tile);
    }
    const long before = ResidentKiB();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            widget->ShowNextPicture();
            widget->PaintWin(&target, &tile);
        }
    }
    const long after = ResidentKiB();
    state.counters["rss_before_KiB"] = static_cast<double>(before);
    state.counters["rss_after_KiB"] = static_cast<double>(after);
    state.counters["rss_growth_KiB"] = static_cast<double>(after - before);
    std::printf("soak: resident memory %ld KiB before, %ld KiB after 10,000 changes\n", before,
                after);
    widget->EndWidget();
}

}  // namespace

BENCHMARK(BM_Jpeg4000x3000_2x2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg4000x3000_4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png1920x1080_4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateTenBigPhotos)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Soak10000)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
