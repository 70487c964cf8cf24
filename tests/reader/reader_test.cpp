// The reader: answers before and after loading, loading outcomes on good and
// bad input, extents, the class built per object kind, the object and table
// iterations, parse errors and their triple, the tool accessors, and calls
// that a runtime stop or an exhausted allocation cuts short.
#include "mifdriver/mif_reader.h"

#include "model/arcs.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/simple_entities.h"
#include "pair_fixture.h"
#include "parser/lexer.h"
#include "runtime/zev.h"

#include <gtest/gtest.h>

#include "counted_new.h"

#if defined(__SANITIZE_ADDRESS__)
// Set when AddressSanitizer is on, detected through GCC's __SANITIZE_ADDRESS__ or Clang's
// __has_feature; it brings in the leak checker's interface that LeakCheckPause uses.
#define MIFDRIVER_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIFDRIVER_TEST_LSAN 1
#endif
#endif
#ifdef MIFDRIVER_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

// ---- allocation failure injection -----------------------------------------
//
// operator new is counted (counted_new.h); the runtime's allocator gets the
// same treatment through its test hook. Disabled (-1) except in the sweeps.

namespace {
// The budget of the runtime's allocator, kept apart from g_newBudget but taken by the same
// TakeFromBudget rule: negative means no limit, and 0 means the next request fails.
long g_allocBudget = -1;

// Installed through F_SetAllocator; gives null once the budget is spent.
void* CountedAlloc(size_t size) {
    return TakeFromBudget(g_allocBudget) ? std::malloc(size) : nullptr;
}

// A refused realloc returns null without calling std::realloc, so the old block stays as it was.
void* CountedRealloc(void* p, size_t size) {
    return TakeFromBudget(g_allocBudget) ? std::realloc(p, size) : nullptr;
}
} // namespace

namespace {

// String resource 1, as bytes: the text ends with a line feed.
const std::string kMissingMidText =
    "\xe9\x94\x99\xe8\xaf\xaf: \xe4\xb8\x8d\xe8\x83\xbd\xe6\x89\x93\xe5\xbc\x80\xe6\x8c\x87"
    "\xe5\xae\x9a .MIF \xe6\x96\x87\xe4\xbb\xb6\xe7\x9a\x84 .MID \xe6\x96\x87\xe4\xbb\xb6"
    "\xe3\x80\x82\n";

// No MAPKEY column here, so keys are generated and the table gains a generated key column ahead of
// these two.
const char kTwoColumns[] = "Columns 2\n  Name Char(10)\n  Size Integer\n";

// The description of the reader's error object: "<no error object>" when there is none, "<null>"
// when it has no text. GetLastError itself must answer FgnErrNone each time.
std::string Description(const CFgnReader& reader) {
    TFgnFmtErr err = FgnErrNone;
    const CFgnErr* error = reader.GetLastError(err);
    EXPECT_EQ(err, FgnErrNone);
    if (error == nullptr) return "<no error object>";
    const char* text = error->GetDescription(err);
    return text != nullptr ? text : "<null>";
}

// GetError as "kind,offset,line"; the -1 presets would show any field it left unwritten.
std::string Triple(MIFReader& reader) {
    int kind = -1, offset = -1, line = -1;
    EXPECT_EQ(reader.GetError(kind, offset, line), FgnErrNone);
    return std::to_string(kind) + "," + std::to_string(offset) + "," + std::to_string(line);
}

// Done answers FgnErrBadState on an unloaded reader, as the state table below checks, so
// FgnErrNone here means loaded.
bool IsLoaded(MIFReader& reader) {
    TFgnFmtErr err = FgnErrNone;
    reader.Done(err);
    return err == FgnErrNone;
}

// ---- answers before and after loading --------------------------------------

// One operation: its out-parameter or result code, after checking the value
// it answers in both states.
struct StateRow {
    const char* name;
    // Returns the code that is compared: the out-parameter for queries, the result for the
    // changing operations.
    std::function<TFgnFmtErr(MIFReader&)> call;
    TFgnFmtErr unloaded;
    TFgnFmtErr loaded;
};

TEST_F(PairTest, AnswersFollowTheLoadState) {
    std::string mif = Write("a.mif", Header(kTwoColumns) + "Point 1 2\nPoint 3 4\n");
    std::string mid = Write("a.mid", "x,1\ny,2\n");
    MIFReader reader(mif.c_str(), mid.c_str());

    const std::vector<StateRow> rows = {
        {"GetDataFormat",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_EQ(r.GetDataFormat(err), FgnFmtMif);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"GetDimension",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_EQ(r.GetDimension(err), FgnDim2D);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"GetDataPrecision",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_EQ(r.GetDataPrecision(err), FgnPrecDouble);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"GetCoordSys",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_STREQ(r.GetCoordSys(err), "LL");
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"GetExtents",
         [](MIFReader& r) {
             // With no Bounds in the header, extents are unknown right after loading.
             double a = 7, b = 7, c = 7, d = 7;
             TFgnFmtErr err = r.GetExtents(a, b, c, d);
             EXPECT_EQ(a + b + c + d, 28); // untouched either way
             return err;
         },
         FgnErrBadState, FgnErrNoExtents},
        {"GetCurrent",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             const CFgnEntity* e = r.GetCurrent(err);
             EXPECT_EQ(e != nullptr, err == FgnErrNone);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"Done",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             TFgnBool done = r.Done(err);
             EXPECT_EQ(done, err == FgnErrNone ? FgnFalse : FgnTrue);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"GetCurrentTable",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             CFgnTbl* t = r.GetCurrentTable(err);
             EXPECT_EQ(t != nullptr, err == FgnErrNone);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"DoneTable",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             TFgnBool done = r.DoneTable(err);
             EXPECT_EQ(done, err == FgnErrNone ? FgnFalse : FgnTrue);
             return err;
         },
         FgnErrBadState, FgnErrNone},
        {"GetCurrentBlock",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_EQ(r.GetCurrentBlock(err), nullptr);
             return err;
         },
         FgnErrNotImplemented, FgnErrNotImplemented},
        {"DoneBlock",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_EQ(r.DoneBlock(err), FgnTrue);
             return err;
         },
         FgnErrNotImplemented, FgnErrNotImplemented},
        {"RewindBlock", [](MIFReader& r) { return r.RewindBlock(); }, FgnErrNotImplemented,
         FgnErrNotImplemented},
        {"StepBlock", [](MIFReader& r) { return r.StepBlock(); }, FgnErrNotImplemented,
         FgnErrNotImplemented},
        {"GetLastError",
         [](MIFReader& r) {
             TFgnFmtErr err = FgnErrFailed;
             EXPECT_NE(r.GetLastError(err), nullptr);
             return err;
         },
         FgnErrNone, FgnErrNone},
        {"GetError",
         [](MIFReader& r) {
             // Before any unload, and after a clean one, no error has been saved.
             EXPECT_EQ(Triple(r), "0,0,0");
             return FgnErrNone;
         },
         FgnErrNone, FgnErrNone},
        // The changing operations last; loaded, each leaves the reader loaded.
        {"Step", [](MIFReader& r) { return r.Step(); }, FgnErrBadState, FgnErrNone},
        {"Rewind", [](MIFReader& r) { return r.Rewind(); }, FgnErrBadState, FgnErrNone},
        {"StepTable", [](MIFReader& r) { return r.StepTable(); }, FgnErrBadState, FgnErrNone},
        {"RewindTable", [](MIFReader& r) { return r.RewindTable(); }, FgnErrBadState, FgnErrNone},
    };

    // Runs every row in order on the same reader; the changing operations sit last so that every
    // query sees the state under test.
    auto expect_all = [&](bool loaded, const char* phase) {
        for (const StateRow& row : rows) {
            SCOPED_TRACE(std::string(phase) + ": " + row.name);
            EXPECT_EQ(row.call(reader), loaded ? row.loaded : row.unloaded);
        }
    };
    expect_all(false, "constructed");
    // Unloading a reader that was never loaded is refused.
    EXPECT_EQ(reader.UnloadData(), FgnErrBadState);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    // Loading again while loaded returns FgnErrNone without reloading.
    EXPECT_EQ(reader.LoadData(), FgnErrNone); // loaded: nothing happens
    expect_all(true, "loaded");
    EXPECT_EQ(reader.UnloadData(), FgnErrNone);
    // After UnloadData each answer is the one a never-loaded reader gives.
    expect_all(false, "unloaded");
}

