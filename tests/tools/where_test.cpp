// The --where language: a table of expressions evaluated against rows and
// checked against a reference written here with plain C++ values, then the
// tables of syntax faults and binding faults with their caret columns, and
// LIKE on its own.
#include "features/where.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using features::Truth;
using features::Where;
using features::WhereError;
using mifdriver::Column;
using mifdriver::ColumnType;
using mifdriver::Schema;
using mifdriver::Value;

namespace {

// Eleven columns whose order matches the values ToValues emits; the last name is held in the
// schema's WindowsLatin1 while expressions spell it in UTF-8.
Schema TestSchema() {
    Schema s;
    s.name = "towns";
    s.charset = "WindowsLatin1";
    s.columns = {
        Column{"Name", ColumnType::Char, 20},  Column{"Pop", ColumnType::Integer},
        Column{"Area", ColumnType::Float},     Column{"Code", ColumnType::SmallInt},
        Column{"Big", ColumnType::LargeInt},   Column{"Price", ColumnType::Decimal, 10, 2},
        Column{"Date", ColumnType::Date},      Column{"Opens", ColumnType::Time},
        Column{"Stamp", ColumnType::DateTime}, Column{"Active", ColumnType::Logical},
        Column{"H\xf6he", ColumnType::Float}, // a name in the file's Charset
    };
    return s;
}

using Ymd = std::array<int, 3>;
using Hms = std::array<int, 4>; // hour, minute, second, millisecond
using Stamp = std::array<int, 7>;

// A row as plain values, for the reference; the same facts become the Value row.
struct Ref {
    std::optional<std::string> name = {}; // UTF-8
    std::optional<long long> pop = {};
    std::optional<double> area = {};
    std::optional<long long> code = {};
    std::optional<long long> big = {};
    std::optional<double> price = {};
    std::optional<Ymd> date = {};
    std::optional<Hms> opens = {};
    std::optional<Stamp> stamp = {};
    std::optional<bool> active = {};
    std::optional<double> height = {};
    // When set, the row's Name value is built from these raw bytes with the WindowsLatin1 charset
    // while the reference still reads name, so the UTF-8 spelling must match it, as name =
    // 'Zürich' on row 2 does.
    const char* latin1Name = nullptr; // the name as a WindowsLatin1 file holds it
};

// Builds a row in TestSchema's column order, one Value per column.
std::vector<Value> ToValues(const Ref& r) {
    // Applies make to a present optional; an absent one gives a default-constructed Value, the
    // null the cases expect.
    auto opt = [](const auto& o, auto make) { return o ? make(*o) : Value(); };
    std::vector<Value> row;
    if (r.latin1Name != nullptr)
        row.push_back(
            Value::from_file(Value(std::string(r.latin1Name)), r.latin1Name, "WindowsLatin1"));
    else
        row.push_back(opt(r.name, [](const std::string& s) { return Value(s); }));
    row.push_back(opt(r.pop, [](long long v) { return Value(v); }));
    row.push_back(opt(r.area, [](double v) { return Value(v); }));
    row.push_back(opt(r.code, [](long long v) { return Value(v); }));
    row.push_back(opt(r.big, [](long long v) { return Value(v); }));
    row.push_back(opt(r.price, [](double v) { return Value::from_file(Value(v), "x", ""); }));
    // Dates, times and stamps go through the Value factories, taking the array parts in order:
    // year, month, day, then hour, minute, second, millisecond.
    row.push_back(opt(r.date, [](const Ymd& d) { return Value::date(d[0], d[1], d[2]); }));
    row.push_back(opt(r.opens, [](const Hms& t) { return Value::time(t[0], t[1], t[2], t[3]); }));
    row.push_back(opt(r.stamp, [](const Stamp& t) {
        return Value::datetime({t[0], t[1], t[2], t[3], t[4], t[5], t[6]});
    }));
    row.push_back(opt(r.active, [](bool v) { return Value(v); }));
    row.push_back(opt(r.height, [](double v) { return Value(v); }));
    return row;
}

// 2^53: every integer up to it fits a double exactly, but 2^53 + 1 does not, so rows 0 and 2 hold
// Big values a comparison through double would confuse. 'big = 9007199254740993' and 'big >
// 9007199254740992.0' must therefore match row 0 only.
const long long k2p53 = 9007199254740992LL;

// Seven rows: row 1 has the lowercase 'paris' and a midnight stamp, row 2 non-ASCII text and a
// leap day, row 3 is all null, row 4 puts a quote, '_' and '%' into a name for LIKE ESCAPE, row 5
// has an empty name, and row 6's date and stamp meet at midnight.
const std::vector<Ref>& Rows() {
    static const std::vector<Ref> rows = {
        {"Paris", 2148000, 105.4, 75, k2p53 + 1, 12.5, Ymd{2020, 1, 31}, Hms{9, 0, 0, 0},
         Stamp{2020, 1, 31, 8, 30, 0, 0}, true, 35.0},
        {"paris", 0, -3.5, -1, -5, 0.0, Ymd{2019, 12, 31}, Hms{18, 30, 0, 0},
         Stamp{2020, 1, 31, 0, 0, 0, 0}, false, 0.0},
        {"Z\xc3\xbcrich", 415000, 87.88, 8, k2p53, 99.99, Ymd{2020, 2, 29}, Hms{0, 0, 0, 0},
         Stamp{2021, 6, 1, 12, 0, 0, 500}, true, 408.0, "Z\xfcrich"},
        {},
        {"O'Brien_50%", std::nullopt, 0.0, 50, std::nullopt, std::nullopt, Ymd{2020, 1, 31},
         std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", 100, std::nullopt, std::nullopt, 1, 1.5, std::nullopt, Hms{12, 0, 0, 0}, std::nullopt,
         false, -2.0},
        {"Lyon", 100, 100.0, 69, 100, 100.0, Ymd{2021, 6, 1}, Hms{8, 0, 0, 0},
         Stamp{2021, 6, 1, 0, 0, 0, 0}, true, 100.0},
    };
    return rows;
}

// Reference helpers: a fact that is unknown (null) is never true.
template <class T, class F>
bool Known(const std::optional<T>& v, F test) {
    // A null fact makes any test false, matching how Matches treats an Unknown result; && and ||
    // over Known then give the Matches answer as long as each negation is taken inside the test,
    // as the NOT cases do.
    return v.has_value() && test(*v);
}
// Prefix test: a string shorter than the prefix compares unequal.
bool StartsWith(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}
bool Has(const std::string& s, const std::string& p) {
    return s.find(p) != std::string::npos;
}
// A date as a stamp at 00:00:00.000, the value date = stamp is expected to compare with.
Stamp AtMidnight(const Ymd& d) {
    return {d[0], d[1], d[2], 0, 0, 0, 0};
}

// One expression and the verdict Matches should give on each row of Rows().
struct Case {
    const char* expression;
    std::function<bool(const Ref&)> reference;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"pop > 100000",
         [](const Ref& r) { return Known(r.pop, [](long long p) { return p > 100000; }); }},
        {"POP >= 100 AND area < 100",
         [](const Ref& r) {
             // POP binds to the column Pop regardless of case; Unknown AND anything is never true,
             // so two Known tests joined by && suffice.
             return Known(r.pop, [](long long p) { return p >= 100; }) &&
                    Known(r.area, [](double a) { return a < 100; });
         }},
        {"pop > 1000000 or active",
         [](const Ref& r) {
             return Known(r.pop, [](long long p) { return p > 1000000; }) ||
                    Known(r.active, [](bool a) { return a; });
         }},
        {"NOT active", [](const Ref& r) { return Known(r.active, [](bool a) { return !a; }); }},
        {"not (pop > 100)",
         [](const Ref& r) { return Known(r.pop, [](long long p) { return !(p > 100); }); }},
        {"pop > 100 OR pop <= 100", [](const Ref& r) { return r.pop.has_value(); }},
        {"NOT (pop = pop)", [](const Ref&) { return false; }},
        {"name = 'Paris'",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return n == "Paris"; });
         }},
        {"name <> 'Paris'",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return n != "Paris"; });
         }},
        {"name != ''",
         [](const Ref& r) {
             // '' is a valid literal: row 5's empty name is known and excluded, and the all-null
             // row 3 is unknown and excluded too.
             return Known(r.name, [](const std::string& n) { return !n.empty(); });
         }},
        {"name > 'P' AND name < 'p'",
         [](const Ref& r) {
             // Comparison is by bytes: 'Paris' and 'Zürich' lie between 'P' and 'p', while 'paris'
             // is longer than 'p' and so sorts after it.
             return Known(r.name, [](const std::string& n) { return n > "P" && n < "p"; });
         }},
        // Bytes compare unsigned: the UTF-8 of ü sorts after every ASCII letter.
        {"name > 'Zz'",
         [](const Ref& r) { return Known(r.name, [](const std::string& n) { return n > "Zz"; }); }},
        {"name >= 'Z'",
         [](const Ref& r) { return Known(r.name, [](const std::string& n) { return n >= "Z"; }); }},
        {"name = 'Z\xc3\xbcrich'",
         [](const Ref& r) {
             // The literal is UTF-8 while row 2's value comes from Latin-1 bytes, so this passes
             // only if the two meet as the same text.
             return Known(r.name, [](const std::string& n) { return n == "Z\xc3\xbcrich"; });
         }},
        {"name LIKE 'P%'",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return StartsWith(n, "P"); });
         }},
        {"name NOT LIKE 'P%'",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return !StartsWith(n, "P"); });
         }},
        {"name like '%ri%'",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return Has(n, "ri"); });
         }},
        {"name ILIKE 'p%'",
         [](const Ref& r) {
             // ILIKE folds case, so both 'Paris' and 'paris' match.
             return Known(r.name, [](const std::string& n) {
                 return StartsWith(n, "P") || StartsWith(n, "p");
             });
         }},
        {"name LIKE 'Z_rich'",
         [](const Ref& r) {
             // '_' stands for one character, here the two-byte ü.
             return Known(r.name, [](const std::string& n) { return n == "Z\xc3\xbcrich"; });
         }},
        {"name LIKE 'O''Brien!_50!%' ESCAPE '!'",
         [](const Ref& r) {
             // '' inside the literal is one quote, and '!' makes the following _ and % literal, so
             // only row 4 matches.
             return Known(r.name, [](const std::string& n) { return n == "O'Brien_50%"; });
         }},
        {"name LIKE '%'", [](const Ref& r) { return r.name.has_value(); }},
        {"name IN ('Paris', 'Lyon')",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return n == "Paris" || n == "Lyon"; });
         }},
        {"name NOT IN ('Paris', 'Lyon')",
         [](const Ref& r) {
             return Known(r.name, [](const std::string& n) { return n != "Paris" && n != "Lyon"; });
         }},
        {"pop IN (0, 100, '415000')",
         [](const Ref& r) {
             // '415000' is text converted for the Integer column; row 2 matches through it.
             return Known(r.pop, [](long long p) { return p == 0 || p == 100 || p == 415000; });
         }},
        {"pop = '100'",
         [](const Ref& r) { return Known(r.pop, [](long long p) { return p == 100; }); }},
        {"name IS NULL", [](const Ref& r) { return !r.name.has_value(); }},
        {"name is not null AND pop IS NULL", [](const Ref& r) { return r.name && !r.pop; }},
        {"Date = '2020-01-31'",
         [](const Ref& r) {
             // A quoted ISO date converts for the Date column; rows 0 and 4 share that date.
             return Known(r.date, [](const Ymd& d) { return d == Ymd{2020, 1, 31}; });
         }},
        {"\"Date\" >= DATE '2020-01-01'",
         [](const Ref& r) {
             return Known(r.date, [](const Ymd& d) { return d >= Ymd{2020, 1, 1}; });
         }},
        {"date < '20200101'",
         [](const Ref& r) {
             // The compact form YYYYMMDD is accepted as well; only row 1's 2019 date is earlier.
             return Known(r.date, [](const Ymd& d) { return d < Ymd{2020, 1, 1}; });
         }},
        {"\"date\" IS NULL OR Date > '2020-02-01'",
         [](const Ref& r) {
             // IS NULL is never unknown, so this reference tests presence directly instead of
             // using Known; 2020-02-29 and 2021-06-01 pass the comparison.
             return !r.date || *r.date > Ymd{2020, 2, 1};
         }},
        {"stamp > DATETIME '2020-01-31 00:00:00'",
         [](const Ref& r) {
             return Known(r.stamp,
                          [](const Stamp& s) { return s > Stamp{2020, 1, 31, 0, 0, 0, 0}; });
         }},
        {"stamp >= Date '2020-01-31' AND stamp < TIMESTAMP '2020-01-31T08:30'",
         [](const Ref& r) {
             // A DATE bound on a stamp column counts as midnight, and TIMESTAMP with 'T' and no
             // seconds is 08:30:00; row 1's midnight stamp is in, and row 0's 08:30 is excluded by
             // the strict <.
             return Known(r.stamp, [](const Stamp& s) {
                 return s >= Stamp{2020, 1, 31, 0, 0, 0, 0} && s < Stamp{2020, 1, 31, 8, 30, 0, 0};
             });
         }},
        {"stamp = '2021-06-01T12:00:00.5'",
         [](const Ref& r) {
             // '.5' seconds is 500 milliseconds, which only row 2 holds.
             return Known(r.stamp,
                          [](const Stamp& s) { return s == Stamp{2021, 6, 1, 12, 0, 0, 500}; });
         }},
        {"date = stamp",
         [](const Ref& r) { return r.date && r.stamp && AtMidnight(*r.date) == *r.stamp; }},
        {"opens BETWEEN '08:00' AND TIME '12:00:00'",
         [](const Ref& r) {
             // BETWEEN includes both ends, and a bare '08:00' converts for the Time column as TIME
             // '12:00:00' does, so rows 0 (09:00), 5 (12:00) and 6 (08:00) match.
             return Known(r.opens, [](const Hms& t) {
                 return t >= Hms{8, 0, 0, 0} && t <= Hms{12, 0, 0, 0};
             });
         }},
        {"opens = '00:00'",
         [](const Ref& r) {
             // '00:00' equals row 2's opening time; no other row has it.
             return Known(r.opens, [](const Hms& t) { return t == Hms{0, 0, 0, 0}; });
         }},
        {"pop NOT BETWEEN 100 AND 500000",
         [](const Ref& r) {
             // NOT BETWEEN is the complement on known values only: row 1 (0) and row 0 (2148000)
             // match, while the null pops of rows 3 and 4 do not.
             return Known(r.pop, [](long long p) { return p < 100 || p > 500000; });
         }},
        {"big = 9007199254740993",
         [](const Ref& r) { return Known(r.big, [](long long b) { return b == k2p53 + 1; }); }},
        {"big > 9007199254740992.0",
         [](const Ref& r) { return Known(r.big, [](long long b) { return b > k2p53; }); }},
        {"big <= 1e2",
         [](const Ref& r) { return Known(r.big, [](long long b) { return b <= 100; }); }},
        {"area > pop",
         [](const Ref& r) { return r.area && r.pop && *r.area > static_cast<double>(*r.pop); }},
        {"area = pop",
         [](const Ref& r) { return r.area && r.pop && *r.area == static_cast<double>(*r.pop); }},
        {"price = 12.5",
         [](const Ref& r) { return Known(r.price, [](double p) { return p == 12.5; }); }},
        {"code < -0.5",
         [](const Ref& r) { return Known(r.code, [](long long c) { return c < 0; }); }},
        {"code >= .5e2",
         [](const Ref& r) { return Known(r.code, [](long long c) { return c >= 50; }); }},
        {"active = 'T'", [](const Ref& r) { return Known(r.active, [](bool a) { return a; }); }},
        {"active = FALSE", [](const Ref& r) { return Known(r.active, [](bool a) { return !a; }); }},
        {"active < true", [](const Ref& r) { return Known(r.active, [](bool a) { return !a; }); }},
        {"active", [](const Ref& r) { return Known(r.active, [](bool a) { return a; }); }},
        {"active IS NULL", [](const Ref& r) { return !r.active; }},
        {"(pop > 100 OR name = 'Paris') AND NOT active",
         [](const Ref& r) {
             // No row satisfies both sides: the rows known inactive, 1 and 5, have pops 0 and 100,
             // not above 100, and names 'paris' and '', not 'Paris'.
             bool left = Known(r.pop, [](long long p) { return p > 100; }) ||
                         Known(r.name, [](const std::string& n) { return n == "Paris"; });
             return left && Known(r.active, [](bool a) { return !a; });
         }},
        {"NOT (name LIKE 'P%' OR pop IS NULL)",
         [](const Ref& r) {
             // NOT (x OR y) is true only when both x and y are known false.
             return r.pop &&
                    Known(r.name, [](const std::string& n) { return !StartsWith(n, "P"); });
         }},
        {"nAmE = 'Paris' and PoP > 0 AnD TRUE",
         [](const Ref& r) {
             // Mixed-case keywords and column names bind as usual; the reference compares the
             // optional with a present 'Paris', which a null name never equals, so only row 0
             // matches.
             return r.name == std::optional<std::string>("Paris") && r.pop && *r.pop > 0;
         }},
        {"TRUE", [](const Ref&) { return true; }},
        {"FALSE OR 1 = 1", [](const Ref&) { return true; }},
        {"'b' > 'a' AND NOT FALSE AND pop IS NOT NULL",
         [](const Ref& r) { return r.pop.has_value(); }},
        {"h\xc3\xb6he > 100",
         [](const Ref& r) { return Known(r.height, [](double h) { return h > 100; }); }},
        {"\"H\xc3\xb6HE\" < 0",
         [](const Ref& r) { return Known(r.height, [](double h) { return h < 0; }); }},
        {"Opens < '09:00' AND \"Stamp\" IS NOT NULL AND Date IN ('2020-02-29', DATE '2021-06-01')",
         [](const Ref& r) {
             // Rows 2 and 6 match: both open before 09:00, have a stamp and carry a listed date.
             return Known(r.opens,
                          [](const Hms& t) {
                              return t < Hms{9, 0, 0, 0};
                          }) &&
                    r.stamp && Known(r.date, [](const Ymd& d) {
                        return d == Ymd{2020, 2, 29} || d == Ymd{2021, 6, 1};
                    });
         }},
    };
    return cases;
}

