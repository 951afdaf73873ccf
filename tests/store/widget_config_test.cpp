// CWidgetConfig: loading the settings file and saving it, against real files.
#include <gtest/gtest.h>

#include "platform/os/file.h"
#include "store/widget_config.h"
#include "tests/common/settings_record.h"
#include "tests/store/store_test_util.h"

using namespace storetest;
using ref::Utf16Bytes;

namespace {

using Expected = testsettings::Snapshot;

// Field by field, so that a failure names the field.
void ExpectSettings(const CWidgetConfig& c, const Expected& e) {
    const Expected got = testsettings::Take(c);
    EXPECT_EQ(got.across, e.across);
    EXPECT_EQ(got.down, e.down);
    EXPECT_EQ(got.border, e.border);
    EXPECT_EQ(got.period, e.period);
    EXPECT_EQ(got.paths, e.paths);
    EXPECT_EQ(got.phones, e.phones);
}

const Expected kDefaults = testsettings::Defaults();

class WidgetConfigTest : public ::testing::Test {
protected:
    void SetUp() override { m_host = m_root.Host(kConfigHost); }
    void WriteText(const std::u16string& text) { WriteBytes(m_host, Utf16Bytes(text)); }
    testenv::TempDeviceRoot m_root;
    std::filesystem::path m_host;
};

TEST_F(WidgetConfigTest, LoadingRules) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        Expected expected;
    } const cases[] = {
        {"no file", "", kDefaults},
        {"8-bit text", "[setting]\r\nxGrid=3\r\n", kDefaults},
        {"unmarked", Utf16Bytes(u"[setting]\r\nxGrid=3", false), kDefaults},
        {"grid held to 1..4",
         Utf16Bytes(u"[setting]\r\nxGrid=0\r\nyGrid=9\r\ninflate=150\r\nperiod=3"),
         {1, 4, 150, 3, {kSample}, {u""}}},
        {"negative, text, empty", Utf16Bytes(u"[setting]\r\nxGrid=-3\r\nyGrid=abc\r\ninflate="),
         {1, 1, 0, 0, {kSample}, {u""}}},
        {"empty grid value is missing", Utf16Bytes(u"[setting]\r\nxGrid=\r\nperiod=-7"),
         {2, 2, 0, -7, {kSample}, {u""}}},
        {"missing picture keys take defaults",
         Utf16Bytes(u"[photo]\r\ntotal=3\r\npath0=\\a.jpg\r\nphone1=5"),
         {2, 2, 0, 0, {u"\\a.jpg", kSample, kSample}, {u"", u"5", u""}}},
        {"empty path stays empty", Utf16Bytes(u"[photo]\r\ntotal=2\r\npath1="),
         {2, 2, 0, 0, {kSample, u""}, {u"", u""}}},
        {"negative total", Utf16Bytes(u"[photo]\r\ntotal=-1\r\npath0=x"), {2, 2, 0, 0, {}, {}}},
        {"zero total", Utf16Bytes(u"[photo]\r\ntotal=0\r\npath0=x"), kDefaults},
        {"keys beyond total ignored",
         Utf16Bytes(u"[photo]\r\ntotal=2\r\npath0=a\r\npath1=b\r\npath2=c\r\npath3=d\r\npath4=e"),
         {2, 2, 0, 0, {u"a", u"b"}, {u"", u""}}},
        {"path10 after path9",
         Utf16Bytes(u"[PHOTO]\r\nTOTAL=11\r\npath1=one\r\npath10=ten\r\npath9=nine"),
         {2, 2, 0, 0,
          {kSample, u"one", kSample, kSample, kSample, kSample, kSample, kSample, kSample,
           u"nine", u"ten"},
          std::vector<std::u16string>(11)}},
        {"long texts cut to 259 units",
         Utf16Bytes(u"[photo]\r\ntotal=1\r\nphone0=" + std::u16string(300, u'9')),
         {2, 2, 0, 0, {kSample}, {std::u16string(259, u'9')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_host);
        if (!c.bytes.empty()) WriteBytes(m_host, c.bytes);
        CWidgetConfig config;
        ExpectSettings(config, c.expected);
    }
}

TEST_F(WidgetConfigTest, BadFilesGiveTheDefaults) {
    const std::string marked = Utf16Bytes(u"[setting]\r\nxGrid=3\r\n[photo]\r\ntotal=2");
    std::string oversized = marked + "\r\0\n\0";
    oversized.resize(1048577, 'a');
    const std::string cases[] = {
        "",
        "\xFF",
        "[setting]\r\nxGrid=3\r\n[photo]\r\ntotal=2",
        Utf16Bytes(u"[setting]\r\nxGrid=3\r\n[photo]\r\ntotal=2", false),
        "\xFE\xFF" + std::string("\0[\0s\0e\0t\0t\0i\0n\0g\0]\0\r\0\n\0x\0G\0r\0i\0d\0=\0\x33", 36),
        oversized,
        Utf16Bytes(std::u16string(u"\0[setting]\r\nxGrid=3", 19)),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        WriteBytes(m_host, bytes);
        CWidgetConfig config;
        ExpectSettings(config, kDefaults);
    }
}

TEST_F(WidgetConfigTest, ReloadReplacesTheLists) {
    for (const char16_t* text : {u"[photo]\r\ntotal=0", u"[photo]\r\ntotal=2"}) {
        WriteText(text);
        CWidgetConfig config;
        size_t count = config.picturePaths.size();
        config.Reload();
        config.Reload();
        EXPECT_EQ(config.picturePaths.size(), count);
        EXPECT_EQ(config.phoneNumbers.size(), count);
    }
}

TEST_F(WidgetConfigTest, HugeTotalIsHeld) {
    WriteText(u"[photo]\r\ntotal=2000000000");
    CWidgetConfig config;
    EXPECT_EQ(config.picturePaths.size(), 100000u);
    EXPECT_EQ(config.phoneNumbers.size(), 100000u);
    EXPECT_EQ(std::u16string(SystemText(config.picturePaths.back().C_Str())), kSample);
}

// The three options: off by default, fill and shuffle on from 1 up, the fade held to
// 0..2000 ms; an empty value counts as missing.
TEST_F(WidgetConfigTest, OptionLoadingRules) {
    const struct {
        const char16_t* text;  // null: no file
        int fill, fade, shuffle;
    } cases[] = {
        {nullptr, 0, 0, 0},
        {u"[setting]\r\nxGrid=3", 0, 0, 0},
        {u"[setting]\r\nfill=1\r\nfade=800\r\nshuffle=1", 1, 800, 1},
        {u"[SETTING]\r\nFILL=7\r\nFade=2000\r\nSHUFFLE=99", 1, 2000, 1},
        {u"[setting]\r\nfill=0\r\nfade=2001\r\nshuffle=-1", 0, 2000, 0},
        {u"[setting]\r\nfill=-5\r\nfade=-1\r\nshuffle=abc", 0, 0, 0},
        {u"[setting]\r\nfill=\r\nfade=\r\nshuffle=", 0, 0, 0},
        {u"[setting]\r\nfade=1", 0, 1, 0},
        {u"[other]\r\nfill=1\r\nfade=500\r\nshuffle=1", 0, 0, 0},  // another section's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::filesystem::remove(m_host);
        if (c.text) WriteText(c.text);
        CWidgetConfig config;
        EXPECT_EQ(config.fillTile, c.fill);
        EXPECT_EQ(config.fadeMs, c.fade);
        EXPECT_EQ(config.shuffle, c.shuffle);
    }
}

void SetExample(CWidgetConfig& c) {
    c.cellsAcross = 2;
    c.cellsDown = 2;
    c.borderWidth = 10;
    c.switchPeriod = 15;
    c.picturePaths = {CMzStringW(u"\\Disk\\photo\\a.jpg"), CMzStringW(u"\\Disk\\photo\\b.jpg")};
    c.phoneNumbers = {CMzStringW(u"123"), CMzStringW(u"")};
}

const std::u16string kExample =
    u"[setting]\r\nperiod=15\r\ninflate=10\r\nyGrid=2\r\nxGrid=2\r\n[photo]\r\nphone1=\r\n"
    u"path1=\\Disk\\photo\\b.jpg\r\nphone0=123\r\npath0=\\Disk\\photo\\a.jpg\r\ntotal=2";

TEST_F(WidgetConfigTest, ExampleFileByteForByte) {
    std::filesystem::remove(m_host);
    CWidgetConfig config;
    SetExample(config);
    ASSERT_EQ(config.SaveSettings(), 1);
    EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(kExample));

    // Saving the same again over the full file changes nothing; loading gives it back.
    ASSERT_EQ(config.SaveSettings(), 1);
    EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(kExample));
    CWidgetConfig loaded;
    ExpectSettings(loaded, {2, 2, 10, 15, {u"\\Disk\\photo\\a.jpg", u"\\Disk\\photo\\b.jpg"},
                            {u"123", u""}});
}

