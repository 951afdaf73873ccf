/*
 * Checks the conversion between text and int in both directions: a table of inputs for the parser,
 * then exact output for the formatters.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/number_text.h"

namespace {

TEST(NumberText, LeadingDecimalDigits) {
    struct Case {
        const char16_t* text;
        int value;
    };
    // Parsing stops at the first unit that cannot continue the number, so "1 2" gives 1; values
    // beyond int clamp to its nearest limit.
    const Case cases[] = {
        {u"0", 0},           {u"", 0},          {u"abc", 0},          {u"3abc", 3},
        {u"  12", 12},       {u"\t-7", -7},     {u"+15", 15},         {u"-", 0},
        {u"--1", 0},         {u"1 2", 1},       {u"007", 7},          {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},            {u"-2147483648", -2147483647 - 1},
        {u"-99999999999", -2147483647 - 1},
        // Full-width digits and signs, as a Chinese input method types them.
        {u"１２", 12},        {u"１０", 10},      {u"５", 5},           {u"－１", -1},
        {u"＋６", 6},         {u" ３abc", 3},     {u"1０0", 100},       {u"＋-1", 0},
        {u"２１４７４８３６４８", 2147483647},
        // Other full-width and look-alike units end the number as before.
        {u"３．５", 3},       {u"\u3000７", 0},   {u"\uFF0A1", 0},      {u"\uFF1A", 0},
        {u"\u2212" u"1", 0},  {u"\uFF0F1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLeadingInt(c.text), c.value) << std::u16string(c.text).size();
    // Null stays out of the table because the loop's failure message builds a string from the
    // text.
    EXPECT_EQ(ParseLeadingInt(nullptr), 0);
}

TEST(NumberText, FormatsPlainDecimal) {
    EXPECT_EQ(std::u16string(FormatDecimal(0).C_Str()), u"0");
    EXPECT_EQ(std::u16string(FormatDecimal(-15).C_Str()), u"-15");
    // The minimum has no positive int counterpart, so negating it before formatting would
    // overflow.
    EXPECT_EQ(std::u16string(FormatDecimal(-2147483647 - 1).C_Str()), u"-2147483648");
    // The space comes from the suffix; none is added around the number.
    EXPECT_EQ(std::u16string(FormatWithNumber(u"当前共有", 12, u" 张").C_Str()), u"当前共有12 张");
}

}  // namespace
