// CIniFile edits and the bytes that Save writes, through the device layer.
#include <gtest/gtest.h>

#include <functional>

#include "platform/os/file.h"
#include "store/ini_file.h"
#include "tests/store/store_test_util.h"

using namespace storetest;
using ref::Utf16Bytes;

namespace {

// Checks how edits change a parsed document and what Save then puts on disk. The edit cases run in
// memory: each parses a text, applies a function and compares all resulting lines, so an unwanted
// change to a neighbouring line shows too. The save tests share a fixture with a temporary device
// root, reaching the settings file by its device path through CIniFile and by its host path for
// raw bytes. They cover the written encoding, what a load and save round trip normalises, and
// failed saves that must leave the old file intact.
struct EditCase {
    const char* name;
    std::u16string text;
    std::function<void(CIniFile&)> edit;
    std::vector<std::u16string> lines;
};

TEST(IniEdit, EditsChangeOneLineOrAddLines) {
    const EditCase cases[] = {
        {"value in place, prefix kept", u"[setting]\r\n  XGRID=1",
         [](CIniFile& i) { EXPECT_EQ(i.SetInt(u"setting", u"xGrid", 3), 1); },
         {u"[setting]", u"  XGRID=3"}},
        {"everything after the first = replaced", u"[photo]\r\npath0=a=b",
         [](CIniFile& i) { EXPECT_EQ(i.SetString(u"photo", u"path0", u"c"), 1); },
         {u"[photo]", u"path0=c"}},
        {"missing key goes to the top", u"[setting]\r\nxGrid=2",
         [](CIniFile& i) { EXPECT_EQ(i.SetInt(u"setting", u"yGrid", 3), 1); },
         {u"[setting]", u"yGrid=3", u"xGrid=2"}},
        {"missing section goes to the end", u"[setting]\r\nxGrid=2",
         [](CIniFile& i) { EXPECT_EQ(i.SetString(u"photo", u"total", u"1"), 1); },
         {u"[setting]", u"xGrid=2", u"[photo]", u"total=1"}},
        {"first of two sections", u"[photo]\r\na=1\r\n[photo]\r\nb=2",
         [](CIniFile& i) { i.SetString(u"photo", u"b", u"3"); },
         {u"[photo]", u"b=3", u"a=1", u"[photo]", u"b=2"}},
        {"negative and zero", u"[s]",
         [](CIniFile& i) {
             // Each missing key is inserted directly below the header, so three sets come out in
             // reverse: min, zero, inflate.
             i.SetInt(u"s", u"inflate", -5);
             i.SetInt(u"s", u"zero", 0);
             i.SetInt(u"s", u"min", INT32_MIN);
         },
         {u"[s]", u"min=-2147483648", u"zero=0", u"inflate=-5"}},
        {"a boundary value hides its key from the next set", u"[photo]\r\nphone0=1",
         [](CIniFile& i) {
             // The first set finds the key and makes the line phone0=[1], which now counts as the
             // end of the section. The second set therefore no longer finds phone0 and adds a new
             // line under the header instead of replacing the old one.
             i.SetString(u"photo", u"phone0", u"[1]");
             i.SetString(u"photo", u"phone0", u"2");
         },
         {u"[photo]", u"phone0=2", u"phone0=[1]"}},
        {"null value changes nothing", u"[s]\r\nk=1",
         [](CIniFile& i) {
             EXPECT_EQ(i.SetString(u"s", u"k", nullptr), 0);
             EXPECT_EQ(i.SetLineValue(1, nullptr), 0);
             EXPECT_EQ(i.SetLineValue(-1, u"x"), 0);
             EXPECT_EQ(i.SetLineValue(2, u"x"), 0);
         },
         {u"[s]", u"k=1"}},
        {"a line without = gets one", u"[s]\r\nplain",
         [](CIniFile& i) { EXPECT_EQ(i.SetLineValue(1, u"v"), 1); }, {u"[s]", u"plain=v"}},
        {"empty document", u"",
         [](CIniFile& i) { i.SetString(u"photo", u"total", u"0"); }, {u"[photo]", u"total=0"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        CIniFile ini;
        ParseInto(ini, c.text);
        c.edit(ini);
        EXPECT_EQ(Lines(ini), c.lines);
    }
}

// Load with 0 in SetUp gives the document the path that Save writes to; tests that need content on
// disk write it and load again with 1.
class IniSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host = m_root.Host(kConfigHost);
        m_ini.Load(kConfigPath, 0);
    }
    testenv::TempDeviceRoot m_root;
    std::filesystem::path m_host;
    CIniFile m_ini;
};

// The output is UTF-16 little-endian after the mark FF FE, with CR LF between lines and none after
// the last: "a" takes 2 + 2 = 4 bytes, "a\r\nb" takes 2 + 4 * 2 = 10. A document without lines
// gives an empty file, without even the mark. The lengths are passed explicitly because the bytes
// contain NULs.
TEST_F(IniSaveTest, WrittenBytes) {
    struct Case {
        std::u16string text;
        std::string bytes;
    } const cases[] = {
        {u"a", std::string("\xFF\xFE" "a\0", 4)},
        {u"a\r\nb", std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
        {u"", ""},
    };
    for (const Case& c : cases) {
        // Drops the lines but not the path, as the Save below still has to reach the same file.
        m_ini.ClearLines();
        ParseInto(m_ini, c.text);
        EXPECT_EQ(m_ini.Save(), 1);
        EXPECT_EQ(ReadBytes(m_host), c.bytes);
    }
    // Nothing else is left in the folder.
    int entries = 0;
    // A leftover config.ini.tmp from the saving would be caught here.
    for (auto& e : std::filesystem::directory_iterator(m_host.parent_path())) {
        EXPECT_EQ(e.path().filename(), "config.ini");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// An empty saved text means that the file must come back byte for byte.
TEST_F(IniSaveTest, LoadThenSaveKeepsTheBytes) {
    struct Case {
        std::u16string file;
        std::u16string saved;
    } const cases[] = {
        {u"; comment\r\n[setting]\r\n  xGrid=3\r\nother=[x] y\r\n[photo] extra\r\npath0=\\a=b",
         u""},
        {u"\r\n[s]\r\nk=1", u""},                          // the empty first line stays
        {u"[s]\r\n\r\n\tk=1\r\n", u"[s]\r\nk=1"},          // blank lines, TABs, last break go
        {u"[s]\nk=1\rj=2", u"[s]\r\nk=1\r\nj=2"},           // other breaks become CR LF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.file));
        WriteBytes(m_host, Utf16Bytes(c.file));
        ASSERT_EQ(m_ini.Load(kConfigPath, 1), 1);
        ASSERT_EQ(m_ini.Save(), 1);
        EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(c.saved.empty() ? c.file : c.saved));
    }
}

TEST_F(IniSaveTest, FailuresLeaveTheFileAlone) {
    const std::string old = Utf16Bytes(u"[s]\r\nk=old");
    WriteBytes(m_host, old);
    ASSERT_EQ(m_ini.Load(kConfigPath, 1), 1);
    // Lives only in memory until a save succeeds. The document is not loaded again between the
    // attempts, so the final success also shows that failed saves keep the edit.
    m_ini.SetString(u"s", u"k", u"new");

    // Another open that denies writing: a reader sharing only reading, a writer sharing nothing.
    const DWORD holds[][2] = {{GENERIC_READ, FILE_SHARE_READ}, {GENERIC_WRITE, 0}};
    for (const auto& hold : holds) {
        HANDLE other = CreateFileW(kConfigPath, hold[0], hold[1], nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        // Save reports 0 while the other handle is open, and the old bytes are compared after it
        // closes.
        EXPECT_EQ(m_ini.Save(), 0);
        CloseHandle(other);
        EXPECT_EQ(ReadBytes(m_host), old);
    }
    // Any other open stops the save, as the file is claimed without sharing; once it has
    // gone, the save goes through.
    HANDLE sharing = CreateFileW(kConfigPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m_ini.Save(), 0);
    CloseHandle(sharing);
    EXPECT_EQ(ReadBytes(m_host), old);
    EXPECT_EQ(m_ini.Save(), 1);
    EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(u"[s]\r\nk=new"));

    // The temporary file cannot be made: the file stays as it was, or stays missing.
    std::filesystem::create_directory(m_host.string() + ".tmp");
    // A directory now occupies the temporary name. The new value differs from the one on disk, so
    // a save that wrote anyway would show in the bytes.
    m_ini.SetString(u"s", u"k", u"newer");
    EXPECT_EQ(m_ini.Save(), 0);
    EXPECT_EQ(ReadBytes(m_host), Utf16Bytes(u"[s]\r\nk=new"));
    std::filesystem::remove(m_host);
    // With the settings file gone as well, a failed save must not leave a new or partial one
    // behind.
    EXPECT_EQ(m_ini.Save(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_host));
    std::filesystem::remove(m_host.string() + ".tmp");

    // A missing folder, and a path that is not set.
    m_ini.Load(u"\\missing\\config.ini", 0);
    // Save does not create the folder for the path it was given.
    EXPECT_EQ(m_ini.Save(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() / "missing"));
    m_ini.Load(u"", 0);
    EXPECT_EQ(m_ini.Save(), 0);
}

}  // namespace
