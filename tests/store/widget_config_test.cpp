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
    for (const CMzStringW& s : list) out.emplace_back(s.C_Str());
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
    EXPECT_EQ(std::u16string(config.picturePaths.back().C_Str()), kSample);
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

TEST_F(WidgetConfigTest, EightBitFileIsReplacedByTheProgramsOwnKeys) {
    WriteBytes(m_host, "[setting]\r\nxGrid=3\r\n");
    CWidgetConfig config;
    SetExample(config);
    ASSERT_EQ(config.SaveSettings(), 1);
    EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(kExample));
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
