// The slot order of every interface class, overloads included: hosts are built
// against it, so each virtual operation must sit where the host expects it.
//
// Under the Itanium C++ ABI a pointer to a virtual member function holds the
// byte offset of its vtable entry. The destructor takes two entries (complete
// and deleting) where the host counts one slot, so slot = entry index - 1.
#include "mifdriver/mifdriver.h"

#include "vtable_slot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// One row: a printable name, the slot measured from a member pointer, and the slot the host
// expects.
struct SlotCase {
    const char* name;
    long slot;
    long expected;
};

// Pointer to a member function of class C with function type F.
template <class C, class F>
using MemberFn = F C::*;

// Stringizes Class::Member for the trace and compares SlotOf of the member pointer with Expected.
// SLOT_OF is for overloads, where &Class::Member alone is ambiguous: the static_cast to a member
// pointer of the exact function type picks one, and the stringized Type keeps the two rows apart
// in the trace.
#define SLOT(Class, Member, Expected)                                                              \
    { #Class "::" #Member, SlotOf(&Class::Member), Expected }
// For overloads: Type is the member function type, e.g. TFgnFmtErr(double, double).
#define SLOT_OF(Class, Member, Type, Expected)                                                     \
    {                                                                                              \
#Class "::" #Member " " #Type,                                                             \
            SlotOf(static_cast <MemberFn <Class, Type>>(&Class::Member)), Expected                 \
    }

// EXPECT_EQ rather than an assertion keeps the loop going, so every wrong slot in a list is
// reported under its SCOPED_TRACE name.
void ExpectSlots(const SlotCase* begin, const SlotCase* end) {
    for (const SlotCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_EQ(c->slot, c->expected);
    }
}

// A braced list of rows binds to a reference to an array, which deduces N, so each test can write
// its table inline.
template <std::size_t N>
void ExpectSlots(const SlotCase (&cases)[N]) {
    ExpectSlots(cases, cases + N);
}

using AddPtZ = TFgnFmtErr(double, double, double);
using AddPt2 = TFgnFmtErr(double, double);
using ArcGeom2 = TFgnFmtErr(double, double, double, double, double, double, TFgnBool);
using ArcGeomZ = TFgnFmtErr(double, double, double, double, double, double, double, TFgnBool);

// The destructor holds slot 0, so the first method sits at 1. MIFErr's override of GetDescription
// reuses slot 1 instead of adding a new one.
TEST(Slots, ErrorObject) {
    ExpectSlots({
        SLOT(CFgnErr, GetDescription, 1),
        SLOT(CFgnErr, GetHelpFilePath, 2),
        SLOT(CFgnErr, GetHelpTopicId, 3),
        SLOT(CFgnErr, GetSource, 4),
        SLOT(CFgnErr, GetErrorId, 5),
        SLOT(MIFErr, GetDescription, 1),
    });
}

// Derived classes continue numbering after their base's last slot. CFgnGeom uses 1 to 4, so the
// own methods of CFgnGeomArc and CFgnGeomPts start at 5, while an overridden GetType stays at 2.
// For AddPt the 3D overload comes before the 2D one.
TEST(Slots, PointsAndGeometry) {
    ExpectSlots({
        SLOT(CFgnPt, GetLastError, 1),
        SLOT(CFgnPt, GetX, 2),
        SLOT(CFgnPt, GetY, 3),
        SLOT(CFgnPt, GetZ, 4),
        SLOT(CFgnGeom, GetLastError, 1),
        SLOT(CFgnGeom, GetType, 2),
        SLOT(CFgnGeom, GetAreaType, 3),
        SLOT(CFgnGeom, SetAreaType, 4),
        SLOT(CFgnGeomArc, GetType, 2),
        SLOT(CFgnGeomArc, GetCenterPt, 5),
        SLOT(CFgnGeomArc, GetDefinition, 6),
        SLOT(CFgnGeomPts, GetType, 2),
        SLOT_OF(CFgnGeomPts, AddPt, AddPtZ, 5),
        SLOT_OF(CFgnGeomPts, AddPt, AddPt2, 6),
        SLOT(CFgnGeomPts, GetPts, 7),
    });
}

// Every style class has GetLastError at 1 and GetDefinition at 2, with its own getters after them;
// CFgnStylePly puts the fill pattern before the line pattern. CFgnStyleBlk has no slot past 2
// listed here.
TEST(Slots, Styles) {
    ExpectSlots({
        SLOT(CFgnStylePnt, GetLastError, 1),
        SLOT(CFgnStylePnt, GetDefinition, 2),
        SLOT(CFgnStyleLine, GetLastError, 1),
        SLOT(CFgnStyleLine, GetDefinition, 2),
        SLOT(CFgnStyleLine, GetLinePattern, 3),
        SLOT(CFgnStylePly, GetLastError, 1),
        SLOT(CFgnStylePly, GetDefinition, 2),
        SLOT(CFgnStylePly, GetFillPattern, 3),
        SLOT(CFgnStylePly, GetLinePattern, 4),
        SLOT(CFgnStyleText, GetLastError, 1),
        SLOT(CFgnStyleText, GetDefinition, 2),
        SLOT(CFgnStyleText, GetFont, 3),
        SLOT(CFgnStyleBlk, GetLastError, 1),
        SLOT(CFgnStyleBlk, GetDefinition, 2),
    });
}

// CFgnEntity fills slots 1 to 4, so each entity's first own method is at 5 and its GetType
// override stays at 4. Overload order depends on the method: AddPt and AddClipPt put the 3D
// variant first, while AddArcGeom puts the six-double variant before the seven-double one. For
// CFgnMPnt only GetPts at 7 is listed, so its slots 5 and 6 are not checked.
TEST(Slots, Entities) {
    ExpectSlots({
        SLOT(CFgnEntity, GetLastError, 1),
        SLOT(CFgnEntity, GetKey, 2),
        SLOT(CFgnEntity, GetLayer, 3),
        SLOT(CFgnEntity, GetType, 4),

        SLOT(CFgnUnknown, GetType, 4),
        SLOT(CFgnUnknown, GetExplanation, 5),

        SLOT(CFgnPnt, GetType, 4),
        SLOT(CFgnPnt, GetPt, 5),
        SLOT(CFgnPnt, GetStyle, 6),

        SLOT(CFgnMPnt, GetType, 4),
        SLOT(CFgnMPnt, GetPts, 7),

        SLOT(CFgnLine, GetType, 4),
        SLOT(CFgnLine, GetEndPt, 5),
        SLOT(CFgnLine, GetStartPt, 6),
        SLOT(CFgnLine, GetStyle, 7),

        SLOT(CFgnPline, GetType, 4),
        SLOT_OF(CFgnPline, AddPt, AddPtZ, 5),
        SLOT_OF(CFgnPline, AddPt, AddPt2, 6),
        SLOT(CFgnPline, GetPts, 7),
        SLOT(CFgnPline, GetSmoothed, 8),
        SLOT(CFgnPline, GetStyle, 9),

        SLOT(CFgnCPline, GetType, 4),
        SLOT_OF(CFgnCPline, AddArcGeom, ArcGeom2, 5),
        SLOT_OF(CFgnCPline, AddArcGeom, ArcGeomZ, 6),
        SLOT(CFgnCPline, AddPtGeom, 7),
        SLOT(CFgnCPline, GetGeometry, 8),
        SLOT(CFgnCPline, GetStyle, 9),
        SLOT(CFgnCPline, IsContiguous, 10),

        SLOT(CFgnPly, GetType, 4),
        SLOT_OF(CFgnPly, AddPt, AddPtZ, 5),
        SLOT_OF(CFgnPly, AddPt, AddPt2, 6),
        SLOT(CFgnPly, GetLabelPt, 7),
        SLOT(CFgnPly, GetPts, 8),
        SLOT(CFgnPly, GetRadius, 9),
        SLOT(CFgnPly, GetStyle, 10),

        SLOT(CFgnCPly, GetType, 4),
        SLOT_OF(CFgnCPly, AddArcGeom, ArcGeom2, 5),
        SLOT_OF(CFgnCPly, AddArcGeom, ArcGeomZ, 6),
        SLOT(CFgnCPly, AddPtGeom, 7),
        SLOT(CFgnCPly, GetGeometry, 8),
        SLOT(CFgnCPly, GetLabelPt, 9),
        SLOT(CFgnCPly, GetStyle, 10),
        SLOT(CFgnCPly, IsContiguous, 11),

        SLOT(CFgnText, GetType, 4),
        SLOT(CFgnText, GetPt, 5),
        SLOT(CFgnText, GetStyle, 6),
        SLOT(CFgnText, GetText, 7),

        SLOT(CFgnMText, GetType, 4),
        SLOT(CFgnMText, GetMaxPt, 5),
        SLOT(CFgnMText, GetMinPt, 6),
        SLOT(CFgnMText, GetStyle, 7),
        SLOT(CFgnMText, GetText, 8),

        SLOT(CFgnArc, GetType, 4),
        SLOT(CFgnArc, GetCenterPt, 5),
        SLOT(CFgnArc, GetDefinition, 6),
        SLOT(CFgnArc, GetStyle, 7),

        SLOT(CFgnBlkInst, GetType, 4),
        SLOT_OF(CFgnBlkInst, AddClipPt, AddPtZ, 5),
        SLOT_OF(CFgnBlkInst, AddClipPt, AddPt2, 6),
        SLOT(CFgnBlkInst, GetClippingPts, 7),
        SLOT(CFgnBlkInst, GetBlock, 8),
        SLOT(CFgnBlkInst, GetPt, 9),
        SLOT(CFgnBlkInst, GetStyle, 10),
        SLOT(CFgnBlkInst, GetXForm, 11),
        SLOT(CFgnBlkInst, IsXRef, 12),
    });
}

// The value classes share GetData at 2. The column classes put GetType at 5, after four base
// slots. Float and Dbl add GetDecimal at 6 and GetWidth at 7, while Char adds only GetWidth at 6.
TEST(Slots, FieldValuesAndColumns) {
    ExpectSlots({
        SLOT(CFgnTblData, GetLastError, 1),    SLOT(CFgnTblDataInt2, GetData, 2),
        SLOT(CFgnTblDataInt4, GetData, 2),     SLOT(CFgnTblDataFloat, GetData, 2),
        SLOT(CFgnTblDataDbl, GetData, 2),      SLOT(CFgnTblDataDte, GetData, 2),
        SLOT(CFgnTblDataChar, GetData, 2),     SLOT(CFgnTblDataLgcl, GetData, 2),

        SLOT(CFgnTblClmn, GetLastError, 1),    SLOT(CFgnTblClmn, GetIndexed, 2),
        SLOT(CFgnTblClmn, GetKey, 3),          SLOT(CFgnTblClmn, GetName, 4),
        SLOT(CFgnTblClmn, GetType, 5),         SLOT(CFgnTblClmnInt2, GetType, 5),
        SLOT(CFgnTblClmnInt4, GetType, 5),     SLOT(CFgnTblClmnDte, GetType, 5),
        SLOT(CFgnTblClmnLgcl, GetType, 5),     SLOT(CFgnTblClmnFloat, GetType, 5),
        SLOT(CFgnTblClmnFloat, GetDecimal, 6), SLOT(CFgnTblClmnFloat, GetWidth, 7),
        SLOT(CFgnTblClmnDbl, GetType, 5),      SLOT(CFgnTblClmnDbl, GetDecimal, 6),
        SLOT(CFgnTblClmnDbl, GetWidth, 7),     SLOT(CFgnTblClmnChar, GetType, 5),
        SLOT(CFgnTblClmnChar, GetWidth, 6),
    });
}

// Every CFgnTbl slot from 1 to 25 is listed, so inserting or reordering any method shows up as a
// run of mismatches.
TEST(Slots, Table) {
    ExpectSlots({
        SLOT(CFgnTbl, GetLastError, 1),   SLOT(CFgnTbl, LinkLayer, 2),
        SLOT(CFgnTbl, AddClmnChar, 3),    SLOT(CFgnTbl, AddClmnDbl, 4),
        SLOT(CFgnTbl, AddClmnDte, 5),     SLOT(CFgnTbl, AddClmnFloat, 6),
        SLOT(CFgnTbl, AddClmnInt2, 7),    SLOT(CFgnTbl, AddClmnInt4, 8),
        SLOT(CFgnTbl, AddClmnLgcl, 9),    SLOT(CFgnTbl, AddRow, 10),
        SLOT(CFgnTbl, DoneRow, 11),       SLOT(CFgnTbl, GetColumns, 12),
        SLOT(CFgnTbl, GetCurrentRow, 13), SLOT(CFgnTbl, GetLayers, 14),
        SLOT(CFgnTbl, GetName, 15),       SLOT(CFgnTbl, RewindRow, 16),
        SLOT(CFgnTbl, StepRow, 17),       SLOT(CFgnTbl, UpdateRow, 18),
        SLOT(CFgnTbl, SetInt2Field, 19),  SLOT(CFgnTbl, SetInt4Field, 20),
        SLOT(CFgnTbl, SetFloatField, 21), SLOT(CFgnTbl, SetDblField, 22),
        SLOT(CFgnTbl, SetCharField, 23),  SLOT(CFgnTbl, SetDteField, 24),
        SLOT(CFgnTbl, SetLgclField, 25),
    });
}

// Only GetLastError at 1 and the reserved slots 2 and 24 are checked; the reserved slots between
// them are not listed.
TEST(Slots, Block) {
    ExpectSlots({
        SLOT(CFgnBlk, GetLastError, 1),
        SLOT(CFgnBlk, Reserved2, 2),
        SLOT(CFgnBlk, Reserved24, 24),
    });
}

// All 16 reader slots are listed in order, covering the methods a host reader such as HostReader
// overrides.
TEST(Slots, Reader) {
    ExpectSlots({
        SLOT(CFgnReader, GetLastError, 1),
        SLOT(CFgnReader, LoadData, 2),
        SLOT(CFgnReader, UnloadData, 3),
        SLOT(CFgnReader, GetDataFormat, 4),
        SLOT(CFgnReader, GetDimension, 5),
        SLOT(CFgnReader, GetDataPrecision, 6),
        SLOT(CFgnReader, GetCoordSys, 7),
        SLOT(CFgnReader, GetExtents, 8),
        SLOT(CFgnReader, GetCurrent, 9),
        SLOT(CFgnReader, Rewind, 10),
        SLOT(CFgnReader, Done, 11),
        SLOT(CFgnReader, Step, 12),
        SLOT(CFgnReader, GetCurrentTable, 13),
        SLOT(CFgnReader, RewindTable, 14),
        SLOT(CFgnReader, StepTable, 15),
        SLOT(CFgnReader, DoneTable, 16),
    });
}

using Key = const char*;
using Xform = const double (*)[3][3];

// Each overload pair puts the variant with one coordinate fewer first. For example, AddPnt with x,
// y sits at 5 and with x, y, z at 6, and so on through AddBlkInst at 23 and 24. The types given
// must match exactly, including pointer returns and the trailing TFgnFmtErr&, or the static_cast
// in SLOT_OF does not compile. The single-slot style adders end the table at 31.
TEST(Slots, WriterTwoDimensionalVariantFirst) {
    ExpectSlots({
        SLOT(CFgnWriter, GetLastError, 1),
        SLOT(CFgnWriter, LoadData, 2),
        SLOT(CFgnWriter, SaveData, 3),
        SLOT(CFgnWriter, UnloadData, 4),
        SLOT_OF(CFgnWriter, AddPnt, TFgnFmtErr(Key, Key, double, double, const CFgnStylePnt*), 5),
        SLOT_OF(CFgnWriter, AddPnt,
                TFgnFmtErr(Key, Key, double, double, double, const CFgnStylePnt*), 6),
        SLOT(CFgnWriter, AddMPnt, 7),
        SLOT_OF(CFgnWriter, AddLine,
                TFgnFmtErr(Key, Key, double, double, double, double, const CFgnStyleLine*), 8),
        SLOT_OF(CFgnWriter, AddLine,
                TFgnFmtErr(Key, Key, double, double, double, double, double, double,
                           const CFgnStyleLine*),
                9),
        SLOT(CFgnWriter, AddPline, 10),
        SLOT(CFgnWriter, AddCPline, 11),
        SLOT_OF(CFgnWriter, AddPly,
                CFgnPly * (Key, Key, double, double, double, const CFgnStylePly*, TFgnFmtErr&), 12),
        SLOT_OF(CFgnWriter, AddPly,
                CFgnPly *
                    (Key, Key, double, double, double, double, const CFgnStylePly*, TFgnFmtErr&),
                13),
        SLOT_OF(CFgnWriter, AddCPly,
                CFgnCPly * (Key, Key, double, double, const CFgnStylePly*, TFgnBool, TFgnFmtErr&),
                14),
        SLOT_OF(CFgnWriter, AddCPly,
                CFgnCPly *
                    (Key, Key, double, double, double, const CFgnStylePly*, TFgnBool, TFgnFmtErr&),
                15),
        SLOT_OF(CFgnWriter, AddArc,
                TFgnFmtErr(Key, Key, double, double, double, double, double, double, TFgnBool,
                           const CFgnStyleLine*),
                16),
        SLOT_OF(CFgnWriter, AddArc,
                TFgnFmtErr(Key, Key, double, double, double, double, double, double, double,
                           TFgnBool, const CFgnStyleLine*),
                17),
        SLOT_OF(CFgnWriter, AddText,
                TFgnFmtErr(Key, Key, const char*, double, double, const CFgnStyleText*), 18),
        SLOT_OF(CFgnWriter, AddText,
                TFgnFmtErr(Key, Key, const char*, double, double, double, const CFgnStyleText*),
                19),
        SLOT_OF(
            CFgnWriter, AddMText,
            TFgnFmtErr(Key, Key, const char*, double, double, double, double, const CFgnStyleText*),
            20),
        SLOT_OF(CFgnWriter, AddMText,
                TFgnFmtErr(Key, Key, const char*, double, double, double, double, double, double,
                           const CFgnStyleText*),
                21),
        SLOT(CFgnWriter, AddBlk, 22),
        SLOT_OF(CFgnWriter, AddBlkInst,
                CFgnBlkInst * (Key, Key, const CFgnBlk*, Xform, double, double, const CFgnStyleBlk*,
                               TFgnFmtErr&),
                23),
        SLOT_OF(CFgnWriter, AddBlkInst,
                CFgnBlkInst * (Key, Key, const CFgnBlk*, Xform, double, double, double,
                               const CFgnStyleBlk*, TFgnFmtErr&),
                24),
        SLOT(CFgnWriter, AddUnknown, 25),
        SLOT(CFgnWriter, AddTable, 26),
        SLOT(CFgnWriter, AddPntStyle, 27),
        SLOT(CFgnWriter, AddBlkStyle, 28),
        SLOT(CFgnWriter, AddLineStyle, 29),
        SLOT(CFgnWriter, AddPlyStyle, 30),
        SLOT(CFgnWriter, AddTextStyle, 31),
    });
}

} // namespace
