// The real widget library, hosted as the home screen hosts it, while the photo on show is
// broken, deleted or replaced on the device: the next change of picture paints what the
// file holds now (the bare background for a file that does not decode) and never crashes
// or keeps showing the old photo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "emulator/shell/widget_host/widget_host_piece.h"
#include "emulator/toolkit/test_screen.h"
#include "platform/toolkit/mz_wnd.h"
#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"
#include "tests/widget/widget_files.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBackground = 0xFF203040;
constexpr uint32_t kRed = 0xFFD02020;
constexpr uint32_t kGreen = 0xFF20C040;
constexpr uint32_t kBlue = 0xFF2040D0;
constexpr uint32_t kYellow = 0xFFE0D030;

// The 2 x 2 tile at (8, 16); its picture area (212 x 256) starts 10 pixels in.
constexpr int kTileX = 8, kTileY = 16;
constexpr int kAreaX = kTileX + 10, kAreaY = kTileY + 10, kAreaW = 212, kAreaH = 256;

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What happens to the photo on show, and what the tile must show after the next change.
struct PhotoFault {
    const char* name;
    void (*apply)(const fs::path& photo);
    uint32_t colour;  // kBackground: nothing of any photo
    RECT fitted;      // where the new photo goes in the picture area (unused for kBackground)
    int tolerance;
};

// Named in test listings by its name alone.
void PrintTo(const PhotoFault& f, std::ostream* os) { *os << f.name; }

const PhotoFault kFaults[] = {
    {"garbage_after_signature",
     [](const fs::path& p) {
         std::string bytes = ReadBytes(p);
         for (size_t i = 8; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + 11);
         WriteBytes(p, bytes);
     },
     kBackground, {}, 3},
    {"cut_in_the_middle",
     [](const fs::path& p) {
         const std::string bytes = ReadBytes(p);
         WriteBytes(p, bytes.substr(0, bytes.size() / 2));
     },
     kBackground, {}, 3},
    // A camera's photo whose copy stopped part way: the decoder's warning counts as damage.
    {"jpeg_cut_in_the_middle",
     [](const fs::path& p) {
         widgettest::WriteJpeg(p, 1600, 800, 90,
                               [](int x, int y) { return static_cast<uint32_t>(x * 7 ^ y * 13); });
         const std::string bytes = ReadBytes(p);
         WriteBytes(p, bytes.substr(0, bytes.size() * 3 / 5));
     },
     kBackground, {}, 3},
    {"emptied", [](const fs::path& p) { WriteBytes(p, ""); }, kBackground, {}, 3},
    {"text_in_place_of_the_image", [](const fs::path& p) { WriteBytes(p, "not a picture\r\n"); },
     kBackground, {}, 3},
    {"deleted", [](const fs::path& p) { fs::remove(p); }, kBackground, {}, 3},
    // A bigger photo of another shape and colour under the same name.
    {"replaced_by_a_wide_jpeg",
     [](const fs::path& p) {
         widgettest::WriteJpeg(p, 1600, 800, 95, [](int, int) { return kBlue & 0xFFFFFF; });
     },
     kBlue, {0, 75, 212, 181}, 8},
    {"replaced_by_a_tall_png",
     [](const fs::path& p) { widgettest::WriteSolidPng(p, 600, 1200, kYellow); },
     kYellow, {42, 0, 170, 256}, 3},
};

class PhotoFaultTest : public ::testing::TestWithParam<PhotoFault> {
protected:
    void SetUp() override {
        fs::copy_file(LUMENFRAME_DLL, m_root.Host("widgets/photo/Lumenframe.dll"));
        ASSERT_TRUE(widgettest::WriteSolidPng(m_root.Host("widgets/photo/bg.png"), 444, 532,
                                              kBackground));
        m_host.Create(0, 0, 480, 720);
        m_host.Show(true, false);
    }
    void TearDown() override {
        m_piece.Stop();
        for (const std::string& e : m_screen.Errors()) ADD_FAILURE() << "screen: " << e;
    }
    // Writes the settings for these photos (no automatic change unless period) and hosts
    // the library's widget.
    void Host(const std::vector<std::u16string>& paths, int period = 0) {
        widgettest::Settings s;
        s.period = period;
        s.paths = paths;
        ASSERT_TRUE(widgettest::WriteSettings(m_root.Path(), s));
        ASSERT_EQ(m_piece.Start(u"\\widgets\\photo\\Lumenframe.dll", kTileX, kTileY),
                  emu::WidgetHostPiece::Result::Started);
        m_screen.RunUntilIdle();
    }
    // A double-tap away from the settings corner: the next picture, painted at once.
    void NextPicture() {
        ASSERT_TRUE(m_screen.DoubleTap(kTileX + 150, kTileY + 150));
        m_screen.Advance(1000);  // so that the next double-tap is not taken for a third tap
    }
    uint32_t AreaPixel(int x, int y) { return m_screen.Pixel(kAreaX + x, kAreaY + y); }
    // The screen pixel at (x, y) of the picture area is `colour`.
    ::testing::AssertionResult AreaAt(int x, int y, uint32_t colour, int tolerance) {
        return pixelcheck::PixelIs(m_screen.Pixels(), kAreaX + x, kAreaY + y, colour,
                                   "area at " + std::to_string(x) + "," + std::to_string(y),
                                   tolerance);
    }

