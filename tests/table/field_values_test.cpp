/*
 * Tests the MIF field value classes: how each reads its .MID text, which defaults and host-given
 * values it holds, and what its setters keep. The cases cover integers cut to 16 and 32 bits,
 * reals read independently of the locale, and the float's separately kept as-read double. They
 * also cover date text turned into eight digits or cleared, text copied whole, and the
 * first-letter rule for logicals. Most checks go through expect_data, which also requires GetData
 * to report FgnErrNone.
 */
#include "table/field_values.h"

#include "locale_guard.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives "(null)" for a null text so trace messages stay readable.
const char* show(const char* s) {
    return s != nullptr ? s : "(null)";
}

template <class Value, class T>
void expect_data(const Value& v, T expected) {
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(v.GetData(err), expected);
    EXPECT_EQ(err, FgnErrNone);
}

TEST(FieldValues, IntegersFromText) {
    const struct {
        const char* text;
        short int2;
        long int4;
    } cases[] = {
        {"70000", 4464, 70000}, // Smallint keeps the low 16 bits
        {" 12abc", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
        {"-1", -1, -1},
        {"+7", 7, 7},
        {"32768", -32768, 32768},
        {"-2147483648", 0, INT_MIN},
        {"99999999999", -1, INT_MAX}, // atoi's range ends at int
        {"1.9", 1, 1},
    };
    // Text reads like atoi, stopping at the first non-digit, and null reads as 0. Int2 keeps the
    // low 16 bits: 70000 is 65536 + 4464, so it gives 4464. INT_MIN has all of its low 16 bits
    // zero, so it gives 0. 99999999999 reads as INT_MAX, whose low 16 bits read as -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.text));
        expect_data(MIFDataInt2(c.text), c.int2);
        expect_data(MIFDataInt4(c.text), c.int4);
    }
}

TEST(FieldValues, RealsFromTextIgnoreTheLocale) {
    // The guard sets a decimal-comma locale for the test body, yet "1,5" still reads as 1.0, so
    // the comma is never taken as the decimal point.
    LocaleGuard comma;
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5}, {"  -2.25e1x", -22.5}, {"1,5", 1.0},
        {"abc", 0.0}, {nullptr, 0.0},        {".5", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.text));
        expect_data(MIFDataDbl(c.text), c.value);
        // The Float value is the double reading narrowed to float, so it is compared with the
        // float cast of the same number.
        expect_data(MIFDataFloat(c.text), static_cast<float>(c.value));
    }
}

TEST(FieldValues, DefaultsAndHostValues) {
    expect_data(MIFDataInt2(), short{0});
    expect_data(MIFDataInt4(), 0L);
    expect_data(MIFDataFloat(), 0.0f);
    expect_data(MIFDataDbl(), 0.0);
    expect_data(MIFDataLgcl(), char{0});
    expect_data(MIFDataInt2(short{-5}), short{-5});
    expect_data(MIFDataInt4(123456), 123456L);
    expect_data(MIFDataFloat(2.5f), 2.5f);
    expect_data(MIFDataDbl(-0.125), -0.125);
    TFgnFmtErr err = FgnErrFailed;
    // An empty Date value reads as an empty text, while an empty Char value reads as a null
    // pointer.
    EXPECT_STREQ(MIFDataDte().GetData(err), "");
    EXPECT_EQ(MIFDataChar().GetData(err), nullptr);
}

TEST(FieldValues, NumberSetters) {
    MIFDataInt2 i2;
    EXPECT_EQ(i2.SetData(short{-300}), FgnErrNone);
    expect_data(i2, short{-300});
    MIFDataInt4 i4;
    EXPECT_EQ(i4.SetData(-5L), FgnErrNone);
    expect_data(i4, -5L);
    // An Integer holds 32 bits whatever the width of long.
    EXPECT_EQ(i4.SetData(static_cast<long>(0x100000005LL)), FgnErrNone);
    // Only the low 32 bits of 0x100000005 remain, which is 5.
    expect_data(i4, 5L);
    MIFDataFloat f;
    EXPECT_EQ(f.SetData(1.25f), FgnErrNone);
    expect_data(f, 1.25f);
    MIFDataDbl d;
    EXPECT_EQ(d.SetData(1e300), FgnErrNone);
    expect_data(d, 1e300);
}

TEST(FieldValues, FloatKeepsTheValueAsRead) {
    TFgnFmtErr err = FgnErrFailed;
    for (const char* text : {"0.1", "48437.368", " -1.5e-7x", "", "abc"}) {
        SCOPED_TRACE(text);
        MIFDataFloat f(text);
        // GetAsRead keeps the double from atof, while GetData gives that double narrowed to float;
        // for a value such as 0.1, which float cannot hold exactly, the two differ.
        EXPECT_EQ(f.GetAsRead(), atof(text));
        EXPECT_EQ(f.GetData(err), static_cast<float>(atof(text)));
    }
    MIFDataFloat set("0.1");
    // Setting a float replaces the as-read value too. A Float built from 0.1f holds that float
    // widened to double, not the decimal 0.1.
    EXPECT_EQ(set.SetData(2.5f), FgnErrNone);
    EXPECT_EQ(set.GetAsRead(), 2.5);
    EXPECT_EQ(MIFDataFloat(0.1f).GetAsRead(), static_cast<double>(0.1f));
}

