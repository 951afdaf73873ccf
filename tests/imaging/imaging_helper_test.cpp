/*
 * Exercises ImagingHelper from load to pixels: pictures built in memory are written to files,
 * loaded by path, drawn onto a Surface, and the resulting pixels compared with colours worked out
 * by hand. Load and Draw report 1 for success and 0 for failure, and a draw or GetDC before a
 * successful load yields nothing. Steps that later checks rely on use ASSERT, so a failed load
 * ends the test instead of producing misleading pixel errors. The pictures are solid, split or
 * patterned so that a wrong scale, position or decoding source changes a probed colour.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"
#include "tests/imaging/imaging_fixture.h"

using testimg::Bytes;

namespace {

// Colours are 32-bit values with alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF,
                   kWhite = 0xFFFFFFFF;

// The upright picture the orientation tests expect: four quadrants of 32 x 16.
uint32_t Quadrants(int x, int y) {
    // The split points fit a 64 x 32 picture only, so callers of StoredFor must pass 64 and 32
    // along with this function.
    const bool right = x >= 32, bottom = y >= 16;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

// The stored pixels that the EXIF orientation o turns into `upright` (w x h).
testimg::PixelFn StoredFor(int o, int w, int h, testimg::PixelFn upright) {
    // Orientations 5 to 8 exchange the axes, so the stored picture is h wide and w high.
    const bool swap = o >= 5;
    const int sw = swap ? h : w, sh = swap ? w : h;
    // Captures by copy, because the returned function runs after the parameters of this call are
    // gone.
    return [=](int x, int y) {
        // Inverse of the display mapping: which upright pixel this stored pixel shows.
        int X = 0, Y = 0;
        // Worked case: o = 6 with a 64 x 32 upright picture is stored as 32 x 64. Stored pixel (0,
        // 0) gives X = 64 - 1 - 0 = 63 and Y = 0, the upright top right corner, so it is green. An
        // orientation outside 1 to 8 matches no case and would read upright pixel (0, 0)
        // everywhere.
        switch (o) {
            case 1: X = x, Y = y; break;
            case 2: X = sw - 1 - x, Y = y; break;
            case 3: X = sw - 1 - x, Y = sh - 1 - y; break;
            case 4: X = x, Y = sh - 1 - y; break;
            case 5: X = y, Y = x; break;
            case 6: X = sh - 1 - y, Y = x; break;
            case 7: X = sh - 1 - y, Y = sw - 1 - x; break;
            case 8: X = y, Y = sw - 1 - x; break;
        }
        return upright(X, Y);
    };
}

// Probes the centre of each quadrant of the w x h picture whose top left corner is at (ox, oy).
// For 64 x 32 these are (16, 8), (48, 8), (16, 24) and (48, 24), as far as possible from the
// borders where scaling and JPEG loss mix colours. The wide tolerance of 40 still tells the four
// colours apart.
void ExpectQuadrants(const Surface& s, int ox, int oy, int w, int h, const std::string& what) {
    const struct {
        int x, y;
        uint32_t color;
    } probes[] = {{w / 4, h / 4, kRed}, {3 * w / 4, h / 4, kGreen},
                  {w / 4, 3 * h / 4, kBlue}, {3 * w / 4, 3 * h / 4, kWhite}};
    for (const auto& p : probes)
        EXPECT_TRUE(pixelcheck::PixelIs(s, ox + p.x, oy + p.y, p.color,
                                        what + " at " + std::to_string(p.x) + "," + std::to_string(p.y),
                                        40));
}

}  // namespace

// Each EXIF orientation comes out upright: the size reported and the pixels drawn.
TEST_F(ImagingTest, EveryExifOrientationIsShownUpright) {
    for (int o = 1; o <= 8; ++o) {
        const bool swap = o >= 5;
        testimg::JpegOptions options;
        options.orientation = o;
        // The stored sides are exchanged for 5 to 8, yet the size expected below is 64 x 32 for
        // every orientation.
        Bytes jpeg = testimg::MakeJpeg(swap ? 32 : 64, swap ? 64 : 32, StoredFor(o, 64, 32, Quadrants),
                                       options);
        ImagingHelper image;
        ASSERT_EQ(LoadBytes(image, jpeg, "o" + std::to_string(o) + ".jpg"), 1) << o;
        EXPECT_EQ(image.GetImageWidth(), 64) << o;
        EXPECT_EQ(image.GetImageHeight(), 32) << o;

        Surface s(100, 60);
        // The rectangle is 64 x 32, so this draw is unscaled; its offset of (10, 20) shows that
        // the position is kept too.
        RECT r = {10, 20, 74, 52};
        ASSERT_EQ(image.Draw(&s, &r, true, true), 1) << o;
        ExpectQuadrants(s, 10, 20, 64, 32, "draw, orientation " + std::to_string(o));

        // Scaled down too (the DCT-scaled path), and through the full-size surface.
        Surface small(32, 16);
        RECT rs = {0, 0, 32, 16};
        ASSERT_EQ(image.Draw(&small, &rs, false, false), 1);
        ExpectQuadrants(small, 0, 0, 32, 16, "half size, orientation " + std::to_string(o));
        Surface* full = image.GetDC();
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->Width(), 64);
        ExpectQuadrants(*full, 0, 0, 64, 32, "GetDC, orientation " + std::to_string(o));
    }
}

TEST_F(ImagingTest, OrientationIsIgnoredWhenNotAsked) {
    testimg::JpegOptions options;
    options.orientation = 6;
    ImagingHelper image;
    ASSERT_EQ(Load(image, Write("o6.jpg", testimg::MakeJpeg(32, 64, StoredFor(6, 64, 32, Quadrants), options)),
                   false),
              1);
    // The stored size, not the upright one: with orientation off, the tag 6 must not exchange the
    // sides.
    EXPECT_EQ(image.GetImageWidth(), 32);
    EXPECT_EQ(image.GetImageHeight(), 64);
}

// A solid colour fills exactly the target rectangle, shrinking and enlarging, whatever
// the format.
TEST_F(ImagingTest, SolidColourFillsExactlyTheRectangle) {
    // The cases are all written to the same file name, which has no extension, so the format has
    // to be recognised from the content.
    auto solid = [](int, int) { return 0xFF3366CCu; };
    const struct {
        const char* name;
        Bytes bytes;
        int tolerance;
    } cases[] = {
        {"shrunk png", testimg::MakePng(500, 300, solid), 0},
        {"enlarged png", testimg::MakePng(7, 5, solid), 0},
        {"shrunk jpeg", testimg::MakeJpeg(800, 600, solid), 3},
        {"bmp", testimg::MakeBmp(50, 40, solid, 24), 0},
        {"gif", testimg::MakeGif(30, 30, solid), 0},
        {"webp", testimg::MakeWebP(64, 64, solid, true), 0},
    };
    for (const auto& c : cases) {
        ImagingHelper image;
        ASSERT_EQ(LoadBytes(image, c.bytes), 1) << c.name;
        Surface s(200, 100);
        s.Clear(kWhite);
        // Right and bottom are exclusive, so this covers 100 x 50 pixels. The sides scale
        // independently: 500 x 300 shrinks by 5 across and 6 down and must still fill the whole
        // rectangle.
        RECT r = {13, 21, 113, 71};
        ASSERT_EQ(image.Draw(&s, &r, true, false), 1) << c.name;
        EXPECT_TRUE(pixelcheck::RegionFollows(
            s, {0, 0, 200, 100},
            [](int x, int y) {
                const bool inside = x >= 13 && x < 113 && y >= 21 && y < 71;
                return inside ? 0xFF3366CCu : kWhite;
            },
            c.name, {c.tolerance}));
    }
}

// A two-colour split stays in place, and shrinking averages areas rather than picking
// pixels.
TEST_F(ImagingTest, ScalingKeepsTheSplitAndAveragesAreas) {
    // Shrinking 400 x 200 to 100 x 50 averages blocks of 4 x 4. The split at x = 200 lands exactly
    // on target column 50, so no block holds both colours and both halves can be checked up to the
    // edge.
    auto split = [](int x, int) { return x < 200 ? kRed : kBlue; };
    ImagingHelper image;
    ASSERT_EQ(LoadBytes(image, testimg::MakePng(400, 200, split), "split.png"), 1);
    Surface s(100, 50);
    RECT r = {0, 0, 100, 50};
    ASSERT_EQ(image.Draw(&s, &r, false, false), 1);
    EXPECT_TRUE(pixelcheck::RegionIs(s, {0, 0, 50, 50}, kRed, "shrunk left"));
    EXPECT_TRUE(pixelcheck::RegionIs(s, {50, 0, 100, 50}, kBlue, "shrunk right"));

    // Enlarged, bilinear: pure colours away from the edge, a blend across it.
    ImagingHelper tiny;
    ASSERT_EQ(LoadBytes(tiny, testimg::MakePng(4, 2, [](int x, int) { return x < 2 ? kRed : kBlue; }),
                        "tiny.png"),
              1);
    Surface big(100, 50);
    ASSERT_EQ(tiny.Draw(&big, &r, false, false), 1);
    EXPECT_TRUE(pixelcheck::PixelIs(big, 30, 25, kRed, "enlarged left"));
    EXPECT_TRUE(pixelcheck::PixelIs(big, 70, 25, kBlue, "enlarged right"));
    // Each source pixel covers 25 columns, with centres at 12.5, 37.5, 62.5 and 87.5. Column 50
    // has its centre at 50.5, which is (50.5 - 37.5) / 25 = 0.52 of the way from red to blue: red
    // is about 122 and blue about 133, both within 20 of 128.
    uint32_t mid = big.Pixel(50, 25);
    EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xFF), 128, 20);
    EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 20);

    // A one-pixel checkerboard shrunk fourfold is an even grey everywhere.
    ImagingHelper checker;
    // Every 4 x 4 block holds 8 white and 8 black pixels, averaging 127.5. Taking one pixel per
    // block would step by 4 and always hit the same parity, giving solid black or solid white
    // instead.
    ASSERT_EQ(LoadBytes(checker, testimg::MakePng(400, 400, [](int x, int y) {
                  return ((x + y) & 1) ? kWhite : 0xFF000000u;
              }), "checker.png"),
              1);
    Surface grey(100, 100);
    RECT rg = {0, 0, 100, 100};
    ASSERT_EQ(checker.Draw(&grey, &rg, false, false), 1);
    EXPECT_TRUE(pixelcheck::RegionIs(grey, rg, 0xFF808080, "checker shrunk", {3}));
}

TEST_F(ImagingTest, AlphaBlendsOverTheBackgroundOrReplacesIt) {
    auto halfRed = [](int x, int) { return x < 10 ? 0x80FF0000u : 0x00000000u; };
    ImagingHelper image;
    ASSERT_EQ(LoadBytes(image, testimg::MakePng(20, 10, halfRed), "alpha.png"), 1);
    Surface s(20, 10);
    s.Clear(kWhite);
    RECT r = {0, 0, 20, 10};
    ASSERT_EQ(image.Draw(&s, &r, true, true), 1);
    // Alpha 0x80 is 128 / 255, about 0.502, so white contributes 255 x 0.498 = 127 (0x7F) to green
    // and blue while red stays at 255.
    EXPECT_TRUE(pixelcheck::RegionIs(s, {0, 0, 10, 10}, 0xFFFF7F7F, "half red over white", {2}));
    EXPECT_TRUE(pixelcheck::RegionIs(s, {10, 0, 20, 10}, kWhite, "white stays"));

    s.Clear(kWhite);
    // With the third argument false the source pixels overwrite the target, alpha included, so the
    // white background must not show through.
    ASSERT_EQ(image.Draw(&s, &r, false, true), 1);       // kept picture, replacing
    EXPECT_TRUE(pixelcheck::RegionIs(s, {10, 0, 20, 10}, 0, "transparent replaces"));
    EXPECT_TRUE(pixelcheck::RegionIs(s, {0, 0, 10, 10}, 0x80FF0000, "half red replaces", {2}));
}

// The widget's composition: frame and photo drawn onto the background's own surface.
TEST_F(ImagingTest, ImagesDrawOntoAnotherImagesSurface) {
    ImagingHelper background, photo;
    ASSERT_EQ(LoadBytes(background, testimg::MakePng(300, 300, [](int, int) { return kWhite; }), "bg.png"), 1);
    ASSERT_EQ(LoadBytes(photo, testimg::MakeJpeg(800, 600, [](int, int) { return kBlue; }), "p.jpg"), 1);
    HDC canvas = background.GetDC();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas, background.GetDC());  // the same surface every time
    // The place is 212 x 159, the 4:3 proportions of the photo, and touches the left edge; the
    // three rectangles checked below are therefore all that remains of the canvas.
    RECT place = {0, 48, 212, 207};
    ASSERT_EQ(photo.Draw(canvas, &place, true, true), 1);
    EXPECT_TRUE(pixelcheck::RegionIs(*canvas, place, kBlue, "photo on the canvas", {3}));
    for (RECT around : {RECT{0, 0, 300, 48}, RECT{0, 207, 300, 300}, RECT{212, 48, 300, 207}})
        EXPECT_TRUE(pixelcheck::RegionIs(*canvas, around, kWhite, "canvas around the photo"));
    // Drawing the background now shows what was drawn onto it.
    Surface out(150, 150);
    // Halving 300 x 300 moves the photo to columns 0 to 105 and rows from 24 to about 103, so (50,
    // 50) lies in it and (50, 10) above it.
    RECT all = {0, 0, 150, 150};
    ASSERT_EQ(background.Draw(&out, &all, true, true), 1);
    EXPECT_TRUE(pixelcheck::PixelIs(out, 50, 50, kBlue, "drawn photo", 3));
    EXPECT_TRUE(pixelcheck::PixelIs(out, 50, 10, kWhite, "drawn background"));
}

TEST_F(ImagingTest, NothingLoadedDrawsNothing) {
    ImagingHelper image;
    Surface s(10, 10);
    RECT r = {0, 0, 10, 10};
    EXPECT_EQ(image.Draw(&s, &r, true, true), 0);
    EXPECT_EQ(image.GetDC(), nullptr);
    EXPECT_EQ(image.GetImageWidth(), 0);
    EXPECT_EQ(image.LoadImageW(nullptr, true, true, true), 0);
    EXPECT_EQ(image.LoadImageW(u"", true, true, true), 0);
    EXPECT_EQ(image.LoadImageW(u"/no/such/file.png", true, true, true), 0);
    // A new surface starts with all pixels zero, so any stray drawing would show here.
    EXPECT_TRUE(pixelcheck::RegionIs(s, r, 0, "nothing drawn"));

    // A picture is loaded first so that the refusals below come from the arguments, not from
    // having nothing to draw.
    ASSERT_EQ(LoadBytes(image, testimg::MakePng(4, 4, [](int, int) { return kRed; })), 1);
    EXPECT_EQ(image.Draw(nullptr, &r, true, true), 0);
    EXPECT_EQ(image.Draw(&s, nullptr, true, true), 0);
    // Left equals right, so the rectangle has no width although it has a height.
    RECT empty = {5, 5, 5, 9};
    EXPECT_EQ(image.Draw(&s, &empty, true, true), 0);
    image.UnloadImage();
    EXPECT_EQ(image.GetImageWidth(), 0);
    EXPECT_EQ(image.Draw(&s, &r, true, true), 0);
}

// The load keeps only the path: a file changed afterwards is decoded as it now is, a
// removed one draws nothing.
TEST_F(ImagingTest, DrawDecodesTheFileAsItNowIs) {
    ImagingHelper image;
    std::filesystem::path p = Write("photo.png", testimg::MakePng(20, 10, [](int, int) { return kRed; }));
    ASSERT_EQ(Load(image, p), 1);
    Surface s(20, 20);
    RECT r = {0, 0, 20, 20};
    ASSERT_EQ(image.Draw(&s, &r, true, true), 1);
    EXPECT_TRUE(pixelcheck::PixelIs(s, 10, 10, kRed, "first"));

    testimg::WriteFile(p, testimg::MakePng(40, 40, [](int, int) { return kGreen; }));
    // Moves the time stamp clearly forward, since two writes in quick succession may otherwise
    // carry the same one and the change could go unnoticed.
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(2));
    ASSERT_EQ(image.Draw(&s, &r, true, true), 1);  // the kept picture is stale: redone
    EXPECT_TRUE(pixelcheck::PixelIs(s, 10, 10, kGreen, "rewritten"));
    EXPECT_EQ(image.GetImageWidth(), 40);

    testimg::WriteFile(p, Bytes{'n', 'o', 'p', 'e'});
    // Four seconds, not two: writing reset the stamp to the present, and the previous version was
    // already stamped two seconds ahead.
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(4));
    // Clears the green left by the last draw, so that an untouched surface can be recognised.
    s.Clear(kWhite);
    EXPECT_EQ(image.Draw(&s, &r, true, false), 0);
    EXPECT_TRUE(pixelcheck::RegionIs(s, r, kWhite, "undecodable draws nothing"));

    std::filesystem::remove(p);
    EXPECT_EQ(image.Draw(&s, &r, true, false), 0);
    EXPECT_EQ(image.GetDC(), nullptr);
}

// The EXIF thumbnail serves a small draw when it is at least as large as the target and
// has the photo's proportions; otherwise the photo is decoded.
TEST_F(ImagingTest, ExifThumbnailServesSmallDraws) {
    auto photoPixels = [](int, int) { return kRed; };
    auto thumbPixels = [](int, int) { return kGreen; };  // tells which was decoded
    testimg::JpegOptions options;
    options.orientation = 1;
    options.thumbnail = testimg::MakeJpeg(160, 120, thumbPixels);
    std::filesystem::path withThumb = Write("t.jpg", testimg::MakeJpeg(640, 480, photoPixels, options));
    // The first file is already written, so changing the options affects only the second. Its
    // thumbnail is 16:9 where the photo is 4:3.
    options.thumbnail = testimg::MakeJpeg(160, 90, thumbPixels);
    std::filesystem::path cropped = Write("c.jpg", testimg::MakeJpeg(640, 480, photoPixels, options));

    const struct {
        std::filesystem::path file;
        bool allow;
        int size;
        uint32_t expected;
    } cases[] = {
        {withThumb, true, 110, kGreen},   // thumbnail large enough
        {withThumb, true, 160, kGreen},   // exactly its size
        {withThumb, true, 200, kRed},     // too small for this
        {withThumb, false, 110, kRed},    // not allowed
        {cropped, true, 80, kRed},        // other proportions
    };
    for (const auto& c : cases) {
        ImagingHelper image;
        ASSERT_EQ(Load(image, c.file, true, true, c.allow), 1);
        // The target keeps 4:3, rounded down: 110 gives 110 x 82, which fits in the 160 x 120
        // thumbnail, while 200 gives 200 x 150, which does not.
        Surface s(c.size, c.size * 3 / 4);
        RECT r = {0, 0, c.size, c.size * 3 / 4};
        ASSERT_EQ(image.Draw(&s, &r, true, false), 1);
        EXPECT_TRUE(pixelcheck::PixelIs(s, c.size / 2, c.size / 4, c.expected,
                                        c.file.stem().string() + (c.allow ? " allowed " : " ") +
                                            std::to_string(c.size),
                                        4));
    }
}

TEST_F(ImagingTest, EagerLoadDecodesAtOnce) {
    ImagingHelper image;
    // Strongly varying pixels give the scan plenty of data, so cutting it in half loses a real
    // part of the picture.
    Bytes jpeg = testimg::MakeJpeg(64, 64, [](int x, int y) { return 0xFF000000u | (x * 2654435761u ^ y * 97u); });
    // Cut the scan short: the structure still checks, the data does not.
    size_t scan = 0;
    // Finds the start-of-scan marker, FF DA. The search begins at 2 to pass over the
    // start-of-image marker.
    for (size_t i = 2; i + 1 < jpeg.size() && !scan; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
    ASSERT_GT(scan, 0u);
    // Keeps everything up to halfway between the scan marker and the end; the two bytes appended
    // next are the end-of-image marker, so the file still closes properly.
    Bytes broken(jpeg.begin(), jpeg.begin() + static_cast<long>((scan + jpeg.size()) / 2));
    broken.push_back(0xFF);
    broken.push_back(0xD9);
    ASSERT_EQ(LoadBytes(image, broken, "lazy.jpg"), 1);
    Surface s(64, 64);
    RECT r = {0, 0, 64, 64};
    EXPECT_EQ(image.Draw(&s, &r, true, true), 0);  // only decoding shows it
    EXPECT_TRUE(pixelcheck::RegionIs(s, r, 0, "broken scan draws nothing"));
    // The same bytes that loaded with decoding deferred are refused when the load has to decode;
    // the intact file loaded next shows that eager loading itself works.
    EXPECT_EQ(Load(image, Write("eager.jpg", broken), true, false, true), 0);
    EXPECT_EQ(Load(image, Write("good.jpg", jpeg), true, false, true), 1);
    EXPECT_NE(image.GetDC(), nullptr);
}

// Device paths go through the device root, matched without regard to ASCII case.
TEST(ImagingDevicePath, LoadsThroughTheDeviceRoot) {
    // Uses its own device root and spells the device paths out, since the fixture would build them
    // from host paths.
    testenv::TempDeviceRoot root;
    testimg::WriteFile(root.Host("widgets/photo/bg.png"),
                       testimg::MakePng(30, 20, [](int, int) { return 0xFF00FF00u; }));
    ImagingHelper image;
    ASSERT_EQ(image.LoadImageW(u"\\widgets\\photo\\BG.PNG", true, true, true), 1);
    EXPECT_EQ(image.GetImageWidth(), 30);
    EXPECT_EQ(image.LoadImageW(u"\\widgets\\photo\\missing.png", true, true, true), 0);
    EXPECT_EQ(image.LoadImageW(u"widgets\\photo\\bg.png", true, true, true), 0);  // not absolute
}

// Drawing honours the surface's clip; the part inside is the same as an unclipped draw.
TEST_F(ImagingTest, DrawHonoursTheClip) {
    ImagingHelper image;
    // Red grows with x and blue with y, reaching 252 and 235, so each source pixel has its own
    // colour and a shifted or rescaled draw would show.
    ASSERT_EQ(LoadBytes(image, testimg::MakePng(64, 48, [](int x, int y) {
                  return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5);
              })), 1);
    Surface whole(100, 80), clipped(100, 80);
    RECT r = {5, 5, 95, 75};
    ASSERT_EQ(image.Draw(&whole, &r, true, false), 1);
    // The clip lies wholly inside the target rectangle. The scale must still come from the full 90
    // x 70 rectangle, not from the clipped part, or the pixels would differ from the whole draw.
    clipped.SetClip({30, 20, 60, 50});
    ASSERT_EQ(image.Draw(&clipped, &r, true, false), 1);
    Surface expected(100, 80);  // the unclipped draw, inside the clip only
    for (int y = 20; y < 50; ++y)
        for (int x = 30; x < 60; ++x) expected.Row(y)[x] = whole.Pixel(x, y);
    EXPECT_TRUE(pixelcheck::ImageMatches(clipped, expected, "clipped"));
}
