// Truncated, corrupt, oversized and empty files fail cleanly.
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "emulator/gfx/bounded_file_reader.h"
#include "emulator/gfx/decoders.h"
#include "tests/common/pixel_check.h"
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
        EXPECT_TRUE(pixelcheck::RegionIs(s, r, 0xFFFFFFFF, "nothing drawn"));
        EXPECT_EQ(image.GetDC(), nullptr);
    }
}

// Every path is a device path: a host path names a file of the device root (none here), and
// anything but a regular file is refused without blocking (a FIFO would hang an open).
TEST_F(ImagingTest, OnlyRegularFilesInsideTheDeviceRootAreRead) {
    const Bytes png = testimg::MakePng(8, 8, Noise);
    Write("a.png", png);
    const testenv::TempFolder outsideDir("lfout");
    const std::filesystem::path outside = outsideDir.Path() / "secret.png";
    testimg::WriteFile(outside, png);
    ASSERT_EQ(mkfifo((m_dir / "fifo.jpg").c_str(), 0600), 0);
    std::filesystem::create_directories(m_dir / "folder.png");

    const struct {
        std::u16string path;
        int loaded;
    } cases[] = {
        {u"\\img\\a.png", 1},
        {u"/img/a.png", 1},  // '/' separates device folders too
        {testimg::PathText(outside), 0},
        {u"\\img\\fifo.jpg", 0},
        {u"\\img\\folder.png", 0},
        {u"\\img\\..\\..\\a.png", 0},
    };
    for (const auto& c : cases) {
        ImagingHelper image;
        EXPECT_EQ(image.LoadImageW(c.path.c_str(), true, false, true), c.loaded)
            << std::string(c.path.begin(), c.path.end());
    }
}

namespace {

long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// The growth of this process's peak memory (KiB) while `work` runs in a child of it. The
// child first hands back the heap this process freed (the encoders' buffers, say), which
// its decode could otherwise reuse unseen, and counts from its resident size then.
long PeakGrowthKiB(const std::function<void()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        long growth = -1;
        if (std::ofstream("/proc/self/clear_refs") << "5") {  // the high-water mark from here
            const long before = StatusKiB("VmRSS:");
            work();
            growth = StatusKiB("VmHWM:") - before;
        } else {
            struct rusage before, after;
            getrusage(RUSAGE_SELF, &before);
            work();
            getrusage(RUSAGE_SELF, &after);
            growth = after.ru_maxrss - before.ru_maxrss;
        }
        (void)!write(fds[1], &growth, sizeof growth);
        _exit(0);
    }
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return growth;
}

uint32_t Flat(int, int) { return 0xFF3060A0u; }

}  // namespace

// A small picture at the head of a 3 GiB sparse file: only what the decoder consumes is
// read, so it loads and draws for next to nothing.
TEST_F(ImagingTest, SparseGiantCostsOnlyItsPixels) {
    const Bytes jpeg = testimg::MakeJpeg(64, 48, Noise);
    const std::filesystem::path p = Write("giant.jpg", jpeg);
    ASSERT_EQ(truncate(p.c_str(), 3LL << 30), 0);
    int drawn = -1;
    const long kib = PeakGrowthKiB([&] {
        ImagingHelper image;
        if (Load(image, p) != 1) _exit(1);
        Surface s(32, 24);
        RECT r = {0, 0, 32, 24};
        drawn = image.Draw(&s, &r, true, false);
        if (drawn != 1) _exit(1);
    });
    ASSERT_GE(kib, 0) << "the child failed to load or draw";
    EXPECT_LT(kib, 16 * 1024);
}