// A value-parameterised fixture whose parameter is an index into Cases().
class WhereTable : public ::testing::TestWithParam<size_t> {};

// Each parameter picks one Case; the expression is parsed, bound to TestSchema, then run over
// every row, and a failing parse or bind prints its message with a caret under the column.
TEST_P(WhereTable, MatchesTheReference) {
    const Case& c = Cases()[GetParam()];
    Where where;
    WhereError error;
    ASSERT_TRUE(where.Parse(c.expression, error)) << c.expression << "\n"
                                                  << error.message << "\n"
                                                  << features::WhereCaret(c.expression, error);
    ASSERT_TRUE(where.Bind(TestSchema(), error)) << c.expression << "\n"
                                                 << error.message << "\n"
                                                 << features::WhereCaret(c.expression, error);
    for (size_t i = 0; i < Rows().size(); ++i)
        EXPECT_EQ(where.Matches(ToValues(Rows()[i])), c.reference(Rows()[i]))
            << c.expression << " on row " << i;
}

// The range is sized when the suite is registered, which calls Cases() and builds its static table
// then.
INSTANTIATE_TEST_SUITE_P(Expressions, WhereTable, ::testing::Range<size_t>(0, Cases().size()));

// Unknown is neither true nor false: NOT keeps it unknown, and a short row
// counts as nulls.
TEST(Where, ThreeValuedLogic) {
    Where where;
    WhereError error;
    // One default, null Value per TestSchema column; the empty row below must give exactly the
    // same results.
    const std::vector<Value> nulls(11);
    const std::vector<Value> shortRow; // a feature without a row
    struct {
        const char* expression;
        Truth onNulls;
    } cases[] = {
        {"pop > 1", Truth::Unknown},          {"NOT pop > 1", Truth::Unknown},
        {"pop > 1 AND FALSE", Truth::False},  {"pop > 1 OR TRUE", Truth::True},
        {"pop > 1 OR FALSE", Truth::Unknown}, {"pop IN (1, 2)", Truth::Unknown},
        {"pop IS NULL", Truth::True},         {"pop NOT BETWEEN 1 AND 2", Truth::Unknown},
        {"name LIKE '%'", Truth::Unknown},    {"NOT active", Truth::Unknown},
    };
    // One Where is reused, each Parse replacing the previous expression before it is bound again.
    // FALSE decides an AND and TRUE an OR even beside an unknown, while LIKE '%' stays unknown on
    // a null name.
    for (const auto& c : cases) {
        ASSERT_TRUE(where.Parse(c.expression, error) && where.Bind(TestSchema(), error))
            << c.expression << ": " << error.message;
        EXPECT_EQ(where.Evaluate(nulls), c.onNulls) << c.expression;
        EXPECT_EQ(where.Evaluate(shortRow), c.onNulls) << c.expression << " on a short row";
    }
}