    // Every 8th pixel of the picture area is `colour` inside `where` and the background
    // outside it.
    void ExpectArea(uint32_t colour, RECT where, int tolerance, const std::string& label) {
        EXPECT_TRUE(pixelcheck::RegionFollows(
            m_screen.Pixels(), {kAreaX, kAreaY, kAreaX + kAreaW, kAreaY + kAreaH},
            [colour, where](int x, int y) {
                const bool inside = x >= where.left && x < where.right && y >= where.top &&
                                    y < where.bottom;
                return inside ? colour : kBackground;
            },
            label, {tolerance, 8}));
    }

    emu::test::TestScreen m_screen;
    testenv::TempDeviceRoot m_root;
    CMzWndEx m_host;
    emu::WidgetHostPiece m_piece{&m_host};
};

TEST_P(PhotoFaultTest, NextChangeShowsWhatTheFileHoldsNow) {
    const PhotoFault& f = GetParam();
    const fs::path photo = m_root.Host("Disk/photo/shown.png");
    ASSERT_TRUE(widgettest::WriteSolidPng(photo, 64, 48, kRed));
    Host({u"\\Disk\\photo\\shown.png"});
    ExpectArea(kRed, RECT{0, 48, 212, 207}, 3, "shown");

    f.apply(photo);
    // Until the picture changes, the tile keeps what it composed.
    m_host.Invalidate();
    m_screen.RunUntilIdle();
    ExpectArea(kRed, RECT{0, 48, 212, 207}, 3, "kept");

    NextPicture();
    const bool broken = f.colour == kBackground;
    ExpectArea(f.colour, broken ? RECT{0, 0, 0, 0} : f.fitted, f.tolerance, "next");
    if (!broken) {
        // The new photo's own edges, exactly where the fit puts them.
        const RECT& r = f.fitted;
        for (POINT p : {POINT{r.left, r.top}, POINT{r.right - 1, r.bottom - 1},
                        POINT{r.left, r.bottom - 1}, POINT{r.right - 1, r.top}})
            EXPECT_TRUE(AreaAt(p.x, p.y, f.colour, f.tolerance));
        if (r.left > 0) {
            EXPECT_TRUE(AreaAt(r.left - 1, 128, kBackground, 3));
        }
        if (r.right < kAreaW) {
            EXPECT_TRUE(AreaAt(r.right, 128, kBackground, 3));
        }
        if (r.top > 0) {
            EXPECT_TRUE(AreaAt(106, r.top - 1, kBackground, 3));
        }
        if (r.bottom < kAreaH) {
            EXPECT_TRUE(AreaAt(106, r.bottom, kBackground, 3));
        }
    }
    // Another change shows the same again: nothing was left half done.
    NextPicture();
    ExpectArea(f.colour, broken ? RECT{0, 0, 0, 0} : f.fitted, f.tolerance, "again");

    // A good file again: the widget shows it.
    ASSERT_TRUE(widgettest::WriteSolidPng(photo, 48, 64, kGreen));
    NextPicture();
    ExpectArea(kGreen, RECT{10, 0, 202, 256}, 3, "good again");
}

INSTANTIATE_TEST_SUITE_P(Faults, PhotoFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// In rotation on the timer, a photo broken meanwhile gives the bare background on its
// turn and the rotation goes on past it.
TEST_F(PhotoFaultTest, RotationGoesOnPastABrokenPhoto) {
    const fs::path good = m_root.Host("Disk/photo/good.png");
    const fs::path victim = m_root.Host("Disk/photo/victim.png");
    ASSERT_TRUE(widgettest::WriteSolidPng(good, 64, 48, kGreen));
    ASSERT_TRUE(widgettest::WriteSolidPng(victim, 64, 48, kRed));
    Host({u"\\Disk\\photo\\good.png", u"\\Disk\\photo\\victim.png"}, 1);
    auto centre = [&] { return AreaPixel(106, 128); };
    if (Near(centre(), kRed, 3)) m_screen.Advance(1000);
    ASSERT_TRUE(AreaAt(106, 128, kGreen, 3));

    const std::string bytes = ReadBytes(victim);
    WriteBytes(victim, bytes.substr(0, 20));
    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE(testing::Message() << "tick " << tick);
        m_screen.Advance(1000);
        if (tick % 2 == 0)
            ExpectArea(kBackground, RECT{0, 0, 0, 0}, 3, "broken, tick " + std::to_string(tick));
        else
            ExpectArea(kGreen, RECT{0, 48, 212, 207}, 3, "good, tick " + std::to_string(tick));
    }
}

}  // namespace
