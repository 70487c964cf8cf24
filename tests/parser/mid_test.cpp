#include "parser/mid.h"

#include "corpus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace std::string_literals;

class Mid : public ::testing::Test {
  protected:
    void TearDown() override {
        mid_close(mid_);
        for (const std::string& p : paths_) remove(p.c_str());
    }
    std::string write_file(const std::string& content) {
        std::string path = ::testing::TempDir() + "mid_test_XXXXXX";
        int fd = mkstemp(&path[0]);
        EXPECT_GE(fd, 0);
        FILE* f = fdopen(fd, "wb");
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
        paths_.push_back(path);
        return path;
    }
    void open(const std::string& content, const char* delimiter, int ncols) {
        mid_close(mid_);
        mid_ = mid_open(write_file(content).c_str(), delimiter, ncols);
        ASSERT_NE(mid_, nullptr);
    }
    // Every row as "[v1|v2|...]" until the first NULL.
    std::string rows() {
        std::string out;
        for (int guard = 0; guard < 1000; ++guard) {
            char** row = mid_next_row(mid_);
            if (row == nullptr) return out;
            out += '[';
            for (char** v = row; *v != nullptr; ++v) out += (v == row ? "" : "|") + std::string(*v);
            out += ']';
            mid_free_row(row);
        }
        return out + "...";
    }
    mid_src_t* mid_ = nullptr;
    std::vector<std::string> paths_;
};

TEST_F(Mid, RowTable) {
    const struct {
        std::string content;
        const char* delimiter;
        int ncols;
        const char* want;
    } table[] = {
        {"1,\"a,b\",x\n", ",", 3, "[1|a,b|x]"},
        {"\"say \"\"hi\"\"\"\n", ",", 1, "[say \"hi\"]"},
        {"a,b\nc,d", ",", 2, "[a|b][c|d]"},
        {"a,b\nc\nd,e\n", ",", 2, "[a|b]"},
        {"a,b,c\n", ",", 2, "[a|b]"},
        {"a,b\r\nc,d\r\n", ",", 2, "[a|b][c|d]"},
        {",,\n", ",", 3, "[||]"},
        {"a\tb\n", nullptr, 2, "[a|b]"},
        {"a\tb\n", "", 2, "[a|b]"},
        {"a;b\n", ";", 2, "[a|b]"},
        {"a b ,  c\n", ",", 2, "[a b |  c]"},
        {"a,b\rc\n", ",", 2, "[a|b\rc]"},
        {"\"a\"x,b\n", ",", 2, "[a|b]"},
        {"a,\"b\"\"\"\n", ",", 2, "[a|b\"]"},
        {"a\"b,c\n", ",", 2, "[a\"b|c]"},
        {"\"\n", ",", 1, ""},    // unterminated quote: no delimiter follows
        {"\"\n", "\"", 1, "[]"}, // the field is a lone quote
        {"\"abc,d\n", ",", 2, ""},
        {"a\0b,c\n"s, ",", 2, "[a|c]"},
        {"a,\"\0\",c\n"s, ",", 3, "[a||c]"},
        {"x\ny\n", ",", 0, "[][]"},
        {"", ",", 2, ""},
        {"\n\n", ",", 1, "[][]"},
        // Quoted values may hold line ends.
        {"\"NAME1\",\"MULTI\n\nLINE\",F\n\"NAME2\",\"MULTI\nLINE2\",F\n", ",", 3,
         "[NAME1|MULTI\n\nLINE|F][NAME2|MULTI\nLINE2|F]"},
        {"a,\"x\r\ny\",b\r\nc,d,e\r\n", ",", 3, "[a|x\ny|b][c|d|e]"},
        {"a,\"say \"\"\nhi\"\"\"\n", ",", 2, "[a|say \"\nhi\"]"},
        {"a, \"x\ny\" ,b\nc,d,e\n", ",", 3, "[a|x\ny|b][c|d|e]"},
        // Blanks before an opening quote and after a closing quote are not data.
        {"\" S. 11th St.\", 4, \"Shiffer\", 5.8, \"230\"\n", ",", 5,
         "[ S. 11th St.| 4|Shiffer| 5.8|230]"},
        {"a,  \"b,c\"  ,d\n", ",", 3, "[a|b,c|d]"},
        {"a,\t\"b\"\t,\"\"\n", ",", 3, "[a|b|]"},
        {"a, \"say \"\"hi\"\"\" ,b\n", ",", 3, "[a|say \"hi\"|b]"},
        {"\t\"x\"\t\"y\"\n", "\t", 3, "[|x|y]"}, // a TAB delimiter is no blank
        {" \"x\" y,z\n", ",", 2, "[x|z]"},
        {" ,x\n", ",", 2, "[ |x]"},
        {" \"open,x\n", ",", 2, ""},
        // Only a doubled quote stands for one; a lone quote is data.
        {"5\" pipe,x\n", ",", 2, "[5\" pipe|x]"},
        {"a\"\"b,x\n", ",", 2, "[a\"b|x]"},
        {"\"a\"b\",x\n", ",", 2, "[a\"b|x]"},
        {"\"a\"\"\"b\",x\n", ",", 2, "[a\"\"b|x]"},
        {"ab\",x\n", ",", 2, "[ab\"|x]"},
        // Only the first ncols fields count; a quote that never closes ends the rows.
        {"a,\"b\nc,d\n", ",", 1, "[a][c]"},
        {"a,\"open\nb,c\nd,e\n", ",", 2, ""},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(r.content);
        open(r.content, r.delimiter, r.ncols);
        EXPECT_EQ(rows(), r.want);
    }
}