// ---- loading outcomes --------------------------------------------------------

// How a test names a file: not at all, a path where nothing is, a directory,
// or a file holding the row's text.
enum class Given { none, missing, directory, file };

// One loading case; triple is nullptr where GetError is not checked.
struct LoadRow {
    const char* name;
    Given mif;
    std::string mifText;
    Given mid;
    std::string midText;
    TFgnFmtErr expected;
    bool loadedAfter;
    bool missingMidText; // the error object holds string resource 1
    const char* triple;  // GetError once the reader has unloaded
};

TEST_F(PairTest, LoadDataGivesTheResultCodesOfItsInput) {
    const std::string good = Header(kTwoColumns) + "Point 1 2\n";
    // The explicit length keeps the zero bytes at which a plain C string would end.
    const std::string garbage("\x01\xff\x00\x7f\x80garbage\x00\xfe", 15);
    const Given none = Given::none, missing = Given::missing, dir = Given::directory,
                file = Given::file;
    // Failing to open either file saves a triple of zeros, while a parse failure in the .MIF saves
    // its own. A missing or directory .MID fails because the header has columns; with Columns 0 a
    // missing .MID does not matter. A malformed first object makes LoadData fail but leaves the
    // reader loaded.
    const std::vector<LoadRow> rows = {
        {"no .MIF path", none, "", file, "x,1\n", FgnErrNoFileName, false, false, "0,0,0"},
        {"missing .MIF", missing, "", file, "x,1\n", FgnErrFailed, false, false, "0,0,0"},
        {"directory as .MIF", dir, "", file, "x,1\n", FgnErrFailed, false, false, "0,0,0"},
        {"empty .MIF", file, "", file, "x,1\n", FgnErrFailed, false, false, "3,0,1"},
        {"binary .MIF", file, garbage, file, "", FgnErrFailed, false, false, "1,0,1"},
        {"header cut short", file, "Version 300\nColumns 2\n  A Char(5)\n", file, "", FgnErrFailed,
         false, false, "3,34,4"},
        {"missing .MID", file, good, missing, "", FgnErrFailed, false, true, "0,0,0"},
        {"directory as .MID", file, good, dir, "", FgnErrFailed, false, true, "0,0,0"},
        {"no .MID path", file, good, none, "", FgnErrNone, true, false, "0,0,0"},
        {"empty .MID", file, good, file, "", FgnErrNone, true, false, "0,0,0"},
        {"binary .MID", file, good, file, garbage, FgnErrNone, true, false, "0,0,0"},
        {"no columns, missing .MID", file, "Version 300\nColumns 0\nData\nPoint 1 2\n", missing, "",
         FgnErrNone, true, false, "0,0,0"},
        {"first object malformed", file, Header(kTwoColumns) + "Point 1 x\n", file, "x,1\n",
         FgnErrFailed, true, false, nullptr},
    };
    // none gives an empty string, and the reader then gets nullptr. missing gives a path in the
    // directory that is never written, directory the fixture's own directory, and file a freshly
    // written t.mif or t.mid. Each row overwrites the previous row's files.
    auto path_for = [&](Given given, const std::string& name, const std::string& text) {
        switch (given) {
        case Given::none:
            return std::string();
        case Given::missing:
            return Path("absent." + name);
        case Given::directory:
            return dir_.string();
        case Given::file:
            break;
        }
        return Write("t." + name, text);
    };
    for (const LoadRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string mif = path_for(row.mif, "mif", row.mifText);
        std::string mid = path_for(row.mid, "mid", row.midText);
        MIFReader reader(row.mif == none ? nullptr : mif.c_str(),
                         row.mid == none ? nullptr : mid.c_str());
        EXPECT_EQ(reader.LoadData(), row.expected);
        EXPECT_EQ(IsLoaded(reader), row.loadedAfter);
        // Only a .MID that cannot be opened leaves the resource text; every other case leaves an
        // error object without a description.
        EXPECT_EQ(Description(reader), row.missingMidText ? kMissingMidText : "<null>");
        if (row.loadedAfter) {
            // Walks whatever was loaded; the keys are not checked.
            StepKeys(reader); // whatever there is, without failing hard
            EXPECT_EQ(reader.UnloadData(), FgnErrNone);
        }
        // Loaded readers were unloaded just above, so their triple is the one UnloadData saved;
        // the others show what the failed load left.
        if (row.triple != nullptr) {
            EXPECT_EQ(Triple(reader), row.triple);
        }
    }
}

