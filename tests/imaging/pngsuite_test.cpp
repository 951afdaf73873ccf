// PngSuite: every valid image decodes to its size, interlaced and plain alike; every
// corrupt x*.png ends in no picture, refused at load or, for faults in the image data
// that the load does not read, at drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/toolkit/imaging_helper.h"
#include "platform/toolkit/surface.h"
#include "tests/common/pixel_check.h"
#include "tests/common/test_env.h"
#include "tests/imaging/test_images.h"

namespace {

// Sorted because directory iteration has no fixed order; failures then come in the same order on
// every run. Subfolders are not searched.
std::vector<std::filesystem::path> PngFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".png") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

void ExpectedSize(const std::string& name, int* w, int* h) {
    *w = *h = 32;
    // Two digits after the s give the side of a square image: s05n3p02.png is 5 x 5. The digit
    // check keeps stoi, which throws on text that is not a number, away from other names.
    if (name[0] == 's' && isdigit(name[1])) *w = *h = std::stoi(name.substr(1, 2));
    // The three cd prefixes name images whose pixel counts differ from the default: 8 x 32, 32 x 8
    // and 8 x 8.
    if (name.rfind("cdf", 0) == 0) *w = 8, *h = 32;
    if (name.rfind("cdh", 0) == 0) *w = 32, *h = 8;
    if (name.rfind("cds", 0) == 0) *w = *h = 8;
}

// The suite copied into a device root of its own, where the imaging helper reads.
std::filesystem::path CopyInto(const testenv::TempDeviceRoot& root, const std::filesystem::path& dir) {
    // The name x only serves to get the folder's path; no such file is written here. The folder
    // must exist before copy_file, which throws when it cannot copy.
    std::filesystem::path to = root.Host("pngsuite/x").parent_path();
    for (const auto& p : PngFiles(dir)) std::filesystem::copy_file(p, to / p.filename());
    return to;
}

int Load(ImagingHelper& image, const std::filesystem::path& p) {
    // Kept in a variable so that the text lives until the load returns.
    std::u16string text = testimg::PathText(p);
    return image.LoadImageW(text.c_str(), true, true, true);
}

}  // namespace

TEST(PngSuite, ValidImagesDecodeToTheirSizeAndCorruptOnesAreRefused) {
    LUMENFRAME_REQUIRE_TESTDATA(dir, "pngsuite");
    testenv::TempDeviceRoot root;
    // From here on dir is the copy, so the paths given to Load lie inside the device root.
    dir = CopyInto(root, dir);
    int valid = 0, corrupt = 0;
    for (const auto& p : PngFiles(dir)) {
        const std::string name = p.filename().string();
        ImagingHelper image;
        if (name[0] == 'x') {
            // Either outcome is accepted: a refused load ends the case, while a successful one
            // must be followed by a draw that returns 0 and by no surface.
            if (Load(image, p) == 1) {
                Surface thumb(10, 10);
                RECT r = {0, 0, 10, 10};
                EXPECT_EQ(image.Draw(&thumb, &r, true, true), 0) << name;
                EXPECT_EQ(image.GetDC(), nullptr) << name;
            }
            ++corrupt;
            continue;
        }
        ASSERT_EQ(Load(image, p), 1) << name;
        int w, h;
        ExpectedSize(name, &w, &h);
        EXPECT_EQ(image.GetImageWidth(), w) << name;
        EXPECT_EQ(image.GetImageHeight(), h) << name;
        // The size is checked twice, as the image reports it and on the decoded surface, since the
        // two could disagree.
        Surface* s = image.GetDC();
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->Width(), w) << name;
        EXPECT_EQ(s->Height(), h) << name;
        Surface thumb(10, 10);
        RECT r = {0, 0, 10, 10};
        EXPECT_EQ(image.Draw(&thumb, &r, true, true), 1) << name;
        ++valid;
    }
    // Without these two checks an empty folder would pass.
    EXPECT_GT(valid, 0);
    EXPECT_GT(corrupt, 0);
}

// Adam7-interlaced files hold the same pixels as their plain twins.
TEST(PngSuite, InterlacedImagesMatchTheirPlainTwins) {
    LUMENFRAME_REQUIRE_TESTDATA(dir, "pngsuite");
    testenv::TempDeviceRoot root;
    dir = CopyInto(root, dir);
    int pairs = 0;
    for (const auto& p : PngFiles(dir)) {
        std::string name = p.filename().string();
        // The fourth letter tells the interlacing: basi2c08.png is paired with basn2c08.png. The
        // length check comes first, so that index 3 is valid.
        if (name.size() < 4 || name[3] != 'i' || name[0] == 'x') continue;
        std::string twin = name;
        twin[3] = 'n';
        // An interlaced file without a plain twin is passed over, not failed.
        if (!std::filesystem::exists(dir / twin)) continue;
        ImagingHelper a, b;
        ASSERT_EQ(Load(a, p), 1);
        ASSERT_EQ(Load(b, dir / twin), 1);
        Surface* sa = a.GetDC();
        Surface* sb = b.GetDC();
        ASSERT_TRUE(sa && sb);
        EXPECT_TRUE(pixelcheck::ImageMatches(*sa, *sb, name + " vs " + twin));
        ++pairs;
    }
    // Skipping twins must not hollow out the test, so a minimum number of compared pairs is
    // required.
    EXPECT_GT(pairs, 10);
}

// Transparency: tRNS and alpha channels leave transparent pixels, opaque types none.
TEST(PngSuite, TransparencyIsKept) {
    LUMENFRAME_REQUIRE_TESTDATA(dir, "pngsuite");
    testenv::TempDeviceRoot root;
    dir = CopyInto(root, dir);
    // The tb files have a tRNS chunk, basn6a and basn4a an alpha channel, and the last two
    // neither.
    const struct {
        const char* file;
        bool anyTransparent;
    } cases[] = {{"tbbn3p08.png", true}, {"tbwn0g16.png", true}, {"basn6a08.png", true},
                 {"basn4a16.png", true}, {"basn2c08.png", false}, {"basn3p08.png", false}};
    for (const auto& c : cases) {
        ImagingHelper image;
        ASSERT_EQ(Load(image, dir / c.file), 1) << c.file;
        Surface* s = image.GetDC();
        ASSERT_NE(s, nullptr);
        // Set by any alpha below 255, so partly transparent pixels count as well.
        bool transparent = false;
        for (int y = 0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x) transparent |= (s->Pixel(x, y) >> 24) != 255;
        EXPECT_EQ(transparent, c.anyTransparent) << c.file;
    }
}
