// The fixed numbers of the interface enumerations and the behaviour that the
// interface classes implement themselves.
#include "mifdriver/mifdriver.h"

#include "test_doubles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

namespace td = test_doubles;

// True only when the enumeration's underlying type is exactly int32_t; an enum without that fixed
// type would fail even if its values fit.
template <class E>
constexpr bool is_32_bit_enum = std::is_same_v<std::underlying_type_t<E>, int32_t>;

// Checked at compile time, so a change to any enumeration's underlying type stops the build
// instead of failing a test.
static_assert(is_32_bit_enum<TFgnFmtErr> && is_32_bit_enum<TFgnBool> &&
              is_32_bit_enum<TFgnEntityType> && is_32_bit_enum<TFgnClmnType> &&
              is_32_bit_enum<TFgnGeomType> && is_32_bit_enum<TFgnAreaType> &&
              is_32_bit_enum<TFgnFmt> && is_32_bit_enum<TFgnDimension> &&
              is_32_bit_enum<TFgnPrecision> && is_32_bit_enum<TFgnJustification>);

// Storing both the enumerator and its expected number as int32_t lets enumerators of different
// types share one table.
struct EnumCase {
    const char* name;
    int32_t value;
    int32_t expected;
};

// The table includes gaps, such as FgnErrReadOnly at 3 and FgnClmnLgcl at 7; the unlisted numbers
// between them are not checked.
TEST(Enumerations, HaveTheirFixedValues) {
    const EnumCase cases[] = {
        {"FgnErrNone", FgnErrNone, 0},
        {"FgnErrFailed", FgnErrFailed, 1},
        {"FgnErrReadOnly", FgnErrReadOnly, 3},
        {"FgnErrNotImplemented", FgnErrNotImplemented, 4},
        {"FgnErrNoFileName", FgnErrNoFileName, 5},
        {"FgnErrBadClmnType", FgnErrBadClmnType, 6},
        {"FgnErrBadState", FgnErrBadState, 7},
        {"FgnErr3DNotSupported", FgnErr3DNotSupported, 8},
        {"FgnErrUnknownEntityType", FgnErrUnknownEntityType, 9},
        {"FgnErrNoStyle", FgnErrNoStyle, 10},
        {"FgnErrNoExtents", FgnErrNoExtents, 11},
        {"FgnErrAllLayers", FgnErrAllLayers, 12},
        {"FgnErrNoBlocks", FgnErrNoBlocks, 13},
        {"FgnFalse", FgnFalse, 0},
        {"FgnTrue", FgnTrue, 1},
        {"FgnEntityUnknown", FgnEntityUnknown, 0},
        {"FgnEntityPnt", FgnEntityPnt, 1},
        {"FgnEntityMPnt", FgnEntityMPnt, 2},
        {"FgnEntityLine", FgnEntityLine, 3},
        {"FgnEntityPline", FgnEntityPline, 4},
        {"FgnEntityCPline", FgnEntityCPline, 5},
        {"FgnEntityPly", FgnEntityPly, 6},
        {"FgnEntityCPly", FgnEntityCPly, 7},
        {"FgnEntityText", FgnEntityText, 8},
        {"FgnEntityMText", FgnEntityMText, 9},
        {"FgnEntityArc", FgnEntityArc, 10},
        {"FgnEntityBlkInst", FgnEntityBlkInst, 11},
        {"FgnClmnInt2", FgnClmnInt2, 0},
        {"FgnClmnInt4", FgnClmnInt4, 1},
        {"FgnClmnFloat", FgnClmnFloat, 2},
        {"FgnClmnDbl", FgnClmnDbl, 3},
        {"FgnClmnDte", FgnClmnDte, 4},
        {"FgnClmnChar", FgnClmnChar, 5},
        {"FgnClmnLgcl", FgnClmnLgcl, 7},
        {"FgnGeomArc", FgnGeomArc, 0},
        {"FgnGeomPts", FgnGeomPts, 1},
        {"FgnAreaUndefined", FgnAreaUndefined, 0},
        {"FgnFmtMif", FgnFmtMif, 1},
        {"FgnDim2D", FgnDim2D, 0},
        {"FgnPrecDouble", FgnPrecDouble, 1},
        {"FgnJustLeft", FgnJustLeft, 0},
        {"FgnJustCenter", FgnJustCenter, 1},
        {"FgnJustRight", FgnJustRight, 2},
        {"FgnJustMifLeft", FgnJustMifLeft, 5},
        {"FgnJustMifCenter", FgnJustMifCenter, 10},
        {"FgnJustMifRight", FgnJustMifRight, 16},
    };
    // SCOPED_TRACE attaches the enumerator name to any failure inside the loop, so a single loop
    // still shows which entry is wrong.
    for (const EnumCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

struct EntityTypeCase {
    const char* name;
    CFgnEntity* entity;
    TFgnEntityType expected;
};

// None of these doubles overrides GetType, so the test checks the answer each interface class
// gives for itself.
TEST(InterfaceGetType, EveryEntityAnswersItsOwnValue) {
    td::Unknown unknown;
    td::Pnt pnt;
    td::MPnt mpnt;
    td::Line line;
    td::Pline pline;
    td::CPline cpline;
    td::Ply ply;
    td::CPly cply;
    td::Text text;
    td::MText mtext;
    td::Arc arc;
    td::BlkInst blkinst;
    const EntityTypeCase cases[] = {
        {"CFgnUnknown", &unknown, FgnEntityUnknown},
        {"CFgnPnt", &pnt, FgnEntityPnt},
        {"CFgnMPnt", &mpnt, FgnEntityMPnt},
        {"CFgnLine", &line, FgnEntityLine},
        {"CFgnPline", &pline, FgnEntityPline},
        {"CFgnCPline", &cpline, FgnEntityCPline},
        {"CFgnPly", &ply, FgnEntityPly},
        {"CFgnCPly", &cply, FgnEntityCPly},
        {"CFgnText", &text, FgnEntityText},
        {"CFgnMText", &mtext, FgnEntityMText},
        {"CFgnArc", &arc, FgnEntityArc},
        {"CFgnBlkInst", &blkinst, FgnEntityBlkInst},
    };
    for (const EntityTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // err starts at FgnErrFailed so the second expectation proves GetType actually wrote
        // FgnErrNone instead of leaving err untouched.
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(c.entity->GetType(err), c.expected);
        EXPECT_EQ(err, FgnErrNone);
    }
}

struct ClmnTypeCase {
    const char* name;
    CFgnTblClmn* column;
    TFgnClmnType expected;
};

// The column doubles do not override GetType either; FgnClmnLgcl is expected as 7, following the
// enumeration table.
TEST(InterfaceGetType, EveryColumnAnswersItsOwnValue) {
    td::ClmnInt2 int2;
    td::ClmnInt4 int4;
    td::ClmnFloat flt;
    td::ClmnDbl dbl;
    td::ClmnDte dte;
    td::ClmnChar chr;
    td::ClmnLgcl lgcl;
    const ClmnTypeCase cases[] = {
        {"CFgnTblClmnInt2", &int2, FgnClmnInt2},  {"CFgnTblClmnInt4", &int4, FgnClmnInt4},
        {"CFgnTblClmnFloat", &flt, FgnClmnFloat}, {"CFgnTblClmnDbl", &dbl, FgnClmnDbl},
        {"CFgnTblClmnDte", &dte, FgnClmnDte},     {"CFgnTblClmnChar", &chr, FgnClmnChar},
        {"CFgnTblClmnLgcl", &lgcl, FgnClmnLgcl},
    };
    for (const ClmnTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(c.column->GetType(err), c.expected);
        EXPECT_EQ(err, FgnErrNone);
    }
}

// Each geometry element is checked for its type, its default area type, and refusal of any attempt
// to change the area type.
TEST(InterfaceGetType, GeometryElementsAnswerTypeAndUndefinedArea) {
    td::GeomArc arc;
    td::GeomPts pts;
    const struct {
        const char* name;
        CFgnGeom* geom;
        TFgnGeomType expected;
    } cases[] = {{"CFgnGeomArc", &arc, FgnGeomArc}, {"CFgnGeomPts", &pts, FgnGeomPts}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFgnFmtErr err = FgnErrFailed;
        EXPECT_EQ(c.geom->GetType(err), c.expected);
        EXPECT_EQ(err, FgnErrNone);

        // Reset before the area query so that FgnErrNone can only come from GetAreaType.
        err = FgnErrFailed;
        EXPECT_EQ(c.geom->GetAreaType(err), FgnAreaUndefined);
        EXPECT_EQ(err, FgnErrNone);

        // Refused for any value, including ones the driver does not name; nothing changes.
        for (int32_t area : {0, 1, 7, -1}) {
            // The cast is valid for -1 and 7 because the static_assert above fixes the underlying
            // type to int32_t; the next line checks that the stored area stays FgnAreaUndefined
            // after each refusal.
            EXPECT_EQ(c.geom->SetAreaType(static_cast<TFgnAreaType>(area)), FgnErrNotImplemented);
            EXPECT_EQ(c.geom->GetAreaType(err), FgnAreaUndefined);
        }
    }
}

// Calls GetLastError through the interface class that declares it.
template <class Interface>
void ExpectDefaultLastError(const char* name, const Interface& object) {
    SCOPED_TRACE(name);
    // err starts at FgnErrNone so the check proves GetLastError overwrote it with
    // FgnErrNotImplemented.
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(object.GetLastError(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

TEST(InterfaceDefaults, GetLastErrorAnswersNullWithNotImplemented) {
    // Each double is a temporary bound to the const reference parameter; it lives until the end of
    // the full expression, so it outlives the call.
    ExpectDefaultLastError<CFgnEntity>("CFgnEntity", td::Pnt());
    ExpectDefaultLastError<CFgnGeom>("CFgnGeom", td::GeomPts());
    ExpectDefaultLastError<CFgnPt>("CFgnPt", td::Pt());
    ExpectDefaultLastError<CFgnStylePnt>("CFgnStylePnt", td::StylePnt());
    ExpectDefaultLastError<CFgnStyleLine>("CFgnStyleLine", td::StyleLine());
    ExpectDefaultLastError<CFgnStylePly>("CFgnStylePly", td::StylePly());
    ExpectDefaultLastError<CFgnStyleText>("CFgnStyleText", td::StyleText());
    ExpectDefaultLastError<CFgnStyleBlk>("CFgnStyleBlk", td::StyleBlk());
    ExpectDefaultLastError<CFgnTblData>("CFgnTblData", td::DataInt2());
    ExpectDefaultLastError<CFgnTblClmn>("CFgnTblClmn", td::ClmnChar());
    ExpectDefaultLastError<CFgnTbl>("CFgnTbl", td::Tbl());
    ExpectDefaultLastError<CFgnBlk>("CFgnBlk", td::Blk());
    ExpectDefaultLastError<CFgnReader>("CFgnReader", td::Reader());
    ExpectDefaultLastError<CFgnWriter>("CFgnWriter", td::Writer());
}

// Copy construction and copy assignment carry the read-only flag; a default
// constructed object starts writable until its concrete class decides.
template <class Double>
void ExpectReadOnlyFlagIsCopied() {
    // A default-constructed double must report FgnFalse before anything sets the flag.
    Double fresh;
    EXPECT_EQ(fresh.ReadOnly(), FgnFalse);

    for (TFgnBool flag : {FgnTrue, FgnFalse}) {
        // The trace shows the flag's numeric value, 1 or 0, in the failure output.
        SCOPED_TRACE(flag);
        Double source;
        source.SetReadOnly(flag);

        Double copied(source);
        EXPECT_EQ(copied.ReadOnly(), flag);

        Double assigned;
        // The target starts with the opposite flag, for example FgnFalse when flag is FgnTrue, so
        // the check after assignment shows that the flag was overwritten rather than left as it
        // was.
        assigned.SetReadOnly(flag == FgnTrue ? FgnFalse : FgnTrue);
        assigned = source;
        EXPECT_EQ(assigned.ReadOnly(), flag);
    }
}

// Pline and CPly stand in for the entity classes, so each entity type is not tested separately.
TEST(ReadOnlyFlag, IsCopiedByEntities) {
    ExpectReadOnlyFlagIsCopied<td::Pline>();
    ExpectReadOnlyFlagIsCopied<td::CPly>();
}

// Both geometry element doubles derive from ReadOnlyAccess directly, so they check the flag
// without the Entity layer.
TEST(ReadOnlyFlag, IsCopiedByGeometryElements) {
    ExpectReadOnlyFlagIsCopied<td::GeomArc>();
    ExpectReadOnlyFlagIsCopied<td::GeomPts>();
}

// Tbl is the only table double with flag accessors, so one instantiation covers tables.
TEST(ReadOnlyFlag, IsCopiedByTables) {
    ExpectReadOnlyFlagIsCopied<td::Tbl>();
}

} // namespace