// ---- faults ------------------------------------------------------------------

struct Fault {
    const char* expression;
    size_t column;
    const char* words;
};

// With bind false the expression must fail to parse; with bind true it must parse and then fail to
// bind. Either way the error's 1-based column and a fragment of its message are checked.
void CheckFault(const Fault& f, bool bind) {
    Where where;
    WhereError error;
    bool parsed = where.Parse(f.expression, error);
    if (bind) {
        ASSERT_TRUE(parsed) << f.expression << ": " << error.message;
        EXPECT_FALSE(where.Bind(TestSchema(), error)) << f.expression;
    } else {
        EXPECT_FALSE(parsed) << f.expression;
    }
    EXPECT_EQ(error.column, f.column) << f.expression << "\n"
                                      << error.message << "\n"
                                      << features::WhereCaret(f.expression, error);
    EXPECT_NE(error.message.find(f.words), std::string::npos)
        << f.expression << ": " << error.message;
}

// Columns count characters from 1, and one past the end marks a fault at the end: "pop >" has five
// characters, so 6, and "   " gives 4. The 'Zürich' case shows characters, not bytes, are counted:
// its second AND starts at character 21 but byte 22.
TEST(Where, SyntaxFaultsAndTheirColumns) {
    const Fault faults[] = {
        {"", 1, "the expression is empty"},
        {"   ", 4, "the expression is empty"},
        {"pop >", 6, "expected a column name or a value after '>', found the end"},
        {"pop > 5)", 8, "this ')' closes nothing"},
        {"(pop > 5", 9, "expected ')'"},
        {"()", 2, "expected a condition inside ()"},
        {"name = 'abc", 8, "no closing quote (')"},
        {"\"name = 1", 1, "no closing quote (\")"},
        {"\"\" = 1", 1, "cannot be empty"},
        {"pop 5", 5, "expected an operator"},
        {"pop = NULL", 7, "IS NULL or IS NOT NULL"},
        {"NULL <> pop", 1, "IS NULL"},
        {"pop IN (1, NULL)", 12, "IS NULL"},
        {"pop IN 5", 8, "expected '(' after IN"},
        {"pop IN (1, 2", 13, "expected ',' or ')'"},
        {"pop IN ()", 9, "expected a column name or a value in the list"},
        {"pop IS 5", 8, "expected NULL or NOT NULL after IS"},
        {"pop IS NOT 5", 12, "expected NULL after IS"},
        {"pop NOT 5", 9, "expected LIKE, ILIKE, IN or BETWEEN after NOT"},
        {"name LIKE 5", 11, "'pattern'"},
        {"name LIKE 'a!' ESCAPE '!'", 13, "escape character"},
        {"name LIKE 'a' ESCAPE 'ab'", 22, "one character"},
        {"pop BETWEEN 1 5", 15, "expected AND"},
        {"pop @ 3", 5, "unexpected character '@'"},
        {"pop ! 3", 5, "'!' goes only in '!='"},
        {"12abc = pop", 3, "a number cannot go on with 'a'"},
        {"pop = 1.2.3", 10, "a number cannot go on with '.'"},
        {"pop = -x", 8, "expected a number after '-'"},
        {"pop = 1e999", 7, "out of range"},
        {"Date = DATE '2020-02-30'", 13, "is not a valid date"},
        {"Date = DATE '2021-02-29'", 13, "is not a valid date"},
        {"opens = TIME '25:00'", 14, "is not a valid time"},
        {"stamp = DATETIME '2020-01-01 10'", 18, "is not a valid date and time"},
        {"'Z\xc3\xbcrich' = name AND AND", 21, "expected a column name or a value"},
        {"pop > 1 OR", 11, "found the end"},
        {"NOT", 4, "found the end"},
        {"5", 1, "a value alone is not a condition"},
        {"'x' AND pop > 1", 1, "a value alone is not a condition"},
        {"pop > 1 pop < 2", 9, "expected AND, OR or the end"},
        {"AND pop > 1", 1, "expected a column name or a value, found AND"},
    };
    // A number out of range points at its start, e.g. column 7 for 1e999, while a bad DATE literal
    // points at its opening quote, column 13.
    for (const Fault& f : faults) CheckFault(f, false);
}

