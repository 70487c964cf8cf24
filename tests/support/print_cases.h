// Test support: printing as the writer does, and tables of print cases.
#ifndef MIFDRIVER_TESTS_PRINT_CASES_H
#define MIFDRIVER_TESTS_PRINT_CASES_H

#include "mifdriver/fgn_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// A stream as the writer sets it up: classic locale, 15 significant digits.
inline std::ostringstream writer_stream() {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.precision(15);
    return os;
}

using Printer = std::function<TFgnFmtErr(std::ostream&)>;

// One row of a print table: what prints, the text it gives and its result.
struct PrintCase {
    std::string what;
    Printer print;
    std::string text;
    TFgnFmtErr result;
};

// Each row's text and result, and nothing but FgnErrFailed on a failed stream.
inline void check_prints(const std::vector<PrintCase>& cases) {
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::ostringstream os = writer_stream();
        EXPECT_EQ(c.print(os), c.result);
        EXPECT_EQ(os.str(), c.text);

        std::ostringstream failed = writer_stream();
        failed.setstate(std::ios::badbit);
        EXPECT_EQ(c.print(failed), FgnErrFailed);
        EXPECT_EQ(failed.str(), "");
    }
}

#endif
