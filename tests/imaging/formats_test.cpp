// Every format and variant is told by content and decodes to the right pixels.
#include <gtest/gtest.h>

#include "emulator/gfx/jpeg_writer.h"
#include "tests/common/pixel_check.h"
#include "tests/imaging/imaging_fixture.h"

using testimg::Bytes;

namespace {

// Eight vertical bars of distinct colours, the pattern every variant must reproduce.
uint32_t Bars(int x, int) {
    static const uint32_t kColors[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                        0xFF000000, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    return kColors[(x / 8) % 8];
}

uint32_t Grey(uint32_t c) {
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    uint32_t v = (r * 299 + g * 587 + b * 114) / 1000;
    return 0xFF000000u | v << 16 | v << 8 | v;
}

}  // namespace

// x265, the HEVC encoder the HEIC test uses to make its file, keeps a global buffer.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265\n"; }

TEST_F(ImagingTest, EveryVariantDecodesItsPixels) {
    testimg::JpegOptions progressive, arithmetic, grey, cmyk;
    progressive.progressive = true;
    arithmetic.arithmetic = true;
    grey.grey = true;
    cmyk.cmyk = true;
    const struct {
        const char* name;
        Bytes bytes;
        int tolerance;
        bool grey;
    } cases[] = {
        {"baseline jpeg", testimg::MakeJpeg(64, 32, Bars), 12, false},
        {"progressive jpeg", testimg::MakeJpeg(64, 32, Bars, progressive), 12, false},
        {"arithmetic jpeg", testimg::MakeJpeg(64, 32, Bars, arithmetic), 12, false},
        {"greyscale jpeg", testimg::MakeJpeg(64, 32, Bars, grey), 6, true},
        {"cmyk jpeg", testimg::MakeJpeg(64, 32, Bars, cmyk), 16, false},
        {"png", testimg::MakePng(64, 32, Bars), 0, false},
        {"bmp 4-bit", testimg::MakeBmp(64, 32, Bars, 4), 0, false},
        {"bmp 8-bit", testimg::MakeBmp(64, 32, Bars, 8), 0, false},
        {"bmp 24-bit", testimg::MakeBmp(64, 32, Bars, 24), 0, false},
        {"bmp 32-bit bit fields", testimg::MakeBmp(64, 32, Bars, 32), 0, false},
        {"bmp rle8", testimg::MakeBmp(64, 32, Bars, 8, true), 0, false},
        {"bmp rle4", testimg::MakeBmp(64, 32, Bars, 4, true), 0, false},
        {"gif", testimg::MakeGif(64, 32, Bars), 0, false},
        {"webp lossless", testimg::MakeWebP(64, 32, Bars, true), 0, false},
        {"webp lossy", testimg::MakeWebP(64, 32, Bars, false), 40, false},
    };
    for (const auto& c : cases) {
        ImagingHelper image;
        // A misleading name: the format is told by content.
        ASSERT_EQ(LoadBytes(image, c.bytes, "picture.dat"), 1) << c.name;
        EXPECT_EQ(image.GetImageWidth(), 64) << c.name;
        EXPECT_EQ(image.GetImageHeight(), 32) << c.name;
        Surface* s = image.GetDC();
        ASSERT_NE(s, nullptr) << c.name;
        // The middle of each bar, on the middle row.
        EXPECT_TRUE(pixelcheck::RegionFollows(
            *s, {4, 16, 64, 17},
            [&c](int x, int) { return c.grey ? Grey(Bars(x + 4, 0)) : Bars(x + 4, 0); }, c.name,
            {c.tolerance, 8}));
    }
}

TEST_F(ImagingTest, OneBitBmpAndGifTransparency) {
    ImagingHelper mono;
    ASSERT_EQ(LoadBytes(mono, testimg::MakeBmp(33, 7, [](int x, int) {
                  return x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
              }, 1)), 1);
    Surface* s = mono.GetDC();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(pixelcheck::RegionFollows(
        *s, {0, 0, 33, 7}, [](int x, int) { return x % 2 ? 0xFFFFFFFFu : 0xFF000000u; },
        "one-bit bmp"));

    // Index 0 (the first colour met, red) is transparent.
    ImagingHelper gif;
    ASSERT_EQ(LoadBytes(gif, testimg::MakeGif(16, 16, [](int x, int) {
                  return x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
              }, 0), "t.gif"), 1);
    Surface* g = gif.GetDC();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(pixelcheck::RegionFollows(
        *g, {0, 0, 16, 16}, [](int x, int) { return x < 8 ? 0u : 0xFF0000FFu; },
        "gif with a transparent index"));
}

// Stored 32 x 64 with the orientation "rotate 90 clockwise" (irot/imir): upright it is
// 64 x 32, red on the left, blue on the right. One with alpha keeps it, premultiplied; one
// of 10 bits a sample shows its greys.
TEST_F(ImagingTest, HeicIsDecodedUprightWithItsAlpha) {
    if (!testimg::CanMakeHeic()) GTEST_SKIP() << "libheif has no HEVC encoder or decoder here";
    testimg::HeicOptions rotated;
    rotated.orientation = 6;
    // Turned clockwise for display, the stored bottom becomes the left.
    const std::filesystem::path p = Write("photo.heic", testimg::MakeHeic(32, 64, [](int, int y) {
        return y >= 32 ? 0xFFFF0000u : 0xFF0000FFu;
    }, rotated));
    ImagingHelper image;
    ASSERT_EQ(Load(image, p), 1);
    EXPECT_EQ(image.GetImageWidth(), 64);
    EXPECT_EQ(image.GetImageHeight(), 32);
    Surface s(64, 32);
    RECT r = {0, 0, 64, 32};
    ASSERT_EQ(image.Draw(&s, &r, true, true), 1);
    EXPECT_TRUE(pixelcheck::PixelIs(s, 8, 16, 0xFFFF0000, "heic left", 30));
    EXPECT_TRUE(pixelcheck::PixelIs(s, 56, 16, 0xFF0000FF, "heic right", 30));

    // HEIF's transformations belong to its image: applied even when orientation is not.
    ImagingHelper plain;
    ASSERT_EQ(Load(plain, p, false), 1);
    EXPECT_EQ(plain.GetImageWidth(), 64);
    EXPECT_EQ(plain.GetImageHeight(), 32);

    // Opaque green on the left, transparent on the right, drawn over white and shrunk.
    testimg::HeicOptions alpha;
    alpha.alpha = true;
    ImagingHelper clear;
    ASSERT_EQ(LoadBytes(clear, testimg::MakeHeic(64, 64, [](int x, int) {
                  return x < 32 ? 0xFF00C000u : 0x00000000u;
              }, alpha), "clear.heic"), 1);
    Surface white(32, 32);
    white.Clear(0xFFFFFFFF);
    RECT half = {0, 0, 32, 32};
    ASSERT_EQ(clear.Draw(&white, &half, true, false), 1);
    EXPECT_TRUE(pixelcheck::PixelIs(white, 6, 16, 0xFF00C000, "opaque half", 30));
    EXPECT_TRUE(pixelcheck::PixelIs(white, 26, 16, 0xFFFFFFFF, "transparent half", 30));
    Surface* full = clear.GetDC();
    ASSERT_NE(full, nullptr);
    EXPECT_LT(full->Pixel(56, 32) >> 24, 30u) << "alpha kept at full size";

    // Ten bits a sample (libheif's planes of 16-bit samples) come out as 8.
    testimg::HeicOptions ten;
    ten.tenBit = true;
    ImagingHelper deep;
    ASSERT_EQ(LoadBytes(deep, testimg::MakeHeic(64, 32, [](int x, int) {
                  return x < 32 ? 0xFF404040u : 0xFFC0C0C0u;
              }, ten), "deep.heic"), 1);
    for (RECT rect : {RECT{0, 0, 64, 32}, RECT{0, 0, 32, 16}}) {
        Surface grey(rect.right, rect.bottom);
        ASSERT_EQ(deep.Draw(&grey, &rect, false, false), 1);
        EXPECT_TRUE(pixelcheck::PixelIs(grey, rect.right / 8, rect.bottom / 2, 0xFF404040, "10-bit dark", 8));
        EXPECT_TRUE(pixelcheck::PixelIs(grey, rect.right * 7 / 8, rect.bottom / 2, 0xFFC0C0C0, "10-bit light", 8));
    }
}

// The phone's set-up writes its sample photos with this writer: a failure is a false
// return, never the end of the process, and leaves no file behind.
TEST_F(ImagingTest, JpegWriterFailsWithoutEndingTheProcess) {
    const emu::JpegRowSource bars = [](int, uint32_t* row) {
        for (int x = 0; x < 70000; ++x) row[x] = Bars(x, 0);
    };
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(emu::EncodeJpeg(70000, 1, bars, {}, out)) << "past the format's size limit";
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(emu::EncodeJpeg(0, 4, bars, {}, out));

    const std::filesystem::path big = m_dir / "big.jpg";
    EXPECT_FALSE(emu::WriteJpegFile(big.string(), 70000, 1, bars, {}));
    EXPECT_FALSE(std::filesystem::exists(big));
    const emu::JpegRowSource small = [](int, uint32_t* row) { std::fill(row, row + 8, 0xFF808080u); };
    EXPECT_FALSE(emu::WriteJpegFile((m_dir / "no-such-folder" / "a.jpg").string(), 8, 8, small, {}));
    EXPECT_FALSE(emu::SaveSurfaceJpeg(Surface(), (m_dir / "empty.jpg").string()));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "empty.jpg"));

    // And it still works after the failures: the bars come back.
    Surface s(64, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) s.Pixels()[y * s.Stride() + x] = Bars(x, y);
    ASSERT_TRUE(emu::SaveSurfaceJpeg(s, (m_dir / "bars.jpg").string(), 95));
    ImagingHelper helper;
    ASSERT_EQ(Load(helper, m_dir / "bars.jpg"), 1);
    EXPECT_EQ(helper.GetImageWidth(), 64);
    Surface* back = helper.GetDC();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(pixelcheck::RegionFollows(
        *back, {4, 4, 64, 5}, [](int x, int) { return Bars(x + 4, 0); }, "bars written back",
        {16, 8}));
}
