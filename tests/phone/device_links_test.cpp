// The links the phone tells of: found at the start where the phone's pictures and the
// widget's files are, found again while it runs, each path told once, the rest left alone.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "emulator/device/utf_text.h"
#include "emulator/device/device_controls.h"
#include "emulator/phone/device_links.h"
#include "emulator/phone/phone.h"
#include "emulator/screen/status_strip.h"
#include "tests/common/test_env.h"

namespace {

namespace fs = std::filesystem;
using emu::DeviceLink;
using emu::DeviceLinkWatch;

std::vector<std::string> Paths(const std::vector<DeviceLink>& links) {
    std::vector<std::string> out;
    for (const DeviceLink& l : links) out.push_back(emu::ToUtf8Lossy(l.devicePath));
    std::sort(out.begin(), out.end());
    return out;
}

// What the watch tells once its descriptor is readable, or nothing after 5 s.
std::vector<DeviceLink> NextTold(DeviceLinkWatch& watch) {
    pollfd p = {watch.Fd(), POLLIN, 0};
    if (poll(&p, 1, testenv::ScaledMs(5000)) <= 0) return {};
    return watch.OnReadable();
}

class DeviceLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root.Path() / "Disk/photo/big");
        fs::create_directories(root.Path() / "widgets/photo/sample");
        std::ofstream(outside.Host("a.jpg")) << "jpeg";
    }
    void Link(const std::string& at, const fs::path& to) { fs::create_symlink(to, root.Path() / at); }

    testenv::TempDeviceRoot root;
    testenv::TempFolder outside;
};

TEST_F(DeviceLinksTest, AtTheStartLinksInThePictureFoldersAreFoundAndNothingElse) {
    Link("Disk/photo/big/linked.jpg", outside.Path() / "a.jpg");
    Link("Disk/photo/folder", outside.Path());
    Link("widgets/photo/frame.png", outside.Path() / "a.jpg");
    Link("widgets/photo/sample/photo.png", "../../../elsewhere.png");  // dangling
    // Elsewhere in the root links are no concern of the pictures.
    fs::create_directories(root.Path() / "Disk/music");
    Link("Disk/music/song.mp3", outside.Path() / "a.jpg");
    Link("notes.txt", outside.Path() / "a.jpg");
    std::ofstream(root.Path() / "Disk/photo/plain.jpg") << "jpeg";

    DeviceLinkWatch watch;
    std::vector<DeviceLink> found = watch.Start();
    EXPECT_EQ(Paths(found), (std::vector<std::string>{
                                "\\Disk\\photo\\big\\linked.jpg", "\\Disk\\photo\\folder",
                                "\\widgets\\photo\\frame.png", "\\widgets\\photo\\sample\\photo.png"}));
    for (const DeviceLink& l : found)
        if (l.devicePath == u"\\widgets\\photo\\sample\\photo.png") {
            EXPECT_EQ(l.target, "../../../elsewhere.png");
        }
    EXPECT_FALSE(watch.Bounded());
}

TEST_F(DeviceLinksTest, APictureFolderThatIsALinkIsFoundAsTheRootSpellsIt) {
    fs::remove_all(root.Path() / "Disk/photo");
    Link("Disk/Photo", outside.Path());
    fs::remove_all(root.Path() / "widgets");
    Link("widgets", outside.Path());  // a link on the way: the folder below is never reached
    DeviceLinkWatch watch;
    std::vector<DeviceLink> found = watch.Start();
    EXPECT_EQ(Paths(found), (std::vector<std::string>{"\\Disk\\Photo", "\\widgets"}));
    for (const DeviceLink& l : found) EXPECT_EQ(l.target, outside.Path().string());
}