// Small files that would cost hundreds of MB are refused, at load where the header shows
// it and otherwise at drawing, within the decode budget.
TEST_F(ImagingTest, DecodeBombsAreRefusedWithinTheBudget) {
    // Progressive 4:4:4 at 4096 x 4096: 96 MiB of coefficients, all held by libjpeg.
    testimg::JpegOptions progressive;
    progressive.progressive = true;
    progressive.fullChroma = true;
    progressive.quality = 50;
    const Bytes jpeg = testimg::MakeJpeg(4096, 4096, Flat, progressive);
    // Interlaced PNG and GIF screens of 8192 x 8192 (256 MiB held whole).
    Bytes png = testimg::MakePng(8, 8, Noise);
    Be32(png, 16, 8192);
    Be32(png, 20, 8192);
    png[28] = 1;  // Adam7
    Be32(png, 29, testimg::Crc32(png.data() + 12, 17));
    Bytes gif = testimg::MakeGif(8, 8, Noise);
    gif[6] = 0x00, gif[7] = 0x20, gif[8] = 0x00, gif[9] = 0x20;
    // A bitmap of 8192 x 8192 whose rows are all there (sparse).
    Bytes bmp = testimg::MakeBmp(8, 8, Noise, 24);
    bmp[18] = 0x00, bmp[19] = 0x20, bmp[22] = 0x00, bmp[23] = 0x20;

    const struct {
        const char* name;
        const Bytes* bytes;
        uint64_t size;  // grown sparse to this size, 0 to keep
        int loaded;
    } cases[] = {
        {"bomb.jpg", &jpeg, 0, 1},
        {"bomb.png", &png, 0, 0},
        {"bomb.gif", &gif, 0, 0},
        {"bomb.bmp", &bmp, 54 + 8192ull * 8192 * 3, 0},
    };
    for (const auto& c : cases) {
        const std::filesystem::path p = Write(c.name, *c.bytes);
        if (c.size) {
            ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(c.size)), 0);
        }
        const long kib = PeakGrowthKiB([&] {
            ImagingHelper image;
            if (Load(image, p) != c.loaded) _exit(1);
            Surface s(444, 444);
            RECT r = {0, 0, 444, 444};
            if (image.Draw(&s, &r, true, false) != 0 || image.GetDC() != nullptr) _exit(1);
        });
        ASSERT_GE(kib, 0) << c.name << ": loaded or drawn against expectation";
        EXPECT_LT(kib, 96 * 1024) << c.name;
    }
}