// Without a .MID there is no table: GetCurrentTable gives null with FgnErrNone, and DoneTable
// stays true even after RewindTable. The object still gets the generated key "1".
TEST_F(PairTest, AReaderWithoutTableSkipsTheMidEntirely) {
    std::string mif = Write("a.mif", Header(kTwoColumns) + "Point 1 2\n");
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(reader.GetCurrentTable(err), nullptr);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(reader.DoneTable(err), FgnTrue);
    EXPECT_EQ(reader.RewindTable(), FgnErrNone);
    EXPECT_EQ(reader.DoneTable(err), FgnTrue);
    EXPECT_EQ(StepKeys(reader), std::vector<std::string>{"1"});
}

// ---- extents ------------------------------------------------------------------

struct ExtentsRow {
    const char* name;
    std::string mif;
    TFgnFmtErr afterLoad; // GetExtents right after LoadData
    double expected[4];   // minX, maxX, minY, maxY once the section is read
};

TEST_F(PairTest, ExtentsComeFromBoundsOrFromEveryObject) {
    const std::string earth = "CoordSys Earth Projection 1, 0 ";
    const std::vector<ExtentsRow> rows = {
        {"header bounds",
         Header("", earth + "Bounds (10, 20) (30, 40)\n") + "Point 100 100\n",
         FgnErrNone,
         {10, 30, 20, 40}},
        {"header bounds written backwards",
         Header("", earth + "Bounds (30, 40) (10, 20)\n") + "Point 100 100\n",
         FgnErrNone,
         {30, 10, 40, 20}},
        {"point then line",
         Header("") + "Point 5 -1\nLine 2 3 7 0\n",
         FgnErrNoExtents,
         {2, 7, -1, 3}},
        {"arc counts its rectangle only",
         Header("") + "Arc 0 0 10 4\n 0 90\n",
         FgnErrNoExtents,
         {0, 10, 0, 4}},
        {"ellipse, rect, rounded rect",
         Header("") + "Ellipse -1 -2 1 2\nRect 5 5 6 6\nRoundrect 7 -3 8 0 1\n",
         FgnErrNoExtents,
         {-1, 8, -3, 6}},
        {"pline sections and region centre",
         Header("") + "Pline Multiple 2\n 2\n 0 0\n 1 1\n 2\n 9 -9\n 2 2\n"
                      "Region 1\n 3\n 0 0\n 1 0\n 0 1\n Center 20 30\n",
         FgnErrNoExtents,
         {0, 20, -9, 30}},
        {"text box and label",
         Header("") + "Text \"a\"\n 0 0 1 1\n Label Line Simple -5 50\n",
         FgnErrNoExtents,
         {-5, 1, 0, 50}},
        {"empty section", Header(""), FgnErrNone, {0, 0, 0, 0}},
    };
    for (const ExtentsRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string mif = Write("e.mif", row.mif);
        MIFReader reader(mif.c_str(), nullptr);
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        // Preset to a value none of the rows expects.
        double e[4] = {-7, -7, -7, -7};
        EXPECT_EQ(reader.GetExtents(e[0], e[1], e[2], e[3]), row.afterLoad);
        // Reading to the end makes the extents known.
        StepKeys(reader);
        ASSERT_EQ(reader.GetExtents(e[0], e[1], e[2], e[3]), FgnErrNone);
        EXPECT_EQ(std::vector<double>(e, e + 4),
                  std::vector<double>(row.expected, row.expected + 4));
    }
}