TEST_F(DeviceLinksTest, LinksMadeWhileThePhoneRunsAreToldOncePerPath) {
    DeviceLinkWatch watch;
    EXPECT_TRUE(watch.Start().empty());
    ASSERT_GE(watch.Fd(), 0);

    Link("Disk/photo/big/new.jpg", outside.Path() / "a.jpg");
    EXPECT_EQ(Paths(NextTold(watch)), (std::vector<std::string>{"\\Disk\\photo\\big\\new.jpg"}));

    // A folder moved in whole, holding a link, and a folder made afterwards.
    testenv::TempFolder staged;
    fs::create_directories(staged.Path() / "trip/day1");
    fs::create_symlink(outside.Path() / "a.jpg", staged.Path() / "trip/day1/x.jpg");
    fs::rename(staged.Path() / "trip", root.Path() / "Disk/photo/trip");
    EXPECT_EQ(Paths(NextTold(watch)), (std::vector<std::string>{"\\Disk\\photo\\trip\\day1\\x.jpg"}));
    fs::create_directories(root.Path() / "Disk/photo/trip/day2");
    ASSERT_TRUE(NextTold(watch).empty());
    Link("Disk/photo/trip/day2/y.jpg", outside.Path() / "a.jpg");
    EXPECT_EQ(Paths(NextTold(watch)), (std::vector<std::string>{"\\Disk\\photo\\trip\\day2\\y.jpg"}));

    // The same path made again is not told again, in any letter case.
    fs::remove(root.Path() / "Disk/photo/big/new.jpg");
    Link("Disk/photo/big/NEW.jpg", outside.Path() / "a.jpg");
    EXPECT_TRUE(NextTold(watch).empty());

    // The picture folder itself replaced by a link.
    fs::rename(root.Path() / "Disk/photo", root.Path() / "Disk/old");
    Link("Disk/photo", outside.Path());
    EXPECT_EQ(Paths(NextTold(watch)), (std::vector<std::string>{"\\Disk\\photo"}));

    // Names elsewhere are nothing to tell.
    Link("Disk/other", outside.Path());
    std::ofstream(root.Path() / "widgets/photo/config.ini.new") << "x";
    EXPECT_TRUE(NextTold(watch).empty());
}

TEST_F(DeviceLinksTest, ALookStopsAtItsBoundAndSaysSo) {
    // More entries than a look takes, with a link among the last made.
    for (size_t i = 0; i <= DeviceLinkWatch::kMaxEntries; ++i)
        std::ofstream(root.Path() / ("Disk/photo/big/" + std::to_string(i) + ".jpg"));
    DeviceLinkWatch watch;
    watch.Start();
    EXPECT_TRUE(watch.Bounded());
}

// The phone headless: what its strip shows names the links and the gate it started with,
// and a link made while it runs.
TEST_F(DeviceLinksTest, ThePhonesStripNamesThemAndAGateLeftClosed) {
    Link("Disk/photo/big/linked.jpg", outside.Path() / "a.jpg");
    ASSERT_TRUE(emu::SetSwitchGateState(emu::SwitchGateState::Closed));
    std::string error;
    emu::PhoneOptions options;
    options.deviceRoot = root.Path().string();
    options.headless = true;
    options.script = emu::Script::Parse("wait " + std::to_string(testenv::ScaledMs(1500)) + "\nquit\n",
                                        root.Path().string(), "test", &error);
    ASSERT_TRUE(options.script) << error;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(testenv::ScaledMs(300)));
        Link("Disk/photo/later.jpg", outside.Path() / "a.jpg");
    });
    emu::Phone phone;
    EXPECT_EQ(phone.Run(std::move(options)), 0);
    later.join();
    EXPECT_EQ(phone.Status().links,
              (std::vector<std::string>{"\\Disk\\photo\\big\\linked.jpg", "\\Disk\\photo\\later.jpg"}));
    std::vector<std::string> strip;
    for (const emu::StripLine& l : emu::StripLines(phone.Status())) strip.push_back(emu::ToUtf8Lossy(l.text));
    for (const char* shown : {"Unlocked · gate closed", "Pictures stay until F2 opens it", "Links, which the phone ignores",
                              "\\Disk\\photo\\big\\linked.jpg", "\\Disk\\photo\\later.jpg"})
        EXPECT_NE(std::find(strip.begin(), strip.end(), shown), strip.end()) << shown;
}

}  // namespace
