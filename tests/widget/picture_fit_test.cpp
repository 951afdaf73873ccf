// The fit and centring arithmetic and the border inset.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "widget/picture_fit.h"

namespace {

struct FitCase {
    int32_t areaW, areaH, photoW, photoH;
    RECT expected;
};

void ExpectRect(const RECT& r, const RECT& e) {
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.right, e.right);
    EXPECT_EQ(r.bottom, e.bottom);
}

// The reference: the same rule in plain 32-bit arithmetic, for sizes where it cannot overflow.
RECT Fit32(int32_t W, int32_t H, int32_t w, int32_t h) {
    int32_t fw, fh;
    if (H * w > W * h) {
        fw = W;
        fh = (W * h) / w;
    } else {
        fw = (H * w) / h;
        fh = H;
    }
    if (fw < 1) fw = 1;
    if (fh < 1) fh = 1;
    return RECT{(W - fw) / 2, (H - fh) / 2, (W + fw) / 2, (H + fh) / 2};
}

TEST(PictureFit, GeometryTable) {
    const FitCase cases[] = {
        {212, 256, 800, 600, {0, 48, 212, 207}},   // landscape into 2 x 2
        {212, 256, 600, 800, {10, 0, 202, 256}},   // portrait
        {212, 256, 100, 50, {0, 75, 212, 181}},    // small photo scaled up
        {96, 118, 212, 256, {0, 1, 96, 116}},      // H*w 25016 > W*h 24576
        {212, 256, 212, 256, {0, 0, 212, 256}},    // same proportions
        {212, 256, 424, 512, {0, 0, 212, 256}},
        {444, 532, 1, 1, {0, 44, 444, 488}},
        // Thin pictures keep a line of one pixel, centred.
        {444, 532, 65535, 1, {0, 265, 444, 266}},
        {212, 256, 4000, 1, {0, 127, 212, 128}},
        {212, 256, 1, 4000, {105, 0, 106, 256}},
        {96, 118, 1, 4000, {47, 0, 48, 118}},
        {96, 118, 97, 1, {0, 58, 96, 59}},         // 96 / 97 truncates to 0
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.areaW << "x" << c.areaH << " <- " << c.photoW << "x"
                                        << c.photoH);
        RECT r = {-1, -1, -1, -1};
        ASSERT_EQ(FitPictureRect(c.areaW, c.areaH, c.photoW, c.photoH, &r), 1);
        ExpectRect(r, c.expected);
    }
}

TEST(PictureFit, SameAs32BitWhereThatDoesNotOverflow) {
    const int32_t areas[][2] = {{96, 118}, {212, 256}, {328, 394}, {444, 532}};
    for (const auto& a : areas) {
        for (int32_t w = 1; w <= 4000; w += 37) {
            for (int32_t h = 1; h <= 4000; h += 41) {
                RECT r;
                ASSERT_EQ(FitPictureRect(a[0], a[1], w, h, &r), 1);
                const RECT e = Fit32(a[0], a[1], w, h);
                ASSERT_TRUE(r.left == e.left && r.top == e.top && r.right == e.right &&
                            r.bottom == e.bottom)
                    << w << "x" << h << " in " << a[0] << "x" << a[1];
            }
        }
    }
}

TEST(PictureFit, HugeSizesDoNotOverflow) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    RECT r;
    // 532 * kMax overflows 32 bits; in 64 bits it is a very wide photo: full width, one
    // pixel high.
    ASSERT_EQ(FitPictureRect(444, 532, kMax, 1, &r), 1);
    ExpectRect(r, {0, 265, 444, 266});
    ASSERT_EQ(FitPictureRect(444, 532, 1, kMax, &r), 1);
    ExpectRect(r, {221, 0, 222, 532});
    ASSERT_EQ(FitPictureRect(444, 532, kMax, kMax, &r), 1);
    ExpectRect(r, {0, 44, 444, 488});
    ASSERT_EQ(FitPictureRect(kMax, kMax, kMax, kMax - 1, &r), 1);
    ExpectRect(r, {0, 0, kMax, kMax - 1});  // (W + fw) / 2 taken in 64 bits
}

