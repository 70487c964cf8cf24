// The values of the Version 900 column types: how .MID fields read, and
// what hosts and the .MID get of them.
#include "table/extended_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Returns a value's text as a std::string, with "(null)" for a null pointer, and checks that
// GetData reported FgnErrNone.
std::string Text(const CFgnTblDataChar& value) {
    TFgnFmtErr err = FgnErrFailed;
    const char* text = value.GetData(err);
    EXPECT_EQ(err, FgnErrNone);
    return text != nullptr ? text : "(null)";
}

TEST(ExtendedValues, LargeIntFieldsReadAs64BitIntegers) {
    const struct {
        const char* field;
        long long value;
    } cases[] = {
        {"123456789012345", 123456789012345LL},
        {"  -42", -42},
        {"\"+7\"", 7},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", 9223372036854775807LL}, // beyond 64 bits: saturated
        {"-9223372036854775808", -9223372036854775807LL - 1},
        {"-99999999999999999999", -9223372036854775807LL - 1},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // MIF_ParseLargeInt skips leading blanks, accepts a quoted field and a sign, and stops at
        // the first non-digit. It saturates at the 64-bit limits, and text without digits or a
        // null pointer gives 0.
        EXPECT_EQ(MIF_ParseLargeInt(c.field), c.value);
        MIFDataLargeInt value(c.field);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(value.GetData(err), static_cast<double>(c.value)); // hosts get the double
        EXPECT_EQ(value.Value(), c.value);
    }
    EXPECT_EQ(MIF_ParseLargeInt(nullptr), 0);
}

TEST(ExtendedValues, TimeAndDateTimeFieldsReadInTheFileFormAndInIso8601) {
    const struct {
        const char* field;
        bool withDate;
        const char* iso; // "" when the field is no time
        const char* mid; // the .MID form written back
    } cases[] = {
        {"235900000", false, "23:59:00", "235900000"},
        {"235900123", false, "23:59:00.123", "235900123"},
        {"080910", false, "08:09:10", "080910000"},
        {"\"120000000\"", false, "12:00:00", "120000000"},
        {"23:59:00", false, "23:59:00", "235900000"},
        {"23:59:00.5", false, "23:59:00.500", "235900500"},
        {"20220323145600000", true, "2022-03-23T14:56:00", "20220323145600000"},
        {"20220323145600", true, "2022-03-23T14:56:00", "20220323145600000"},
        {"2022-03-23T14:56:00.007", true, "2022-03-23T14:56:00.007", "20220323145600007"},
        {"2022-03-23 14:56:00", true, "2022-03-23T14:56:00", "20220323145600000"},
        {"246000000", false, "", ""},        // hour 24
        {"236000000", false, "", ""},        // minute 60
        {"20221323000000000", true, "", ""}, // month 13
        {"2359000", false, "", ""},          // seven digits
        {"", false, "", ""},
        {"12:00", false, "", ""},
        {"235900000x", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        mifdriver::DateTime at;
        // A field is valid exactly when its case lists an ISO form, and MIFDataTime::Value must
        // agree with MIF_ParseTime on that.
        const bool valid = MIF_ParseTime(c.field, c.withDate, at);
        EXPECT_EQ(valid, *c.iso != 0);
        MIFDataTime value(c.field, c.withDate);
        mifdriver::DateTime parts;
        EXPECT_EQ(value.Value(parts), valid);
        if (!valid) {
            EXPECT_EQ(Text(value), c.field); // kept as read
            continue;
        }
        EXPECT_EQ(Text(value), c.iso);
        EXPECT_EQ(MIF_IsoTime(at, c.withDate), c.iso);
        // In every valid case the .MID form carries milliseconds: nine digits, HHMMSSmmm, for a
        // time and seventeen, YYYYMMDDHHMMSSmmm, for a date and time. So "080910" is written back
        // as "080910000".
        EXPECT_EQ(MIF_MidTime(at, c.withDate), c.mid);
    }
}

TEST(ExtendedValues, ColumnsShowThemselvesAsTheInterfacesTypes) {
    MIFClmnLargeInt big("Big", FgnFalse, FgnTrue);
    MIFClmnTime time("T", FgnFalse, FgnFalse, false);
    MIFClmnTime stamp("S", FgnTrue, FgnFalse, true);
    TFgnFmtErr err = FgnErrFailed;
    // To hosts, a Large Integer column presents itself as a Decimal of width 20 with no decimals.
    EXPECT_EQ(big.GetType(err), FgnClmnDbl);
    EXPECT_EQ(big.GetWidth(err), 20);
    EXPECT_EQ(big.GetDecimal(err), 0);
    EXPECT_EQ(big.GetIndexed(err), FgnTrue);
    EXPECT_EQ(time.GetType(err), FgnClmnChar);
    // Time columns present as Char. Width 12 fits "HH:MM:SS.mmm" and width 23 fits
    // "YYYY-MM-DDTHH:MM:SS.mmm"; the fourth constructor argument chooses the date and time form.
    EXPECT_EQ(time.GetWidth(err), 12);
    EXPECT_EQ(stamp.GetWidth(err), 23);
    EXPECT_EQ(stamp.GetKey(err), FgnTrue);
    // MIF_ExtendedType recovers the file's column type behind the interface type, and gives 0 for
    // an ordinary column.
    EXPECT_EQ(MIF_ExtendedType(&big), MIF_COL_LARGEINT);
    EXPECT_EQ(MIF_ExtendedType(&time), MIF_COL_TIME);
    EXPECT_EQ(MIF_ExtendedType(&stamp), MIF_COL_DATETIME);
    MIFClmnChar plain("C", 5, FgnFalse, FgnFalse);
    EXPECT_EQ(MIF_ExtendedType(&plain), 0);
}

TEST(ExtendedValues, SettingValuesKeepsThemInRange) {
    MIFDataLargeInt big(0LL);
    const struct {
        double set;
        long long held;
    } cases[] = {{2.5, 3},
                 {-2.5, -3},
                 {1e300, 9223372036854775807LL},
                 {-1e300, -9223372036854775807LL - 1},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    // SetData rounds halves away from zero (2.5 to 3, -2.5 to -3), saturates out-of-range doubles
    // at the 64-bit limits and turns NaN into 0. Every case returns FgnErrNone.
    for (const auto& c : cases) {
        EXPECT_EQ(big.SetData(c.set), FgnErrNone);
        EXPECT_EQ(big.Value(), c.held) << c.set;
    }
    MIFDataTime time("not a time", false);
    // SetData on a time value stores any text as given and returns FgnErrNone even when the text
    // is no time; Value then reports false.
    EXPECT_EQ(time.SetData("01:02:03"), FgnErrNone);
    EXPECT_EQ(Text(time), "01:02:03");
    EXPECT_EQ(time.SetData("later"), FgnErrNone);
    EXPECT_EQ(Text(time), "later");
    mifdriver::DateTime parts;
    EXPECT_FALSE(time.Value(parts));
}

} // namespace
