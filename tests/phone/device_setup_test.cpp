// Preparing a device root: what is made, what a second preparation refreshes, what it
// leaves alone because it is unchanged or the user's, and what a disk that takes no writes
// leaves behind.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "emulator/phone/setup/device_setup.h"
#include "tests/common/test_env.h"
#include "tests/phone/own_disk.h"

namespace {

using emu::DeviceSetup;
using screentest::Identity;
// Reads the file as raw bytes. A file that cannot be opened gives an empty string, just as an
// empty file does, so a caller must check the length before it takes substr(2) or indexes into the
// result.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
namespace fs = std::filesystem;

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& bytes) {
    // A PNG starts with an 8-byte signature, then the IHDR chunk's length and type (4 bytes each),
    // then width at 16 and height at 20, so both sizes are there once 24 bytes are. Anything else
    // gives {0, 0}, which fails the callers' size checks instead of reading past the end.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        // PNG numbers are big-endian: 00 00 01 BC is 1 * 256 + 188 = 444. The uint8_t casts matter
        // because char may be signed, and a byte such as BC would then widen to a negative number
        // and spoil the upper bits.
        return int((uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) |
                   (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]));
    };
    return {be(16), be(20)};
}

// Joins byte pairs, low byte first: 0D 00 becomes u'\r'. The caller strips the byte order mark
// beforehand, or it would become the first character. An odd byte at the end is dropped, and
// surrogates are kept as separate units.
std::u16string FromUtf16Le(const std::string& bytes) {
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
    return s;
}

// A first preparation of an empty root, given a widget library but no settings program: it must
// succeed, copy the library byte for byte, paint the pictures and write a settings file that lists
// the samples.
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

    // The samples are told apart by their first bytes, not by their extensions: FF D8 opens a
    // JPEG, and "PNG" stands at offset 1 of a PNG. An empty file would make compare(1, ...) throw,
    // which also fails the test.
    int jpegs = 0, pngs = 0;
    for (const auto& e : fs::directory_iterator(root.Path() / "Disk/photo")) {
        std::string head = ReadFile(e.path().string()).substr(0, 4);
        jpegs += head.compare(0, 2, "\xFF\xD8") == 0;
        pngs += head.compare(1, 3, "PNG") == 0;
    }
    EXPECT_GE(jpegs, 2);
    EXPECT_GE(pngs, 1);

    std::string ini = ReadFile((root.Path() / "widgets/photo/config.ini").string());
    // An ASSERT, because substr(2) below throws on fewer than two bytes. FF FE is the byte order
    // mark of little-endian UTF-16, the form FromUtf16Le expects after it.
    ASSERT_EQ(ini.substr(0, 2), "\xFF\xFE");
    std::u16string text = FromUtf16Le(ini.substr(2));
    // The settings program's own keys, in the order it writes them, CR LF between lines.
    EXPECT_EQ(text.rfind(u"[setting]\r\nperiod=", 0), 0u);
    // The photo entries run from the highest index down, so phone3 comes straight after [photo]
    // and phone0 comes later. An entry without a number still has its phone line, with nothing
    // after the equals sign.
    EXPECT_NE(text.find(u"\r\nxGrid=3\r\n[photo]\r\nphone3=\r\npath3=\\Disk\\photo\\"), std::u16string::npos);
    EXPECT_NE(text.find(u"\r\nphone0=10086\r\npath0=\\Disk\\photo\\sunset.jpg\r\n"), std::u16string::npos);
    // The nine units are CR, LF and the seven of "total=4", so the file must end there with no
    // line break after it. The total is one more than the highest index, 3.
    EXPECT_EQ(text.substr(text.size() - 9), u"\r\ntotal=4");
}

// Draws the line between the two kinds of file. The settings and the sample photos belong to the
// user after the first preparation, so edits and deletions stay; the widget's own pictures are put
// back whether they are missing or damaged.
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
    // These six bytes are too short for a PNG header, so PngSize gives {0, 0} until the file has
    // really been written again. Checking that the file exists would not show that.
    std::ofstream(root.Path() / "widgets/photo/bg.png", std::ios::trunc) << "spoilt";

    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    EXPECT_EQ(ReadFile(ini.string()), "mine");
    EXPECT_EQ(ReadFile(photo.string()), "my photo");
    EXPECT_FALSE(fs::exists(root.Path() / "Disk/photo/night.jpg"));
    EXPECT_GT(PngSize(ReadFile((root.Path() / "widgets/photo/frame.png").string())).first, 0);
    EXPECT_GT(PngSize(ReadFile((root.Path() / "widgets/photo/bg.png").string())).first, 0);
}