// Binding faults point at the operand concerned: in "pop > 1 AND (x = 1)" column 14 is the x, and
// in "name = pop" column 8 is the right-hand operand.
TEST(Where, BindingFaultsAndTheirColumns) {
    const Fault faults[] = {
        {"popu > 5", 1,
         "no column named popu; the columns are Name, Pop, Area, Code, Big, Price, Date, Opens, "
         "Stamp, Active, H\xc3\xb6he"},
        {"pop > 1 AND (x = 1)", 14, "no column named x"},
        {"pop > 'abc'", 7, "'abc' is not a number (pop is an Integer column)"},
        {"pop > DATE '2020-01-01'", 7, "the date is not a number"},
        {"Date > 'tomorrow'", 8, "'tomorrow' is not a date (Date is a Date column)"},
        {"Date > '2020-13-01'", 8, "is not a date"},
        {"opens < DATE '2020-01-01'", 9, "the date is not a time"},
        {"opens < '9 am'", 9, "is not a time"},
        {"pop", 1, "pop is an Integer column, not a condition"},
        {"name = pop", 8, "cannot compare pop, an Integer column, with name, a Char column"},
        {"date = opens", 8, "cannot compare"},
        {"active = 'maybe'", 10, "'maybe' is not a logical"},
        {"name = TRUE", 8, "TRUE is not a text"},
        {"pop IN (1, 'two')", 12, "'two' is not a number"},
        {"stamp BETWEEN '2020-01-01' AND 'later'", 32, "is not a date"},
    };
    // The first case expects the fault to list every column in schema order, the WindowsLatin1
    // name given in UTF-8.
    for (const Fault& f : faults) CheckFault(f, true);
}

