// A picture change of the widget (ShowNextPicture + PaintWin) on large photos, beside the
// photo's own load and draw into the same place (the floor of a change), the same change
// with the photo filling the tile, a frame of the cross-fade beside a blend of the picture
// area (its floor), the memory a filled thin or panoramic photo's draw takes beside the
// tile's, the peak memory of rotating through ten 12-megapixel photos, and a soak of 10,000
// changes whose resident memory must stay flat. The widget's background and frame are the phone's own; the photo
// gets a new modification time before every change, so it is decoded every time while the
// unchanged background and frame may be kept.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "emulator/device/device_root.h"
#include "emulator/gfx/png_writer.h"
#include "emulator/phone/setup/asset_painter.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/os/gdi.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "store/home_cell.h"
#include "tests/common/temp_dir.h"
#include "tests/widget/widget_files.h"
#include "widget/picture_fit.h"
#include "widget/picture_widget.h"

namespace fs = std::filesystem;

namespace {

// The largest tile, 4 x 4 cells (464 x 552).
constexpr int kTileWidth = 4 * kCellWidth;
constexpr int kTileHeight = 4 * kCellHeight;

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
        const fs::path photo = m_root / "widgets/photo";
        fs::create_directories(photo);
        // The sizes the phone's device setup paints them at.
        emu::SaveSurfacePng(emu::AssetPainter::Background(kTileWidth, kTileHeight),
                            (photo / "bg.png").string());
        emu::SaveSurfacePng(emu::AssetPainter::Frame(400, 480), (photo / "frame.png").string());
        widgettest::WriteJpeg(m_root / "Disk/photo/big.jpg", 4000, 3000, 90, PhotoPixel);
        widgettest::WritePng(m_root / "Disk/photo/hd.png", 1920, 1080, [](int x, int y) {
            return 0xFF000000u | PhotoPixel(x * 2, y * 2);
        });
        widgettest::WriteJpeg(m_root / "Disk/photo/a.jpg", 800, 600, 90, PhotoPixel);
        widgettest::WriteJpeg(m_root / "Disk/photo/b.jpg", 600, 800, 90,
                              [](int x, int y) { return PhotoPixel(y, x); });
        widgettest::WritePng(m_root / "Disk/photo/thin.png", 1, 1000,
                             [](int x, int y) { return 0xFF000000u | PhotoPixel(x, y * 4); });
        widgettest::WriteJpeg(m_root / "Disk/photo/panorama.jpg", 12000, 2000, 90,
                              [](int x, int y) { return PhotoPixel(x / 3, y); });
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
    testenv::TempDeviceRoot m_device{"lfbench"};
    const fs::path m_root = m_device.Path();
    bool m_tenMade = false;
};

BenchRoot& Root() {
    static BenchRoot root;
    return root;
}

// A started widget of cells x cells showing the given pictures.
std::unique_ptr<CPictureWidget> StartedWidget(int cells, int border,
                                              std::vector<std::u16string> paths, int fill = 0,
                                              int fade = 0) {
    widgettest::Settings s;
    s.xGrid = cells;
    s.yGrid = cells;
    s.inflate = border;
    s.fill = fill;
    s.fade = fade;
    s.paths = std::move(paths);
    widgettest::WriteSettings(Root().Path(), s);
    auto widget = std::make_unique<CPictureWidget>();
    widget->SetPos(0, 0, cells * kCellWidth, cells * kCellHeight);
    if (!widget->StartWidget()) return nullptr;
    return widget;
}

// Gives the file at a device path a new modification time (untimed): it is another file
// to every cache keyed by its stamp.
void Renew(const char16_t* devicePath) {
    static int64_t tick = 1000000000;
    std::optional<std::string> host = emu::HostPathOf(devicePath);
    if (!host) return;
    ++tick;
    const timespec times[2] = {{tick, 0}, {tick, 0}};
    utimensat(AT_FDCWD, host->c_str(), times, 0);
}

