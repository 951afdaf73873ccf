// Pixel comparisons for the tests: a surface, or a rectangle of it, against an expected
// picture, colour or pattern, within a tolerance per channel. Use inside EXPECT_TRUE /
// ASSERT_TRUE:
//
//   EXPECT_TRUE(pixelcheck::RegionIs(screen, {18, 26, 230, 282}, kRed, "photo", {3}));
//
// A failed comparison writes PNG files to the test output folder (OutputFolder()):
// <test suite>.<test>.<label>.actual.png, the compared rectangle as it is;
// ....expected.png, what was expected there, the same size; and ....surface.png, the whole
// actual surface, when the rectangle is only a part of it. The message names the files,
// the first differing pixel with both values, and how many pixels differ. A comparison
// that passes writes nothing. A label used again in the same test gets -2, -3 ... added.
//
// Pixels are compared as straight (not premultiplied) 0xAARRGGBB, the form the files hold:
// surface pixels are un-premultiplied first, expected colours are given straight, and any
// two fully transparent pixels are equal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/toolkit/surface.h"
#include "platform/types.h"

namespace pixelcheck {

// The expected straight 0xAARRGGBB at (x, y) of the compared rectangle, (0, 0) being its
// top-left corner.
using Pattern = std::function<uint32_t(int x, int y)>;

struct Options {
    int tolerance = 0;  // the largest difference allowed in any one channel
    int step = 1;       // compares every step-th column of every step-th row, from the corner
};

// The folder failed comparisons write to: $LUMENFRAME_TEST_OUTPUT when set, else the
// build tree's test-output folder. Made when missing; empty when it cannot be made.
std::filesystem::path OutputFolder();

// `region` of `actual` against `expected`. A region not wholly inside the surface fails.
::testing::AssertionResult RegionFollows(const Surface& actual, const RECT& region,
                                         const Pattern& expected, const std::string& label,
                                         Options options = {});

// `region` of `actual` against the same-sized rectangle of `expected` whose top-left
// corner is `from`.
::testing::AssertionResult RegionMatches(const Surface& actual, const RECT& region,
                                         const Surface& expected, POINT from,
                                         const std::string& label, Options options = {});

// The whole of `actual` against the whole of `expected`; their sizes must agree.
::testing::AssertionResult ImageMatches(const Surface& actual, const Surface& expected,
                                        const std::string& label, Options options = {});

// Every pixel of `region` is the straight colour `argb`.
::testing::AssertionResult RegionIs(const Surface& actual, const RECT& region, uint32_t argb,
                                    const std::string& label, Options options = {});

// The pixel (x, y) is the straight colour `argb`.
::testing::AssertionResult PixelIs(const Surface& actual, int x, int y, uint32_t argb,
                                   const std::string& label, int tolerance = 0);

}  // namespace pixelcheck