TEST(FieldValues, DateConversion) {
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"12/31/1999", "19991231"},
        {"1/15/2004", "20040115"},
        {"7/4/1776", "17760704"},
        {" 1/ 2/ 2000 and more", "20000102"}, // each number may start with blanks
        {"0/0/0", "00000000"},
        {"99/99/9999", "99999999"},
        {"1999-12-31", ""},
        {"12/31", ""},
        {"1 /2/2000", ""}, // no blank before a separator
        {"", ""},
        {nullptr, ""},
        // Numbers that do not fit the eight digits never overflow the storage.
        {"1/2/123456", ""},
        {"1/2/10000", ""},
        {"-1/2/2000", ""},
        {"1/-2/2000", ""},
        {"1/2/-5", ""},
        {"100/1/2000", ""},
        {"1/100/2000", ""},
        {"1/2/99999999999999999999", ""},
        {"-2147483648/-2147483648/-2147483648", ""},
        // Eight digits, quoted or not, and year-first with a four-digit year.
        {"20170824", "20170824"},
        {"\"20170824\"", "20170824"},
        {" 20170824 ", "20170824"},
        {"00010101", "00010101"},
        {"20171231", "20171231"},
        {"20170001", ""},
        {"20171301", ""},
        {"20170800", ""},
        {"20170832", ""},
        {"2017082", ""},
        {"201708240", ""},
        {"2017/08/24", "20170824"},
        {"2017/8/4", "20170804"},
        {"\"2017/08/24", "20170824"},
        {"2017/13/24", ""},
        {"2017/08/32", ""},
        {"2017/0/24", ""},
        {"2017/08", ""},
        {"2017/-8/24", ""},
        {"17/08/24", "00241708"}, // a two-digit first number is still the month
    };
    // Dates are stored as eight digits, YYYYMMDD. Month/day/year, as in "1/15/2004", gives
    // "20040115", and a four-digit first number reads as year/month/day. In "17/08/24", 17 is the
    // month, 08 the day and 24 the year, which gives "00241708"; text with no stored form stores
    // "".
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.text));
        TFgnFmtErr err = FgnErrFailed;
        MIFDataDte fromText(c.text);
        EXPECT_STREQ(fromText.GetData(err), c.stored);
        EXPECT_EQ(err, FgnErrNone);

        MIFDataDte set("3/3/2003");
        // Setting from the same text fails exactly when the text has no stored form, and a failed
        // set clears the earlier "3/3/2003" instead of keeping it.
        EXPECT_EQ(set.SetData(c.text), *c.stored != 0 ? FgnErrNone : FgnErrFailed);
        EXPECT_STREQ(set.GetData(err), c.stored);
        // For every input, the stored text stays shorter than MIF_DATE_SIZE, leaving room for its
        // terminator.
        EXPECT_LT(strlen(set.GetData(err)), static_cast<size_t>(MIF_DATE_SIZE));
    }
}

TEST(FieldValues, TextIsCopiedWhole) {
    std::string forty(40, 'x');
    MIFDataChar value;
    EXPECT_EQ(value.SetData(forty.c_str()), FgnErrNone);
    // Changing the source after SetData leaves the value unchanged, so the value owns a copy;
    // setting null makes GetData return null again.
    forty[0] = 'y';
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(std::string(value.GetData(err)), std::string(40, 'x'));
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(value.SetData(nullptr), FgnErrNone);
    EXPECT_EQ(value.GetData(err), nullptr);

    // A text of one mebibyte comes back at full length from the constructor as well.
    std::string big(1 << 20, 'a');
    MIFDataChar fromText(big.c_str());
    EXPECT_EQ(strlen(fromText.GetData(err)), big.size());
    EXPECT_EQ(MIFDataChar(static_cast<const char*>(nullptr)).GetData(err), nullptr);
}

TEST(FieldValues, Logical) {
    const struct {
        const char* text;
        char value;
    } texts[] = {{"true", 1}, {"T", 1}, {"t", 1}, {"F", 0}, {"yes", 0}, {"", 0}, {" T", 0}};
    // Only a text that begins with 'T' or 't' reads as true. "true" does, while "yes" and " T",
    // with its leading blank, read as false; SetData from text follows the same rule.
    for (const auto& c : texts) {
        SCOPED_TRACE(c.text);
        expect_data(MIFDataLgcl(c.text), c.value);
        MIFDataLgcl set('T');
        EXPECT_EQ(set.SetData(c.text), FgnErrNone);
        expect_data(set, c.value);
    }
    expect_data(MIFDataLgcl(static_cast<const char*>(nullptr)), char{0});
    MIFDataLgcl set('t');
    expect_data(set, char{1});
    // Setting from a null text fails and also clears the value to false.
    EXPECT_EQ(set.SetData(static_cast<const char*>(nullptr)), FgnErrFailed);
    expect_data(set, char{0});
    for (char c : {'T', 't'}) {
        EXPECT_EQ(set.SetData(c), FgnErrNone);
        expect_data(set, char{1});
    }
    // The char setter and constructor likewise take only 'T' and 't' as true; 'Y', '1' and '\0'
    // give false.
    for (char c : {'F', 'Y', '1', '\0'}) {
        EXPECT_EQ(set.SetData(c), FgnErrNone);
        expect_data(set, char{0});
        expect_data(MIFDataLgcl(c), char{0});
    }
}

TEST(FieldValues, LastErrorKeepsTheInterfaceDefault) {
    MIFDataInt2 value;
    CFgnTblData* base = &value;
    TFgnFmtErr err = FgnErrNone;
    // Through the base pointer, GetLastError returns nullptr with FgnErrNotImplemented for value
    // classes too.
    EXPECT_EQ(base->GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

} // namespace
