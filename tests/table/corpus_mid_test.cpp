#include "corpus.h"
#include "parser/mid.h"
#include "parser/parser.h"
#include "table/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rows each .MID of the shared corpus gives, checked by eye: the records
// before the first one with too few fields. A quoted value may run over
// several lines (mid_multiline_quoted.mid).
const std::map<std::string, int> expected_rows = {
    {"aus_points_fixedwidth.mid", 13},
    {"aus_quality_none_transform.mid", 10},
    {"axial_lines_index_nonearth.mid", 17},
    {"cyr_parcels_hole_nonearth.mid", 13},
    {"cyr_utf8_v1520.mid", 3},
    {"mid_multiline_quoted.mid", 2},
    {"nonearth_data_column.mid", 2},
    {"single_field_blankrow.mid", 3},
    {"tab_delim_empty_first.mid", 1},
};

// Leading complete records of a .MID text, counted apart from the splitter:
// a record is complete when ncols fields each end at a delimiter, the last
// one also at the end of its line; a field in double quotes runs to its
// closing quote (doubled quotes inside), across line ends.
int complete_lines(const std::string& text, char delimiter, int ncols) {
    int count = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t pos = at;
        for (int i = 0; i < ncols; ++i) {
            if (pos < text.size() && text[pos] == '"') {
                ++pos;
                for (;;) {
                    if (pos >= text.size()) return count; // the quote never closes
                    if (text[pos] == '"' && pos + 1 < text.size() && text[pos + 1] == '"')
                        pos += 2;
                    else if (text[pos] == '"')
                        break;
                    else
                        ++pos;
                }
            }
            size_t end = pos;
            while (end < text.size() && text[end] != delimiter && text[end] != '\n') ++end;
            bool at_delimiter = end < text.size() && text[end] == delimiter;
            if (!at_delimiter && i + 1 < ncols) return count; // too few fields
            pos = at_delimiter ? end + 1 : end;
        }
        size_t nl = text.find('\n', pos == at ? pos : pos - 1);
        at = nl == std::string::npos ? text.size() : nl + 1;
        ++count;
    }
    return count;
}

TEST(CorpusMid, EveryMidReadsItsCompleteLines) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> names = corpus::Files(".mid");
    ASSERT_FALSE(names.empty()) << "no .mid under " << corpus::Dir();
    int read = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string dir = corpus::Dir() + "/";
        std::string mifPath = dir + name.substr(0, name.size() - 4) + ".mif";
        mif_lex_init();
        mif_src_t* src = mif_open(mifPath.c_str());
        if (src == nullptr) continue;
        mif_hdr_t* hdr = mif_read_header(src);
        if (hdr == nullptr) { // a header outside the grammar: no table to read
            mif_close(src);
            continue;
        }
        ++read;
        std::string midPath = dir + name;
        mid_src_t* mid = mid_open(midPath.c_str(), hdr->delimiter, hdr->ncols);
        ASSERT_NE(mid, nullptr);
        int rows = 0;
        {
            MIFTbl tbl(hdr, mid);
            TFgnFmtErr err = FgnErrFailed;
            while (tbl.DoneRow(err) == FgnFalse && rows < 100000) {
                const std::list<const CFgnTblData*>* row = tbl.GetCurrentRow(err);
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(row->size(), tbl.GetColumns(err)->size());
                ++rows;
                EXPECT_EQ(tbl.StepRow(), FgnErrNone);
            }
            // A second pass after a rewind gives the same rows.
            EXPECT_EQ(tbl.RewindRow(), FgnErrNone);
            int again = 0;
            while (tbl.DoneRow(err) == FgnFalse && again < 100000) {
                ++again;
                tbl.StepRow();
            }
            EXPECT_EQ(again, rows);
        }
        std::ifstream in(midPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        char delimiter =
            hdr->delimiter != nullptr && hdr->delimiter[0] != 0 ? hdr->delimiter[0] : '\t';
        EXPECT_EQ(rows, complete_lines(text.str(), delimiter, hdr->ncols));
        auto known = expected_rows.find(name);
        ASSERT_NE(known, expected_rows.end()) << "new corpus file: add its row count";
        EXPECT_EQ(rows, known->second);
        mid_close(mid);
        mif_free_header(hdr);
        mif_close(src);
    }
    EXPECT_EQ(read, static_cast<int>(expected_rows.size()));
}

} // namespace
