// CWidgetConfig: loading the settings file and saving it, against real files.
#include <gtest/gtest.h>

#include "store/widget_config.h"
#include "tests/store/store_test_util.h"

using namespace storetest;
using ref::Utf16Bytes;

namespace {

struct Expected {
    int across, down, border, period;
    std::vector<std::u16string> paths, phones;
};

std::vector<std::u16string> Texts(const std::vector<CMzStringW>& list) {
    std::vector<std::u16string> out;
    for (const CMzStringW& s : list) out.emplace_back(SystemText(s.C_Str()));
    return out;
}

void ExpectSettings(const CWidgetConfig& c, const Expected& e) {
    EXPECT_EQ(c.cellsAcross, e.across);
    EXPECT_EQ(c.cellsDown, e.down);
    EXPECT_EQ(c.borderWidth, e.border);
    EXPECT_EQ(c.switchPeriod, e.period);
    EXPECT_EQ(Texts(c.picturePaths), e.paths);
    EXPECT_EQ(Texts(c.phoneNumbers), e.phones);
}

const Expected kDefaults = {2, 2, 0, 0, {kSample}, {u""}};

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

// A file not in the settings format reads as the defaults; the save that replaces it keeps
// it, byte for byte, as config.ini.bak (replacing an older one), and no load takes that.
TEST_F(WidgetConfigTest, UnreadableFileIsKeptAsBackupWhenReplaced) {
    const std::filesystem::path backup = m_host.string() + ".bak";
    std::string bigEndian = "\xFE\xFF";
    for (char c : std::string("[setting]\r\nxGrid=3")) bigEndian += std::string{'\0', c};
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
        {"empty", "", false},
        {"the settings format", Utf16Bytes(u"[setting]\r\nxGrid=3"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(backup);
        WriteBytes(backup, "an older backup");
        WriteBytes(m_host, c.bytes);
        CWidgetConfig config;
        SetExample(config);
        ASSERT_EQ(config.SaveSettings(), 1);
        if (c.kept) {
            EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(kExample));
            EXPECT_EQ(ReadBytes(backup), c.bytes);
        } else {
            EXPECT_EQ(ReadBytes(backup), "an older backup");
        }
        EXPECT_FALSE(std::filesystem::exists(m_host.string() + ".old"));
    }
    // Only the backup is left: a load gives the defaults, never the backup.
    std::filesystem::remove(m_host);
    WriteBytes(backup, Utf16Bytes(u"[setting]\r\nxGrid=3"));
    CWidgetConfig loaded;
    ExpectSettings(loaded, kDefaults);
    EXPECT_TRUE(loaded.iniFile.lines.empty());
}

// What a killed save leaves, as the next load and the next save find it.
TEST_F(WidgetConfigTest, SideFilesOfAKilledSave) {
    const std::string oldFile = Utf16Bytes(u"[setting]\r\nxGrid=1");
    const std::string newFile = Utf16Bytes(u"[setting]\r\nxGrid=4");
    const std::filesystem::path previous = m_host.string() + ".old";
    const std::filesystem::path temp = m_host.string() + ".tmp";
    const struct {
        const char* name;
        const char* file;      // null: missing
        const char* previous;  // null: missing
        const char* temp;      // null: missing
        int loadedAcross;      // what a load gives
    } cases[] = {
        {"killed while writing the temporary", "old", nullptr, "torn", 1},
        {"killed between the two moves", nullptr, "old", "new", 1},
        {"killed before removing the previous file", "new", "old", nullptr, 4},
        {"only a torn temporary", nullptr, nullptr, "torn", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& f : {m_host, previous, temp}) std::filesystem::remove(f);
        auto bytesOf = [&](const char* which) {
            return std::string(which) == "old" ? oldFile
                   : std::string(which) == "new" ? newFile
                                                 : newFile.substr(0, 7);
        };
        if (c.file) WriteBytes(m_host, bytesOf(c.file));
        if (c.previous) WriteBytes(previous, bytesOf(c.previous));
        if (c.temp) WriteBytes(temp, bytesOf(c.temp));
        CWidgetConfig loaded;
        EXPECT_EQ(loaded.cellsAcross, c.loadedAcross);
        // Loads never write.
        EXPECT_EQ(std::filesystem::exists(m_host), c.file != nullptr);
        EXPECT_EQ(std::filesystem::exists(previous), c.previous != nullptr);
        loaded.cellsDown = 3;
        ASSERT_EQ(loaded.SaveSettings(), 1);
        CWidgetConfig after;
        EXPECT_EQ(after.cellsAcross, c.loadedAcross);
        EXPECT_EQ(after.cellsDown, 3);
        EXPECT_FALSE(std::filesystem::exists(previous));
        EXPECT_FALSE(std::filesystem::exists(temp));
    }
}

// A temporary planted as a link out of the root (or to the file itself) is removed, never
// written through, and the file never becomes a link.
TEST_F(WidgetConfigTest, PlantedTemporaryLinkIsReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "the phone's file system has no links; refusing them is the emulator's rule";
#endif
    testenv::TempDeviceRoot outside;
    const std::filesystem::path victim = outside.Path() / "victim.txt";
    WriteBytes(victim, "outside");
    const std::filesystem::path temp = m_host.string() + ".tmp";
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "over a file" : "no file yet");
        std::filesystem::remove(m_host);
        if (withFile) WriteText(u"[setting]\r\nxGrid=1");
        std::filesystem::create_symlink(victim, temp);
        m_root.Install();
        CWidgetConfig config;
        SetExample(config);
        ASSERT_EQ(config.SaveSettings(), 1);
        EXPECT_EQ(ReadBytes(victim), "outside");
        EXPECT_FALSE(std::filesystem::is_symlink(m_host));
        EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(kExample));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
    }
    // A settings file that is itself a link is neither read nor written through.
    std::filesystem::remove(m_host);
    std::filesystem::create_symlink(victim, m_host);
    CWidgetConfig config;
    ExpectSettings(config, kDefaults);
    EXPECT_EQ(config.SaveSettings(), 0);
    EXPECT_EQ(ReadBytes(victim), "outside");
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
