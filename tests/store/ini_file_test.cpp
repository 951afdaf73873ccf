// CIniFile against real files in a temporary device root: splitting, limits, lookups.
#include <gtest/gtest.h>

#include <climits>

#include "store/ini_file.h"
#include "tests/store/store_test_util.h"

using namespace storetest;
using ref::Utf16Bytes;

namespace {

// Feeds byte sequences and texts to CIniFile and checks the lines it splits them into, the values
// it looks up and the indexes its searches return. LoadBytes takes the route through a real file
// in a temporary device root, while ParseInto fills the document directly. The splitting and
// lookup tables also run against the reference parser RefIni with the same expectations, so the
// two implementations are held to one set of rules. The remaining tests pin down limits, buffer
// cuts, search ranges and the text helpers, including null arguments.
class IniFileTest : public ::testing::Test {
protected:
    // Writes the bytes as the settings file and loads it; returns Load's result.
    int LoadBytes(const std::string& bytes) {
        WriteBytes(m_root.Host(kConfigHost), bytes);
        return m_ini.Load(kConfigPath, 1);
    }
    testenv::TempDeviceRoot m_root;
    CIniFile m_ini;
};

// The input is raw bytes rather than text, so that a case can leave out the mark, end on half a
// unit or hold NULs.
struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
};