TEST_F(PairTest, ExtentsStayUnknownUntilTheLastObjectAndAfterAParseError) {
    std::string complete = Write("c.mif", Header("") + "Point 1 1\nPoint 2 2\n");
    MIFReader reader(complete.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    double e[4];
    EXPECT_EQ(reader.Step(), FgnErrNone); // the second point is current
    EXPECT_EQ(reader.GetExtents(e[0], e[1], e[2], e[3]), FgnErrNoExtents);
    EXPECT_EQ(reader.Step(), FgnErrNone); // past the last
    EXPECT_EQ(reader.GetExtents(e[0], e[1], e[2], e[3]), FgnErrNone);
    // Gathered once: a rewind keeps them known.
    EXPECT_EQ(reader.Rewind(), FgnErrNone);
    EXPECT_EQ(reader.GetExtents(e[0], e[1], e[2], e[3]), FgnErrNone);

    std::string broken = Write("b.mif", Header("") + "Point 1 1\nPoint 2 oops\n");
    MIFReader failing(broken.c_str(), nullptr);
    ASSERT_EQ(failing.LoadData(), FgnErrNone);
    // The second point fails to parse, which ends the section.
    EXPECT_EQ(failing.Step(), FgnErrFailed);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(failing.Done(err), FgnTrue);
    // A section cut short by a parse error never makes extents known.
    EXPECT_EQ(failing.GetExtents(e[0], e[1], e[2], e[3]), FgnErrNoExtents);
}

// ---- the class built per object kind ------------------------------------------

struct KindRow {
    // One object text, the type it must report and a check of the class built for it.
    const char* object;
    TFgnEntityType type;
    std::function<bool(const CFgnEntity*)> isClass;
};

// A check of the entity's dynamic class against T.
template <class T>
std::function<bool(const CFgnEntity*)> Is() {
    return [](const CFgnEntity* e) { return dynamic_cast<const T*>(e) != nullptr; };
}

// Pline Multiple with one section builds a plain MIFPline and with two a MIFCPline. Region 1
// builds a MIFPly and Region 2 a MIFCPly. A Text holding "\n" builds a MIFMText, Rect and
// Roundrect build a MIFPly, Ellipse a MIFArc, and None a MIFUnknown.
TEST_F(PairTest, EachObjectKindBuildsItsClass) {
    const std::vector<KindRow> rows = {
        {"Point 1 2\n", FgnEntityPnt, Is<MIFPnt>()},
        {"Line 0 0 3 4\n", FgnEntityLine, Is<MIFLine>()},
        {"Pline 3\n 0 0\n 1 1\n 2 0\n", FgnEntityPline, Is<MIFPline>()},
        {"Pline Multiple 1\n 2\n 0 0\n 1 1\n", FgnEntityPline, Is<MIFPline>()},
        {"Pline Multiple 2\n 2\n 0 0\n 1 1\n 2\n 2 2\n 3 3\n", FgnEntityCPline, Is<MIFCPline>()},
        {"Region 1\n 3\n 0 0\n 0 1\n 1 1\n", FgnEntityPly, Is<MIFPly>()},
        {"Region 2\n 3\n 0 0\n 0 1\n 1 1\n 3\n 5 5\n 5 6\n 6 6\n", FgnEntityCPly, Is<MIFCPly>()},
        {"Arc 0 0 10 10\n 0 90\n", FgnEntityArc, Is<MIFArc>()},
        {"Text \"one\"\n 0 0 1 1\n", FgnEntityText, Is<MIFText>()},
        {"Text \"one\\ntwo\"\n 0 0 1 1\n", FgnEntityMText, Is<MIFMText>()},
        {"Rect 0 0 2 2\n", FgnEntityPly, Is<MIFPly>()},
        {"Roundrect 0 0 2 2 0.5\n", FgnEntityPly, Is<MIFPly>()},
        {"Ellipse 0 0 4 2\n", FgnEntityArc, Is<MIFArc>()},
        {"None\n", FgnEntityUnknown, Is<MIFUnknown>()},
    };
    // All objects share one section, so object i is keyed i + 1 by the generated numbering.
    std::string data;
    for (const KindRow& row : rows) data += row.object;
    std::string mif = Write("k.mif", Header("") + data);
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].object);
        ASSERT_EQ(reader.Done(err), FgnFalse);
        const CFgnEntity* entity = reader.GetCurrent(err);
        ASSERT_EQ(err, FgnErrNone);
        EXPECT_EQ(Describe(entity), std::to_string(rows[i].type) + " " + std::to_string(i + 1));
        EXPECT_TRUE(rows[i].isClass(entity));
        // Every object reports layer "0".
        EXPECT_STREQ(entity->GetLayer(err), "0");
        EXPECT_EQ(reader.Step(), FgnErrNone);
    }
    EXPECT_EQ(reader.Done(err), FgnTrue);
    // Past the end, GetCurrent gives null and FgnErrUnknownEntityType.
    EXPECT_EQ(reader.GetCurrent(err), nullptr);
    EXPECT_EQ(err, FgnErrUnknownEntityType);
    EXPECT_EQ(reader.Step(), FgnErrNone); // past the end: nothing changes
    EXPECT_EQ(reader.Done(err), FgnTrue);
}