// Runs one change per case between two preparations and checks which installed files the second
// one replaced. It fails both when a needed file is not made again and when an untouched one is.
TEST(DeviceSetup, OnlyMissingOrChangedFilesAreMadeAgain) {
    const char* files[] = {"widgets/photo/bg.png", "widgets/photo/frame.png",
                           "widgets/photo/sample/photo.png", "widgets/photo/Lumenframe.dll",
                           "widgets/photo/config.exe"};
    // One change to a prepared root. A path listed in remade must match an entry of files letter
    // for letter, as the two are compared as strings; one that matches nothing would go unnoticed.
    struct Case {
        const char* what;
        std::function<void(const testenv::TempDeviceRoot&)> change;
        std::vector<std::string> remade;  // the others must stay as they were
    };
    const Case cases[] = {
        {"nothing changed", [](const testenv::TempDeviceRoot&) {}, {}},
        {"the background deleted",
         [](const testenv::TempDeviceRoot& r) { fs::remove(r.Path() / "widgets/photo/bg.png"); },
         {"widgets/photo/bg.png"}},
        {"the frame spoilt in place, same size",
         [](const testenv::TempDeviceRoot& r) {
             // Opening for both reading and writing keeps the old contents, where writing alone
             // would truncate the file. Only bytes 100 to 105 change, so the header and length
             // stay right and only a look at the contents can tell the damage.
             std::fstream f(r.Path() / "widgets/photo/frame.png", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(100);
             f.write("spoilt", 6);
         },
         {"widgets/photo/frame.png"}},
        // Known by content: new times or a new inode with the same bytes change nothing.
        {"the sample picture's time set back",
         [](const testenv::TempDeviceRoot& r) {
             fs::path p = r.Path() / "widgets/photo/sample/photo.png";
             fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1));
         },
         {}},
        {"the background and the widget library copied over themselves",
         [](const testenv::TempDeviceRoot& r) {
             for (const char* f : {"widgets/photo/bg.png", "widgets/photo/Lumenframe.dll"}) {
                 // Copying aside and renaming over the original gives the path a new inode with
                 // the old bytes, which an overwrite in place would not do.
                 fs::path p = r.Path() / f, copy = r.Path() / "copy";
                 fs::copy_file(p, copy);
                 fs::rename(copy, p);
             }
         },
         {}},
        {"the settings program no longer executable",
         [](const testenv::TempDeviceRoot& r) {
             // Only the mode changes here. The second preparation must give back 0755, checked
             // after the loop over the files, without replacing the file, so Identity must not
             // change with the mode.
             fs::permissions(r.Path() / "widgets/photo/config.exe", fs::perms(0644));
         },
         {}},
        {"a newer widget library built",
         [](const testenv::TempDeviceRoot& r) { std::ofstream(r.Path() / "build/Lumenframe.dll") << "new widget"; },
         {"widgets/photo/Lumenframe.dll"}},
        {"the installed settings program replaced",
         [](const testenv::TempDeviceRoot& r) {
             // Removing the file first makes the replacement a new file instead of a write into
             // the installed one. The source in build is untouched, so the second preparation must
             // bring "settings program" back.
             fs::remove(r.Path() / "widgets/photo/config.exe");
             std::ofstream(r.Path() / "widgets/photo/config.exe") << "other";
         },
         {"widgets/photo/config.exe"}},
        // Painted again, the same bytes: nothing to write, the record brought up to date.
        {"another painter's record",
         [](const testenv::TempDeviceRoot& r) {
             fs::path rec = r.Path() / ".emulator/setup.stamp";
             std::string text = ReadFile(rec.string());
             // Changes every painter entry. The loop ends because "painter-old " no longer
             // contains "painter " with its space, so each turn leaves one match fewer.
             for (size_t at; (at = text.find("painter ")) != std::string::npos;) text.replace(at, 8, "painter-old ");
             std::ofstream(rec, std::ios::trunc) << text;
         },
         {}},
        {"another painter's record, the frame spoilt",
         [](const testenv::TempDeviceRoot& r) {
             fs::path rec = r.Path() / ".emulator/setup.stamp";
             std::string text = ReadFile(rec.string());
             // Takes the first painter entry after the name frame.png, so the other pictures'
             // entries stay current. If the record held no such text, at would be npos and replace
             // would throw, so a changed format cannot pass quietly.
             const size_t at = text.find("painter ", text.find("frame.png"));
             text.replace(at, 8, "painter-old ");
             std::ofstream(rec, std::ios::trunc) << text;
             // With the record out of date and the picture damaged as well, painting again gives
             // bytes that differ from those on disk, so this time the file must be written.
             std::ofstream(r.Path() / "widgets/photo/frame.png", std::ios::trunc) << "spoilt";
         },
         {"widgets/photo/frame.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case, so that no change or record carries over into the next.
        testenv::TempDeviceRoot root;
        std::ofstream(root.Host("build/Lumenframe.dll")) << "widget";
        std::ofstream(root.Host("build/config.exe")) << "settings program";
        const emu::Deliverables built{(root.Path() / "build/Lumenframe.dll").string(),
                                      (root.Path() / "build/config.exe").string(), ""};
        std::vector<std::string> warnings;
        std::string error;
        ASSERT_TRUE(DeviceSetup::Prepare(built, &warnings, &error)) << error;
        c.change(root);
        std::map<std::string, std::string> before;
        // Taken after the change and before the second preparation, so the case's own edit does
        // not count as a remake. Taken any earlier, the copied-over files would look replaced
        // although Prepare had left them alone.
        for (const char* f : files) before[f] = Identity(root.Path() / f);

        ASSERT_TRUE(DeviceSetup::Prepare(built, &warnings, &error)) << error;
        for (const char* f : files) {
            bool remade = std::find(c.remade.begin(), c.remade.end(), f) != c.remade.end();
            // Checks both ways: a listed file must have a new identity, and an unlisted one must
            // keep the identity it had.
            EXPECT_EQ(Identity(root.Path() / f) != before[f], remade) << f;
        }
        // From here on the end state is the same for every case, whatever was changed. Comparing
        // with the build folder rather than a fixed text also covers the case where a newer
        // library was built.
        EXPECT_EQ(ReadFile((root.Path() / "widgets/photo/Lumenframe.dll").string()),
                  ReadFile((root.Path() / "build/Lumenframe.dll").string()));
        EXPECT_EQ(ReadFile((root.Path() / "widgets/photo/config.exe").string()), "settings program");
        for (const char* f : {"widgets/photo/bg.png", "widgets/photo/frame.png"})
            EXPECT_GT(PngSize(ReadFile((root.Path() / f).string())).first, 0) << f;
        // The size check above cannot see the damage made at offset 100, since the header is whole
        // there, so the damaged bytes themselves are looked for.
        EXPECT_EQ(ReadFile((root.Path() / "widgets/photo/frame.png").string()).find("spoilt"), std::string::npos);
        EXPECT_EQ(fs::status(root.Path() / "widgets/photo/config.exe").permissions(), fs::perms(0755));
        // Holds also where no picture had to be written: the record must be renewed even if
        // painting again gave the same bytes, or each later start would paint once more.
        EXPECT_EQ(ReadFile((root.Path() / ".emulator/setup.stamp").string()).find("painter-old"),
                  std::string::npos);
    }
}

// A missing settings file or photo folder does not by itself mean a first start. Prepare has to
// know that it made them before, or it would bring back what the user deleted and write a new
// settings file in the middle of a save.
TEST(DeviceSetup, SettingsAndSamplesAreMadeOnceEvenWhenDeletedLater) {
    testenv::TempDeviceRoot root;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    // A settings file that a save has just moved aside, and photos the user removed.
    fs::remove(root.Path() / "widgets/photo/config.ini");
    fs::remove_all(root.Path() / "Disk/photo");
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    EXPECT_FALSE(fs::exists(root.Path() / "widgets/photo/config.ini"));
    EXPECT_FALSE(fs::exists(root.Path() / "Disk/photo"));
}

// The photo folder is there before the first preparation, so no samples are added, yet a settings
// file is still made and must point at a picture that exists.
TEST(DeviceSetup, AFolderOfPhotosAlreadyThereIsTheUsers) {
    testenv::TempDeviceRoot root;
    std::ofstream(root.Host("Disk/photo/mine.jpg")) << "my photo";
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root.Path() / "Disk")) names.push_back(e.path().filename());
    // The exact list also shows that no second photo folder or temporary was left beside the
    // user's.
    EXPECT_EQ(names, std::vector<std::string>{"photo"});
    EXPECT_EQ(fs::directory_iterator(root.Path() / "Disk/photo")->path().filename(), "mine.jpg");
    // With no samples, the settings list the widget's own sample picture.
    std::u16string text = FromUtf16Le(ReadFile((root.Path() / "widgets/photo/config.ini").string()).substr(2));
    EXPECT_NE(text.find(u"path0=\\widgets\\photo\\sample\\photo.png\r\ntotal=1"), std::u16string::npos);
}

