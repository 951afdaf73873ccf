// The phone on device roots it need not or must not change: a prepared root on a full
// disk and a copy of one start writing nothing; a root whose own folder is a link, on a
// read-only disk or another user's is refused with the reason, before anything changes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "tests/common/phone_harness.h"
#include "tests/phone/own_disk.h"

namespace {

namespace fs = std::filesystem;
using screentest::Child;
using screentest::Identity;

const char* const kMadeFiles[] = {
    "widgets/photo/bg.png",     "widgets/photo/frame.png", "widgets/photo/sample/photo.png",
    "widgets/photo/Lumenframe.dll", "widgets/photo/config.exe", "widgets/photo/config.ini",
    ".emulator/setup.stamp",    ".emulator/registry.ini",  "Disk/photo/sunset.jpg",
};

// Starts the phone with the home screen on `device` until its script has dumped the
// screen (into `work`, off the device's disk) and quit. "<status> <widget shown>" and the
// phone's error output, as report lines.
std::string StartPhone(const fs::path& device, const fs::path& work, const std::string& name) {
    const fs::path script = work / (name + ".script"), dump = work / (name + ".json");
    std::ofstream(script) << "dump " << dump.string() << "\nquit\n";
    Child phone({LUMENFRAME_PHONE_EXE, "--headless", "--device", device.string(), "--script",
                 script.string()},
                device.string(), (work / name).string());
    const int status = phone.Wait(90000);
    const bool widget = screentest::ReadFile(dump.string()).find("CPictureWidget") != std::string::npos;
    return std::to_string(status) + (widget ? " widget" : " no widget") + "\n" + phone.Err();
}

// A prepared root whose disk is then filled starts; so does a copy of one made with
// cp -a (new inodes and times, as a restore makes), with nothing painted or copied again.
TEST(PhoneRoot, APreparedRootStartsOnAFullDiskAndSoDoesACopy) {
    testenv::TempFolder disk("lfdisk"), work("lfwork");
    const fs::path first = disk.Path() / "first", copy = disk.Path() / "copy";
    std::optional<std::string> report = screentest::OnOwnDisk(disk.Path(), 256 << 20, [&](FILE* out) {
        std::fprintf(out, "made: %s", StartPhone(first, work.Path(), "made").c_str());
        const std::string cp = "cp -a '" + first.string() + "' '" + copy.string() + "'";
        if (std::system(cp.c_str()) != 0) std::fprintf(out, "cp -a failed\n");
        std::map<std::string, std::string> before;
        for (const char* f : kMadeFiles) before[f] = Identity(copy / f);
        std::fprintf(out, "filled: %zu\n", screentest::FillDisk(disk.Path() / "fill"));
        std::fprintf(out, "full: %s", StartPhone(first, work.Path(), "full").c_str());
        std::fprintf(out, "copy: %s", StartPhone(copy, work.Path(), "copy").c_str());
        for (const char* f : kMadeFiles)
            if (Identity(copy / f) != before[f] || before[f] == "missing")
                std::fprintf(out, "changed in the copy: %s\n", f);
    });
    if (!report) GTEST_SKIP() << "no mount namespace for a disk of our own";
    EXPECT_NE(report->find("made: 0 widget\n"), std::string::npos) << *report;
    EXPECT_NE(report->find("full: 0 widget\n"), std::string::npos) << *report;
    EXPECT_NE(report->find("copy: 0 widget\n"), std::string::npos) << *report;
    EXPECT_EQ(report->find("cannot"), std::string::npos) << *report;
    EXPECT_EQ(report->find("changed in the copy"), std::string::npos) << *report;
    EXPECT_EQ(report->find("cp -a failed"), std::string::npos) << *report;
}

// The root's own faults are named with their cause, and the phone ends having changed
// nothing: not the folder a link leads to, not another user's folder.
TEST(PhoneRoot, TheRootsOwnFaultsAreNamedBeforeAnythingChanges) {
    testenv::TempFolder base("lfbase");
    const fs::path target = base.Path() / "elsewhere";
    fs::create_directories(target);
    fs::permissions(target, fs::perms(0755));
    struct Case {
        const char* what;
        std::function<fs::path()> make;  // the root given to the phone
        bool readOnly;                   // the root's disk read-only while the phone starts
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"a linked .emulator",
         [&] {
             const fs::path root = base.Path() / "linked";
             fs::create_directories(root);
             fs::create_symlink(target, root / ".emulator");
             return root;
         },
         false,
         {"cannot use", "linked/.emulator is a symbolic link", "the phone has no links"}},
        {"an .emulator that is a file",
         [&] {
             const fs::path root = base.Path() / "file";
             fs::create_directories(root);
             std::ofstream(root / ".emulator") << "not a folder";
             return root;
         },
         false,
         {"cannot use", "file/.emulator is not a folder"}},
        {"an empty read-only root",
         [&] {
             const fs::path root = base.Path() / "readonly";
             fs::create_directories(root);
             return root;
         },
         true,
         {"cannot use", "readonly/.emulator", "Read-only file system"}},
        {"a root to be made on a read-only disk",
         [&] {
             fs::create_directories(base.Path() / "readonly2");
             return base.Path() / "readonly2" / "device";
         },
         true,
         {"cannot use", "readonly2/device as the device root: Read-only file system"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = c.make();
        std::string err;
        int status = -1;
        auto run = [&] {
            Child phone({LUMENFRAME_PHONE_EXE, "--headless", "--no-home", "--device", root.string(),
                         "--seconds", "1"},
                        root.string(), (base.Path() / "phone").string());
            status = phone.Wait(60000);
            err = phone.Err();
        };
        if (c.readOnly) {
            // The disk is the root's folder, or for a root yet to be made, its parent's.
            const fs::path diskOf = fs::exists(root) ? root : root.parent_path();
            std::optional<std::string> report = screentest::OnOwnDisk(diskOf, 0, [&](FILE* out) {
                run();
                std::fprintf(out, "%d\n%s", status, err.c_str());
            });
            if (!report) GTEST_SKIP() << "no mount namespace for a disk of our own";
            std::istringstream lines(*report);
            lines >> status;
            err = report->substr(report->find('\n') + 1);
        } else {
            run();
        }
        EXPECT_EQ(status, 1) << err;
        for (const std::string& part : c.says) EXPECT_NE(err.find(part), std::string::npos) << err;
    }
    // Nothing was made or changed through the link.
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0755));
}

// Running as root, another user's .emulator is refused as it is: not made 0700 first.
TEST(PhoneRoot, AnotherUsersEmulatorFolderIsRefusedUntouched) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    testenv::TempFolder root("lfforeign");
    const fs::path state = root.Path() / ".emulator";
    fs::create_directories(state);
    ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    fs::permissions(state, fs::perms(0755));
    Child phone({LUMENFRAME_PHONE_EXE, "--headless", "--no-home", "--device", root.Path().string(),
                 "--seconds", "1"},
                root.Path().string(), (root.Path() / "phone").string());
    EXPECT_EQ(phone.Wait(60000), 1);
    EXPECT_NE(phone.Err().find(".emulator belongs to another user"), std::string::npos) << phone.Err();
    struct stat st {};
    ASSERT_EQ(stat(state.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_TRUE(fs::is_empty(state));
}

}  // namespace