// A save writes an option only when the file holds its key (updated in place, as every
// setter does) or it is not at its default: with the options off, the bytes of a save
// without them, for a new file and for one with keys of its own.
TEST_F(WidgetConfigTest, OptionsAreWrittenOnlyWhenPresentOrOn) {
    const std::u16string others =
        u"; settings\r\n[photo]\r\ntotal=9\r\nextra=keep\r\n[setting]\r\n  XGRID=1\r\n"
        u"[other]\r\nfill=1";
    const std::u16string picture = u"[photo]\r\nphone1=\r\npath1=\\Disk\\photo\\b.jpg\r\n"
                                   u"phone0=123\r\npath0=\\Disk\\photo\\a.jpg\r\ntotal=2";
    const struct {
        const char* name;
        std::u16string before;  // empty: no file
        int fill, fade, shuffle;
        std::u16string after;
    } cases[] = {
        {"new file, options off", u"", 0, 0, 0, kExample},
        {"keys of its own, options off", others, 0, 0, 0,
         u"; settings\r\n[photo]\r\nphone1=\r\npath1=\\Disk\\photo\\b.jpg\r\nphone0=123\r\n"
         u"path0=\\Disk\\photo\\a.jpg\r\ntotal=2\r\nextra=keep\r\n[setting]\r\nperiod=15\r\n"
         u"inflate=10\r\nyGrid=2\r\n  XGRID=2\r\n[other]\r\nfill=1"},
        {"new file, options on", u"", 1, 750, 1,
         u"[setting]\r\nshuffle=1\r\nfade=750\r\nfill=1\r\nperiod=15\r\ninflate=10\r\nyGrid=2\r\n"
         u"xGrid=2\r\n" + picture},
        {"present keys updated in place, turned off",
         u"[setting]\r\nFILL=1\r\nxGrid=2\r\nfade=300\r\nyGrid=2\r\nshuffle=\r\ninflate=10\r\n"
         u"period=15\r\n" + picture,
         0, 0, 0,
         u"[setting]\r\nFILL=0\r\nxGrid=2\r\nfade=0\r\nyGrid=2\r\nshuffle=0\r\ninflate=10\r\n"
         u"period=15\r\n" + picture},
        {"one on, the others absent", kExample, 0, 2000, 0,
         u"[setting]\r\nfade=2000\r\nperiod=15\r\ninflate=10\r\nyGrid=2\r\nxGrid=2\r\n" + picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_host);
        if (!c.before.empty()) WriteText(c.before);
        CWidgetConfig config;
        SetExample(config);
        config.fillTile = c.fill;
        config.fadeMs = c.fade;
        config.shuffle = c.shuffle;
        ASSERT_EQ(config.SaveSettings(), 1);
        EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(c.after));
        CWidgetConfig loaded;
        EXPECT_EQ(loaded.fillTile, c.fill);
        EXPECT_EQ(loaded.fadeMs, c.fade);
        EXPECT_EQ(loaded.shuffle, c.shuffle);
    }
}

