// Truncated, corrupt, oversized and empty files fail cleanly.
#include <gtest/gtest.h>

#include "tests/imaging/imaging_fixture.h"

using testimg::Bytes;

namespace {

uint32_t Noise(int x, int y) {
    uint32_t v = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
    return 0xFF000000u | (v & 0xFFFFFF);
}

void Be32(Bytes& b, size_t at, uint32_t v) {
    b[at] = v >> 24, b[at + 1] = v >> 16, b[at + 2] = v >> 8, b[at + 3] = v;
}

}  // namespace

// No proper prefix of a file passes the load's structure check (a GIF may lose its
// trailer); every one is also drawn without crashing.
TEST_F(ImagingTest, EveryTruncationIsRefusedAtLoad) {
    const struct {
        const char* name;
        Bytes bytes;
        size_t keepable;  // trailing bytes that may be missing
    } cases[] = {
        {"jpeg", testimg::MakeJpeg(24, 16, Noise), 0},
        {"png", testimg::MakePng(24, 16, Noise), 0},
        {"bmp", testimg::MakeBmp(24, 16, Noise, 24), 0},
        {"bmp rle", testimg::MakeBmp(24, 16, Noise, 8, true), 2},
        {"gif", testimg::MakeGif(24, 16, Noise), 1},
        {"webp", testimg::MakeWebP(24, 16, Noise, false), 0},
    };
    for (const auto& c : cases) {
        const std::filesystem::path p = m_dir / "cut";
        for (size_t n = 0; n + c.keepable < c.bytes.size(); ++n) {
            testimg::WriteFile(p, Bytes(c.bytes.begin(), c.bytes.begin() + n));
            ImagingHelper image;
            std::u16string text = testimg::PathText(p);
            int loaded = image.LoadImageW(text.c_str(), true, true, true);
            // RLE bitmaps carry no length: a cut in the pixel runs shows at Draw.
            if (std::string(c.name) != "bmp rle") {
                EXPECT_EQ(loaded, 0) << c.name << " cut at " << n;
            }
            Surface s(8, 8);
            RECT r = {0, 0, 8, 8};
            image.Draw(&s, &r, true, true);
        }
    }
}

TEST_F(ImagingTest, OversizedDimensionsAreRefusedBeforeAllocating) {
    // PNG claiming 10000 x 10000 (100 Mpixel), with a correct IHDR CRC.
    Bytes png = testimg::MakePng(8, 8, Noise);
    Be32(png, 16, 10000);
    Be32(png, 20, 10000);
    Be32(png, 29, (testimg::Crc32(png.data() + 12, 17)));
    // JPEG claiming 65000 x 65000 in its frame header.
    Bytes jpeg = testimg::MakeJpeg(8, 8, Noise);
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xFD, jpeg[i + 6] = 0xE8, jpeg[i + 7] = 0xFD, jpeg[i + 8] = 0xE8;
            break;
        }
    // BMP claiming 2^31 - 1 pixels across.
    Bytes bmp = testimg::MakeBmp(8, 8, Noise, 24);
    bmp[18] = 0xFF, bmp[19] = 0xFF, bmp[20] = 0xFF, bmp[21] = 0x7F;
    // GIF with a 65535 x 65535 logical screen.
    Bytes gif = testimg::MakeGif(8, 8, Noise);
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;

    for (const Bytes* b : {&png, &jpeg, &bmp, &gif}) {
        ImagingHelper image;
        EXPECT_EQ(LoadBytes(image, *b), 0);
    }
}

TEST_F(ImagingTest, EmptyUnknownAndTwelveBitFilesAreRefused) {
    Bytes jpeg = testimg::MakeJpeg(16, 16, Noise);
    Bytes twelveBit = jpeg;
    for (size_t i = 2; i + 4 < twelveBit.size(); ++i)
        if (twelveBit[i] == 0xFF && twelveBit[i + 1] == 0xC0) {
            twelveBit[i + 4] = 12;  // sample precision
            break;
        }
    Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'};
    for (const Bytes& b : {Bytes{}, text, twelveBit}) {
        ImagingHelper image;
        EXPECT_EQ(LoadBytes(image, b), 0);
    }
    ImagingHelper folder;
    EXPECT_EQ(Load(folder, m_dir), 0);
}

// Faults inside compressed data pass the structure check and show at Draw.
TEST_F(ImagingTest, CorruptCompressedDataDrawsNothing) {
    Bytes jpeg = testimg::MakeJpeg(64, 64, Noise);
    // Scan data cut short yet ended properly: libjpeg warns of a premature end.
    Bytes shortScan(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3));
    shortScan.push_back(0xFF);
    shortScan.push_back(0xD9);

    // PNG whose deflate stream is garbage under a valid CRC.
    Bytes png = testimg::MakePng(64, 64, Noise);
    size_t idat = 8;
    while (std::string(png.begin() + idat + 4, png.begin() + idat + 8) != "IDAT")
        idat += 12 + (png[idat] << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3]);
    const uint32_t length = png[idat] << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3];
    for (uint32_t i = 2; i < length; ++i) png[idat + 8 + i] = static_cast<uint8_t>(i * 37);
    Be32(png, idat + 8 + length, (testimg::Crc32(png.data() + idat + 4, length + 4)));

    for (const Bytes* b : {&shortScan, &png}) {
        ImagingHelper image;
        ASSERT_EQ(LoadBytes(image, *b), 1);
        Surface s(32, 32);
        s.Clear(0xFFFFFFFF);
        RECT r = {0, 0, 32, 32};
        EXPECT_EQ(image.Draw(&s, &r, true, true), 0);
        EXPECT_EQ(s.Pixel(16, 16), 0xFFFFFFFFu);
        EXPECT_EQ(image.GetDC(), nullptr);
    }
}
