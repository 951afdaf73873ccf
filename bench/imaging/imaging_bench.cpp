// Load + Draw of photos in process, and whole processes side by side: our draw_once tool,
// vipsthumbnail making the same size, and djpeg -scale 1/8 as the decoding floor.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/imaging/photo_files.h"
#include "emulator/device/device_root.h"
#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/surface.h"
// After the platform's types: jpeglib defines TRUE and FALSE as macros.
#include <jpeglib.h>

extern char** environ;

namespace {

// The photos' folder is the device root of the in-process benchmarks.
const benchimg::PhotoFiles& Files() {
    static const benchimg::PhotoFiles files = [] {
        benchimg::PhotoFiles f = benchimg::MakePhotoFiles(LUMENFRAME_BENCH_DATA_DIR);
        emu::SetDeviceRoot(LUMENFRAME_BENCH_DATA_DIR);
        return f;
    }();
    return files;
}

std::u16string DevicePath(const std::string& host) {
    const std::string name = "\\" + host.substr(host.rfind('/') + 1);
    return std::u16string(name.begin(), name.end());
}

// A new modification time (untimed), so that the decode cache takes it for a new file
// and the photo is decoded every time.
void Renew(benchmark::State& state, const std::string& host) {
    static int64_t tick = 1000000000;
    state.PauseTiming();
    ++tick;
    const timespec times[2] = {{tick, 0}, {tick, 0}};
    utimensat(AT_FDCWD, host.c_str(), times, 0);
    state.ResumeTiming();
}

const std::string& FileOf(int which) {
    const benchimg::PhotoFiles& f = Files();
    switch (which) {
        case 0: return f.jpeg12mp;
        case 1: return f.jpeg12mpThumb;
        case 2: return f.jpeg12mpProg;
        case 3: return f.jpeg1080p;
        case 4: return f.png12mp;
        case 5: return f.png20mp;
        case 6: return f.png16bit;
        case 7: return f.heic12mp;
        default: return f.heic4500;
    }
}

const char* kNames[] = {"jpeg4000x3000", "jpeg4000x3000+exifthumb", "jpeg4000x3000progressive",
                        "jpeg1920x1080", "png4000x3000", "png5120x4096", "png8192x8192-16bit",
                        "heic4032x3024", "heic4500x4500"};

RECT Fitted(int w, int h, int bw, int bh) {
    int fw = bw, fh = bh;
    if (bh * w > bw * h) fh = bw * h / w; else fw = bh * w / h;
    return {(bw - fw) / 2, (bh - fh) / 2, (bw + fw) / 2, (bh + fh) / 2};
}

// Load + Draw fitted into a box, as the widget and the picture list do.
void BM_LoadAndDraw(benchmark::State& state) {
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    const int bw = static_cast<int>(state.range(1)), bh = static_cast<int>(state.range(2));
    const std::u16string text = DevicePath(path);
    Surface target(bw, bh);
    for (auto _ : state) {
        Renew(state, path);
        ImagingHelper image;
        if (!image.LoadImageW(text.c_str(), true, true, true)) state.SkipWithError("load failed");
        RECT r = Fitted(image.GetImageWidth(), image.GetImageHeight(), bw, bh);
        if (!image.Draw(&target, &r, true, false)) state.SkipWithError("draw failed");
        benchmark::DoNotOptimize(target.Pixel(bw / 2, bh / 2));
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + " into " + std::to_string(bw) + "x" +
                   std::to_string(bh));
}
BENCHMARK(BM_LoadAndDraw)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 7, 8}, {444}, {532}})
    ->ArgsProduct({{0, 1, 3, 4}, {110}, {110}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The work bound's two sides: the 16-bit PNG that took 1.2 to 1.6 s of the UI thread, now
// refused by the load, and the largest 8-bit picture the bound admits, drawn. The time is
// the caller's either way; the label says which it was.
void BM_WorkBound(benchmark::State& state) {
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    const std::u16string text = DevicePath(path);
    Surface target(444, 532);
    bool drawn = false;
    for (auto _ : state) {
        Renew(state, path);
        ImagingHelper image;
        drawn = image.LoadImageW(text.c_str(), true, true, true) != 0;
        if (!drawn) continue;
        RECT r = Fitted(image.GetImageWidth(), image.GetImageHeight(), 444, 532);
        drawn = image.Draw(&target, &r, true, false) != 0;
        benchmark::DoNotOptimize(target.Pixel(222, 266));
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + (drawn ? " drawn" : " refused"));
}
BENCHMARK(BM_WorkBound)->Arg(6)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// LoadImageW alone: structure, size and orientation, no pixels; with the file renewed
// before every load (range 1 = 1: probed every time) or unchanged (its probe kept).
void BM_LoadOnly(benchmark::State& state) {
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    const std::u16string text = DevicePath(path);
    const bool renew = state.range(1) != 0;
    for (auto _ : state) {
        if (renew) Renew(state, path);
        ImagingHelper image;
        if (!image.LoadImageW(text.c_str(), true, true, true)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image.GetImageWidth());
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + (renew ? " probed" : " unchanged"));
}
BENCHMARK(BM_LoadOnly)
    ->ArgsProduct({{0, 2, 4}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The decoding floor in process: plain libjpeg-turbo at 1/8 DCT scale, rows discarded.
void BM_JpegFloor(benchmark::State& state) {
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (f) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    for (auto _ : state) {
        jpeg_decompress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, bytes.data(), bytes.size());
        jpeg_read_header(&c, TRUE);
        c.scale_num = 1;
        c.scale_denom = 8;
        c.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&c);
        std::vector<unsigned char> row(c.output_width * 4);
        while (c.output_scanline < c.output_height) {
            JSAMPROW p = row.data();
            jpeg_read_scanlines(&c, &p, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetLabel(std::string(kNames[state.range(0)]) + " libjpeg 1/8, in memory");
}
BENCHMARK(BM_JpegFloor)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs a command to its end; its standard output is captured when out is given.
bool Run(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return false;
    }
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        if (out) out->append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Have(const char* tool) {
    return Run({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"});
}

// Whole process: 0 ours (load + Draw), 1 vipsthumbnail to the same size, 2 djpeg 1/8.
void BM_Process(benchmark::State& state) {
    const int tool = static_cast<int>(state.range(0));
    const std::string& path = FileOf(static_cast<int>(state.range(1)));
    const std::string bw = std::to_string(state.range(2)), bh = std::to_string(state.range(3));
    std::vector<std::string> cmd;
    if (tool == 0) cmd = {LUMENFRAME_DRAW_ONCE, path, bw, bh};
    if (tool == 1) cmd = {"vipsthumbnail", path, "-s", bw + "x" + bh, "-o", "/tmp/lumenframe-bench-vips.jpg"};
    if (tool == 2) cmd = {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", path};
    if (tool != 0 && !Have(cmd[0].c_str())) {
        state.SkipWithError("tool missing (scripts/setup-deps.sh --bench)");
        return;
    }
    for (auto _ : state)
        if (!Run(cmd)) state.SkipWithError("process failed");
    static const char* kTools[] = {"ours", "vipsthumbnail", "djpeg-1/8"};
    state.SetLabel(std::string(kTools[tool]) + " " + kNames[state.range(1)] +
                   (tool == 2 ? "" : " into " + bw + "x" + bh));
}
BENCHMARK(BM_Process)
    ->ArgsProduct({{0, 1}, {0, 3, 4, 7, 8}, {444}, {532}})
    ->ArgsProduct({{0, 1}, {0, 1}, {110}, {110}})
    ->Args({2, 0, 0, 0})
    ->Args({2, 3, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Peak memory growth of a whole process that loads and draws the photo (KiB, from its
// own getrusage before and after).
void BM_PeakMemory(benchmark::State& state) {
    const std::string& path = FileOf(static_cast<int>(state.range(0)));
    long kib = 0;
    for (auto _ : state) {
        std::string out;
        if (!Run({LUMENFRAME_DRAW_ONCE, path, "444", "532"}, &out)) state.SkipWithError("process failed");
        kib = std::atol(out.c_str());
    }
    state.counters["peak_growth_MiB"] = static_cast<double>(kib) / 1024.0;
    state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(BM_PeakMemory)
    ->Arg(0)->Arg(2)->Arg(4)->Arg(5)->Arg(7)->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
