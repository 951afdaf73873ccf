// Preparing a device root: what is made, what a second preparation refreshes, and what it
// leaves alone because it is the user's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "emulator/phone/device_setup.h"
#include "tests/common/test_env.h"

namespace {

using emu::DeviceSetup;
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
namespace fs = std::filesystem;

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        return int((uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
                   (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]));
    };
    return {be(16), be(20)};
}

std::u16string FromUtf16Le(const std::string& bytes) {
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return s;
}

TEST(DeviceSetup, MakesAssetsSamplesAndAStartingSettingsFile) {
    testenv::TempDeviceRoot root;
    std::string widget = root.Host("build/Lumenframe.dll").string();
    std::ofstream(widget) << "widget bytes";
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({widget, "", ""}, &warnings, &error)) << error;
    EXPECT_EQ(ReadFile((root.Path() / "widgets/photo/Lumenframe.dll").string()), "widget bytes");
    EXPECT_FALSE(warnings.empty());  // no settings program was given

    auto bg = PngSize(ReadFile((root.Path() / "widgets/photo/bg.png").string()));
    EXPECT_GE(bg.first, 444);
    EXPECT_GE(bg.second, 532);
    EXPECT_GT(PngSize(ReadFile((root.Path() / "widgets/photo/frame.png").string())).first, 0);
    EXPECT_GT(PngSize(ReadFile((root.Path() / "widgets/photo/sample/photo.png").string())).first, 0);

    int jpegs = 0, pngs = 0;
    for (const auto& e : fs::directory_iterator(root.Path() / "Disk/photo")) {
        std::string head = ReadFile(e.path().string()).substr(0, 4);
        jpegs += head.compare(0, 2, "\xFF\xD8") == 0;
        pngs += head.compare(1, 3, "PNG") == 0;
    }
    EXPECT_GE(jpegs, 2);
    EXPECT_GE(pngs, 1);

    std::string ini = ReadFile((root.Path() / "widgets/photo/config.ini").string());
    ASSERT_EQ(ini.substr(0, 2), "\xFF\xFE");
    std::u16string text = FromUtf16Le(ini.substr(2));
    // The settings program's own keys, in the order it writes them, CR LF between lines.
    EXPECT_EQ(text.rfind(u"[setting]\r\nperiod=", 0), 0u);
    EXPECT_NE(text.find(u"\r\nxGrid=3\r\n[photo]\r\nphone3=\r\npath3=\\Disk\\photo\\"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nphone0=10086\r\npath0=\\Disk\\photo\\sunset.jpg\r\n"), std::u16string::npos);
    EXPECT_EQ(text.substr(text.size() - 9), u"\r\ntotal=4");
}

TEST(DeviceSetup, PreparingAgainRefreshesAssetsButKeepsTheUsersFiles) {
    testenv::TempDeviceRoot root;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    fs::path ini = root.Path() / "widgets/photo/config.ini";
    fs::path photo = root.Path() / "Disk/photo/sunset.jpg";
    std::ofstream(ini, std::ios::trunc) << "mine";
    std::ofstream(photo, std::ios::trunc) << "my photo";
    fs::remove(root.Path() / "Disk/photo/night.jpg");
    fs::remove(root.Path() / "widgets/photo/frame.png");
    std::ofstream(root.Path() / "widgets/photo/bg.png", std::ios::trunc) << "spoilt";

    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    EXPECT_EQ(ReadFile(ini.string()), "mine");
    EXPECT_EQ(ReadFile(photo.string()), "my photo");
    EXPECT_FALSE(fs::exists(root.Path() / "Disk/photo/night.jpg"));
    EXPECT_GT(PngSize(ReadFile((root.Path() / "widgets/photo/frame.png").string())).first, 0);
    EXPECT_GT(PngSize(ReadFile((root.Path() / "widgets/photo/bg.png").string())).first, 0);
}

TEST(DeviceSetup, UsesExistingFoldersWhateverTheirLetterCase) {
    testenv::TempDeviceRoot root;
    fs::create_directories(root.Path() / "WIDGETS/Photo");
    fs::create_directories(root.Path() / "disk");
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    EXPECT_TRUE(fs::exists(root.Path() / "WIDGETS/Photo/bg.png"));
    EXPECT_TRUE(fs::exists(root.Path() / "disk/photo"));
    EXPECT_FALSE(fs::exists(root.Path() / "widgets"));
    EXPECT_FALSE(fs::exists(root.Path() / "Disk"));
}

TEST(DeviceSetup, TheEmulatorsFolderIsPrivate) {
    testenv::TempDeviceRoot root;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat((root.Path() / ".emulator").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