// Header("") ends right after Data, so there is no object to make current.
TEST_F(PairTest, AnEmptySectionIsDoneAtOnce) {
    std::string mif = Write("e.mif", Header(""));
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(reader.Done(err), FgnTrue);
    EXPECT_EQ(reader.GetCurrent(err), nullptr);
    EXPECT_EQ(err, FgnErrUnknownEntityType);
}

// ---- iterations -----------------------------------------------------------------

TEST_F(PairTest, RewindMakesTheFirstObjectCurrentAgain) {
    std::string mif = Write("r.mif", Header("") + "Point 1 1\nLine 0 0 1 1\nPoint 3 3\n");
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    // The point reports type 1 and the line type 3, each with its generated key.
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 1");
    EXPECT_EQ(reader.Step(), FgnErrNone);
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "3 2");
    EXPECT_EQ(reader.Rewind(), FgnErrNone);
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 1");
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"1", "2", "3"}));
    // And from the end.
    EXPECT_EQ(reader.Rewind(), FgnErrNone);
    // Rewinding from past the end works the same way.
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"1", "2", "3"}));
}

// The reader holds a single table. StepTable moves past it, a further StepTable changes nothing,
// and RewindTable makes it current again with its rows back at the first.
TEST_F(PairTest, TheTableIterationHoldsOneTable) {
    std::string mif = Write("t.mif", Header(kTwoColumns) + "Point 1 1\nPoint 2 2\n");
    std::string mid = Write("t.mid", "a,10\nb,20\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->StepRow(), FgnErrNone); // the host moves its own rows
    EXPECT_EQ(reader.DoneTable(err), FgnFalse);

    EXPECT_EQ(reader.StepTable(), FgnErrNone);
    // Past the table, GetCurrentTable gives null while err stays FgnErrNone.
    EXPECT_EQ(reader.GetCurrentTable(err), nullptr);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_EQ(reader.DoneTable(err), FgnTrue);
    EXPECT_EQ(reader.StepTable(), FgnErrNone);
    EXPECT_EQ(reader.DoneTable(err), FgnTrue);

    EXPECT_EQ(reader.RewindTable(), FgnErrNone);
    table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(reader.DoneTable(err), FgnFalse);
    const std::list<const CFgnTblData*>* row = table->GetCurrentRow(err);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->size(), 3u); // the generated MAPKEY first
    const auto* key = dynamic_cast<const CFgnTblDataInt4*>(row->front());
    ASSERT_NE(key, nullptr);
    // The host stepped a row earlier, yet after RewindTable the first row, key 1, is current.
    EXPECT_EQ(key->GetData(err), 1);
    // Stepping the objects does not move the table.
    EXPECT_EQ(reader.Step(), FgnErrNone);
    // The same row list comes back, still at key 1.
    EXPECT_EQ(table->GetCurrentRow(err), row);
    EXPECT_EQ(dynamic_cast<const CFgnTblDataInt4*>(row->front())->GetData(err), 1);
}

TEST_F(PairTest, UnloadAndLoadAgainStartsBothIterationsAfresh) {
    std::string mif = Write("u.mif", Header(kTwoColumns) + "Point 1 1\nPoint 2 2\n");
    std::string mid = Write("u.mid", "a,10\nb,20\n");
    MIFReader reader(mif.c_str(), mid.c_str());
    // Each pass sees a fresh load: the table is current again though the last pass stepped past
    // it, and the keys start again at 1.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(reader.DoneTable(err), FgnFalse);
        EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(reader.StepTable(), FgnErrNone);
        EXPECT_EQ(reader.UnloadData(), FgnErrNone);
    }
}

TEST_F(PairTest, AShortMidEndsTheRowsButNotTheObjects) {
    std::string mif = Write("s.mif", Header(kTwoColumns) + "Point 1 1\nPoint 2 2\nPoint 3 3\n");
    std::string mid = Write("s.mid", "a,10\nb\nc,30\n"); // the second line lacks a field
    MIFReader reader(mif.c_str(), mid.c_str());
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    CFgnTbl* table = reader.GetCurrentTable(err);
    ASSERT_NE(table, nullptr);
    int rows = 0;
    for (; table->DoneRow(err) == FgnFalse && rows < 10; rows++) table->StepRow();
    // The table stops at the short second line, so only one row counts, while the generated keys
    // go on for all three objects.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"1", "2", "3"}));
}

// ---- parse errors ---------------------------------------------------------------

struct ErrorRow {
    const char* name;
    std::string data;              // the data section
    TFgnFmtErr load;               // LoadData
    std::vector<std::string> keys; // StepKeys afterwards
    int kind;
    int offset; // within the data section
    int line;   // within the data section, 1-based
};

