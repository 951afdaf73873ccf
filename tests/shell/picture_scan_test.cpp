// The file browser's scan turns host file names into device paths the same way as the
// rest of the emulator: bytes that are not strict UTF-8 become U+FFFD.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/device/utf_text.h"
#include "emulator/shell/file_browser/picture_scan.h"
#include "tests/common/test_env.h"

namespace {

void Touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

TEST(PictureScanTest, HostNamesDecodeStrictlyAsEverywhere) {
    testenv::TempDeviceRoot root;
    struct Case {
        std::string host;          // the name's bytes on the host, below Disk/photo
        std::u16string expected;   // what follows \Disk\photo\ in the listed path
    };
    const std::vector<Case> cases = {
        // An overlong '/' must not become a separator: a/b.jpg is another file.
        {"a\xC0\xAF" "b.jpg", u"a\uFFFD\uFFFDb.jpg"},
        {"a/b.jpg", u"a\\b.jpg"},
        // An overlong ".." folder is no way up.
        {"\xC0\xAE\xC0\xAE/up.gif", u"\uFFFD\uFFFD\uFFFD\uFFFD\\up.gif"},
        // An encoded surrogate, a value past U+10FFFF, a cut sequence.
        {"s\xED\xA0\x80.png", u"s\uFFFD\uFFFD\uFFFD.png"},
        {"big\xF4\x90\x80\x80.bmp", u"big\uFFFD\uFFFD\uFFFD\uFFFD.bmp"},
        {"cut\xE7\x85.webp", u"cut\uFFFD\uFFFD.webp"},
        // Good UTF-8 stays as it is, surrogate pairs included.
        {"\xE7\x85\xA7\xE7\x89\x87.jpg", u"\u7167\u7247.jpg"},
        {"\xF0\x9F\x8C\x84.heic", u"\U0001F304.heic"},
    };
    std::vector<std::u16string> expected;
    for (const Case& c : cases) {
        Touch(root.Host("Disk/photo/" + c.host));
        // The other way host names become text on the phone gives the same units.
        std::string devicePart = c.host;
        std::replace(devicePart.begin(), devicePart.end(), '/', '\\');
        EXPECT_EQ(emu::ToUtf16(devicePart), c.expected) << c.host;
        expected.push_back(u"\\Disk\\photo\\" + c.expected);
    }

    std::vector<std::u16string> found = emu::FindPictures(u"\\Disk\\photo");
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

}  // namespace
