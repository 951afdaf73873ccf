// The dial command built from a phone number.
#include <gtest/gtest.h>

#include <string>

#include "widget/dial_command.h"

namespace {

TEST(DialCommand, BuildsTheV250DialString) {
    const struct {
        std::u16string number;
        std::string command;
    } cases[] = {
        {u"1234567", std::string("ATD1234567;\r\n")},
        {u"+8613800138000", "ATD+8613800138000;\r\n"},
        {u"*#06#", "ATD*#06#;\r\n"},
        {u"ABCD", "ATDABCD;\r\n"},
        {u"10086,,1W2P3T4!@", "ATD10086,,1W2P3T4!@;\r\n"},
        // Full-width digits and signs, as Chinese input methods type them.
        {u"\uFF11\uFF12\uFF13\uFF10\uFF19", "ATD12309;\r\n"},
        {u"\uFF0B\uFF18\uFF16\uFF0A\uFF03", "ATD+86*#;\r\n"},
        // Separators are dropped.
        {u"+86 (10) 8888-1234.5", "ATD+8610888812345;\r\n"},
        // Their full-width forms and the ideographic space, as Chinese input methods type them.
        {u"\uFF0B86\u3000\uFF08010\uFF09\uFF0D8888\uFF0E1234", "ATD+8601088881234;\r\n"},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(MakeDialCommand(c.number, &out), 1);
        EXPECT_EQ(out, c.command);
    }
}

TEST(DialCommand, RefusesUnitsOutsideTheDialString) {
    const std::u16string refused[] = {
        u"123\r\nATH",         // a second command
        u"123;ATZ",            // a command separator
        u"123\n", u"12\r3", u"12\t3",
        u"\uFF1B123",          // full-width ';'
        u"12a3",               // lower case is not a dial modifier here
        u"12E3", u"12w3", u"1/2",
        std::u16string{u'1', u'2', u'\0', u'3'},  // a NUL inside
        u"\uFF21",             // full-width 'A' is not converted
        u"\u4E00",             // a CJK character
        u"\U0001F600",          // a surrogate pair
        u"\u0131",             // low byte 0x31 ('1') must not pass as a digit
        u"\u0111",
    };
    for (const std::u16string& n : refused) {
        std::string out = "unchanged";
        EXPECT_EQ(MakeDialCommand(n, &out), 0) << n.size();
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(DialCommand, EmptyAfterSeparatorsCountsAsEmpty) {
    for (const std::u16string& n : {std::u16string(), std::u16string(u" "),
                                    std::u16string(u"( - ) ."), std::u16string(u"   --"),
                                    std::u16string(u"\uFF08\u3000\uFF0D\uFF09\uFF0E")}) {
        std::string out = "unchanged";
        EXPECT_EQ(MakeDialCommand(n, &out), -1);
        EXPECT_EQ(out, "unchanged");
    }
    // A refused unit wins over emptiness.
    EXPECT_EQ(MakeDialCommand(u" ;", nullptr), 0);
}

TEST(DialCommand, LongestSettingsValue) {
    const std::u16string number(259, u'9');
    std::string out;
    ASSERT_EQ(MakeDialCommand(number, &out), 1);
    EXPECT_EQ(out.size(), 259u + 6u);
    EXPECT_EQ(out.substr(0, 3), "ATD");
    EXPECT_EQ(out.substr(out.size() - 3), ";\r\n");
}

}  // namespace
