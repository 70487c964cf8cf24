#include "parser/lalr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<int> candidates(const lalr_tables_t* t, int state) {
    std::vector<int> out;
    for (const int* p = lalr_candidates(t)->lists[state]; *p; p++) out.push_back(*p);
    return out;
}

// The lists of the states that read a token, in state order.
std::vector<std::vector<int>> reading_lists(const lalr_tables_t* t) {
    std::vector<std::vector<int>> out;
    for (int s = 0; s < lalr_state_count(t); s++)
        if (lalr_reads_token(t, s)) out.push_back(candidates(t, s));
    return out;
}

TEST(Lalr, ShiftsComeBeforeReductionsEachAscending) {
    // After nothing: INT shifts, WORD reduces the empty "opt".
    const lalr_rule_t rules[] = {
        {"s", "opt WORD", 0},
        {"opt", "", 0},
        {"opt", "INT", 0},
    };
    const char* why = nullptr;
    lalr_tables_t* t = lalr_build(rules, 3, &why);
    ASSERT_NE(t, nullptr) << why;
    EXPECT_EQ(candidates(t, 0), (std::vector<int>{MIF_TOK_INTEGER, MIF_TOK_WORD}));
    lalr_free(t);
}

TEST(Lalr, SingleReductionNeedsNoToken) {
    const lalr_rule_t rules[] = {
        {"s", "list END", 0}, {"list", "", 0},    {"list", "list item", 0},
        {"item", "WORD", 0},  {"item", "INT", 0},
    };
    lalr_tables_t* t = lalr_build(rules, 5, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(lalr_reads_token(t, 0)); // only "list -> empty" applies
    auto lists = reading_lists(t);
    EXPECT_NE(std::find(lists.begin(), lists.end(),
                        std::vector<int>{MIF_TOK_WORD, MIF_TOK_INTEGER, MIF_TOK_END_LIST}),
              lists.end());
    lalr_free(t);
}

TEST(Lalr, RejectsConflictsAndUnknownSymbols) {
    const lalr_rule_t reduce_reduce[] = {
        {"s", "a WORD", 0}, {"s", "b WORD", 0}, {"a", "", 0}, {"b", "", 0}};
    const lalr_rule_t shift_reduce[] = {{"s", "e", 0}, {"e", "e ',' e", 0}, {"e", "INT", 0}};
    const lalr_rule_t unknown[] = {{"s", "NOSUCHTOKEN", 0}};
    const char* why = nullptr;
    EXPECT_EQ(lalr_build(reduce_reduce, 4, &why), nullptr);
    EXPECT_STREQ(why, "reduce/reduce conflict");
    EXPECT_EQ(lalr_build(shift_reduce, 3, &why), nullptr);
    EXPECT_STREQ(why, "shift/reduce conflict");
    EXPECT_EQ(lalr_build(unknown, 1, &why), nullptr);
    EXPECT_STREQ(why, "unknown symbol in a production");
}

TEST(Lalr, MifGrammarsBuildWithShortCandidateLists) {
    for (const lalr_tables_t* t : {mif_header_tables(), mif_object_tables()}) {
        ASSERT_NE(t, nullptr);
        for (const auto& list : reading_lists(t)) EXPECT_LE(list.size(), 19u);
    }
    // Where a column name may stand, only the word class is tried (and the
    // end of the counted list, which no text matches).
    auto header = reading_lists(mif_header_tables());
    EXPECT_NE(
        std::find(header.begin(), header.end(), std::vector<int>{MIF_TOK_WORD, MIF_TOK_END_LIST}),
        header.end());
    // After "Pline": "Multiple" shifts; a count, a comma or the list end reduce.
    auto object = reading_lists(mif_object_tables());
    EXPECT_NE(std::find(object.begin(), object.end(),
                        std::vector<int>{MIF_KW_MULTIPLE, MIF_TOK_COMMA, MIF_TOK_INTEGER,
                                         MIF_TOK_END_LIST}),
              object.end());
}

} // namespace
