// The selection language of --where: a small expression over a row's values.
//
//   expression  := or
//   or          := and { OR and }
//   and         := not { AND not }
//   not         := NOT not | '(' expression ')' | predicate
//   predicate   := operand [ compare operand
//                          | [NOT] LIKE 'pattern' [ESCAPE 'c']   (ILIKE: ASCII case ignored)
//                          | [NOT] IN '(' operand { ',' operand } ')'
//                          | [NOT] BETWEEN operand AND operand
//                          | IS [NOT] NULL ]
//   compare     := '=' | '==' | '!=' | '<>' | '<' | '<=' | '>' | '>='
//   operand     := column | number | 'string' | DATE 'YYYY-MM-DD' | TIME 'hh:mm[:ss[.fff]]'
//                | DATETIME 'YYYY-MM-DD hh:mm[:ss[.fff]]' (or TIMESTAMP, or a T between)
//                | TRUE | FALSE
//
// Keywords and column names ignore the case of ASCII letters; a column whose
// name is a keyword, or holds other characters, is written in double quotes
// ("Date", with "" for a quote). In a string, '' stands for a quote. A lone
// operand is a condition only when it is a Logical column or TRUE/FALSE.
//
// Values are compared by the column's type: numbers numerically (exactly,
// integers with doubles too), Char as bytes of UTF-8 text (case counts, as in
// SQL), dates and times chronologically (a Date is midnight of its day for a
// DateTime), Logical as false < true. A literal is read as the column's type:
// '2020-01-31' (or '20200131') is a date against a Date column, '12' a number
// against an Integer column, 'T' or 'false' a logical. LIKE compares the
// value's text: % is any run of characters, _ one character (of UTF-8).
// NULL follows SQL: a comparison, LIKE, IN or BETWEEN with a null value is
// unknown, NOT unknown is unknown, and only rows whose condition is true match.
#ifndef MIFKIT_FEATURES_WHERE_H
#define MIFKIT_FEATURES_WHERE_H

#include <mifdriver/feature.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace features {

// A fault in an expression and where it is: offset counts bytes from 0,
// column counts characters (UTF-8) from 1, so that a caret can be shown
// under it. A fault at the end is one column past the last character.
struct WhereError {
    std::string message;
    size_t offset = 0;
    size_t column = 1;
};

// The expression and below it a caret under the fault's column, each line
// ending in '\n'.
std::string WhereCaret(std::string_view text, const WhereError& error);

// SQL's three truth values.
enum class Truth { False, True, Unknown };

// One --where expression. Parse it once, bind it to each layer's schema, then
// test rows. A bound Where is read-only while testing, so one may be shared
// by threads; Bind changes it.
class Where {
  public:
    Where();
    ~Where();
    Where(const Where&);
    Where& operator=(const Where&);
    Where(Where&&) noexcept;
    Where& operator=(Where&&) noexcept;

    // Reads text; false with error on a syntax fault. Names are not looked
    // up yet, so this can run before any input is opened.
    bool Parse(std::string_view text, WhereError& error);
    // Looks the column names up in schema and reads each literal as the type
    // it is compared with; false with error (an unknown name lists the
    // columns). May be called again for another schema.
    bool Bind(const mifdriver::Schema& schema, WhereError& error);

    // The condition for a row in the schema's column order (missing values
    // are null). Only after Parse and Bind succeeded.
    Truth Evaluate(const std::vector<mifdriver::Value>& row) const;
    bool Matches(const std::vector<mifdriver::Value>& row) const {
        return Evaluate(row) == Truth::True;
    }

    const std::string& Text() const { return m_Text; }
    // The columns the bound expression reads, in schema order, once each.
    std::vector<size_t> Columns() const;

    // Parsed pieces; the layout is private to where.cpp.
    struct Operand;
    struct Node;

  private:
    std::string m_Text;
    std::vector<Node> m_Nodes;
    int m_nRoot = -1;
    bool m_bBound = false;
};

// --- pieces of the language, for tests and for other stages ---------------

// SQL LIKE of text against pattern: % any run, _ one UTF-8 character,
// escape (when not '\0') makes the next pattern character literal. With
// foldCase, ASCII letters match either case.
bool LikeMatch(std::string_view text, std::string_view pattern, char escape = '\0',
               bool foldCase = false);

} // namespace features

#endif