TEST(PictureFit, RefusesSizesThatAreNotPositive) {
    RECT r = {7, 7, 7, 7};
    EXPECT_EQ(FitPictureRect(212, 256, 0, 10, &r), 0);
    EXPECT_EQ(FitPictureRect(212, 256, 10, -1, &r), 0);
    EXPECT_EQ(FitPictureRect(0, 256, 10, 10, &r), 0);
    EXPECT_EQ(FitPictureRect(212, 256, 10, 10, nullptr), 0);
    ExpectRect(r, {7, 7, 7, 7});
}

TEST(PictureInset, ShrinksGrowsAndRefusesEmpty) {
    struct Case {
        RECT in;
        int32_t border;
        int result;
        RECT out;
    } cases[] = {
        {{0, 48, 212, 207}, 5, 1, {5, 53, 207, 202}},
        {{0, 48, 212, 207}, 0, 1, {0, 48, 212, 207}},
        {{0, 48, 212, 207}, -3, 1, {-3, 45, 215, 210}},
        {{0, 48, 212, 207}, 79, 1, {79, 127, 133, 128}},     // one pixel high left
        {{0, 48, 212, 207}, 80, 0, {0, 48, 212, 207}},       // empty
        {{0, 48, 212, 207}, 150, 0, {0, 48, 212, 207}},      // inverted
        {{0, 0, 10, 10}, std::numeric_limits<int32_t>::max(), 0, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, std::numeric_limits<int32_t>::min(), 0, {0, 0, 10, 10}},  // beyond 32 bits
        {{0, 266, 444, 266}, 0, 0, {0, 266, 444, 266}},      // already empty
        {{0, 127, 212, 128}, 1, 0, {0, 127, 212, 128}},      // a thin fit: the frame alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "border " << c.border);
        RECT r = c.in;
        EXPECT_EQ(InsetPictureRect(&r, c.border), c.result);
        ExpectRect(r, c.out);
    }
}

// Filling: the photo covers the area, centred, its proportions kept; the side narrower in
// proportion fits exactly and the other runs past both edges.
TEST(PictureFill, GeometryTable) {
    const FitCase cases[] = {
        {212, 256, 800, 600, {-64, 0, 276, 256}},     // wide: heights match, 341 wide (halves truncate)
        {212, 256, 600, 800, {0, -13, 212, 269}},     // tall: widths match, 282 high
        {212, 256, 100, 100, {-22, 0, 234, 256}},     // square into a tall area
        {444, 138, 100, 100, {0, -153, 444, 291}},    // square into a wide area
        {212, 256, 212, 256, {0, 0, 212, 256}},       // the area's proportions
        {212, 256, 424, 512, {0, 0, 212, 256}},
        {96, 118, 212, 256, {0, 0, 96, 118}},         // H*w 25016 > W*h 24576: 97 wide, halves truncate
        // Thin pictures: the long side runs far past the area, the short one fills it.
        {212, 256, 4000, 1, {-511894, 0, 512106, 256}},
        {212, 256, 1, 4000, {0, -423872, 212, 424128}},
        {444, 532, 1, 1000, {0, -221734, 444, 222266}},
        {444, 532, 65535, 1, {-17432088, 0, 17432532, 532}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.areaW << "x" << c.areaH << " <- " << c.photoW << "x"
                                        << c.photoH);
        RECT r = {-1, -1, -1, -1};
        ASSERT_EQ(FillPictureRect(c.areaW, c.areaH, c.photoW, c.photoH, &r), 1);
        ExpectRect(r, c.expected);
        // It covers the area.
        EXPECT_LE(r.left, 0);
        EXPECT_LE(r.top, 0);
        EXPECT_GE(r.right, c.areaW);
        EXPECT_GE(r.bottom, c.areaH);
    }
    RECT r = {7, 7, 7, 7};
    EXPECT_EQ(FillPictureRect(212, 256, 0, 10, &r), 0);
    EXPECT_EQ(FillPictureRect(0, 256, 10, 10, &r), 0);
    ExpectRect(r, {7, 7, 7, 7});
    // Sides beyond any decodable picture are held at 2^30, within 32 bits.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(FillPictureRect(444, 532, kMax, 1, &r), 1);
    ExpectRect(r, {(444 - (1 << 30)) / 2, 0, (444 + (1 << 30)) / 2, 532});
}

