#include "corpus.h"
#include "parser/parser.h"
#include "record_dump.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// How far each file of the shared corpus parses: "N objects" when the data
// section is read to its end, else the error of the first construct outside
// the grammar.
const std::map<std::string, std::string> expected_outcome = {
    {"aus_points_fixedwidth.mif", "13 objects"},
    {"aus_quality_none_transform.mif", "10 objects"},
    {"axial_lines_index_nonearth.mif", "17 objects"},
    {"cadastre_mixed_text_nomid.mif", "12 objects"},
    {"cyr_parcels_hole_nonearth.mif", "13 objects"},
    {"cyr_utf8_v1520.mif", "3 objects"},
    // A column of type LargeInt.
    {"fieldtypes_v900.mif", "header error 1@125:8"},
    // Multipoint: the text before it is complete and kept.
    {"geoms_all_kinds.mif", "13 objects, error 1@601:62"},
    {"malformed_junk_header.mif", "header error 1@0:1"},
    {"mid_multiline_quoted.mif", "2 objects"},
    {"nonearth_data_column.mif", "2 objects"},
    // NonEarth without Bounds: "Columns" stands where Bounds must.
    {"nonearth_nobounds_flattened.mif", "header error 1@72:5"},
    {"proj34_v1200.mif", "1 objects"},
    {"regions_nomid_nodelim.mif", "2 objects"},
    {"single_field_blankrow.mif", "3 objects"},
    {"tab_delim_empty_first.mif", "1 objects"},
    {"upper_kw_roads_nomid.mif", "22 objects"},
};

std::string parse_file(const std::string& path) {
    mif_lex_init();
    mif_src_t* src = mif_open(path.c_str());
    if (!src) return "cannot open";
    mif_hdr_t* hdr = mif_read_header(src);
    std::string out;
    if (!hdr) {
        out = "header error " + dump_error(src);
    } else {
        int n = 0;
        while (mif_obj_t* obj = mif_next_object(src)) {
            n++;
            mif_free_object(obj);
        }
        out = std::to_string(n) + " objects";
        if (mif_src_error(src).code) out += ", error " + dump_error(src);
    }
    mif_free_header(hdr);
    mif_close(src);
    return out;
}

TEST(Corpus, EveryFileParsesToItsKnownOutcome) {
    MIFDRIVER_SKIP_WITHOUT_CORPUS();
    int files = 0;
    for (const std::string& name : corpus::Files(".mif")) {
        files++;
        SCOPED_TRACE(name);
        std::string outcome = parse_file(corpus::Path(name));
        auto want = expected_outcome.find(name);
        if (want == expected_outcome.end())
            ADD_FAILURE() << "no expected outcome; got: " << outcome;
        else
            EXPECT_EQ(outcome, want->second);
    }
    EXPECT_EQ(files, (int)expected_outcome.size());
}

} // namespace