// A file that a load cannot read all of reads as the defaults, or as its text up to where
// the load stopped; the save that replaces it keeps it, byte for byte, as config.ini.bak
// (replacing an older one), and no load takes that. A file read to its end is not kept.
TEST_F(WidgetConfigTest, FileNotReadToItsEndIsKeptAsBackup) {
    const std::filesystem::path backup = m_host.string() + ".bak";
    std::string bigEndian = "\xFE\xFF";
    for (char c : std::string("[setting]\r\nxGrid=3")) bigEndian += std::string{'\0', c};
    const std::u16string nul(1, u'\0');
    // A hand-edited file of about 10 KB with one stray NUL at the start of its third line.
    std::u16string edited = u"[setting]\r\nxGrid=3\r\n" + nul + u"; pictures\r\n[photo]\r\n";
    for (int i = 0; edited.size() < 5000; ++i)
        edited += u"path" + std::u16string(1, u'0' + i % 10) + u"=\\Disk\\photo\\a.jpg\r\n";
    const struct {
        const char* name;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"UTF-8 text", "[setting]\r\nxGrid=3\r\n", true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[photo]\r\ntotal=1", true},
        {"big-endian UTF-16", bigEndian, true},
        {"one byte", "x", true},
        {"over 1 MiB", Utf16Bytes(u"[setting]\r\nxGrid=3\r\n;") + std::string(1048576, ';'), true},
        {"a NUL where a line begins, text after it", Utf16Bytes(edited), true},
        {"a NUL right after the mark", Utf16Bytes(nul + u"[setting]\r\nxGrid=3"), true},
        {"a NUL ending a line, then a NUL where the next begins",
         Utf16Bytes(u"[setting]" + nul + nul + u"xGrid=3"), true},
        {"a NUL, line breaks, then text", Utf16Bytes(u"[s]\r\n" + nul + u"\r\n\tk=1"), true},
        {"empty", "", false},
        {"the settings format", Utf16Bytes(u"[setting]\r\nxGrid=3"), false},
        {"a NUL ending a line, text after it", Utf16Bytes(u"[setting]" + nul + u"xGrid=3"), false},
        {"NUL units alone at the end", Utf16Bytes(u"[setting]\r\nxGrid=3\r\n" + nul + nul), false},
        {"an odd last byte", Utf16Bytes(u"[setting]\r\nxGrid=3") + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(backup);
        WriteBytes(backup, "an older backup");
        WriteBytes(m_host, c.bytes);
        CWidgetConfig config;
        SetExample(config);
        ASSERT_EQ(config.SaveSettings(), 1);
        CWidgetConfig loaded;
        ExpectSettings(loaded, {2, 2, 10, 15, {u"\\Disk\\photo\\a.jpg", u"\\Disk\\photo\\b.jpg"},
                                {u"123", u""}});
        EXPECT_EQ(ReadBytes(backup), c.kept ? c.bytes : "an older backup");
        EXPECT_FALSE(std::filesystem::exists(m_host.string() + ".old"));
    }
    // Only the backup is left: a load gives the defaults, never the backup.
    std::filesystem::remove(m_host);
    WriteBytes(backup, Utf16Bytes(u"[setting]\r\nxGrid=3"));
    CWidgetConfig loaded;
    ExpectSettings(loaded, kDefaults);
    EXPECT_TRUE(loaded.iniFile.lines.empty());
}

// The save under both rules for a file that is open: it stays where it is (the device's
// default), or it moves (the device setting).
class SaveRuleTest : public WidgetConfigTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        WidgetConfigTest::SetUp();
        ASSERT_TRUE(testenv::UseMoveRule(GetParam()));
    }
    bool OpenFilesMove() const { return GetParam(); }
    std::filesystem::path Side(const char* suffix) const { return m_host.string() + suffix; }
    // What an interrupted save may leave: "old" (xGrid=1), "new" (xGrid=4), "torn" (the new
    // file cut short), "nul" (xGrid=1, then text after a NUL), or null for no file.
    static std::string BytesOf(const char* which) {
        const std::string what = which;
        if (what == "old") return Utf16Bytes(u"[setting]\r\nxGrid=1");
        if (what == "new") return Utf16Bytes(u"[setting]\r\nxGrid=4");
        if (what == "torn") return Utf16Bytes(u"[setting]\r\nxGrid=4").substr(0, 7);
        return Utf16Bytes(u"[setting]\r\nxGrid=1\r\n" + std::u16string(1, u'\0') + u"[photo]");
    }
    void Plant(const std::filesystem::path& file, const char* which) {
        std::filesystem::remove(file);
        if (which) WriteBytes(file, BytesOf(which));
    }
};