// Where frame and photo go, fitted and filled, without and with a border: the frame over
// the fitted rectangle (fitted) or the whole area (filled); the photo inside the border,
// filling that inner area and cut at it when filled.
TEST(PicturePlacement, FrameAndPhotoTable) {
    constexpr RECT kNone = {0, 0, 0, 0};
    const struct {
        const char* name;
        int32_t photoW, photoH, border;
        bool fill;
        bool hasFrame;
        RECT frame;
        bool hasPhoto;
        RECT photo, clip;
    } cases[] = {
        // 212 x 256, the 2 x 2 cells' picture area.
        {"wide, fitted", 800, 600, 0, false, false, kNone, true, {0, 48, 212, 207}, {0, 48, 212, 207}},
        {"wide, fitted, border", 800, 600, 5, false, true, {0, 48, 212, 207}, true,
         {5, 53, 207, 202}, {5, 53, 207, 202}},
        {"wide, filled", 800, 600, 0, true, false, kNone, true, {-64, 0, 276, 256}, {0, 0, 212, 256}},
        // Inside a border of 10 the area is 192 x 236: 314 x 236 across it.
        {"wide, filled, border", 800, 600, 10, true, true, {0, 0, 212, 256}, true,
         {-51, 10, 263, 246}, {10, 10, 202, 246}},
        {"tall, filled", 600, 800, 0, true, false, kNone, true, {0, -13, 212, 269}, {0, 0, 212, 256}},
        {"tall, filled, border", 600, 800, 10, true, true, {0, 0, 212, 256}, true,
         {10, 0, 202, 256}, {10, 10, 202, 246}},
        {"square, filled", 100, 100, 0, true, false, kNone, true, {-22, 0, 234, 256}, {0, 0, 212, 256}},
        {"square, filled, border", 100, 100, 4, true, true, {0, 0, 212, 256}, true,
         {-18, 4, 230, 252}, {4, 4, 208, 252}},
        {"thin, filled", 4000, 1, 0, true, false, kNone, true, {-511894, 0, 512106, 256},
         {0, 0, 212, 256}},
        {"thin, filled, border", 1, 4000, 6, true, true, {0, 0, 212, 256}, true,
         {6, -399872, 206, 400128}, {6, 6, 206, 250}},
        // A thin fit under a border has no room for the photo; a filled one has the area's.
        {"thin, fitted, border", 4000, 1, 1, false, true, {0, 127, 212, 128}, false, kNone, kNone},
        {"border wider than the area, filled", 800, 600, 106, true, true, {0, 0, 212, 256}, false,
         kNone, kNone},
        {"border wider than the fit, fitted", 800, 600, 80, false, true, {0, 48, 212, 207}, false,
         kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PicturePlacement p;
        ASSERT_EQ(PlacePicture(212, 256, c.photoW, c.photoH, c.border, c.fill, &p), 1);
        EXPECT_EQ(p.hasFrame, c.hasFrame);
        if (c.hasFrame) ExpectRect(p.frame, c.frame);
        EXPECT_EQ(p.hasPhoto, c.hasPhoto);
        if (!c.hasPhoto) continue;
        ExpectRect(p.photo, c.photo);
        ExpectRect(p.clip, c.clip);
    }
    PicturePlacement p;
    EXPECT_EQ(PlacePicture(212, 256, 0, 10, 0, true, &p), 0);
    EXPECT_EQ(PlacePicture(212, 256, 10, 10, 0, true, nullptr), 0);
}

}  // namespace