TEST(Where, NoColumnsSaysSo) {
    Where where;
    WhereError error;
    ASSERT_TRUE(where.Parse("a = 1", error));
    // An empty Schema has no columns, so any name fails and the message says so instead of listing
    // columns.
    EXPECT_FALSE(where.Bind(Schema{}, error));
    EXPECT_EQ(error.message, "no column named a; this layer has no columns");
}

TEST(Where, CaretUnderTheFault) {
    Where where;
    WhereError error;
    // The fault is the second '>' of ">>": counted in characters it is column 26, so the caret
    // line holds 25 spaces, the two-byte ü counting once.
    ASSERT_FALSE(where.Parse("name = 'Z\xc3\xbcrich' AND pop >> 5", error));
    EXPECT_EQ(features::WhereCaret(where.Text(), error), "name = 'Z\xc3\xbcrich' AND pop >> 5\n"
                                                         "                         ^\n");
}

// A batch binds one parsed expression to each file's schema.
TEST(Where, BindsAgainToAnotherSchema) {
    Where where;
    WhereError error;
    ASSERT_TRUE(where.Parse("POP > 10 AND name LIKE 'L%'", error));
    ASSERT_TRUE(where.Bind(TestSchema(), error)) << error.message;
    // Columns() lists the bound column indexes in schema order, not expression order: Name (0)
    // before Pop (1) although POP comes first.
    EXPECT_EQ(where.Columns(), (std::vector<size_t>{0, 1}));
    Schema other;
    other.columns = {Column{"pop", ColumnType::Float}, Column{"x", ColumnType::Char, 4},
                     Column{"NAME", ColumnType::Char, 10}};
    // The copy is rebound to a schema with other positions and types: pop is now Float at 0 and
    // NAME sits at 2.
    Where copy = where;
    ASSERT_TRUE(copy.Bind(other, error)) << error.message;
    EXPECT_EQ(copy.Columns(), (std::vector<size_t>{0, 2}));
    // 10.5 exceeds 10 and the name starts with L, so the first row matches; 10.0 does not exceed
    // 10.
    EXPECT_TRUE(copy.Matches({Value(10.5), Value("?"), Value("Lyon")}));
    EXPECT_FALSE(copy.Matches({Value(10.0), Value("?"), Value("Lyon")}));
    // The first binding is untouched by the copy's.
    EXPECT_TRUE(where.Matches(ToValues(Rows()[6])));
    // Still bound to TestSchema: row 6, Lyon with pop 100, matches; row 0, Paris, fails the LIKE.
    EXPECT_FALSE(where.Matches(ToValues(Rows()[0])));
}