TEST_F(IniFileTest, SplitsFilesIntoLines) {
    const SplitCase cases[] = {
        {"crlf", Utf16Bytes(u"[setting]\r\nxGrid=3"), {u"[setting]", u"xGrid=3"}},
        {"lf", Utf16Bytes(u"a\nb"), {u"a", u"b"}},
        {"lone cr", Utf16Bytes(u"a\rb\r"), {u"a", u"b"}},
        {"blank lines vanish", Utf16Bytes(u"a\r\n\r\n\r\n\r\nb\r\n"), {u"a", u"b"}},
        {"leading break keeps an empty first line", Utf16Bytes(u"\r\na"), {u"", u"a"}},
        {"tabs dropped on later lines only", Utf16Bytes(u"\tx\r\n\t\tphone0=123"),
         {u"\tx", u"phone0=123"}},
        {"spaces and trailing blanks kept", Utf16Bytes(u"x\r\n  phone0=123  "),
         {u"x", u"  phone0=123  "}},
        {"nul ends a line", Utf16Bytes(std::u16string(u"a\0b\r\nc", 6)), {u"a", u"b", u"c"}},
        {"nul where a line begins ends the text",
         Utf16Bytes(std::u16string(u"a\r\n\0b", 5)), {u"a"}},
        {"mark alone", Utf16Bytes(u""), {}},
        {"mark then nul", Utf16Bytes(std::u16string(u"\0a", 2)), {}},
        {"odd size ignores the last byte", Utf16Bytes(u"ab") + "c", {u"ab"}},
        {"one byte", "\xFF", {}},
        {"8-bit text", "[setting]\r\nxGrid=3", {}},
        {"utf-16 without the mark", Utf16Bytes(u"[setting]\r\nxGrid=3", false), {}},
        {"big-endian", "\xFE\xFF\0[\0a\0]", {}},
        {"non-ascii kept", Utf16Bytes(u"保存=配置"), {u"保存=配置"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Load succeeds for any of these non-empty files, even where the content is not accepted
        // as text and yields no lines.
        EXPECT_EQ(LoadBytes(c.bytes), 1);
        EXPECT_EQ(Lines(m_ini), c.lines);
        // The reference gets the same bytes, without a file, and must agree with the table too.
        ref::RefIni r;
        r.ParseBytes(c.bytes);
        EXPECT_EQ(r.lines, c.lines);
    }
}

TEST_F(IniFileTest, SizeLimits) {
    const std::string head = Utf16Bytes(u"[setting]\r\nxGrid=3\r\n");
    // Fills up with whole UTF-16 units and adds a single byte only for an odd size. The head is 42
    // bytes: the 2-byte mark and 20 units.
    auto padded = [&](size_t size) {
        std::string bytes = head;
        while (bytes.size() + 2 <= size) bytes += std::string("a\0", 2);
        if (bytes.size() < size) bytes += "a";
        return bytes;
    };
    // An empty file counts as a failed load, unlike a file holding the mark alone.
    EXPECT_EQ(LoadBytes(""), 0);
    EXPECT_TRUE(m_ini.lines.empty());

    // Exactly 1 MiB is still accepted. The padding has no break, so it forms one third line of
    // (1048576 - 42) / 2 = 524267 units.
    EXPECT_EQ(LoadBytes(padded(1048576)), 1);
    ASSERT_EQ(m_ini.lines.size(), 3u);
    EXPECT_EQ(m_ini.GetInt(u"setting", u"xGrid", 2), 3);
    // The endless last line is kept whole.
    EXPECT_EQ(std::u16string(m_ini.lines[2]).size(), (1048576 - head.size()) / 2);

    // One byte more is refused, and the lines of the previous load are gone as well: the lookup
    // gives its default 2, not the old 3.
    EXPECT_EQ(LoadBytes(padded(1048577)), 0);
    EXPECT_TRUE(m_ini.lines.empty());
    EXPECT_EQ(m_ini.GetInt(u"setting", u"xGrid", 2), 2);

    std::filesystem::remove(m_root.Host(kConfigHost));
    EXPECT_EQ(m_ini.Load(kConfigPath, 1), 0);
}

TEST_F(IniFileTest, LoadRecordsPathAndReloadReplacesLines) {
    // With 0 as the second argument the load succeeds although the test has written no such file;
    // the path is still recorded.
    EXPECT_EQ(m_ini.Load(u"\\x.ini", 0), 1);
    EXPECT_EQ(std::u16string(m_ini.path), u"\\x.ini");
    std::u16string longPath(400, u'p');
    m_ini.Load(longPath.c_str(), 0);
    // A path of 400 units is cut to 259 instead of being refused.
    EXPECT_EQ(std::u16string(m_ini.path), longPath.substr(0, 259));

    LoadBytes(Utf16Bytes(u"a\r\nb"));
    // The second load must replace a and b rather than add to them.
    LoadBytes(Utf16Bytes(u"c"));
    EXPECT_EQ(Lines(m_ini), std::vector<std::u16string>{u"c"});
}

// The two lookups differ on purpose in their expectations: an empty value is found by GetString,
// yet GetInt falls back to 77; a value that is there but has no leading number gives 0.
struct LookupCase {
    const char* name;
    std::u16string text;
    const char16_t* section;
    const char16_t* key;
    int found;            // GetString's result
    std::u16string value;  // with the default "D"
    int number;           // GetInt with the default 77
};

// Two rules explain most of the odd cases. A section lasts until a line that counts as a boundary,
// and a bracketed value such as phone0=[1] is one, so it hides its own key and those after it. A
// header with text after it, like "[photo] x", opens its own section but does not close the one
// before. Numbers outside the int range are clamped to INT_MIN or INT_MAX.
TEST_F(IniFileTest, LookupRules) {
    const LookupCase cases[] = {
        {"plain", u"[setting]\r\nxGrid=3", u"setting", u"xGrid", 1, u"3", 3},
        {"header case", u"[SETTING]\r\nxGrid=3", u"setting", u"xGrid", 1, u"3", 3},
        {"key case, value kept", u"[Setting]\r\nxgrid=Ab", u"setting", u"XGRID", 1, u"Ab", 0},
        {"value keeps later =", u"[photo]\r\npath0=\\a=b", u"photo", u"path0", 1, u"\\a=b", 0},
        {"empty value", u"[setting]\r\nxGrid=", u"setting", u"xGrid", 1, u"", 77},
        {"no digits", u"[setting]\r\nxGrid=abc", u"setting", u"xGrid", 1, u"abc", 0},
        {"leading space in value", u"[setting]\r\nxGrid= 3", u"setting", u"xGrid", 1, u" 3", 3},
        {"blank value is not empty", u"[setting]\r\nxGrid=  ", u"setting", u"xGrid", 1, u"  ", 0},
        {"sign alone", u"[setting]\r\nxGrid=-", u"setting", u"xGrid", 1, u"-", 0},
        {"digits then text", u"[setting]\r\nxGrid=12px", u"setting", u"xGrid", 1, u"12px", 12},
        {"plus sign", u"[setting]\r\nxGrid=+7", u"setting", u"xGrid", 1, u"+7", 7},
        {"space before =", u"[setting]\r\nxGrid = 3", u"setting", u"xGrid", 0, u"D", 77},
        {"indented key", u"[setting]\r\n \t xGrid=5", u"setting", u"xGrid", 1, u"5", 5},
        {"prefix of a longer key", u"[photo]\r\npath10=x", u"photo", u"path1", 0, u"D", 77},
        {"path10 beside path1", u"[photo]\r\npath1=a\r\npath10=b", u"photo", u"path10", 1, u"b",
         0},
        {"first of duplicate keys", u"[s]\r\nk=1\r\nk=2", u"s", u"k", 1, u"1", 1},
        {"value boundary hides itself", u"[photo]\r\nphone0=[1]\r\ntotal=2", u"photo", u"phone0",
         0, u"D", 77},
        {"value boundary hides what follows", u"[photo]\r\nphone0=[1]\r\ntotal=2", u"photo",
         u"total", 0, u"D", 77},
        {"only the first header counts", u"[photo]\r\na=1\r\n[photo]\r\nb=2", u"photo", u"b", 0,
         u"D", 77},
        {"header with text after", u"[photo] x\r\ntotal=4", u"photo", u"total", 1, u"4", 4},
        {"text after a header is no boundary", u"[setting]\r\n[photo] x\r\nxGrid=3", u"setting",
         u"xGrid", 1, u"3", 3},
        {"second bracket header", u"[a][photo]\r\ntotal=4", u"photo", u"total", 1, u"4", 4},
        {"indented header is none", u"  [photo]\r\ntotal=4", u"photo", u"total", 0, u"D", 77},
        {"full-width letters match themselves", u"[ｓｅｔ]\r\nk=1", u"ｓｅｔ", u"k", 1, u"1", 1},
        {"full-width letters do not fold", u"[ｓｅｔ]\r\nk=1", u"ＳＥＴ", u"k", 0, u"D", 77},
        {"missing section", u"[a]\r\nk=1", u"b", u"k", 0, u"D", 77},
        {"above int max", u"[s]\r\nk=99999999999", u"s", u"k", 1, u"99999999999", INT_MAX},
        {"below int min", u"[s]\r\nk=-99999999999", u"s", u"k", 1, u"-99999999999", INT_MIN},
        {"int max", u"[s]\r\nk=2147483647", u"s", u"k", 1, u"2147483647", INT_MAX},
        {"int min", u"[s]\r\nk=-2147483648", u"s", u"k", 1, u"-2147483648", INT_MIN},
        {"just above int max", u"[s]\r\nk=2147483648", u"s", u"k", 1, u"2147483648", INT_MAX},
        {"key holding =", u"[s]\r\na=b=c", u"s", u"a=b", 1, u"b=c", 0},
        {"empty key", u"[s]\r\n=v", u"s", u"", 1, u"v", 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LoadBytes(Utf16Bytes(c.text)), 1);
        // The '?' is neither the default nor a value of the table, so a buffer left unwritten
        // shows.
        char16_t out[260] = {u'?'};
        EXPECT_EQ(m_ini.GetString(c.section, c.key, u"D", out, 260), c.found);
        EXPECT_EQ(std::u16string(out), c.value);
        EXPECT_EQ(m_ini.GetInt(c.section, c.key, 77), c.number);
        ref::RefIni r;
        r.ParseBytes(Utf16Bytes(c.text));
        // Starts at -1, which no case expects, so a reference that does not set the result fails.
        int found = -1;
        EXPECT_EQ(r.GetString(c.section, c.key, u"D", 260, &found), c.value);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(r.GetInt(c.section, c.key, 77), c.number);
    }
}

TEST_F(IniFileTest, ValuesAreCutToTheBuffer) {
    std::u16string value(300, u'v');
    ParseInto(m_ini, u"[photo]\r\npath0=" + value);
    // One unit is needed for the terminator, so 259 of the 300 remain; the result is still 1, as
    // for a value that fits.
    char16_t out[260];
    EXPECT_EQ(m_ini.GetString(u"photo", u"path0", nullptr, out, 260), 1);
    EXPECT_EQ(std::u16string(out), value.substr(0, 259));
    // A null default leaves the buffer empty; a zero size writes nothing.
    out[0] = u'x';
    EXPECT_EQ(m_ini.GetString(u"photo", u"none", nullptr, out, 260), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = u'x';
    // The key counts as found even though there is no room to store anything.
    EXPECT_EQ(m_ini.GetString(u"photo", u"path0", nullptr, out, 0), 1);
    EXPECT_EQ(out[0], u'x');
    // GetInt reads only 31 units: digits beyond them are cut.
    ParseInto(m_ini, u"[s]\r\nk=" + std::u16string(30, u' ') + u"42");
    // The 31 units hold the 30 spaces and the 4, so the 2 is lost and the result is 4, not 42.
    EXPECT_EQ(m_ini.GetInt(u"s", u"k", 5), 4);
}

TEST_F(IniFileTest, LineSearches) {
    // The indexes used below: 0 [a], 1 k=1, 2 [b] x, 3 k=2, 4 v=[x], 5 [c], 6 k=3.
    ParseInto(m_ini, u"[a]\r\nk=1\r\n[b] x\r\nk=2\r\nv=[x]\r\n[c]\r\nk=3");
    // The first argument is the first line searched and the second the line to stop before, with
    // -1 for the end of the document. [b] at 2 is thus missed by the range 0 to 2, and the range 3
    // to 3 is empty.
    EXPECT_EQ(m_ini.FindSection(0, -1, u"a"), 0);
    EXPECT_EQ(m_ini.FindSection(1, -1, u"a"), -1);
    EXPECT_EQ(m_ini.FindSection(0, -1, u"b"), 2);
    EXPECT_EQ(m_ini.FindSection(0, 2, u"b"), -1);
    EXPECT_EQ(m_ini.FindSection(3, 3, u"c"), -1);
    EXPECT_EQ(m_ini.FindSection(0, -1, nullptr), -1);
    EXPECT_EQ(m_ini.FindNextSection(1), 4);  // the value '[x]' ends a range; '[b] x' does not
    // The starting line itself is tested, so a search from a header returns that header.
    EXPECT_EQ(m_ini.FindNextSection(5), 5);
    EXPECT_EQ(m_ini.FindNextSection(6), -1);
    // 7 is just past the last line; like -1 it is out of range and finds nothing.
    EXPECT_EQ(m_ini.FindNextSection(7), -1);
    EXPECT_EQ(m_ini.FindNextSection(-1), -1);
    // The search begins behind the given line, which is meant to be the header. From 5 it finds 6,
    // but from 6 it skips k=3 itself and finds nothing.
    EXPECT_EQ(m_ini.FindKey(0, u"k"), 1);
    EXPECT_EQ(m_ini.FindKey(2, u"k"), 3);
    EXPECT_EQ(m_ini.FindKey(5, u"k"), 6);
    EXPECT_EQ(m_ini.FindKey(6, u"k"), -1);
    EXPECT_EQ(m_ini.FindKey(7, u"k"), -1);
    EXPECT_EQ(std::u16string(m_ini.GetLineValue(4)), u"[x]");
    // A line without = and an index past the end both give an empty string.
    EXPECT_EQ(std::u16string(m_ini.GetLineValue(0)), u"");
    EXPECT_EQ(std::u16string(m_ini.GetLineValue(99)), u"");
}

TEST_F(IniFileTest, BoundaryTestStopsAtEmbeddedBreaks) {
    // Lines that an edit gave a CR or LF: the break ends the line for the boundary test.
    ParseInto(m_ini, u"[s]\r\nk=1\r\nz=2");
    m_ini.SetLineValue(1, u"[x]\ry");
    m_ini.SetLineValue(2, u"a\r[b");
    EXPECT_EQ(m_ini.FindNextSection(1), 1);
    EXPECT_EQ(m_ini.FindNextSection(2), -1);
    EXPECT_EQ(m_ini.FindKey(0, u"k"), -1);
}

// Names far longer than the 260-unit buffers used elsewhere must be matched and stored whole.
TEST_F(IniFileTest, LongNamesAreSafe) {
    std::u16string name(5000, u'n');
    std::u16string key(5000, u'k');
    ParseInto(m_ini, u"[" + name + u"]\r\n" + key + u"=v");
    EXPECT_EQ(m_ini.FindSection(0, -1, name.c_str()), 0);
    EXPECT_EQ(m_ini.FindKey(0, key.c_str()), 1);
    // The stored key is only a prefix of the new one, so this adds a line below the header instead
    // of changing the old value.
    EXPECT_EQ(m_ini.SetString(name.c_str(), (key + u"2").c_str(), u"w"), 1);
    EXPECT_EQ(std::u16string(m_ini.lines[1]), key + u"2=w");
}

TEST(IniText, WcsStrI) {
    const char16_t* text = u"Hello [Photo] wörld";
    // The result points into the searched text: "Hello " is 6 units long, so the bracket is at 6
    // and wörld at 14.
    EXPECT_EQ(CIniFile::WcsStrI(text, u"[PHOTO]"), text + 6);
    EXPECT_EQ(CIniFile::WcsStrI(text, u""), text);
    EXPECT_EQ(CIniFile::WcsStrI(text, u"WÖRLD"), nullptr);  // folding is ASCII only
    EXPECT_EQ(CIniFile::WcsStrI(text, u"wörld"), text + 14);
    // Everything matches up to the end of the text, where the last x has no counterpart.
    EXPECT_EQ(CIniFile::WcsStrI(text, u"photo] wörldx"), nullptr);
    EXPECT_EQ(CIniFile::WcsStrI(nullptr, u"a"), nullptr);
    EXPECT_EQ(CIniFile::WcsStrI(text, nullptr), nullptr);
    const char16_t* empty = u"";
    // An empty search text matches at the start even in an empty string, giving the string itself
    // and not null.
    EXPECT_EQ(CIniFile::WcsStrI(empty, u""), empty);
    EXPECT_EQ(CIniFile::WcsStrI(empty, u"a"), nullptr);
}

TEST(IniText, WcsCopyEnd) {
    char16_t dst[8];
    char16_t* end = nullptr;
    int count = -1;
    EXPECT_EQ(CIniFile::WcsCopyEnd(dst, u"abc", &end, &count), dst);
    EXPECT_EQ(std::u16string(dst), u"abc");
    // The end pointer is the place of the terminator, and the count leaves the terminator out.
    EXPECT_EQ(end, dst + 3);
    EXPECT_EQ(count, 3);
    // The end pointer is optional; the count is still delivered.
    EXPECT_EQ(CIniFile::WcsCopyEnd(dst, u"", nullptr, &count), dst);
    EXPECT_EQ(count, 0);
    // Without a destination nothing is copied, and both outputs are reset so that no values from
    // the earlier call remain.
    EXPECT_EQ(CIniFile::WcsCopyEnd(nullptr, u"abc", &end, &count), nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(count, 0);
    // Preset to 5, because the count is already 0 from the call before and a missing reset would
    // go unnoticed.
    count = 5;
    EXPECT_EQ(CIniFile::WcsCopyEnd(dst, nullptr, &end, &count), dst);
    EXPECT_EQ(count, 0);
}

}  // namespace
