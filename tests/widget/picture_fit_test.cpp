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

}  // namespace
