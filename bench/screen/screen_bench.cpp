// What the screen server does per frame and per waitfor step: composing the screen from
// the windows of several apps, and searching the latest control trees for a text.
#include <benchmark/benchmark.h>

#include <string>

#include "emulator/protocol/control_texts.h"
#include "emulator/protocol/protocol.h"
#include "emulator/screen/screen.h"
#include "emulator/screen/screen_window.h"

namespace {

std::unique_ptr<emu::ScreenWindow> MakeWindow(RECT rect, uint32_t argb) {
    auto w = std::make_unique<emu::ScreenWindow>();
    w->rect = rect;
    w->visible = true;
    w->presented = true;
    w->width = rect.right - rect.left;
    w->height = rect.bottom - rect.top;
    w->pixels.assign(size_t(w->width) * w->height, argb);
    return w;
}

// The home screen, the settings program over it, and a translucent pop-up shade.
void BM_ComposeThreeWindows(benchmark::State& state) {
    emu::WindowStack stack;
    stack.Create(MakeWindow({0, 30, 480, 720}, 0xFF3D5A80));
    stack.Create(MakeWindow({0, 30, 480, 720}, 0xFFF2F2F7));
    stack.Create(MakeWindow({0, 30, 480, 720}, 0x80000000));
    emu::Screen screen;
    emu::PhoneStatus status;
    for (auto _ : state) {
        screen.Compose(stack, status);
        benchmark::DoNotOptimize(screen.Pixels().Pixels());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeThreeWindows)->Unit(benchmark::kMicrosecond);

// A picture list of N rows, two texts each, searched for a text it does not hold.
std::string PictureListJson(int64_t rows) {
    std::string json = "[{\"type\": \"UiListEx\", \"rect\": [0, 30, 480, 625], \"texts\": [";
    for (int64_t i = 0; i < rows; ++i)
        json += std::string(i ? ", " : "") + "\"1380013800" + std::to_string(i) +
                "\", \"\\\\Disk\\\\photo\\\\picture" + std::to_string(i) + ".jpg\"";
    json += "]}]";
    return json;
}

// As waitfor looks at a window each time: its places read from the tree, each matched.
void BM_SearchControlTexts(benchmark::State& state) {
    auto tree = emu::ControlTree::Parse(PictureListJson(state.range(0)));
    for (auto _ : state) {
        emu::ControlTexts controls(*tree);
        bool found = false;
        for (const auto& spot : controls.Spots()) found |= controls.Shows(spot, "nowhere");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchControlTexts)->Arg(10)->Arg(200)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Parsing the control tree an app sends with a frame: a settings form, and a picture list
// of the 100,000 rows a settings file can hold, with what the server keeps of it.
void BM_ParseControlTree(benchmark::State& state) {
    std::string json = "[";
    for (int i = 0; i < 40; ++i)
        json += std::string(i ? ", " : "") + "{\"type\": \"UiSingleLineEdit\", \"id\": " +
                std::to_string(i) + ", \"rect\": [40, 82, 400, 48], \"texts\": [\"3\", \"宽度格数\"], \"enabled\": true}";
    json += "]";
    for (auto _ : state) benchmark::DoNotOptimize(emu::ControlTree::Parse(json));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
}
BENCHMARK(BM_ParseControlTree)->Unit(benchmark::kMicrosecond);

void BM_ParsePictureListTree(benchmark::State& state) {
    const std::string json = PictureListJson(state.range(0));
    size_t held = 0;
    for (auto _ : state) {
        auto tree = emu::ControlTree::Parse(json);
        held = tree ? tree->Bytes() : 0;
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(json.size()));
    state.counters["json_mb"] = double(json.size()) / (1 << 20);
    state.counters["tree_mb"] = double(held) / (1 << 20);
}
BENCHMARK(BM_ParsePictureListTree)->Arg(100000)->Unit(benchmark::kMillisecond);

// A whole frame through the protocol: written by the app, read back by the server (in
// place). The floor beside it copies the pixels once into a new buffer, which writing any
// message must do at least.
void BM_PresentFullFrameThroughTheProtocol(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(480) * 690 * 4, 0x5A);
    const std::string controls(2000, ' ');
    namespace proto = emu::screenproto;
    for (auto _ : state) {
        auto bytes = proto::Encode(proto::Present{0x10000, 480, 690, 0, 0, 480, 690, pixels,
                                                  "[" + controls + "]"});
        proto::Present m;
        bool ok = proto::Decode(std::span(bytes).subspan(8), &m);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(m.pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_PresentFullFrameThroughTheProtocol)->Unit(benchmark::kMicrosecond);

void BM_PresentFullFrameFloor(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(480) * 690 * 4, 0x5A);
    for (auto _ : state) {
        std::vector<uint8_t> wire(pixels);
        benchmark::DoNotOptimize(wire.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_PresentFullFrameFloor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
