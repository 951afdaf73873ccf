// The tests' pixel comparison: what it lets through, and what a failure leaves behind (the
// pictures, decodable, named in the message).
#include "tests/common/pixel_check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/gfx/decoders.h"
#include "tests/common/temp_dir.h"
#include "tests/imaging/test_images.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGrey = 0xFF808080;

// Sets an environment variable for the life of this object, then restores it.
class ScopedEnv {
public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable was not set at all, which differs from being set to
        // an empty string, so it is removed again.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept: the name must outlive this object, as the string literals used
    // here do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// A 16 x 8 grey surface with its own failure folder.
class PixelCheckTest : public ::testing::Test {
protected:
    // The path of m_out is read while m_env is being initialised, which works only because m_out
    // is declared, and so constructed, first.
    PixelCheckTest() : m_surface(16, 8), m_env("LUMENFRAME_TEST_OUTPUT", m_out.Path().string()) {
        m_surface.Clear(kGrey);
    }

    // The failure folder's files, by name.
    std::vector<std::string> Written() const {
        // The order is whatever the directory iteration gives, so a test should not depend on it.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_out.Path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    // <suite>.<test>.<label>.<kind>.png in the failure folder.
    fs::path FileOf(const std::string& label, const std::string& kind) const {
        // The names come from the test that is running, so this works only inside a test body or
        // its fixture, and two tests never share a file name.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return m_out.Path() / (std::string(test->test_suite_name()) + "." + test->name() + "." +
                               label + "." + kind + ".png");
    }

