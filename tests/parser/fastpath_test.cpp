// The fast path for runs of points against the general path: every record,
// lexer position and error triple must be the same, over the shared corpus,
// the fuzz seeds and regressions, and generated files, at the usual window
// and at small ones where numbers meet the window's edges.
#include "corpus.h"
#include "parser/parser.h"
#include "record_dump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int window_halves[] = {MIF_WINDOW_HALF, 16, 17, 23, 40};

std::string parse(const std::string& text, bool fast, int half) {
    mif_lex_init();
    mif_set_fast_path(fast);
    mif_lex_set_window_half(half);
    std::string out = dump_parse(open_text(text), 100000);
    mif_set_fast_path(1);
    mif_lex_set_window_half(MIF_WINDOW_HALF);
    return out;
}

// Both paths at every window size; returns the fast path's dump at the usual
// window.
std::string expect_same(const std::string& text, const std::string& what) {
    std::string usual;
    for (int half : window_halves) {
        std::string general = parse(text, false, half);
        std::string fast = parse(text, true, half);
        EXPECT_EQ(general, fast) << what << " with window half " << half;
        if (half == MIF_WINDOW_HALF) usual = fast;
    }
    return usual;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> paths;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') paths.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return paths;
}

const char header[] = "Version 300\nColumns 1\n  a Char(5)\nData\n";

TEST(FastPath, CorpusFiles) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    for (const std::string& name : corpus::Files(".mif"))
        expect_same(read_file(corpus::Path(name)), name);
}

TEST(FastPath, FuzzSeedsAndRegressions) {
    int n = 0;
    for (const char* dir : {"/fuzz/seeds/mif", "/fuzz/regressions/mif", "/fuzz/seeds/fastpath",
                            "/fuzz/regressions/fastpath"})
        for (const std::string& path : files_in(std::string(MIFDRIVER_SOURCE_DIR) + dir)) {
            expect_same(read_file(path), path);
            ++n;
        }
    EXPECT_GT(n, 10);
}

// Short data sections with the spellings and faults around point lists.
TEST(FastPath, PointListCases) {
    const struct {
        const char* data;
        const char* expected; // what the fast path must also give
    } cases[] = {
        {"Pline 3\n1 2\n3 4\n5 6\n", "pline 1 [(1 2) (3 4) (5 6)] @58\nerror 0@0:0\n"},
        {"Region 1\n 2\n,1 ,2\n , 3,4\n", "region 1 [(1 2) (3 4)] @63\nerror 0@0:0\n"},
        {"Pline 2\n+1.5 -.5\n7. 1e3\n", "pline 1 [(1.5 -0.5) (7 1000)] @62\nerror 0@0:0\n"},
        // The count ends the list: the third pair would start the next object.
        {"Pline 2\n1 2\n3 4\n5 6\n", "pline 1 [(1 2) (3 4)] @54\nerror 1@55:8\n"},
        {"Pline 3\n1 2\n3 x\n5 6\n", "error 1@53:7\n"},
        {"Pline 2\r\n1 2\r\n3 4\r\nPen (1,2,3)\r\n",
         "pline 1 [(1 2) (3 4)] pen(1 2 3) @69\nerror 0@0:0\n"},
        {"Pline 2\n1 2\n3 4", "pline 1 [(1 2) (3 4)] @54\nerror 0@0:0\n"},
        {"Pline 2\n1 2\n3", "error 3@52:7\n"},
        {"Pline 2\n12345678901234567890 1e400\n0.1234567890123456789012 -0\n",
         "pline 1 [(1.2345678901234567e+19 inf) (0.12345678901234568 -0)] @101\nerror 0@0:0\n"},
        {"Pline 2\n1..2 3\n", "error 3@54:7\n"},
        {"Region 1\n 0\nPen (1,2,3)\n", "region 1 [] pen(1 2 3) @62\nerror 0@0:0\n"},
    };
    for (const auto& c : cases) {
        std::string got = expect_same(std::string(header) + c.data, c.data);
        // Only the data section's lines: drop the header line.
        EXPECT_EQ(got.substr(got.find('\n') + 1), c.expected) << c.data;
    }
}

// Generated files: many sections with every number spelling, separators
// and white space, and now and then a fault, at random.
TEST(FastPath, GeneratedFiles) {
    static const char* const numbers[] = {
        "0",
        "-0",
        "12",
        "-3.5",
        "+4.25",
        ".5",
        "-.75",
        "7.",
        "1e3",
        "1.5e-3",
        "2E+2",
        "12345678901234567890",
        "1e400",
        "1e",
        "9007199254740993",
        "0.1234567890123456789",
        "126.9210536",
        "-35.3841676",
        "00000000000000000000000001.5",
        "1e-400",
    };
    static const char* const gaps[] = {" ", "\n", "\r\n", "\t", ",", " , ", "  ,\n", "\v\f "};
    const std::string faults[] = {
        "x", ")", "1.2.3", "--5", "+", ",,", "\"s\"", "Pen (1,2,3)", std::string("\0", 1)};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int file = 0; file < 60; ++file) {
        std::string text = header;
        int objects = 1 + static_cast<int>(next(12));
        for (int o = 0; o < objects; ++o) {
            int sections = 1 + static_cast<int>(next(3));
            text += next(2) ? "Region " + std::to_string(sections) + "\n"
                            : "Pline Multiple " + std::to_string(sections) + "\n";
            for (int s = 0; s < sections; ++s) {
                int points = static_cast<int>(next(9));
                // Now and then a count that does not match the points.
                int count = next(15) == 0 ? points + static_cast<int>(next(3)) - 1 : points;
                text += "  " + std::to_string(count) + "\n";
                for (int p = 0; p < 2 * points; ++p) {
                    if (next(200) == 0) text += faults[next(sizeof faults / sizeof faults[0])];
                    text += numbers[next(sizeof numbers / sizeof numbers[0])];
                    text += gaps[next(sizeof gaps / sizeof gaps[0])];
                }
            }
            if (next(3) == 0) text += "    Pen (1,2,0)\n";
        }
        if (next(4) == 0) text.resize(text.size() - next(6)); // cut short
        expect_same(text, "generated file " + std::to_string(file));
    }
}

// Random number spellings, many digits and none, in one long list: every
// value must convert to the same double both ways.
TEST(FastPath, RandomNumbers) {
    uint32_t seed = 777;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const int points = 20000;
    std::string text = std::string(header) + "Pline " + std::to_string(points) + "\n";
    for (int k = 0; k < 2 * points; ++k) {
        if (next(4) == 0) text += next(2) ? "-" : "+";
        int digits = static_cast<int>(next(22));
        int point = next(3) ? static_cast<int>(next(digits + 1)) : -1;
        for (int d = 0; d <= digits; ++d) {
            if (d == point) text += '.';
            if (d < digits) text += static_cast<char>('0' + next(10));
        }
        if (digits == 0) text += '7'; // a number, not a lone sign or point
        if (next(20) == 0) text += "e" + std::to_string(static_cast<int>(next(700)) - 350);
        text += next(8) ? " " : "\n";
    }
    for (int half : {MIF_WINDOW_HALF, 16}) {
        std::string general = parse(text, false, half);
        EXPECT_EQ(general, parse(text, true, half)) << "window half " << half;
        if (half == MIF_WINDOW_HALF) {
            EXPECT_EQ(general.find("error 0@0:0"), general.size() - 12); // read to the end
        }
    }
}

} // namespace
