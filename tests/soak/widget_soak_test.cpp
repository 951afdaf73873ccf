// The real widget library rotating 10,000 times on the virtual clock over the device's
// own assets and photos (plus a camera-sized one), hosted as the home screen hosts it.
// Every change must paint exactly what the same picture painted on the first round, and
// the resident set must stay flat after the warm-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/device/device_controls.h"
#include "emulator/phone/setup/device_setup.h"
#include "emulator/shell/widget_host/widget_host_piece.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "store/home_cell.h"
#include "tests/common/test_env.h"
#include "tests/soak/soak_probe.h"
#include "tests/widget/widget_files.h"

namespace {

// Hosts the widget library in a plain window, steps the virtual clock one change at a time and
// hashes the tile after each step. The first five hashes, one for each configured picture, become
// the reference for all later rounds, so the comparison relies on the pictures coming in a fixed
// order and on one change for each step. The resident set is sampled along the way and judged from
// the end of the warm-up.
constexpr int kChanges = 10000;
constexpr int kWarmUp = 500;

// FNV-1a over the tile's pixels on screen.
uint64_t TileHash(const Surface& s, const RECT& tile) {
    // Each step folds in the whole value of a pixel, not single bytes. The order counts, so the
    // same colours in other places generally give another hash. The right and bottom edges are
    // exclusive.
    uint64_t h = 1469598103934665603ull;
    for (int y = tile.top; y < tile.bottom; ++y)
        for (int x = tile.left; x < tile.right; ++x) {
            h ^= s.Pixel(x, y);
            h *= 1099511628211ull;
        }
    return h;
}

TEST(WidgetSoak, TenThousandChangesPaintTheSameAndKeepMemoryFlat) {
    emu::test::TestScreen screen;
    testenv::TempDeviceRoot root;
    const long startKb = soak::ResidentKb();

    // The device as the phone prepares it: the library, bg.png, frame.png, sample photos.
    emu::Deliverables files;
    files.widgetLibrary = LUMENFRAME_DLL;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(emu::DeviceSetup::Prepare(files, &warnings, &error)) << error;
    ASSERT_TRUE(widgettest::WriteJpeg(root.Host("Disk/photo/camera.jpg"), 4032, 3024, 85,
                                      [](int x, int y) {
                                          return static_cast<uint32_t>((x / 16) * 0x010203 ^
                                                                       (y / 12) * 0x030201);
                                      }));
    widgettest::Settings s;
    s.xGrid = 3;
    s.yGrid = 3;
    s.inflate = 8;
    // Paired with Advance(1000) in the loop: each step has to bring exactly one change, or the
    // index i % count would point at the wrong picture.
    s.period = 1;
    s.paths = {u"\\Disk\\photo\\sunset.jpg", u"\\Disk\\photo\\forest.jpg",
               u"\\Disk\\photo\\meadow.png", u"\\Disk\\photo\\night.jpg",
               u"\\Disk\\photo\\camera.jpg"};
    s.phones = {u"10086", u"", u"", u"", u""};
    ASSERT_TRUE(widgettest::WriteSettings(root.Path(), s));
    // Fixed before the widget starts, so that random choices repeat from run to run; the seed is
    // released after the loop.
    emu::SetFixedRandomSeed(7);

    CMzWndEx host;
    host.Create(0, 30, 480, 690);
    host.Show(true, false);
    emu::WidgetHostPiece piece(&host);
    ASSERT_EQ(piece.Start(u"\\widgets\\photo\\Lumenframe.dll", 8, 0),
              emu::WidgetHostPiece::Result::Started);
    screen.RunUntilIdle();
    // The host window's top is at 30 and the widget starts at (8, 0) in it, hence (8, 30) on
    // screen; the size is the 3 by 3 grid set above.
    const RECT tile = {8, 30, 8 + 3 * kCellWidth, 30 + 3 * kCellHeight};
    const size_t count = s.paths.size();

    std::vector<uint64_t> firstRound;
    long warmKb = -1, peakKb = 0;
    int mismatches = 0, firstMismatch = -1;
    soak::Stopwatch clock;
    double warmSeconds = 0;
    for (int i = 0; i < kChanges; ++i) {
        screen.Advance(1000);
        const uint64_t h = TileHash(screen.Pixels(), tile);
        // With five pictures, changes 0 to 4 fill the reference; change 5 is then held against
        // entry 0 and change 12 against entry 2.
        if (firstRound.size() < count) {
            firstRound.push_back(h);
        } else if (h != firstRound[static_cast<size_t>(i) % count]) {
            // Remembers only the first deviation, while the count goes on for the report.
            if (mismatches++ == 0) firstMismatch = i;
        }
        if (i + 1 == kWarmUp) {
            warmKb = soak::ResidentKb();
            warmSeconds = clock.Seconds();
        }
        if ((i + 1) % 1000 == 0) {
            const long kb = soak::ResidentKb();
            peakKb = std::max(peakKb, kb);
            std::printf("  %5d changes: RSS %ld KiB, %.1f s\n", i + 1, kb, clock.Seconds());
            std::fflush(stdout);
        }
    }
    const long endKb = soak::ResidentKb();
    const double seconds = clock.Seconds();
    // Stopped after the last memory reading, so the end figure, like the warm-up one, is taken
    // with the widget running.
    piece.Stop();
    emu::SetFixedRandomSeed(std::nullopt);

    // Each picture of the round painted something of its own.
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a + 1; b < count; ++b) EXPECT_NE(firstRound[a], firstRound[b]) << a << " " << b;
    EXPECT_EQ(mismatches, 0) << "first at change " << firstMismatch;
    EXPECT_TRUE(screen.Errors().empty());
    ASSERT_GT(warmKb, 0);
    // The time for each change covers the 9500 after the warm-up, while the total covers the whole
    // loop.
    std::printf("widget soak: %d changes in %.1f s (%.2f ms each); RSS start %ld KiB, after %d "
                "changes %ld KiB, peak %ld KiB, end %ld KiB (%+ld KiB since the warm-up)\n",
                kChanges, seconds, 1000.0 * (seconds - warmSeconds) / (kChanges - kWarmUp),
                startKb, kWarmUp, warmKb, peakKb, endKb, endKb - warmKb);
    RecordProperty("rss_start_kb", static_cast<int>(startKb));
    RecordProperty("rss_warm_kb", static_cast<int>(warmKb));
    RecordProperty("rss_end_kb", static_cast<int>(endKb));
    // 4096 KiB over 9500 changes is about 441 bytes each, so even half a KiB kept at every change
    // (4750 KiB) fails.
    EXPECT_LE(endKb - warmKb, soak::kAllowedGrowthKb);
}

}  // namespace