// HEIC photos much larger than the screen: libheif's image is shrunk row by row into the
// size drawn, never copied at full size, so that a phone's 12 Mpixel photo and a 4500 x 4500
// picture (libheif's image 58 MiB, its working memory near the budget) both show, costing
// no more than libheif's own decode of them.
TEST_F(ImagingTest, LargeHeicShowsWithinTheBudget) {
    if (!testimg::CanMakeHeic()) GTEST_SKIP() << "libheif has no HEVC encoder or decoder here";
    const struct {
        int w, h;
    } cases[] = {{4032, 3024}, {4500, 4500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const int half = c.w / 2;
        const std::filesystem::path p = Write("big.heic", testimg::MakeHeic(c.w, c.h, [half](int x, int) {
            return x < half ? 0xFFE03020u : 0xFF2040E0u;
        }));
        // libheif alone, decoding into the planes the imaging helper asks for.
        const long libheif = PeakGrowthKiB([&] {
            heif_context* ctx = heif_context_alloc();
            heif_image_handle* handle = nullptr;
            heif_image* img = nullptr;
            if (heif_context_read_from_file(ctx, p.c_str(), nullptr).code ||
                heif_context_get_primary_image_handle(ctx, &handle).code ||
                heif_decode_image(handle, &img, heif_colorspace_RGB, heif_chroma_444, nullptr).code)
                _exit(1);
            heif_image_release(img);
            heif_image_handle_release(handle);
            heif_context_free(ctx);
        });
        const long ours = PeakGrowthKiB([&] {
            ImagingHelper image;
            if (Load(image, p) != 1 || image.GetImageWidth() != c.w) _exit(1);
            Surface s(444, 532);
            RECT r = {0, 0, 444, 444 * c.h / c.w};
            if (image.Draw(&s, &r, true, false) != 1) _exit(1);
            const int mid = r.bottom / 2;
            if (testimg::Distance(s.Pixel(100, mid), 0xFFE03020u) > 24 ||
                testimg::Distance(s.Pixel(344, mid), 0xFF2040E0u) > 24)
                _exit(1);
        });
        ASSERT_GE(libheif, 0) << "libheif could not decode it";
        ASSERT_GE(ours, 0) << "not loaded, drawn or shown as it is";
        // A full-size copy would add 46 or 77 MiB; the picture drawn is under 1 MiB. The
        // rest is noise of libheif's decoding threads and their heaps (seen past 4 MiB
        // under qemu on a loaded machine), well below either copy.
        EXPECT_LT(ours, libheif + 16 * 1024);
    }
}

// The work bound: a picture whose decoded samples (pixels x bytes per pixel as stored, at
// least 4) pass 80 MiB is refused by the load, at once, however small its file and however
// little its decode would hold; the largest admitted picture of each depth decodes.
TEST_F(ImagingTest, PicturesNeedingMoreWorkThanTheBoundAreRefusedAtLoad) {
    // Only the header counts for a refusal: a small picture with the header of a large one.
    auto header = [](int w, int h, int depth, int colorType) {
        Bytes png = testimg::MakePngRows(8, 8, depth, colorType, [](int, uint8_t*) {});
        Be32(png, 16, static_cast<uint32_t>(w));
        Be32(png, 20, static_cast<uint32_t>(h));
        Be32(png, 29, testimg::Crc32(png.data() + 12, 17));
        return png;
    };
    // A lossy WebP claiming 5000 x 5000 in its frame header (14 bits a side).
    Bytes webp = testimg::MakeWebP(8, 8, Noise, false);
    webp[26] = 5000 & 0xFF, webp[27] = 5000 >> 8, webp[28] = 5000 & 0xFF, webp[29] = 5000 >> 8;
    const struct {
        const char* name;
        Bytes bytes;
    } refused[] = {
        {"png 8192 x 8192, 16-bit RGB", header(8192, 8192, 16, 2)},
        {"png 8192 x 8192, 16-bit RGBA", header(8192, 8192, 16, 6)},
        {"png 8192 x 8192, 8-bit grey", header(8192, 8192, 8, 0)},
        {"png 8192 x 8192, 1-bit grey", header(8192, 8192, 1, 0)},
        {"png 8192 x 8192, palette", header(8192, 8192, 8, 3)},
        {"png 5120 x 4097, 8-bit RGBA", header(5120, 4097, 8, 6)},
        {"png 4096 x 3414, 16-bit RGB", header(4096, 3414, 16, 2)},
        {"webp 5000 x 5000", webp},
    };
    for (const auto& c : refused) {
        ImagingHelper image;
        EXPECT_EQ(LoadBytes(image, c.bytes, "work.png"), 0) << c.name;
    }
    // The decoder refuses it before decoding too, whoever calls it.
    emu::MemorySource source(refused[0].bytes.data(), refused[0].bytes.size());
    Surface out;
    std::string error;
    EXPECT_FALSE(emu::DecodePng(source, 444, 532, &out, &error));
    EXPECT_NE(error.find("work bound"), std::string::npos) << error;

    // Exactly at the bound: 5120 x 4096 at 4 bytes, 4096 x 3413 at 6; both drawn.
    const struct {
        const char* name;
        int w, h, depth, colorType;
    } admitted[] = {
        {"png 5120 x 4096, 8-bit RGBA", 5120, 4096, 8, 6},
        {"png 4096 x 3413, 16-bit RGB", 4096, 3413, 16, 2},
    };
    for (const auto& c : admitted) {
        SCOPED_TRACE(c.name);
        const int b = c.depth / 8, bytesPerPixel = (c.colorType == 6 ? 4 : 3) * b;
        // Opaque red on the left half, blue on the right: every sample at its maximum, then
        // red's green and blue cleared, or blue's red and green.
        const Bytes png = testimg::MakePngRows(c.w, c.h, c.depth, c.colorType, [&](int, uint8_t* row) {
            for (int x = 0; x < c.w; ++x) {
                uint8_t* p = row + static_cast<size_t>(x) * bytesPerPixel;
                const bool left = x < c.w / 2;
                std::fill(p, p + bytesPerPixel, 0xFF);
                std::fill(p + (left ? b : 0), p + (left ? 3 * b : 2 * b), 0);
            }
        });
        ImagingHelper image;
        ASSERT_EQ(LoadBytes(image, png, "admitted.png"), 1);
        Surface s(160, 128);
        RECT r = {0, 0, 160, 128};
        ASSERT_EQ(image.Draw(&s, &r, false, false), 1);
        EXPECT_TRUE(pixelcheck::PixelIs(s, 40, 64, 0xFFFF0000, "left half", 2));
        EXPECT_TRUE(pixelcheck::PixelIs(s, 120, 64, 0xFF0000FF, "right half", 2));
    }
}

// A frame far larger than its 1 x 1 screen is clipped before its pixels are walked: only the
// visible row is decoded (its data holds no more), and an interlaced one, which would have
// to be walked whole, is refused.
TEST_F(ImagingTest, GifFrameIsClippedToItsScreen) {
    for (bool interlaced : {false, true}) {
        Bytes gif = testimg::MakeGif(65535, 1, [](int, int) { return 0xFF00FF00u; });
        gif[6] = 1, gif[7] = 0, gif[8] = 1, gif[9] = 0;
        size_t desc = 13;
        if (gif[10] & 0x80) desc += 3u * (2u << (gif[10] & 7));
        while (gif[desc] == 0x21) {  // extensions before the frame
            desc += 2;
            while (gif[desc]) desc += gif[desc] + 1u;
            ++desc;
        }
        ASSERT_EQ(gif[desc], 0x2C);
        gif[desc + 7] = 0xFF, gif[desc + 8] = 0xFF;  // height 65535
        if (interlaced) gif[desc + 9] |= 0x40;
        ImagingHelper image;
        ASSERT_EQ(LoadBytes(image, gif, "tall.gif"), 1);
        EXPECT_EQ(image.GetImageWidth(), 1);
        Surface s(1, 1);
        RECT r = {0, 0, 1, 1};
        EXPECT_EQ(image.Draw(&s, &r, false, false), interlaced ? 0 : 1) << interlaced;
        if (!interlaced) {
            EXPECT_TRUE(pixelcheck::PixelIs(s, 0, 0, 0xFF00FF00u, "tall gif shrunk"));
        }
    }
}

// The libraries' messages belong to the decode, never to the terminal.
TEST_F(ImagingTest, LibraryMessagesStayOffTheTerminal) {
    // A PNG whose image data ends early ("Not enough image data"), structure intact.
    Bytes png = testimg::MakePng(64, 64, Noise);
    size_t idat = 8;
    while (std::string(png.begin() + idat + 4, png.begin() + idat + 8) != "IDAT")
        idat += 12 + (png[idat] << 24 | png[idat + 1] << 16 | png[idat + 2] << 8 | png[idat + 3]);
    Bytes cut(png.begin(), png.begin() + idat);
    Bytes body(png.begin() + idat + 8, png.begin() + idat + 8 + 40);
    Bytes chunk = {0, 0, 0, 40, 'I', 'D', 'A', 'T'};
    chunk.insert(chunk.end(), body.begin(), body.end());
    chunk.resize(chunk.size() + 4);
    Be32(chunk, 48, testimg::Crc32(chunk.data() + 4, 44));
    cut.insert(cut.end(), chunk.begin(), chunk.end());
    cut.insert(cut.end(), png.end() - 12, png.end());  // IEND
    Bytes jpeg = testimg::MakeJpeg(64, 64, Noise);
    Bytes shortScan(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    shortScan.push_back(0xFF);
    shortScan.push_back(0xD9);
    for (const Bytes* b : {&cut, &shortScan}) {
        ImagingHelper image;
        ASSERT_EQ(LoadBytes(image, *b), 1);
        testing::internal::CaptureStderr();
        Surface s(32, 32);
        RECT r = {0, 0, 32, 32};
        EXPECT_EQ(image.Draw(&s, &r, true, false), 0);
        EXPECT_EQ(image.GetDC(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A file cut while it is being decoded ends the decode in a failure with the library's
// message, never a fault or a partial picture.
TEST_F(ImagingTest, FileCutDuringTheDecodeFailsCleanly) {
    testimg::JpegOptions progressive;
    progressive.progressive = true;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut.jpg", testimg::MakeJpeg(512, 512, Noise)},
        {"cutp.jpg", testimg::MakeJpeg(512, 512, Noise, progressive)},
        {"cut.png", testimg::MakePng(512, 512, Noise)},
    };
    for (const auto& c : cases) {
        ASSERT_GT(c.bytes.size(), 2 * emu::BoundedFileReader::kHeadBytes) << c.name;
        const std::filesystem::path p = Write(c.name, c.bytes);
        emu::BoundedFileReader file;
        ASSERT_TRUE(file.Open(testimg::PathText(p))) << c.name;
        emu::ImageInfo info;
        ASSERT_TRUE(emu::ProbeImage(file, &info)) << c.name;
        ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(c.bytes.size() * 6 / 10)), 0);
        Surface out;
        std::string error;
        EXPECT_FALSE(emu::DecodeImage(file, info, 64, 64, &out, &error)) << c.name;
        EXPECT_TRUE(out.IsEmpty()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}