// What an interrupted or failed save leaves, as the next load and the next save find it:
// a load reads the file, or the new file only while the file is missing; the save settles
// the rest and leaves nothing beside the file.
TEST_P(SaveRuleTest, SideFilesLeftByAnInterruptedSave) {
    const struct {
        const char* name;
        const char *file, *next, *old, *temp;  // see BytesOf
        int loadedAcross;                      // what a load gives: 1 old, 4 new, 2 defaults
        const char* backup;                    // what the save keeps as config.ini.bak
    } cases[] = {
        {"killed while writing the temporary", "old", nullptr, nullptr, "torn", 1, nullptr},
        {"killed once the new file was whole: a stale .new", "old", "new", nullptr, nullptr, 1,
         nullptr},
        {"a stale .new and a torn temporary", "old", "new", nullptr, "torn", 1, nullptr},
        {"killed between the last two moves", nullptr, "new", "old", nullptr, 4, nullptr},
        {"killed between them, nothing aside", nullptr, "new", nullptr, nullptr, 4, nullptr},
        {"killed before removing the old file: a stale .old", "new", nullptr, "old", nullptr, 4,
         nullptr},
        {"a stale .old after config.ini was removed", nullptr, nullptr, "old", nullptr, 2, nullptr},
        {"a stale .old not read to its end", nullptr, nullptr, "nul", nullptr, 2, "nul"},
        {"killed before keeping the old file", "new", nullptr, "nul", nullptr, 4, "nul"},
        {"only a torn temporary", nullptr, nullptr, nullptr, "torn", 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plant(m_host, c.file);
        Plant(Side(".new"), c.next);
        Plant(Side(".old"), c.old);
        Plant(Side(".tmp"), c.temp);
        Plant(Side(".bak"), nullptr);
        CWidgetConfig loaded;
        EXPECT_EQ(loaded.cellsAcross, c.loadedAcross);
        // Loads never write.
        EXPECT_EQ(std::filesystem::exists(m_host), c.file != nullptr);
        EXPECT_EQ(std::filesystem::exists(Side(".new")), c.next != nullptr);
        EXPECT_EQ(std::filesystem::exists(Side(".old")), c.old != nullptr);
        loaded.cellsDown = 3;
        ASSERT_EQ(loaded.SaveSettings(), 1);
        CWidgetConfig after;
        EXPECT_EQ(after.cellsAcross, c.loadedAcross);
        EXPECT_EQ(after.cellsDown, 3);
        for (const char* side : {".new", ".old", ".tmp"})
            EXPECT_FALSE(std::filesystem::exists(Side(side))) << side;
        EXPECT_EQ(std::filesystem::exists(Side(".bak")), c.backup != nullptr);
        if (c.backup) {
            EXPECT_EQ(ReadBytes(Side(".bak")), BytesOf(c.backup));
        }
    }
}

// A save that fails on its own still finishes the save that was killed between its last
// two moves: the new file takes its name, nothing else changes.
TEST_P(SaveRuleTest, AFailedSaveStillFinishesTheInterruptedOne) {
    Plant(m_host, nullptr);
    Plant(Side(".new"), "new");
    Plant(Side(".old"), "old");
    std::filesystem::create_directory(Side(".tmp"));  // the temporary cannot be made
    CWidgetConfig config;
    EXPECT_EQ(config.cellsAcross, 4);
    config.cellsDown = 3;
    EXPECT_EQ(config.SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(m_host), BytesOf("new"));
    EXPECT_FALSE(std::filesystem::exists(Side(".new")));
    EXPECT_FALSE(std::filesystem::exists(Side(".old")));
    std::filesystem::remove(Side(".tmp"));
    EXPECT_EQ(config.SaveSettings(), 1);
    CWidgetConfig after;
    EXPECT_EQ(after.cellsAcross, 4);
    EXPECT_EQ(after.cellsDown, 3);
}

// A load holding a side file open while a save wants to move or remove it: the save fails
// and changes nothing but what the rules let it; once the load has let go, the next save
// settles everything. The new file of a save killed between its moves takes its name only
// where open files move (the load then holds the file, so the save's claim fails); an old
// file held open, as a load of an older version might, is not removed under either rule.
TEST_P(SaveRuleTest, SideFileHeldByALoad) {
    const struct {
        const char* name;
        const char *file, *next, *old;
        const char* held;
        const char* fileAfter[2];  // what the file holds after the failed save: open files
                                   // stay, open files move
    } cases[] = {
        {"the new file of a save killed between its moves", nullptr, "new", "old", ".new",
         {nullptr, "new"}},
        {"the old file of a save killed before removing it", "new", nullptr, "old", ".old",
         {"new", "new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plant(m_host, c.file);
        Plant(Side(".new"), c.next);
        Plant(Side(".old"), c.old);
        const std::string heldName(c.held);
        const std::u16string held = kConfigPath + std::u16string(heldName.begin(), heldName.end());
        HANDLE reader = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        CWidgetConfig config;
        EXPECT_EQ(config.cellsAcross, 4);
        config.cellsDown = 3;
        EXPECT_EQ(config.SaveSettings(), 0);
        const char* fileAfter = c.fileAfter[OpenFilesMove()];
        EXPECT_EQ(std::filesystem::exists(m_host), fileAfter != nullptr);
        if (fileAfter) {
            EXPECT_EQ(ReadBytes(m_host), BytesOf(fileAfter));
        }
        const bool heldMoved = heldName == ".new" && OpenFilesMove();
        EXPECT_EQ(std::filesystem::exists(Side(c.held)), !heldMoved);
        if (!heldMoved) {
            EXPECT_EQ(ReadBytes(Side(c.held)), BytesOf(heldName == ".new" ? "new" : "old"));
        }
        EXPECT_FALSE(std::filesystem::exists(Side(".tmp")));
        CWidgetConfig meanwhile;
        EXPECT_EQ(meanwhile.cellsAcross, 4);
        EXPECT_EQ(meanwhile.cellsDown, 2);
        CloseHandle(reader);
        EXPECT_EQ(config.SaveSettings(), 1);
        CWidgetConfig after;
        EXPECT_EQ(after.cellsAcross, 4);
        EXPECT_EQ(after.cellsDown, 3);
        for (const char* side : {".new", ".old", ".tmp"})
            EXPECT_FALSE(std::filesystem::exists(Side(side))) << side;
    }
}

INSTANTIATE_TEST_SUITE_P(BothMoveRules, SaveRuleTest, testenv::MoveRules(),
                         testenv::MoveRuleName);

// A side file planted as a link out of the root is removed as a name, never read or written
// through, and the file never becomes a link.
TEST_F(WidgetConfigTest, PlantedSideLinksAreRemoved) {
#ifdef _WIN32
    GTEST_SKIP() << "the phone's file system has no links; refusing them is the emulator's rule";
#endif
    testenv::TempDeviceRoot outside;
    const std::filesystem::path victim = outside.Path() / "victim.txt";
    const std::string settings = Utf16Bytes(u"[setting]\r\nxGrid=3");
    WriteBytes(victim, settings);  // would read as settings, were it followed
    for (const char* suffix : {".tmp", ".new", ".old"}) {
        for (const bool withFile : {false, true}) {
            SCOPED_TRACE(testing::Message() << suffix << (withFile ? " beside a file" : " alone"));
            const std::filesystem::path side = m_host.string() + suffix;
            std::filesystem::remove(m_host);
            if (withFile) WriteText(u"[setting]\r\nxGrid=1");
            std::filesystem::create_symlink(victim, side);
            m_root.Install();
            CWidgetConfig config;
            EXPECT_EQ(config.cellsAcross, withFile ? 1 : 2);
            SetExample(config);
            ASSERT_EQ(config.SaveSettings(), 1);
            EXPECT_EQ(ReadBytes(victim), settings);
            EXPECT_FALSE(std::filesystem::is_symlink(m_host));
            EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(kExample));
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(side)));
        }
    }
    // A settings file that is itself a link is neither read nor written through.
    std::filesystem::remove(m_host);
    std::filesystem::create_symlink(victim, m_host);
    CWidgetConfig config;
    ExpectSettings(config, kDefaults);
    EXPECT_EQ(config.SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(victim), settings);
}

