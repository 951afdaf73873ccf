// The cost of a frame (paint of a full window, present to the in-process screen with its
// control tree) and of the message loop's timer dispatch.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "platform/toolkit/win_api.h"

namespace {

class Tile : public UiWin {
public:
    void PaintWin(HDC hdc, RECT* rc) override { hdc->FillRect(*rc, 0xFF3070C0); }
    int OnTimer(UINT_PTR) override { return 0; }
};

// A work-area window with a 4 x 8 grid of tiles.
struct Scene {
    emu::test::TestScreen screen;
    CMzWndEx wnd;
    std::vector<std::unique_ptr<Tile>> tiles;
    Scene() {
        wnd.Create(0, 52, 480, 668);
        for (int i = 0; i < 32; ++i) {
            auto t = std::make_unique<Tile>();
            t->SetPos((i % 4) * 120 + 4, (i / 4) * 80 + 4, 112, 72);
            t->SetText(u"照片");
            wnd.AddUiWin(t.get());
            tiles.push_back(std::move(t));
        }
        wnd.Show();
        screen.RunUntilIdle();
    }
};

void BM_FullWindowFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.wnd.Invalidate(nullptr, FALSE);
        scene.wnd.UpdateWindow();
    }
}
BENCHMARK(BM_FullWindowFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposeScreen(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.screen.Screen().Compose().Pixel(1, 1));
}
BENCHMARK(BM_ComposeScreen)->Unit(benchmark::kMicrosecond);

// One second of virtual time with ten 10 ms timers: 1000 ticks, each to 32 controls.
void BM_TimerTicks(benchmark::State& state) {
    Scene scene;
    for (int id = 1; id <= 10; ++id) SetTimer(scene.wnd.m_hWnd, id, 10, nullptr);
    for (auto _ : state) scene.screen.Advance(1000);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TimerTicks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
