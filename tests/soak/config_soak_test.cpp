// The settings program's picture list opened and closed 200 times from its main window,
// in-process on the test screen, over real photos: every opening shows every row with its
// thumbnail, nothing is saved, and the resident set stays flat after the warm-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/main_wnd.h"
#include "config/photo_list_wnd.h"
#include "emulator/phone/setup/device_setup.h"
#include "tests/config/config_fixture.h"
#include "tests/soak/soak_probe.h"
#include "tests/widget/widget_files.h"

namespace {

// Repeatedly taps from the main window into the picture list and back, on a device root filled
// with four sample photos and eight camera-sized JPEGs. A callback registered before each opening
// tap inspects the front window, draws it and taps the button that leads back. The settings bytes
// taken before the first window are compared with the file at the end. Memory is judged between
// the end of the warm-up and the end of the run, so what the first openings load once does not
// count as growth.
constexpr int kOpenings = 200;
constexpr int kWarmUp = 20;

class ConfigSoak : public configtest::ConfigTest {};

TEST_F(ConfigSoak, PictureListOpenedTwoHundredTimesKeepsMemoryFlat) {
    const long startKb = soak::ResidentKb();
    // The phone's set-up paints its sample photos only into a \Disk\photo it makes itself.
    std::filesystem::remove_all(Host("Disk/photo"));
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(emu::DeviceSetup::Prepare(emu::Deliverables{}, &warnings, &error)) << error;
    std::vector<std::u16string> paths = {u"\\Disk\\photo\\sunset.jpg", u"\\Disk\\photo\\forest.jpg",
                                         u"\\Disk\\photo\\meadow.png", u"\\Disk\\photo\\night.jpg"};
    // Camera-sized ones too, and more rows than the window shows at once.
    for (int i = 0; i < 8; ++i) {
        const std::string name = "cam" + std::to_string(i) + ".jpg";
        // Even numbers give landscape 4032x3024 pictures and odd ones portrait 3024x4032, so both
        // orientations go through the thumbnail path.
        ASSERT_TRUE(widgettest::WriteJpeg(Host("Disk/photo/" + name), i % 2 ? 3024 : 4032,
                                          i % 2 ? 4032 : 3024, 85, [i](int x, int y) {
                                              // The colour changes every 8 pixels each way, and i
                                              // shifts the pattern so that the files differ from
                                              // one another.
                                              return static_cast<uint32_t>((x / 8 + i) * 0x010307 ^
                                                                           (y / 8) * 0x070301);
                                          }));
        // Widening char by char is correct here because the names are plain ASCII.
        paths.push_back(u"\\Disk\\photo\\" + std::u16string(name.begin(), name.end()));
    }
    widgettest::Settings s;
    s.paths = paths;
    s.phones.assign(paths.size(), u"13800138000");
    ASSERT_TRUE(widgettest::WriteSettings(m_root.Path(), s));
    // Must follow the write: the shared configuration has to hold the twelve paths before the
    // windows are made.
    g_widgetConfig.Reload();
    const std::string bytes = configtest::ReadBytes(ConfigPath());

    const RECT area = MzGetWorkArea();
    CMainWnd main;
    ASSERT_TRUE(main.Create(area.left, area.top, area.right - area.left, area.bottom - area.top,
                            nullptr, 0, 0, 0));
    main.Show(true, false);
    m_screen.RunUntilIdle();

    long warmKb = -1, peakKb = 0;
    int wrongLists = 0;
    soak::Stopwatch clock;
    double warmSeconds = 0;
    for (int i = 0; i < kOpenings; ++i) {
        // Registered ahead of the opening tap, since this callback is also what leaves the list
        // again.
        m_screen.WhenIdle([&] {
            auto* list = dynamic_cast<CPhotoListWnd*>(m_screen.FrontWindow());
            bool right = list && list->List().GetItemCount() == static_cast<int>(paths.size());
            // Stops at the first row without a thumbnail; a null list or a wrong row count skips
            // the loop altogether.
            for (int r = 0; right && r < list->List().GetItemCount(); ++r)
                right = list->List().GetItem(r)->m_pImage != nullptr;
            // Only the first wrong opening is described in full; later ones just raise the count
            // checked at the end.
            if (!right && wrongLists == 0) {
                std::string why = list ? "rows " + std::to_string(list->List().GetItemCount()) + ", without thumbnail:" : "no list in front";
                for (int r = 0; list && r < list->List().GetItemCount(); ++r)
                    if (!list->List().GetItem(r)->m_pImage) why += " " + std::to_string(r);
                ADD_FAILURE() << "opening " << i << ": " << why;
            }
            wrongLists += !right;
            m_screen.Pixels();  // the list painted
            EXPECT_TRUE(m_screen.TapText(u"返回"));
        });
        ASSERT_TRUE(m_screen.TapText(u"图片列表--->")) << "opening " << i;
        m_screen.RunUntilIdle();
        m_screen.Advance(1000);  // the next tap is not a double-tap
        if (i + 1 == kWarmUp) {
            warmKb = soak::ResidentKb();
            warmSeconds = clock.Seconds();
        }
        if ((i + 1) % 50 == 0) {
            const long kb = soak::ResidentKb();
            // The peak is the highest of the samples taken after 50, 100, 150 and 200 openings,
            // not a continuous maximum.
            peakKb = std::max(peakKb, kb);
            std::printf("  %3d openings: RSS %ld KiB, %.1f s\n", i + 1, kb, clock.Seconds());
            std::fflush(stdout);
        }
    }
    const long endKb = soak::ResidentKb();
    const double seconds = clock.Seconds();

    EXPECT_EQ(wrongLists, 0);
    EXPECT_EQ(configtest::ReadBytes(ConfigPath()), bytes) << "a list left without a change saved";
    // ResidentKb gives -1 when it cannot read the figure, and a growth computed from that would
    // mean nothing.
    ASSERT_GT(warmKb, 0);
    // The time for each opening leaves out the warm-up: it divides by 200 - 20 = 180.
    std::printf("settings soak: %d openings of a %zu-picture list in %.1f s (%.0f ms each); RSS "
                "start %ld KiB, after %d openings %ld KiB, peak %ld KiB, end %ld KiB (%+ld KiB "
                "since the warm-up)\n",
                kOpenings, paths.size(), seconds,
                1000.0 * (seconds - warmSeconds) / (kOpenings - kWarmUp), startKb, kWarmUp, warmKb,
                peakKb, endKb, endKb - warmKb);
    RecordProperty("rss_start_kb", static_cast<int>(startKb));
    RecordProperty("rss_warm_kb", static_cast<int>(warmKb));
    RecordProperty("rss_end_kb", static_cast<int>(endKb));
    // The allowance is 4096 KiB over 180 openings, so a steady 23 KiB kept by each one (4140 KiB)
    // fails.
    EXPECT_LE(endKb - warmKb, soak::kAllowedGrowthKb);
}

}  // namespace