TEST_F(WidgetConfigTest, SavingKeepsOtherLinesAndOrder) {
    const std::u16string file =
        u"; settings\r\n[photo]\r\ntotal=9\r\nphone0=1\r\npath0=x\r\nextra=keep\r\n"
        u"[setting]\r\n  XGRID=1\r\nyGrid=1\r\ninflate=0\r\nperiod=0\r\n[other]\r\nk=v";
    WriteText(file);
    CWidgetConfig config;
    config.cellsAcross = 3;
    config.picturePaths = {CMzStringW(u"p")};
    config.phoneNumbers = {CMzStringW(u"5")};
    ASSERT_EQ(config.SaveSettings(), 1);
    EXPECT_EQ(ReadBytes(m_host),
              Utf16Bytes(u"; settings\r\n[photo]\r\ntotal=1\r\nphone0=5\r\npath0=p\r\nextra=keep\r\n"
                         u"[setting]\r\n  XGRID=3\r\nyGrid=1\r\ninflate=0\r\nperiod=0\r\n"
                         u"[other]\r\nk=v"));
}

TEST_F(WidgetConfigTest, ShorterListsLeaveOldKeys) {
    std::filesystem::remove(m_host);
    CWidgetConfig config;
    config.picturePaths.assign(5, CMzStringW(u"five"));
    config.phoneNumbers.assign(5, CMzStringW(u"5"));
    ASSERT_EQ(config.SaveSettings(), 1);
    config.picturePaths.assign(2, CMzStringW(u"two"));
    config.phoneNumbers.assign(2, CMzStringW(u"2"));
    ASSERT_EQ(config.SaveSettings(), 1);

    CWidgetConfig loaded;
    ExpectSettings(loaded, {2, 2, 0, 0, {u"two", u"two"}, {u"2", u"2"}});
    for (const char16_t* key : {u"path2", u"path4", u"phone2", u"phone4"})
        EXPECT_GE(loaded.iniFile.FindKey(loaded.iniFile.FindSection(0, -1, u"photo"), key), 0);

    // Empty lists write total=0 and leave every picture key.
    config.picturePaths.clear();
    config.phoneNumbers.clear();
    ASSERT_EQ(config.SaveSettings(), 1);
    loaded.Reload();
    ExpectSettings(loaded, kDefaults);
    EXPECT_EQ(loaded.iniFile.GetInt(u"photo", u"total", -1), 0);
    char16_t out[16];
    EXPECT_EQ(loaded.iniFile.GetString(u"photo", u"path4", nullptr, out, 16), 1);
    EXPECT_EQ(std::u16string(out), u"five");
}

TEST_F(WidgetConfigTest, UnequalListsAreNotSaved) {
    WriteText(u"[setting]\r\nxGrid=1");
    CWidgetConfig config;
    config.picturePaths = {CMzStringW(u"a"), CMzStringW(u"b")};
    config.phoneNumbers = {CMzStringW(u"1")};
    EXPECT_EQ(config.SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(u"[setting]\r\nxGrid=1"));
}

TEST_F(WidgetConfigTest, SaveFailsInAMissingFolder) {
    std::filesystem::remove_all(m_host.parent_path());
    CWidgetConfig config;
    EXPECT_EQ(config.SaveSettings(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_host.parent_path()));
    // The document keeps the values, so a later save writes them.
    std::filesystem::create_directories(m_host.parent_path());
    EXPECT_EQ(config.SaveSettings(), 1);
    CWidgetConfig loaded;
    ExpectSettings(loaded, kDefaults);
    EXPECT_EQ(loaded.iniFile.GetInt(u"photo", u"total", -1), 1);
}

}  // namespace