// A bound Where outlives the one it was copied from, as when handed to workers.
TEST(Where, CopiesStandAlone) {
    // Default-constructed, then assigned inside the block from a Where that is destroyed at the
    // block's end.
    Where copy;
    {
        Where original;
        WhereError error;
        ASSERT_TRUE(original.Parse("name IN ('Lyon', 'Paris') AND name LIKE '%s'", error));
        ASSERT_TRUE(original.Bind(TestSchema(), error));
        // Copy assignment from a bound Where; the copy must carry all it needs to evaluate.
        copy = original;
        // Reparsing the original before it goes out of scope changes its state, so the copy must
        // depend on nothing the original holds.
        original.Parse("name = 'something else entirely, to reuse the memory'", error);
    }
    // Row 0, Paris, is listed and ends in s; row 6, Lyon, is listed but does not.
    EXPECT_TRUE(copy.Matches(ToValues(Rows()[0])));
    EXPECT_FALSE(copy.Matches(ToValues(Rows()[6])));
}

// ---- LIKE ----------------------------------------------------------------------

TEST(Where, LikeTable) {
    // escape 0 means no escape character; fold turns on case folding.
    struct {
        const char* text;
        const char* pattern;
        char escape;
        bool fold;
        bool match;
    } cases[] = {
        {"abc", "abc", 0, false, true},
        {"abc", "a%", 0, false, true},
        {"abc", "%c", 0, false, true},
        {"abc", "%b%", 0, false, true},
        {"abc", "a_c", 0, false, true},
        {"abc", "a__c", 0, false, false},
        {"abc", "ab", 0, false, false},
        {"abc", "", 0, false, false},
        {"", "", 0, false, true},
        {"", "%", 0, false, true},
        {"", "_", 0, false, false},
        {"aaa", "%a%a%a%", 0, false, true},
        {"aa", "%a%a%a%", 0, false, false},
        {"xy", "x%%", 0, false, true},
        {"mississippi", "%iss%pi", 0, false, true},
        {"mississippi", "m%ss%ss%i", 0, false, true},
        {"mississippi", "m%ss%ss%ss%", 0, false, false},
        {"Z\xc3\xbcrich", "Z_rich", 0, false, true},
        {"Z\xc3\xbcrich", "Z__rich", 0, false, false},
        {"Z\xc3\xbcrich", "%\xc3\xbc%", 0, false, true},
        {"\xc3\xbc\xc3\xbc", "%_", 0, false, true},
        {"\xc3\xbc\xc3\xbc", "___", 0, false, false},
        {"ABC", "abc", 0, false, false},
        {"ABC", "abc", 0, true, true},
        {"ABC", "a%C", 0, true, true},
        {"50%", "50!%", '!', false, true},
        {"500", "50!%", '!', false, false},
        {"a_b", "a!_b", '!', false, true},
        {"axb", "a!_b", '!', false, false},
        {"a!b", "a!!b", '!', false, true},
        {"50%", "50%", 0, false, true},
        {"500", "50%", 0, false, true},
    };
    // '_' takes one UTF-8 character, so 'Z_rich' matches the two-byte ü and '___' fails on two ü;
    // an empty pattern matches only empty text; and with no escape '%' stays a wildcard, so '500'
    // matches '50%'.
    for (const auto& c : cases)
        EXPECT_EQ(features::LikeMatch(c.text, c.pattern, c.escape, c.fold), c.match)
            << "'" << c.text << "' LIKE '" << c.pattern << "'";
}

} // namespace