TEST_F(PairTest, AParseErrorEndsTheSectionAndShowsAfterUnloading) {
    const std::string header = Header("");
    const int headerLines = 5;
    const std::vector<ErrorRow> rows = {
        {"bad coordinate in the second object",
         "Point 1 1\nPoint 2 oops\n",
         FgnErrNone,
         {"1", "!"},
         1,
         18,
         2},
        {"unknown text after a complete object",
         "Point 1 1\nPoint 2 2\n@@@\nPoint 3 3\n",
         FgnErrNone,
         {"1", "2", "!"},
         1,
         20,
         3},
        {"bad first object", "Line 1 2 3\n", FgnErrFailed, {}, 3, 11, 2},
        {"unknown word as first object", "Blob 1 2\n", FgnErrFailed, {}, 1, 0, 1},
    };
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string mif = Write("p.mif", header + row.data);
        MIFReader reader(mif.c_str(), nullptr);
        EXPECT_EQ(reader.LoadData(), row.load);
        EXPECT_TRUE(IsLoaded(reader));
        EXPECT_EQ(StepKeys(reader), row.keys);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(reader.Done(err), FgnTrue);
        EXPECT_EQ(reader.Step(), FgnErrNone); // once done, stepping changes nothing
        EXPECT_EQ(Triple(reader), "0,0,0");   // saved only by UnloadData

        int kind = 0;
        // GetParseError, unlike GetError, answers while the reader is loaded, and it takes long
        // offset and line.
        long offset = 0, line = 0;
        reader.GetParseError(kind, offset, line);
        const std::string expected = std::to_string(row.kind) + "," +
                                     std::to_string(header.size() + row.offset) + "," +
                                     std::to_string(headerLines + row.line);
        EXPECT_EQ(std::to_string(kind) + "," + std::to_string(offset) + "," + std::to_string(line),
                  expected);
        EXPECT_EQ(reader.UnloadData(), FgnErrNone);
        // UnloadData saves the parse error, and GetError then shows the same triple.
        EXPECT_EQ(Triple(reader), expected);
        reader.GetParseError(kind, offset, line);
        // The parse error kind is still there after unloading.
        EXPECT_EQ(kind, row.kind);
    }
}

// The point before the unknown text stays current until a Step tries to read past it.
TEST_F(PairTest, TheLastObjectBeforeUnknownTextStaysCurrent) {
    std::string mif = Write("l.mif", Header("") + "Point 1 1\n$$$ trailing\n");
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_EQ(reader.Done(err), FgnFalse);
    EXPECT_EQ(Describe(reader.GetCurrent(err)), "1 1");
    EXPECT_EQ(reader.Step(), FgnErrFailed);
    EXPECT_EQ(reader.Done(err), FgnTrue);
    EXPECT_EQ(reader.GetCurrent(err), nullptr);
    EXPECT_EQ(err, FgnErrUnknownEntityType);
    double e[4];
    // The failing Step ended the section early, so extents stay unknown.
    EXPECT_EQ(reader.GetExtents(e[0], e[1], e[2], e[3]), FgnErrNoExtents);
}

// ---- tool accessors -------------------------------------------------------------