    // Keep this above m_env: members are destroyed in reverse order, so the environment stops
    // pointing at the folder before the folder object goes.
    testenv::TempFolder m_out{"lfpixels"};
    Surface m_surface;
    ScopedEnv m_env;
};

Surface Decoded(const fs::path& file) {
    Surface s;
    const testimg::Bytes bytes = testimg::ReadFile(file);
    std::string error;
    // EXPECT, because ASSERT needs a function returning void. After a failed decode the surface is
    // still returned, and the caller goes on to check its size.
    EXPECT_TRUE(emu::DecodePng(bytes.data(), bytes.size(), 0, 0, &s, &error)) << file << ": " << error;
    return s;
}

// The decoded picture holds pixel(x, y) everywhere.
void ExpectPicture(const fs::path& file, int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    SCOPED_TRACE(file.string());
    // A failed ASSERT leaves only this helper; the calling test goes on with its next statement.
    ASSERT_TRUE(fs::exists(file));
    const Surface s = Decoded(file);
    ASSERT_EQ(s.Width(), w);
    ASSERT_EQ(s.Height(), h);
    // Stops at the first wrong pixel, so a wrong picture gives one failure and not one for each
    // pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(s.Pixel(x, y), pixel(x, y)) << x << "," << y;
}

TEST_F(PixelCheckTest, ComparisonsThatPassWriteNothing) {
    Surface same(16, 8);
    same.Clear(kGrey);
    Surface near(16, 8);
    near.Clear(0xFF838080);  // 3 off in red
    // Steps of 2 from the origin visit even rows and columns only and miss (5, 5). The pattern
    // case starts at (4, 4), so there the same pixel is (1, 1).
    m_surface.Row(5)[5] = kRed;  // seen only by a step that lands on it
    Surface clear(4, 4);  // transparent black
    // All the comparisons run while this array is built; the loop below only looks at their
    // results.
    const struct {
        const char* name;
        ::testing::AssertionResult result;
    } cases[] = {
        {"the same image", pixelcheck::ImageMatches(same, same, "same")},
        {"within the tolerance", pixelcheck::ImageMatches(near, same, "near", {3})},
        {"a region of another image", pixelcheck::RegionMatches(m_surface, {8, 0, 16, 4}, same,
                                                                {0, 4}, "part")},
        {"a colour, stepping over the odd pixel",
         pixelcheck::RegionIs(m_surface, {0, 0, 16, 8}, kGrey, "step", {0, 2})},
        {"a pattern", pixelcheck::RegionFollows(m_surface, {4, 4, 7, 7},
                                                [](int x, int y) { return x == 1 && y == 1 ? kRed : kGrey; },
                                                "pattern")},
        {"one pixel", pixelcheck::PixelIs(m_surface, 5, 5, kRed, "pixel")},
        {"transparent is transparent, whatever its colour",
         pixelcheck::RegionIs(clear, {0, 0, 4, 4}, 0x00FFFFFF, "clear")},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.result) << c.name;
    EXPECT_TRUE(Written().empty());
}

// Each kind of comparison, failing: the message gives the count and the first differing
// pixel with both values, and names the pictures, which decode to what was compared.
TEST_F(PixelCheckTest, FailureWritesTheActualAndExpectedPicturesAndNamesThem) {
    // Right and bottom are exclusive: columns 10 and 11, rows 2 to 4, six pixels.
    m_surface.FillRect({10, 2, 12, 5}, kRed);  // 2 x 3 red in the grey
    Surface expectedImage(16, 8);
    expectedImage.Clear(kGrey);
    expectedImage.FillRect({0, 0, 16, 1}, kBlue);
    const auto grey = [](int, int) { return kGrey; };
    // The expected counts follow from the two fills. The colour case sees the 6 red pixels in its
    // 6 x 6 region. The image case adds the 16 pixels of the blue row to them, giving 22. The
    // pixel case allows 254, one less than the 255 between red and blue in a channel.
    const struct {
        std::string label;
        // Held as a function so that the comparison runs inside the loop, under the trace that
        // names its case.
        std::function<::testing::AssertionResult()> check;
        RECT region;                       // compared, in the surface
        std::function<uint32_t(int, int)> expected;  // at region coordinates
        std::string counted;               // "N of M pixels"
        std::string first;                 // the first differing pixel and its values
    } cases[] = {
        {"colour",
         [&] { return pixelcheck::RegionIs(m_surface, {8, 1, 14, 7}, kGrey, "colour", {2}); },
         {8, 1, 14, 7}, grey, "6 of 36 pixels", "(10, 2), (2, 1) of the region: actual FFFF0000, expected FF808080"},
        {"image",
         [&] { return pixelcheck::ImageMatches(m_surface, expectedImage, "image"); },
         {0, 0, 16, 8}, [](int, int y) { return y == 0 ? kBlue : kGrey; }, "22 of 128 pixels",
         "(0, 0): actual FF808080, expected FF0000FF"},
        {"pattern",
         [&] {
             // Red is expected in surface columns 9 and 10 but is in 10 and 11, so columns 9 and
             // 11 differ in each of the 3 rows: 6 of 12.
             return pixelcheck::RegionFollows(m_surface, {9, 2, 13, 5},
                                              [](int x, int) { return x < 2 ? kRed : kGrey; }, "pattern");
         },
         {9, 2, 13, 5}, [](int x, int) { return x < 2 ? kRed : kGrey; }, "6 of 12 pixels",
         "(9, 2), (0, 0) of the region: actual FF808080, expected FFFF0000"},
        {"pixel", [&] { return pixelcheck::PixelIs(m_surface, 11, 4, kBlue, "pixel", 254); },
         {11, 4, 12, 5}, [](int, int) { return kBlue; }, "1 of 1 pixels",
         "(11, 4), (0, 0) of the region: actual FFFF0000, expected FF0000FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ::testing::AssertionResult result = c.check();
        // Without a failure there is no message and there are no pictures to examine, so the test
        // stops here.
        ASSERT_FALSE(result);
        const std::string message = result.message();
        EXPECT_NE(message.find(c.counted), std::string::npos) << message;
        EXPECT_NE(message.find(c.first), std::string::npos) << message;

        const int w = c.region.right - c.region.left, h = c.region.bottom - c.region.top;
        const fs::path actual = FileOf(c.label, "actual"), expected = FileOf(c.label, "expected");
        for (const fs::path& file : {actual, expected}) {
            // An absolute path in the message can be opened from whatever folder the reader is in.
            EXPECT_TRUE(file.is_absolute());
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        }
        // The picture holds just the region, with its own origin: in the colour case (2, 1) in the
        // file is (10, 2) in the surface, the first red pixel.
        ExpectPicture(actual, w, h, [&](int x, int y) {
            return m_surface.Pixel(c.region.left + x, c.region.top + y);
        });
        ExpectPicture(expected, w, h, c.expected);
        // A part of the surface comes with the whole of it.
        const fs::path whole = FileOf(c.label, "surface");
        // Only the image case covers the full 16 x 8; its actual picture is already the whole
        // surface, so no third file is expected.
        if (w < 16 || h < 8) {
            EXPECT_NE(message.find(whole.string()), std::string::npos) << message;
            ExpectPicture(whole, 16, 8, [&](int x, int y) { return m_surface.Pixel(x, y); });
        } else {
            EXPECT_FALSE(fs::exists(whole));
        }
    }
}

// Inside EXPECT_TRUE the failure is the test's, with the message as it is built.
TEST_F(PixelCheckTest, ExpectTrueReportsTheFailureAndTheFile) {
    // The macro catches the failure and demands exactly one containing this text. Grey 808080 is
    // 127 away from FF0000 in red but 128 away in green and blue, so a tolerance of 127 fails on
    // every pixel and 128 passes.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_TRUE(pixelcheck::RegionIs(m_surface, {0, 0, 16, 8}, kRed, "probe", {127})),
        "128 of 128 pixels differ from the colour FFFF0000 by more than 127");
    // The same label used again in one test gets the suffix -2, so the first pictures are not
    // overwritten.
    EXPECT_NONFATAL_FAILURE(
        EXPECT_TRUE(pixelcheck::RegionIs(m_surface, {0, 0, 16, 8}, kRed, "probe", {127})),
        "PixelCheckTest.ExpectTrueReportsTheFailureAndTheFile.probe-2.actual.png");
    EXPECT_TRUE(fs::exists(FileOf("probe", "expected")));
    EXPECT_TRUE(fs::exists(FileOf("probe-2", "expected")));
    // A tolerance of the whole difference lets it through.
    EXPECT_TRUE(pixelcheck::RegionIs(m_surface, {0, 0, 16, 8}, kRed, "probe", {128}));
}

// Half-transparent pixels are compared and written straight; the message also gives the
// stored value.
TEST_F(PixelCheckTest, HalfTransparentPixelsAreComparedStraight) {
    Surface s(2, 1);
    s.Clear(0x80FF0000);  // stored as 80800000
    EXPECT_TRUE(pixelcheck::PixelIs(s, 0, 0, 0x80FF0000, "straight"));
    // The stored value given as if it were a straight colour has to fail: the straight red is FF,
    // not 80.
    const ::testing::AssertionResult result = pixelcheck::PixelIs(s, 1, 0, 0x80800000, "stored");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("actual 80FF0000, expected 80800000 (stored "
                                                 "premultiplied as 80800000)"),
              std::string::npos)
        << result.message();
    // Decoding premultiplies again, so a file holding the straight 80FF0000 comes back as
    // 80800000. Had the stored value been written, red would come back as about 40.
    ExpectPicture(FileOf("stored", "actual"), 1, 1, [](int, int) { return 0x80800000u; });
}