void PictureChange(benchmark::State& state, int cells, const char16_t* path, int border = 4,
                   int fill = 0) {
    auto widget = StartedWidget(cells, border, {path}, fill);
    if (!widget) {
        state.SkipWithError("the widget did not start");
        return;
    }
    Surface target(cells * kCellWidth, cells * kCellHeight);
    RECT tile = {0, 0, cells * kCellWidth, cells * kCellHeight};
    for (auto _ : state) {
        state.PauseTiming();
        Renew(path);
        state.ResumeTiming();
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

// The change as shipped: 4 x 4 cells, border 8, the phone's own background and frame.
void BM_DefaultChange_Jpeg4000x3000_4x4(benchmark::State& state) {
    PictureChange(state, 4, u"\\Disk\\photo\\big.jpg", 8);
}

// The same change with the photo filling the tile inside the border.
void BM_FillChange_Jpeg4000x3000_4x4(benchmark::State& state) {
    PictureChange(state, 4, u"\\Disk\\photo\\big.jpg", 8, 1);
}

// Its floor: the photo alone, loaded and drawn into the place the change gives it.
void BM_PhotoOnly_Jpeg4000x3000_4x4(benchmark::State& state) {
    const char16_t* path = u"\\Disk\\photo\\big.jpg";
    Root();
    const int w = kTileWidth - 20, h = kTileHeight - 20;
    Surface canvas(w, h);
    ImagingHelper photo;
    for (auto _ : state) {
        state.PauseTiming();
        Renew(path);
        state.ResumeTiming();
        if (!photo.LoadImageW(path, true, true, true)) state.SkipWithError("load failed");
        RECT place;
        FitPictureRect(w, h, photo.GetImageWidth(), photo.GetImageHeight(), &place);
        InsetPictureRect(&place, 8);
        if (!photo.Draw(&canvas, &place, true, true)) state.SkipWithError("draw failed");
        benchmark::DoNotOptimize(canvas.Pixel(w / 2, h / 2));
    }
}

// A frame of the cross-fade: the widget hosted on a window, halfway through a fade of the
// 4 x 4 tile between two 12-megapixel photos, paints its tile (the old picture, and the
// new one blended over it).
void BM_FadeFrame_4x4(benchmark::State& state) {
    Root();
    emu::test::TestScreen screen;
    CMzWndEx host;
    host.Create(0, 0, 480, 720);
    host.Show(true, false);
    auto widget = std::make_unique<CPictureWidget>();
    {
        widgettest::Settings s;
        s.xGrid = s.yGrid = 4;
        s.inflate = 8;
        s.fade = 1000;
        s.paths = {u"\\Disk\\photo\\big.jpg", u"\\Disk\\photo\\a.jpg"};
        widgettest::WriteSettings(Root().Path(), s);
    }
    widget->SetPos(0, 0, kTileWidth, kTileHeight);
    host.AddUiWin(widget.get());
    if (!widget->StartWidget()) {
        state.SkipWithError("the widget did not start");
        return;
    }
    widget->OnLButtonDblClk(0, 200, 200);  // a change, faded
    screen.Advance(500);
    Surface target(kTileWidth, kTileHeight);
    RECT tile = {0, 0, kTileWidth, kTileHeight};
    for (auto _ : state) {
        widget->PaintWin(&target, &tile);
        benchmark::DoNotOptimize(target.Pixel(kTileWidth / 2, kTileHeight / 2));
    }
    host.RemoveUiWin(widget.get());
    widget->EndWidget();
}

// Its floor: one constant-alpha blend of the 444 x 532 picture area.
void BM_BlendArea_444x532(benchmark::State& state) {
    Surface from(kTileWidth, kTileHeight), to(kTileWidth, kTileHeight);
    from.Clear(0xFF336699);
    to.Clear(0xFF996633);
    const BLENDFUNCTION half = {AC_SRC_OVER, 0, 128, 0};
    for (auto _ : state) {
        AlphaBlend(&to, 10, 10, 444, 532, &from, 0, 0, 444, 532, half);
        benchmark::DoNotOptimize(to.Pixel(kTileWidth / 2, kTileHeight / 2));
    }
}

long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + n);
    return 0;
}