// The corpus files whose quoted fields follow a blank or hold doubled quotes,
// value by value as an independent reading gives them.
TEST_F(Mid, CorpusQuotedFields) {
    const struct {
        const char* file;
        int ncols;
        const char* want;
    } table[] = {
        {"nonearth_data_column.mid", 7,
         "[ S. 11th St.| 4|Shiffer James A and Martha L| 56115.58| 637.68| 10|230]"
         "[ S. 11th St.| 4|Guarino \"Chucky\" Sandra| 62480.53| 710.01| 10|232]"},
        // CP1251: "Massiv No 9", "", 0, "pashnya", "OOO \"Dyadya Vasya\"", ...
        {"cyr_parcels_hole_nonearth.mid", 10,
         "[\xCC\xE0\xF1\xF1\xE8\xE2 \xB9\x39||0|\xEF\xE0\xF8\xED\xFF|"
         "\xCE\xCE\xCE \"\xC4\xFF\xE4\xFF \xC2\xE0\xF1\xFF\"|0|0|0||0]"},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(r.file);
        std::string path = corpus::Path(r.file);
        mid_close(mid_);
        mid_ = mid_open(path.c_str(), ",", r.ncols);
        if (mid_ == nullptr) GTEST_SKIP() << corpus::SkipReason();
        EXPECT_EQ(rows().substr(0, strlen(r.want)), r.want);
    }
}

TEST_F(Mid, Rewind) {
    open("1,2\n3,4\n", ",", 2);
    EXPECT_EQ(rows(), "[1|2][3|4]");
    EXPECT_EQ(mid_rewind(mid_), 1);
    EXPECT_EQ(rows(), "[1|2][3|4]");
    EXPECT_EQ(mid_rewind(nullptr), 0);
}

TEST_F(Mid, NullAndMissing) {
    EXPECT_EQ(mid_open(nullptr, ",", 1), nullptr);
    EXPECT_EQ(mid_open("", ",", 1), nullptr);
    EXPECT_EQ(mid_open("/nonexistent/dir/x.mid", ",", 1), nullptr);
    EXPECT_EQ(mid_next_row(nullptr), nullptr);
    mid_free_row(nullptr);
    mid_close(nullptr);
}

TEST_F(Mid, ManyColumnsOnAShortLineAllocateNothingLarge) {
    open("a,b\n", ",", 1 << 30);
    EXPECT_EQ(mid_next_row(mid_), nullptr);
}

TEST_F(Mid, CrLfAcrossReadBlocks) {
    std::string x(MID_READ_BLOCK - 1, 'x');
    std::string y(MID_READ_BLOCK - 2, 'y');
    open(x + "\r\n" + y + "\r" + "z\r\r\n", ",", 1);
    EXPECT_EQ(rows(), "[" + x + "][" + y + "\rz\r]");
}

TEST_F(Mid, OverlongLineEndsTheRows) {
    std::string content = "x,1\n";
    content += std::string(MID_MAX_LINE + 10, 'a');
    content += ",2\ny,3\n";
    open(content, ",", 2);
    EXPECT_EQ(rows(), "[x|1]");
    EXPECT_EQ(mid_next_row(mid_), nullptr); // stays ended
    EXPECT_EQ(mid_rewind(mid_), 1);
    EXPECT_EQ(rows(), "[x|1]");
}

// Each joined line resumes the quote scan where the previous one stopped: a
// long multi-line value costs time in proportion to its length.
TEST_F(Mid, MultiLineValuesJoinInLinearTime) {
    const std::string breaks(256 * 1024, '\n');
    open("1,\"" + breaks + "\",x\n2,\"a\nb\",\"c\n\"\"d\"\"\n\"\n", ",", 3);
    const auto start = std::chrono::steady_clock::now();
    char** row = mid_next_row(mid_);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[1], breaks);
    EXPECT_STREQ(row[2], "x");
    mid_free_row(row);
    EXPECT_LT(seconds, 2.0); // a rescan per line took tens of seconds
    EXPECT_EQ(rows(), "[2|a\nb|c\n\"d\"\n]");
}

} // namespace