TEST_F(PixelCheckTest, ComparisonsThatCannotBeMadeFail) {
    Surface small(4, 4);
    // Each case breaks one precondition: a right edge of 17 in a width of 16, a region of no
    // width, a negative coordinate, unequal sizes, four columns from column 1 of a 4-wide image,
    // and a step of 0, which could never advance.
    const struct {
        const char* name;
        ::testing::AssertionResult result;
        const char* says;
    } cases[] = {
        {"region past the edge", pixelcheck::RegionIs(m_surface, {10, 0, 17, 8}, kGrey, "edge"),
         "not inside the 16 x 8 surface"},
        {"empty region", pixelcheck::RegionIs(m_surface, {3, 3, 3, 8}, kGrey, "empty"),
         "not inside"},
        {"pixel outside", pixelcheck::PixelIs(m_surface, -1, 0, kGrey, "outside"), "not inside"},
        {"sizes differ", pixelcheck::ImageMatches(m_surface, small, "sizes"),
         "the actual image is 16 x 8, the expected one 4 x 4"},
        {"expected region outside",
         pixelcheck::RegionMatches(m_surface, {0, 0, 4, 4}, small, {1, 0}, "from"),
         "not inside the 4 x 4 expected image"},
        {"no step", pixelcheck::RegionIs(m_surface, {0, 0, 4, 4}, kGrey, "step", {0, 0}),
         "not a comparison"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.result) << c.name;
        EXPECT_NE(std::string(c.result.message()).find(c.says), std::string::npos)
            << c.name << ": " << c.result.message();
    }
    // Different sizes: both pictures are left to look at.
    ExpectPicture(FileOf("sizes", "actual"), 16, 8, [](int, int) { return kGrey; });
    // The small surface was never filled, so its picture is transparent black.
    ExpectPicture(FileOf("sizes", "expected"), 4, 4, [](int, int) { return 0u; });
}

// A folder inside the test corpora is refused: the failure says so and nothing is made.
TEST_F(PixelCheckTest, NeverWritesIntoTheTestData) {
    const testenv::TempFolder corpora("lfcorpora");
    const ScopedEnv data("LUMENFRAME_TESTDATA", corpora.Path().string());
    // Replaces the folder set by the fixture until this test ends; the objects then restore the
    // values in reverse order.
    const ScopedEnv out("LUMENFRAME_TEST_OUTPUT", (corpora.Path() / "out").string());
    const ::testing::AssertionResult result = pixelcheck::PixelIs(m_surface, 0, 0, kRed, "refused");
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("no pictures written"), std::string::npos)
        << result.message();
    // Even when no picture can be written, the message still has to give both values.
    EXPECT_NE(std::string(result.message()).find("actual FF808080, expected FFFF0000"),
              std::string::npos);
    // Not even the out folder may have been created.
    EXPECT_TRUE(fs::is_empty(corpora.Path()));
    EXPECT_TRUE(pixelcheck::OutputFolder().empty());
}

}  // namespace