// In a fresh process (this program again, with --draw-peak): one draw of a photo into the
// 4 x 4 tile's picture area, filling it or fitted; prints the resident high-water mark's
// growth in KiB over the draw (reset just before it), or -1.
int DrawPeakChild(const char* root, const char* path, bool fill) {
    emu::SetDeviceRoot(root);
    Surface canvas(kTileWidth, kTileHeight);
    canvas.Clear(0xFF000000);
    std::string p(path);
    std::u16string device(p.begin(), p.end());
    ImagingHelper photo;
    if (!photo.LoadImageW(device.c_str(), true, true, true)) return 1;
    RECT place;
    if (fill)
        FillPictureRect(444, 532, photo.GetImageWidth(), photo.GetImageHeight(), &place);
    else
        FitPictureRect(444, 532, photo.GetImageWidth(), photo.GetImageHeight(), &place);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    if (!photo.Draw(&canvas, &place, true, true)) return 1;
    std::printf("%ld\n", StatusKiB("VmHWM:") - before);
    return 0;
}

// The memory one draw takes, measured in a child: a photo filling the tile beside the
// same photo fitted. The tile (the widget's canvas) is 464 x 552 x 4 bytes, 1,001 KiB;
// whole_scaled_KiB is what the filled picture would take scaled whole.
void DrawPeak(benchmark::State& state, const char* path, int w, int h) {
    Root();
    long kib[2] = {-1, -1};
    for (auto _ : state) {
        for (int fill = 0; fill < 2; ++fill) {
            const std::string self = fs::read_symlink("/proc/self/exe").string();
            const std::string cmd = "'" + self + "' --draw-peak '" + Root().Path().string() +
                                    "' '" + path + "' " + (fill ? "fill" : "fit");
            FILE* child = popen(cmd.c_str(), "r");
            if (!child || std::fscanf(child, "%ld", &kib[fill]) != 1) state.SkipWithError("child failed");
            if (child) pclose(child);
        }
    }
    RECT cover;
    FillPictureRect(444, 532, w, h, &cover);
    state.counters["fit_peak_KiB"] = static_cast<double>(kib[0]);
    state.counters["fill_peak_KiB"] = static_cast<double>(kib[1]);
    state.counters["whole_scaled_KiB"] =
        static_cast<double>(int64_t{cover.right - cover.left} * (cover.bottom - cover.top) * 4 / 1024);
}
void BM_DrawPeak_Png1x1000_4x4(benchmark::State& state) {
    DrawPeak(state, "\\Disk\\photo\\thin.png", 1, 1000);
}
void BM_DrawPeak_Jpeg4000x3000_4x4(benchmark::State& state) {
    DrawPeak(state, "\\Disk\\photo\\big.jpg", 4000, 3000);
}
void BM_DrawPeak_Jpeg12000x2000_4x4(benchmark::State& state) {
    DrawPeak(state, "\\Disk\\photo\\panorama.jpg", 12000, 2000);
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
    Surface target(kTileWidth, kTileHeight);
    RECT tile = {0, 0, kTileWidth, kTileHeight};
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
    Surface target(2 * kCellWidth, 2 * kCellHeight);
    RECT tile = {0, 0, 2 * kCellWidth, 2 * kCellHeight};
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
BENCHMARK(BM_DefaultChange_Jpeg4000x3000_4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillChange_Jpeg4000x3000_4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhotoOnly_Jpeg4000x3000_4x4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeFrame_4x4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendArea_444x532)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPeak_Png1x1000_4x4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPeak_Jpeg4000x3000_4x4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPeak_Jpeg12000x2000_4x4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateTenBigPhotos)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Soak10000)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--draw-peak") == 0)
        return DrawPeakChild(argv[2], argv[3], std::strcmp(argv[4], "fill") == 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