// A picture folder the user made a link is theirs too: the phone cannot reach it (it has
// no links), but its first start neither fails on it nor puts samples through it.
TEST(DeviceSetup, APictureFolderThatIsALinkIsTheUsers) {
    testenv::TempDeviceRoot root;
    testenv::TempFolder pictures;
    std::ofstream(pictures.Host("mine.jpg")) << "my photo";
    fs::create_directories(root.Path() / "Disk");
    // The link is spelt Photo, unlike the photo folder Prepare would make, so it must be found
    // whatever its letter case. Otherwise a second folder with samples would appear beside it.
    fs::create_symlink(pictures.Path(), root.Path() / "Disk/Photo");
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(root.Path() / "Disk/Photo"));
    std::vector<std::string> names;
    // Lists the folder the link leads to, outside the root, where samples written through the link
    // would end up.
    for (const auto& e : fs::directory_iterator(pictures.Path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"mine.jpg"});
    std::u16string text = FromUtf16Le(ReadFile((root.Path() / "widgets/photo/config.ini").string()).substr(2));
    EXPECT_NE(text.find(u"path0=\\widgets\\photo\\sample\\photo.png\r\ntotal=1"), std::u16string::npos);
}

// The device root on a disk of its own (read-only, or a tmpfs of `bytes`), prepared there;
// reported line by line: the result, the error, and every temporary or empty file then
// found; then, for a small disk, the same after the disk has grown. Empty when no such disk
// can be had.
std::string PrepareOnOwnDisk(const fs::path& root, bool readOnly, size_t bytes,
                             const emu::Deliverables& built) {
    // The callback reports as text through out, and the calling test makes the checks. The size is
    // passed as 0 for a read-only disk and as the tmpfs limit otherwise.
    std::optional<std::string> report = screentest::OnOwnDisk(root, readOnly ? 0 : bytes, [&](FILE* out) {
        for (int pass = 0; pass < (readOnly ? 1 : 2); ++pass) {
            // A remount raises the limit and keeps the files, so the second pass starts from
            // whatever the failed first pass left behind.
            if (pass == 1) mount(nullptr, root.c_str(), nullptr, MS_REMOUNT, "size=64m");
            std::vector<std::string> warnings;
            std::string error;
            bool ok = DeviceSetup::Prepare(built, &warnings, &error);
            // The error line is written even when there is no error, so the reader can always take
            // two lines before the list of leftovers. An error with a line break in it would upset
            // that count.
            std::fprintf(out, "%s\n%s\n", ok ? "prepared" : "failed", error.c_str());
            for (const auto& e : fs::recursive_directory_iterator(root)) {
                std::string name = e.path().filename();
                // The length check leaves out a file named just ".new" or ".tmp", which has no
                // name before the ending.
                bool temp = name.size() > 4 && (name.ends_with(".new") || name.ends_with(".tmp"));
                // Empty files count as leftovers too: a full disk may still let a file be created
                // and then take none of its bytes, leaving a final name with nothing in it.
                if (temp || (e.is_regular_file() && e.file_size() == 0))
                    std::fprintf(out, "left: %s\n", e.path().lexically_relative(root).c_str());
            }
            // Marks where a pass ends, so that the reader can tell the leftovers of the first pass
            // from the result of the second.
            std::fprintf(out, "end\n");
        }
    });
    return report.value_or("");
}