TEST_F(PairTest, ToolAccessorsShowTheHeaderAsWritten) {
    // The clause is kept as written, its continuation line with Bounds included.
    const std::string coordsys = "CoordSys Earth Projection 8, 104, \"m\", -117, 0, 0.9996, "
                                 "500000, 0\n  Bounds (-1, -2) (3, 4)";
    std::string mif =
        Write("h.mif", "Version 450\nCharset \"Neutral\"\nDelimiter \";\"\n" + coordsys +
                           "\nColumns 4\n  Name Char(12)\n  Area Decimal(10, 2)\n"
                           "  Born Date\n  Ok Logical\nData\n");
    std::string mid = Write("h.mid", "");
    MIFReader reader(mif.c_str(), mid.c_str());
    EXPECT_EQ(reader.GetVersion(), 0); // not loaded: nothing to show
    EXPECT_EQ(reader.GetColumnCount(), 0);
    EXPECT_EQ(reader.GetCoordSysClause(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);

    EXPECT_EQ(reader.GetVersion(), 450);
    EXPECT_STREQ(reader.GetCharset(), "Neutral");
    EXPECT_EQ(reader.GetDelimiter(), ';');
    ASSERT_NE(reader.GetCoordSysClause(), nullptr);
    EXPECT_EQ(std::string(reader.GetCoordSysClause()), coordsys);
    double b[4];
    // Header bounds come back in the order written: -1, -2, 3, 4.
    ASSERT_TRUE(reader.GetHeaderBounds(b[0], b[1], b[2], b[3]));
    EXPECT_EQ(std::vector<double>(b, b + 4), (std::vector<double>{-1, -2, 3, 4}));

    // Each column reads as "name type width decimals": Char(12) has width 12, Decimal(10, 2) width
    // 10 and 2 decimals, and Date and Logical have no width.
    const std::vector<std::string> expected = {"Name 5 12 0", "Area 3 10 2", "Born 4 0 0",
                                               "Ok 7 0 0"};
    ASSERT_EQ(reader.GetColumnCount(), 4);
    for (int i = 0; i < 4; i++) {
        MIFColumnInfo info{};
        ASSERT_TRUE(reader.GetColumnInfo(i, info));
        EXPECT_EQ(std::string(info.name) + " " + std::to_string(info.type) + " " +
                      std::to_string(info.width) + " " + std::to_string(info.decimals),
                  expected[i]);
    }
    MIFColumnInfo info{};
    // Indices outside 0 to count - 1 are refused.
    EXPECT_FALSE(reader.GetColumnInfo(-1, info));
    EXPECT_FALSE(reader.GetColumnInfo(4, info));
}

// The interface hands out Float values as floats; the accessor gives them as
// the .MID holds them, by header column, with or without a generated MAPKEY.
TEST_F(PairTest, FloatAsReadKeepsEveryDigit) {
    // In the first case there is no MAPKEY, so the table gains a generated key column ahead, yet
    // GetFloatAsRead still takes header index 1. In the second the file's MAPKEY is column 0 and
    // the Float is column 1.
    const struct {
        const char* columns;
        const char* rows;
        int ratio; // header column of the Float
    } cases[] = {
        {"Columns 3\n  Name Char(5)\n  Ratio Float\n  N Integer\n", "a,0.1,1\nb,48437.368,2\n", 1},
        {"Columns 2\n  MAPKEY Integer\n  Ratio Float\n", "7,0.1\n8,48437.368\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        std::string mif = Write("f.mif", Header(c.columns) + "none\nnone\n");
        std::string mid = Write("f.mid", c.rows);
        MIFReader reader(mif.c_str(), mid.c_str());
        double value = -1;
        EXPECT_FALSE(reader.GetFloatAsRead(c.ratio, value)); // not loaded
        ASSERT_EQ(reader.LoadData(), FgnErrNone);
        TFgnFmtErr err = FgnErrFailed;
        CFgnTbl* table = reader.GetCurrentTable(err);
        ASSERT_NE(table, nullptr);
        // 48437.368 is not exactly representable as a float, so GetFloatAsRead must give the
        // .MID's value while the table gives the float conversion.
        for (double expected : {0.1, 48437.368}) {
            ASSERT_TRUE(reader.GetFloatAsRead(c.ratio, value));
            EXPECT_EQ(value, expected);
            // The interface still hands out the float.
            const CFgnTblDataFloat* f = nullptr;
            for (const CFgnTblData* d : *table->GetCurrentRow(err))
                if (auto x = dynamic_cast<const CFgnTblDataFloat*>(d)) f = x;
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->GetData(err), static_cast<float>(expected));
            value = -1;
            // Every other index, in range or not, returns false and leaves value at -1.
            for (int other : {-1, 0, reader.GetColumnCount(), reader.GetColumnCount() + 5}) {
                if (other != c.ratio) {
                    EXPECT_FALSE(reader.GetFloatAsRead(other, value)) << other;
                }
            }
            EXPECT_EQ(value, -1);
            EXPECT_EQ(table->StepRow(), FgnErrNone);
        }
        // Past the last row there is no value; RewindRow brings the first row back.
        EXPECT_FALSE(reader.GetFloatAsRead(c.ratio, value)); // past the last row
        EXPECT_EQ(table->RewindRow(), FgnErrNone);
        ASSERT_TRUE(reader.GetFloatAsRead(c.ratio, value));
        EXPECT_EQ(value, 0.1);
        EXPECT_EQ(reader.UnloadData(), FgnErrNone);
        // Once unloaded, GetFloatAsRead answers false.
        EXPECT_FALSE(reader.GetFloatAsRead(c.ratio, value));
    }
}

TEST_F(PairTest, ToolAccessorsAnswerAbsentValuesForAMinimalHeader) {
    // A file holding only Data and one point still loads.
    std::string mif = Write("m.mif", "Data\nPoint 1 1\n");
    MIFReader reader(mif.c_str(), nullptr);
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    EXPECT_EQ(reader.GetVersion(), 0);
    EXPECT_EQ(reader.GetCharset(), nullptr);
    // Without a Delimiter statement the delimiter is tab.
    EXPECT_EQ(reader.GetDelimiter(), '\t');
    EXPECT_EQ(reader.GetCoordSysClause(), nullptr);
    double b[4];
    EXPECT_FALSE(reader.GetHeaderBounds(b[0], b[1], b[2], b[3]));
    EXPECT_EQ(reader.GetColumnCount(), 0);
}

// ---- the C entry points -----------------------------------------------------------

TEST_F(PairTest, TheFactoryBuildsAReaderAndDestroyForgivesNull) {
    std::string mif = Write("f.mif", Header("") + "Point 1 1\n");
    CFgnReader* reader = mifdriver_reader_create(mif.c_str(), nullptr, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(dynamic_cast<MIFReader*>(reader), nullptr);
    EXPECT_EQ(reader->LoadData(), FgnErrNone);
    EXPECT_EQ(StepKeys(*reader), std::vector<std::string>{"1"});
    mifdriver_reader_destroy(reader);
    // Destroying null does nothing.
    mifdriver_reader_destroy(nullptr);
}

TEST_F(PairTest, TheFactoryGivesNullWhenConstructionRunsOutOfMemory) {
    std::string mif = Write("f.mif", Header("") + "Point 1 1\n");
    int built = 0;
    // Raises the limit from 0 toward 49 until three readers have been built; a null result only
    // means the factory ran out.
    for (long limit = 0; limit < 50 && built < 3; limit++) {
        g_newBudget = limit;
        CFgnReader* reader = mifdriver_reader_create(mif.c_str(), nullptr, nullptr);
        // The budget ends right after construction, so the LoadData below runs without a limit.
        g_newBudget = -1;
        if (reader == nullptr) continue;
        // Whatever the factory hands out is whole.
        SCOPED_TRACE(limit);
        EXPECT_EQ(reader->LoadData(), FgnErrNone);
        mifdriver_reader_destroy(reader);
        built++;
    }
    EXPECT_EQ(built, 3);
    // The constructor itself never throws: a reader it could not finish
    // refuses to load.
    for (long limit = 0; limit < 5; limit++) {
        SCOPED_TRACE(limit);
        // A direct construction under the same budgets must not throw. At limit 0 LoadData must
        // fail; from 1 on either outcome is accepted.
        g_newBudget = limit;
        MIFReader reader(mif.c_str(), nullptr);
        g_newBudget = -1;
        TFgnFmtErr rc = reader.LoadData();
        if (limit == 0)
            EXPECT_EQ(rc, FgnErrFailed);
        else
            EXPECT_TRUE(rc == FgnErrNone || rc == FgnErrFailed);
    }
}

// ---- calls cut short ----------------------------------------------------------------

// Runs a whole read with memory running out after limit allocations (of
// operator new, or of the runtime's allocator, whichever budget is); true
// when the run got through without hitting the limit.
bool ReadWithBudget(const std::string& mif, const std::string& mid, long& budget, long limit) {
    // The lexer's process-wide tables are built outside the budget: a stop
    // shuts them down, and rebuilding them would take most of it.
    mif_lex_init();
    // Set only after mif_lex_init, so building the tables is not counted.
    budget = limit;
    {
        MIFReader reader(mif.c_str(), mid.c_str());
        reader.LoadData();
        TFgnFmtErr err = FgnErrNone;
        // At most ten steps, so a reader cut short cannot loop.
        for (int i = 0; i < 10 && reader.Done(err) == FgnFalse; i++) {
            if (const CFgnEntity* entity = reader.GetCurrent(err)) entity->GetKey(err);
            reader.Step();
        }
        if (CFgnTbl* table = reader.GetCurrentTable(err))
            for (int i = 0; i < 10 && table->DoneRow(err) == FgnFalse; i++) table->StepRow();
        // Rewinds, an unload and a second load run under the same budget, so the allocations those
        // calls make are reached too.
        reader.Rewind();
        reader.Step();
        reader.RewindTable();
        reader.UnloadData();
        reader.LoadData();
    }
    // A remainder of 0 counts as cut short even when the last allowed allocation was the final
    // one, so the sweep moves one limit higher. Limit 0 never completes.
    bool completed = budget > 0;
    budget = -1;
    return completed;
}

// Leak detection (when built with it) ignores what is allocated while paused.
struct LeakCheckPause {
    // Pauses leak detection for its lifetime when asked, and does nothing without the sanitizer.
    // It is not copyable, so each disable is matched by exactly one enable.
    explicit LeakCheckPause(bool pause) : paused(pause) {
#ifdef MIFDRIVER_TEST_LSAN
        if (paused) __lsan_disable();
#endif
    }
    ~LeakCheckPause() {
#ifdef MIFDRIVER_TEST_LSAN
        if (paused) __lsan_enable();
#endif
    }
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
    const bool paused;
};

class ExhaustionTest : public PairTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks the budget: true counts the runtime's allocator, false counts operator new.
TEST_P(ExhaustionTest, EveryCallFailsCleanlyWhenMemoryRunsOut) {
    const bool runtimeAllocator = GetParam();
    // The objects carry Symbol, Pen and Font clauses, a two-polygon region and a two-line text, so
    // the sweep reaches those paths as well.
    std::string mif = Write("x.mif", Header("Columns 2\n  MapKey Char(5)\n  N Integer\n") +
                                         "Point 1 1\n Symbol (35, 0, 12)\nRegion 2\n 3\n 0 0\n"
                                         " 0 1\n 1 1\n 3\n 5 5\n 5 6\n 6 6\n Pen (1, 2, 0)\n"
                                         "Text \"a\\nb\"\n 0 0 1 1\n Font (\"Arial\", 0, 9, 0)\n");
    std::string mid = Write("x.mid", "k1,1\nk2,2\nk3,3\n");
    FILE* quiet = std::fopen("/dev/null", "w");
    // Until reset, the runtime's fatal reports go to /dev/null.
    F_SetOutput(quiet); // the fatal reports of the runtime
    // A stop may leave behind what the parser held at that moment (a bounded
    // amount per stop); only unbounded growth would be a fault.
    LeakCheckPause pause(runtimeAllocator);
    // Only the runtime allocator's sweep pauses leak detection and installs the counted allocator.
    if (runtimeAllocator) F_SetAllocator(CountedAlloc, CountedRealloc);
    long limit = 0;
    // Limits rise by one until a run finishes within its budget, so each allocation before that
    // point has been made to fail once; 20000 bounds the sweep.
    for (; limit < 20000; limit++)
        if (ReadWithBudget(mif, mid, runtimeAllocator ? g_allocBudget : g_newBudget, limit)) break;
    // Restores the default allocator and output before the check below.
    F_SetAllocator(nullptr, nullptr);
    F_SetOutput(nullptr);
    std::fclose(quiet);
    EXPECT_LT(limit, 20000);

    // The process and the library carry on as if nothing had happened.
    MIFReader reader(mif.c_str(), mid.c_str());
    // MapKey in mixed case keys the objects from the .MID, giving k1 to k3, and a clean unload
    // leaves a zero triple.
    ASSERT_EQ(reader.LoadData(), FgnErrNone);
    EXPECT_EQ(StepKeys(reader), (std::vector<std::string>{"k1", "k2", "k3"}));
    EXPECT_EQ(reader.UnloadData(), FgnErrNone);
    EXPECT_EQ(Triple(reader), "0,0,0");
}

INSTANTIATE_TEST_SUITE_P(Allocators, ExhaustionTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two instances by the allocator they count.
                             return info.param ? std::string("RuntimeAllocator")
                                               : std::string("OperatorNew");
                         });

} // namespace
