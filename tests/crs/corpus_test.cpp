// The corpus files' clauses: every CoordSys of the real files reads; the
// three projected ones are named by their EPSG code, and the Bounds the
// format wrote for them are its default Bounds for their system.
#include <mifdriver/crs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

namespace crs = mifdriver::crs;

namespace {

std::string corpus_dir() {
    // MIFDRIVER_CORPUS_DIR in the environment overrides the directory fixed at build time.
    const char* env = std::getenv("MIFDRIVER_CORPUS_DIR");
    return env ? env : MIFDRIVER_CORPUS_DIR;
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The CoordSys clause of a header, from its keyword to the next statement.
std::string clause_of(const std::string& path) {
    // The whole file is read in binary mode. Searching happens on a lowered copy, and the slice is
    // cut from the original so the clause keeps its case; positions line up because tolower maps
    // one byte to one byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str(), low = lower(all);
    size_t start = low.find("coordsys");
    if (start == std::string::npos) return "";
    size_t end = all.size();
    // The clause ends at the earliest following statement that starts a line. A keyword that is
    // absent gives npos, which min ignores, so with none found the clause runs to the end of the
    // file.
    for (const char* next : {"\ncolumns", "\ntransform", "\ndata", "\nindex", "\nunique"})
        end = std::min(end, low.find(next, start));
    return all.substr(start, end - start);
}

TEST(Corpus, EveryClauseReads) {
    DIR* dir = opendir(corpus_dir().c_str());
    if (!dir) GTEST_SKIP() << "no corpus at " << corpus_dir();
    int read = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // Only names ending in .mif, in any case, are read.
        if (name.size() < 4 || lower(name.substr(name.size() - 4)) != ".mif") continue;
        std::string clause = clause_of(corpus_dir() + "/" + name);
        // Files whose header has no CoordSys are passed over.
        if (clause.empty()) continue;
        SCOPED_TRACE(name);
        auto cs = crs::parse_coordsys(clause);
        ASSERT_TRUE(cs.ok()) << cs.error().to_string();
        auto d = crs::describe(*cs);
        EXPECT_TRUE(d.ok()) << d.error().to_string();
        ++read;
    }
    closedir(dir);
    // At least ten clauses must be read, so a wrong or nearly empty directory fails instead of
    // passing with nothing checked.
    EXPECT_GE(read, 10);
}

TEST(Corpus, ProjectedFilesAreNamedAndBounded) {
    const std::pair<const char*, int> cases[] = {
        {"proj34_v1200.mif", 32601},
        {"mid_multiline_quoted.mif", 20256},
        {"cyr_utf8_v1520.mif", 28407},
    };
    for (auto [file, epsg] : cases) {
        SCOPED_TRACE(file);
        std::string clause = clause_of(corpus_dir() + "/" + file);
        // A missing file yields an empty clause, taken as an absent corpus.
        if (clause.empty()) GTEST_SKIP() << "no corpus at " << corpus_dir();
        auto cs = crs::parse_coordsys(clause);
        ASSERT_TRUE(cs.ok()) << cs.error().to_string();
        auto d = crs::describe(*cs);
        ASSERT_TRUE(d.ok()) << d.error().to_string();
        EXPECT_EQ(d->epsg.value_or(0), epsg);
        EXPECT_EQ(d->units, "m");
        ASSERT_TRUE(cs->bounds.has_value());
        // default_bounds must reproduce, to a millimetre, the Bounds stored in each file.
        auto b = crs::default_bounds(*cs);
        ASSERT_TRUE(b.ok()) << b.error().to_string();
        EXPECT_NEAR(b->x1, cs->bounds->x1, 0.001);
        EXPECT_NEAR(b->y1, cs->bounds->y1, 0.001);
        EXPECT_NEAR(b->x2, cs->bounds->x2, 0.001);
        EXPECT_NEAR(b->y2, cs->bounds->y2, 0.001);
    }
}

TEST(Corpus, DefaultBoundsOfOtherSystems) {
    auto lonlat = crs::default_bounds(*crs::parse_coordsys("CoordSys Earth Projection 1, 104"));
    ASSERT_TRUE(lonlat.ok());
    // Longitude/latitude defaults to the whole globe, -180 to 180 and -90 to 90.
    EXPECT_EQ(lonlat->x1, -180);
    EXPECT_EQ(lonlat->y2, 90);
    // Lambert-93: the extent of its area of use, which holds France.
    auto lambert = crs::default_bounds(*crs::parse_coordsys(
        "CoordSys Earth Projection 3, 33, \"m\", 3, 46.5, 44, 49, 700000, 6600000"));
    ASSERT_TRUE(lambert.ok());
    EXPECT_LT(lambert->x1, 100000);
    EXPECT_GT(lambert->x2, 1200000);
    EXPECT_LT(lambert->y1, 6050000);
    EXPECT_GT(lambert->y2, 7100000);
    // A NonEarth system has no default Bounds, so the call fails.
    EXPECT_FALSE(crs::default_bounds(*crs::parse_coordsys("CoordSys NonEarth Units \"m\"")).ok());
}

} // namespace