// Prepares on disks that fail at different points. A failure must name its cause and leave no
// temporary or empty file, and a small disk that then grows must be completed by the next
// preparation.
TEST(DeviceSetup, ADiskThatTakesNoWritesLeavesNoTemporaries) {
    struct Case {
        const char* what;
        bool prepared;  // the root was prepared before
        bool readOnly;
        size_t bytes;
        bool expectOk;
        const char* errorHas;
    };
    // The limits are set against the two 300000-byte programs made below. 16 KiB cannot hold even
    // one; 400 KiB is 409600 bytes, room for one but not for both; the larger two hold both and
    // run out later. Changing the size of the programs or pictures moves these points.
    const Case cases[] = {
        {"read-only, never prepared", false, true, 0, false, "Read-only"},
        {"read-only, prepared", true, true, 0, true, ""},
        {"full at once", false, false, 16 * 1024, false, "No space"},
        {"full in the assets", false, false, 400 * 1024, false, "No space"},
        {"full in the samples", false, false, 1300 * 1024, false, "No space"},
        {"full near the end", false, false, 1700 * 1024, false, "No space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The programs lie in a folder of their own, so they take no room on the small disk except
        // as installed copies.
        testenv::TempDeviceRoot root, build;
        std::ofstream(build.Host("Lumenframe.dll")) << std::string(300000, 'w');
        std::ofstream(build.Host("config.exe")) << std::string(300000, 'c');
        const emu::Deliverables built{(build.Path() / "Lumenframe.dll").string(),
                                      (build.Path() / "config.exe").string(), ""};
        // Prepare is not passed a root, and two were made above, so the one to work on is set here
        // by name.
        emu::SetDeviceRoot(root.Path().string());
        // Prepared while the root can still be written, so that the read-only pass finds
        // everything in place. It can succeed only if an unchanged device needs no write at all.
        if (c.prepared) {
            std::vector<std::string> warnings;
            std::string error;
            ASSERT_TRUE(DeviceSetup::Prepare(built, &warnings, &error)) << error;
        }
        std::string report = PrepareOnOwnDisk(root.Path(), c.readOnly, c.bytes, built);
        // An empty report means the disk could not be had, not that preparation failed. The skip
        // leaves the whole test, including the cases still to come.
        if (report.empty()) GTEST_SKIP() << "no mount namespace for a disk of our own";
        std::istringstream lines(report);
        std::string result, error, line;
        std::getline(lines, result);
        std::getline(lines, error);
        EXPECT_EQ(result, c.expectOk ? "prepared" : "failed") << error;
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        if (!c.expectOk) {
            EXPECT_NE(error.find("cannot"), std::string::npos) << error;
        }
        while (std::getline(lines, line) && line != "end") ADD_FAILURE() << line;
        // The loop above has consumed the first "end", so the next line is the second pass's
        // result. A read-only disk gets one pass and has nothing more to read.
        if (!c.readOnly) {
            // Once the disk has room, the next start completes the device.
            std::getline(lines, result);
            std::getline(lines, error);
            EXPECT_EQ(result, "prepared") << error;
            while (std::getline(lines, line) && line != "end") ADD_FAILURE() << "after growing: " << line;
        }
    }
}

// Folder names are matched without regard to letter case, as the device does, so existing folders
// are filled under the spelling they have.
TEST(DeviceSetup, UsesExistingFoldersWhateverTheirLetterCase) {
    testenv::TempDeviceRoot root;
    fs::create_directories(root.Path() / "WIDGETS/Photo");
    fs::create_directories(root.Path() / "disk");
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    EXPECT_TRUE(fs::exists(root.Path() / "WIDGETS/Photo/bg.png"));
    EXPECT_TRUE(fs::exists(root.Path() / "disk/photo"));
    // A second folder differing only in case would leave two host folders for one device path.
    // This check needs a host file system that tells the cases apart.
    EXPECT_FALSE(fs::exists(root.Path() / "widgets"));
    EXPECT_FALSE(fs::exists(root.Path() / "Disk"));
}

TEST(DeviceSetup, TheEmulatorsFolderIsPrivate) {
    testenv::TempDeviceRoot root;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(DeviceSetup::Prepare({}, &warnings, &error)) << error;
    struct stat st {};
    // An ASSERT, since st holds nothing useful if the folder is missing.
    ASSERT_EQ(stat((root.Path() / ".emulator").c_str(), &st), 0);
    // The mask drops the file type bits, so a folder's 040700 compares as 0700. A folder made with
    // default permissions under a umask of 022 would be 0755 and fail here.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
