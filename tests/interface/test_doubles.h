// Minimal concrete classes for every interface class, so that the behaviour the
// interfaces implement themselves (GetType, GetLastError, the area type, the
// read-only flag) can be exercised. Every operation they add answers a zero
// value with FgnErrNone.
#ifndef MIFDRIVER_TESTS_INTERFACE_TEST_DOUBLES_H
#define MIFDRIVER_TESTS_INTERFACE_TEST_DOUBLES_H

#include "mifdriver/mifdriver.h"

#include <list>

namespace test_doubles {

// Gives tests access to the protected read-only flag of Base.
template <class Base>
struct ReadOnlyAccess : Base {
    // Assigning through this-> is required because m_bReadOnly belongs to a dependent base, which
    // unqualified lookup inside a template does not search.
    void SetReadOnly(TFgnBool flag) { this->m_bReadOnly = flag; }
    // Reads the same inherited flag back; the copy tests in types_test.cpp compare it after copy
    // construction and copy assignment.
    TFgnBool ReadOnly() const { return this->m_bReadOnly; }
};

// Common part of every entity double.
template <class Base>
struct Entity : ReadOnlyAccess<Base> {
    // Both key and layer come back as a null pointer with FgnErrNone, through none.
    const char* GetKey(TFgnFmtErr& err) const override { return none<const char*>(err); }
    const char* GetLayer(TFgnFmtErr& err) const override { return none<const char*>(err); }

    // Sets err to FgnErrNone and returns a value-initialised T: a null pointer for pointer types,
    // 0.0 for double, and for TFgnBool the enumerator with value 0, which is FgnFalse (0, as the
    // enumeration test checks).
    template <class T>
    static T none(TFgnFmtErr& err) {
        err = FgnErrNone;
        return T();
    }
};

using PtList = std::list<const CFgnPt*>;
using GeomList = std::list<const CFgnGeom*>;

// Only the explanation accessor is added; GetType is not overridden, so the interface's own answer
// (FgnEntityUnknown) is what the GetType test sees.
struct Unknown : Entity<CFgnUnknown> {
    const char* GetExplanation(TFgnFmtErr& e) const override { return none<const char*>(e); }
};

// Point double: the point and the style are both null pointers, so callers must not dereference
// them.
struct Pnt : Entity<CFgnPnt> {
    const CFgnPt* GetPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnStylePnt* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStylePnt*>(e);
    }
};

struct MPnt : Entity<CFgnMPnt> {
    // Both the 3D and the 2D overload discard the coordinates, so GetPts stays null however many
    // points are added.
    TFgnFmtErr AddPt(double, double, double) override { return FgnErrNone; }
    TFgnFmtErr AddPt(double, double) override { return FgnErrNone; }
    // Answers a null list pointer rather than an empty list; code that walks the points has to
    // check for null first.
    const PtList* GetPts(TFgnFmtErr& e) const override { return none<const PtList*>(e); }
    const CFgnStylePnt* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStylePnt*>(e);
    }
};

// Line double: start point, end point and style are all null with FgnErrNone.
struct Line : Entity<CFgnLine> {
    const CFgnPt* GetEndPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnPt* GetStartPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnStyleLine* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleLine*>(e);
    }
};

// Polyline double, also used by the read-only copy tests to stand for the entity classes.
struct Pline : Entity<CFgnPline> {
    TFgnFmtErr AddPt(double, double, double) override { return FgnErrNone; }
    TFgnFmtErr AddPt(double, double) override { return FgnErrNone; }
    const PtList* GetPts(TFgnFmtErr& e) const override { return none<const PtList*>(e); }
    // This override is non-const, unlike GetPts; none<TFgnBool> makes it answer FgnFalse.
    TFgnBool GetSmoothed(TFgnFmtErr& e) override { return none<TFgnBool>(e); }
    const CFgnStyleLine* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleLine*>(e);
    }
};

struct CPline : Entity<CFgnCPline> {
    // The two arc overloads differ by one extra double; both ignore every argument and report
    // success without recording a geometry element.
    TFgnFmtErr AddArcGeom(double, double, double, double, double, double, TFgnBool) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddArcGeom(double, double, double, double, double, double, double,
                          TFgnBool) override {
        return FgnErrNone;
    }
    // No geometry element is created, so a caller that chains AddPt onto the returned pointer
    // would dereference null.
    CFgnGeomPts* AddPtGeom(TFgnFmtErr& e) override { return none<CFgnGeomPts*>(e); }
    const GeomList* GetGeometry(TFgnFmtErr& e) const override { return none<const GeomList*>(e); }
    const CFgnStyleLine* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleLine*>(e);
    }
    // Answers FgnFalse through none, since the value-initialised TFgnBool is 0.
    TFgnBool IsContiguous(TFgnFmtErr& e) const override { return none<TFgnBool>(e); }
};

// Polygon double: label point, point list and style are null, and the radius is 0.0.
struct Ply : Entity<CFgnPly> {
    TFgnFmtErr AddPt(double, double, double) override { return FgnErrNone; }
    TFgnFmtErr AddPt(double, double) override { return FgnErrNone; }
    const CFgnPt* GetLabelPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const PtList* GetPts(TFgnFmtErr& e) const override { return none<const PtList*>(e); }
    double GetRadius(TFgnFmtErr& e) const override { return none<double>(e); }
    const CFgnStylePly* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStylePly*>(e);
    }
};

// Compound polygon double; it repeats the CPline members and adds a null label point, and the copy
// tests use it as a second entity type.
struct CPly : Entity<CFgnCPly> {
    TFgnFmtErr AddArcGeom(double, double, double, double, double, double, TFgnBool) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddArcGeom(double, double, double, double, double, double, double,
                          TFgnBool) override {
        return FgnErrNone;
    }
    CFgnGeomPts* AddPtGeom(TFgnFmtErr& e) override { return none<CFgnGeomPts*>(e); }
    const GeomList* GetGeometry(TFgnFmtErr& e) const override { return none<const GeomList*>(e); }
    const CFgnPt* GetLabelPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnStylePly* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStylePly*>(e);
    }
    TFgnBool IsContiguous(TFgnFmtErr& e) const override { return none<TFgnBool>(e); }
};

// Text double: anchor point, style and text are all null pointers.
struct Text : Entity<CFgnText> {
    const CFgnPt* GetPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnStyleText* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleText*>(e);
    }
    const char* GetText(TFgnFmtErr& e) const override { return none<const char*>(e); }
};

// Multi-line text double: both corner points, style and text are null pointers.
struct MText : Entity<CFgnMText> {
    const CFgnPt* GetMaxPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnPt* GetMinPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnStyleText* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleText*>(e);
    }
    const char* GetText(TFgnFmtErr& e) const override { return none<const char*>(e); }
};

struct Arc : Entity<CFgnArc> {
    const CFgnPt* GetCenterPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    // Reports success without writing any of the five out-parameters, so callers keep whatever
    // values they passed in.
    TFgnFmtErr GetDefinition(double&, double&, double&, double&, TFgnBool&) override {
        return FgnErrNone;
    }
    const CFgnStyleLine* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleLine*>(e);
    }
};

// Block-instance double: clipping points added through either AddClipPt overload are discarded,
// and block, point, style and transform come back null.
struct BlkInst : Entity<CFgnBlkInst> {
    TFgnFmtErr AddClipPt(double, double, double) override { return FgnErrNone; }
    TFgnFmtErr AddClipPt(double, double) override { return FgnErrNone; }
    const PtList* GetClippingPts(TFgnFmtErr& e) const override { return none<const PtList*>(e); }
    const CFgnBlk* GetBlock(TFgnFmtErr& e) const override { return none<const CFgnBlk*>(e); }
    const CFgnPt* GetPt(TFgnFmtErr& e) const override { return none<const CFgnPt*>(e); }
    const CFgnStyleBlk* GetStyle(TFgnFmtErr& e) const override {
        return none<const CFgnStyleBlk*>(e);
    }
    // The trailing return type spells a pointer to a 3×3 array of doubles; none value-initialises
    // it to a null pointer.
    auto GetXForm(TFgnFmtErr& e) const -> const double (*)[3][3] override {
        return none<const double(*)[3][3]>(e);
    }
    TFgnBool IsXRef(TFgnFmtErr& e) override { return none<TFgnBool>(e); }
};

// Builds on ReadOnlyAccess alone rather than Entity, so it gets the flag accessors but has no
// GetKey/GetLayer overrides and cannot call none.
struct GeomArc : ReadOnlyAccess<CFgnGeomArc> {
    // Without the none helper, each accessor sets FgnErrNone and returns null by hand.
    const CFgnPt* GetCenterPt(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return nullptr;
    }
    // Like Arc::GetDefinition, it leaves all out-parameters unwritten.
    TFgnFmtErr GetDefinition(double&, double&, double&, double&, TFgnBool&) override {
        return FgnErrNone;
    }
};

// Point-list geometry double; the added points are dropped, so GetPts answers a null list.
struct GeomPts : ReadOnlyAccess<CFgnGeomPts> {
    TFgnFmtErr AddPt(double, double, double) override { return FgnErrNone; }
    TFgnFmtErr AddPt(double, double) override { return FgnErrNone; }
    const PtList* GetPts(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return nullptr;
    }
};

// Has no read-only accessors; every coordinate getter answers 0.0 with FgnErrNone through zero.
struct Pt : CFgnPt {
    double GetX(TFgnFmtErr& e) const override { return zero(e); }
    double GetY(TFgnFmtErr& e) const override { return zero(e); }
    double GetZ(TFgnFmtErr& e) const override { return zero(e); }
    static double zero(TFgnFmtErr& e) {
        e = FgnErrNone;
        return 0;
    }
};

// Common part of every column double.
template <class Base>
struct Clmn : Base {
    // GetIndexed and GetKey here return a TFgnBool flag, unlike the entity GetKey that returns a
    // string; both answer FgnFalse.
    TFgnBool GetIndexed(TFgnFmtErr& e) override { return none(e); }
    TFgnBool GetKey(TFgnFmtErr& e) override { return none(e); }
    // The empty string literal has static storage, so the returned pointer stays valid after the
    // column is destroyed.
    const char* GetName(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
    static TFgnBool none(TFgnFmtErr& e) {
        e = FgnErrNone;
        return FgnFalse;
    }
};

// These four columns add nothing beyond Clmn; their GetType answers come from the interface
// classes themselves.
struct ClmnInt2 : Clmn<CFgnTblClmnInt2> {};
struct ClmnInt4 : Clmn<CFgnTblClmnInt4> {};
struct ClmnDte : Clmn<CFgnTblClmnDte> {};
struct ClmnLgcl : Clmn<CFgnTblClmnLgcl> {};
struct ClmnFloat : Clmn<CFgnTblClmnFloat> {
    // Decimal count and width both come from the shared width helper, which answers 0 with
    // FgnErrNone.
    short GetDecimal(TFgnFmtErr& e) const override { return width(e); }
    short GetWidth(TFgnFmtErr& e) const override { return width(e); }
    static short width(TFgnFmtErr& e) {
        e = FgnErrNone;
        return 0;
    }
};
// Reuses ClmnFloat::width instead of its own helper, so both column kinds answer 0 for decimal
// count and width.
struct ClmnDbl : Clmn<CFgnTblClmnDbl> {
    short GetDecimal(TFgnFmtErr& e) const override { return ClmnFloat::width(e); }
    short GetWidth(TFgnFmtErr& e) const override { return ClmnFloat::width(e); }
};
// Only a width is overridden for character columns; this double has no decimal accessor.
struct ClmnChar : Clmn<CFgnTblClmnChar> {
    short GetWidth(TFgnFmtErr& e) const override { return ClmnFloat::width(e); }
};

// The only table-data double; GetLastError on CFgnTblData is exercised through it.
struct DataInt2 : CFgnTblDataInt2 {
    short GetData(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return 0;
    }
};

// Table double with the flag accessors; every schema, row and field call succeeds without storing
// anything.
struct Tbl : ReadOnlyAccess<CFgnTbl> {
    // Linking a layer is accepted but not recorded, which is why GetLayers still reports no layer
    // list.
    TFgnFmtErr LinkLayer(const char*) override { return FgnErrNone; }
    TFgnFmtErr AddClmnChar(const char*, TFgnBool, TFgnBool, short) override { return FgnErrNone; }
    TFgnFmtErr AddClmnDbl(const char*, TFgnBool, TFgnBool, short, short) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddClmnDte(const char*, TFgnBool, TFgnBool) override { return FgnErrNone; }
    TFgnFmtErr AddClmnFloat(const char*, TFgnBool, TFgnBool, short, short) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddClmnInt2(const char*, TFgnBool, TFgnBool) override { return FgnErrNone; }
    TFgnFmtErr AddClmnInt4(const char*, TFgnBool, TFgnBool) override { return FgnErrNone; }
    TFgnFmtErr AddClmnLgcl(const char*, TFgnBool, TFgnBool) override { return FgnErrNone; }
    TFgnFmtErr AddRow() override { return FgnErrNone; }
    // Answers FgnTrue straight away, so a loop of the form while not DoneRow: StepRow never runs
    // its body.
    TFgnBool DoneRow(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return FgnTrue;
    }
    // Columns and the current row are null list pointers, not empty lists.
    const std::list<const CFgnTblClmn*>* GetColumns(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return nullptr;
    }
    const std::list<const CFgnTblData*>* GetCurrentRow(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return nullptr;
    }
    // Of the Tbl accessors, only this one reports an error: FgnErrAllLayers, together with a null
    // list.
    const std::list<const char*>* GetLayers(TFgnFmtErr& e) const override {
        e = FgnErrAllLayers;
        return nullptr;
    }
    const char* GetName(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
    // Rewinding, stepping and updating rows all succeed without changing any row state.
    TFgnFmtErr RewindRow() override { return FgnErrNone; }
    TFgnFmtErr StepRow() override { return FgnErrNone; }
    TFgnFmtErr UpdateRow() override { return FgnErrNone; }
    // Every typed field setter ignores the column name and the value and reports FgnErrNone.
    TFgnFmtErr SetInt2Field(const char*, short) override { return FgnErrNone; }
    TFgnFmtErr SetInt4Field(const char*, long) override { return FgnErrNone; }
    TFgnFmtErr SetFloatField(const char*, float) override { return FgnErrNone; }
    TFgnFmtErr SetDblField(const char*, double) override { return FgnErrNone; }
    TFgnFmtErr SetCharField(const char*, const char*) override { return FgnErrNone; }
    TFgnFmtErr SetDteField(const char*, const char*) override { return FgnErrNone; }
    TFgnFmtErr SetLgclField(const char*, char) override { return FgnErrNone; }
};

// The numeric out-parameters are left unwritten; only the error and an empty pattern string are
// set.
struct StylePnt : CFgnStylePnt {
    const char* GetDefinition(long&, double&, short&, TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
};

struct StyleLine : CFgnStyleLine {
    // Leaves both out-parameters untouched and reports success.
    TFgnFmtErr GetDefinition(long&, short&) override { return FgnErrNone; }
    const char* GetLinePattern(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
};

struct StylePly : CFgnStylePly {
    // The four definition out-parameters are left unwritten; the fill and line patterns are empty
    // strings.
    TFgnFmtErr GetDefinition(long&, long&, long&, short&) override { return FgnErrNone; }
    const char* GetFillPattern(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
    const char* GetLinePattern(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
};

struct StyleText : CFgnStyleText {
    // All nine out-parameters, including the justification, keep whatever the caller passed in.
    TFgnFmtErr GetDefinition(double&, long&, long&, TFgnBool&, TFgnBool&, TFgnBool&,
                             TFgnJustification&, double&, double&) override {
        return FgnErrNone;
    }
    const char* GetFont(TFgnFmtErr& e) const override {
        e = FgnErrNone;
        return "";
    }
};

struct StyleBlk : CFgnStyleBlk {
    // The single out-parameter is not written.
    TFgnFmtErr GetDefinition(long&) override { return FgnErrNone; }
};

struct Blk : CFgnBlk {
    // Each Reserved method takes no arguments and reports FgnErrNone.
    TFgnFmtErr Reserved2() override { return FgnErrNone; }
    TFgnFmtErr Reserved3() override { return FgnErrNone; }
    TFgnFmtErr Reserved4() override { return FgnErrNone; }
    TFgnFmtErr Reserved5() override { return FgnErrNone; }
    TFgnFmtErr Reserved6() override { return FgnErrNone; }
    TFgnFmtErr Reserved7() override { return FgnErrNone; }
    TFgnFmtErr Reserved8() override { return FgnErrNone; }
    TFgnFmtErr Reserved9() override { return FgnErrNone; }
    TFgnFmtErr Reserved10() override { return FgnErrNone; }
    TFgnFmtErr Reserved11() override { return FgnErrNone; }
    TFgnFmtErr Reserved12() override { return FgnErrNone; }
    TFgnFmtErr Reserved13() override { return FgnErrNone; }
    TFgnFmtErr Reserved14() override { return FgnErrNone; }
    TFgnFmtErr Reserved15() override { return FgnErrNone; }
    TFgnFmtErr Reserved16() override { return FgnErrNone; }
    TFgnFmtErr Reserved17() override { return FgnErrNone; }
    TFgnFmtErr Reserved18() override { return FgnErrNone; }
    TFgnFmtErr Reserved19() override { return FgnErrNone; }
    TFgnFmtErr Reserved20() override { return FgnErrNone; }
    TFgnFmtErr Reserved21() override { return FgnErrNone; }
    TFgnFmtErr Reserved22() override { return FgnErrNone; }
    TFgnFmtErr Reserved23() override { return FgnErrNone; }
    TFgnFmtErr Reserved24() override { return FgnErrNone; }
};

// Reader double for an empty 2D, double-precision MIF source: the entity and table cursors both
// answer Done at once, and there is no current entity.
struct Reader : CFgnReader {
    // Loading and unloading succeed without reading any file.
    TFgnFmtErr LoadData() override { return FgnErrNone; }
    TFgnFmtErr UnloadData() override { return FgnErrNone; }
    TFgnFmt GetDataFormat(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return FgnFmtMif;
    }
    TFgnDimension GetDimension(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return FgnDim2D;
    }
    TFgnPrecision GetDataPrecision(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return FgnPrecDouble;
    }
    const char* GetCoordSys(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return "";
    }
    // Answers FgnErrNoExtents and leaves the four out-parameters unwritten, so callers see their
    // own initial values.
    TFgnFmtErr GetExtents(double&, double&, double&, double&) override { return FgnErrNoExtents; }
    // Pairs a null entity with FgnErrUnknownEntityType rather than FgnErrNone, so a caller that
    // checks only the error still does not use the null pointer as an entity.
    const CFgnEntity* GetCurrent(TFgnFmtErr& e) override {
        e = FgnErrUnknownEntityType;
        return nullptr;
    }
    TFgnFmtErr Rewind() override { return FgnErrNone; }
    // FgnTrue here and in DoneTable ends any read loop before its first iteration.
    TFgnBool Done(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return FgnTrue;
    }
    TFgnFmtErr Step() override { return FgnErrNone; }
    // No table is current; the null pointer comes with FgnErrNone, so the pointer itself must be
    // checked.
    CFgnTbl* GetCurrentTable(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return nullptr;
    }
    TFgnFmtErr RewindTable() override { return FgnErrNone; }
    TFgnFmtErr StepTable() override { return FgnErrNone; }
    TFgnBool DoneTable(TFgnFmtErr& e) override {
        e = FgnErrNone;
        return FgnTrue;
    }
};

struct Writer : CFgnWriter {
    // Sets FgnErrNotImplemented and returns nullptr converted to T, so it compiles only when T is
    // a pointer type.
    template <class T>
    static T refuse(TFgnFmtErr& e) {
        e = FgnErrNotImplemented;
        return nullptr;
    }
    TFgnFmtErr LoadData() override { return FgnErrNone; }
    TFgnFmtErr SaveData() override { return FgnErrNone; }
    TFgnFmtErr UnloadData() override { return FgnErrNone; }
    // The writer accepts each 2D add that returns only an error code, and answers
    // FgnErr3DNotSupported for the matching overload that takes an extra z value; AddLine, AddArc,
    // AddText and AddMText follow the same split.
    TFgnFmtErr AddPnt(const char*, const char*, double, double, const CFgnStylePnt*) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddPnt(const char*, const char*, double, double, double,
                      const CFgnStylePnt*) override {
        return FgnErr3DNotSupported;
    }
    // Every add that would hand back an object to fill in is refused through refuse, which returns
    // a null pointer with FgnErrNotImplemented.
    CFgnMPnt* AddMPnt(const char*, const char*, const CFgnStylePnt*, TFgnFmtErr& e) override {
        return refuse<CFgnMPnt*>(e);
    }
    TFgnFmtErr AddLine(const char*, const char*, double, double, double, double,
                       const CFgnStyleLine*) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddLine(const char*, const char*, double, double, double, double, double, double,
                       const CFgnStyleLine*) override {
        return FgnErr3DNotSupported;
    }
    CFgnPline* AddPline(const char*, const char*, TFgnBool, const CFgnStyleLine*,
                        TFgnFmtErr& e) override {
        return refuse<CFgnPline*>(e);
    }
    CFgnCPline* AddCPline(const char*, const char*, const CFgnStyleLine*, TFgnBool,
                          TFgnFmtErr& e) override {
        return refuse<CFgnCPline*>(e);
    }
    CFgnPly* AddPly(const char*, const char*, double, double, double, const CFgnStylePly*,
                    TFgnFmtErr& e) override {
        return refuse<CFgnPly*>(e);
    }
    CFgnPly* AddPly(const char*, const char*, double, double, double, double, const CFgnStylePly*,
                    TFgnFmtErr& e) override {
        return refuse<CFgnPly*>(e);
    }
    CFgnCPly* AddCPly(const char*, const char*, double, double, const CFgnStylePly*, TFgnBool,
                      TFgnFmtErr& e) override {
        return refuse<CFgnCPly*>(e);
    }
    CFgnCPly* AddCPly(const char*, const char*, double, double, double, const CFgnStylePly*,
                      TFgnBool, TFgnFmtErr& e) override {
        return refuse<CFgnCPly*>(e);
    }
    TFgnFmtErr AddArc(const char*, const char*, double, double, double, double, double, double,
                      TFgnBool, const CFgnStyleLine*) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddArc(const char*, const char*, double, double, double, double, double, double,
                      double, TFgnBool, const CFgnStyleLine*) override {
        return FgnErr3DNotSupported;
    }
    TFgnFmtErr AddText(const char*, const char*, const char*, double, double,
                       const CFgnStyleText*) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddText(const char*, const char*, const char*, double, double, double,
                       const CFgnStyleText*) override {
        return FgnErr3DNotSupported;
    }
    TFgnFmtErr AddMText(const char*, const char*, const char*, double, double, double, double,
                        const CFgnStyleText*) override {
        return FgnErrNone;
    }
    TFgnFmtErr AddMText(const char*, const char*, const char*, double, double, double, double,
                        double, double, const CFgnStyleText*) override {
        return FgnErr3DNotSupported;
    }
    // Unlike the other object-returning adds, block creation answers FgnErrNoBlocks rather than
    // FgnErrNotImplemented.
    CFgnBlk* AddBlk(const char*, const char*, TFgnFmtErr& e) override {
        e = FgnErrNoBlocks;
        return nullptr;
    }
    CFgnBlkInst* AddBlkInst(const char*, const char*, const CFgnBlk*, const double (*)[3][3],
                            double, double, const CFgnStyleBlk*, TFgnFmtErr& e) override {
        return refuse<CFgnBlkInst*>(e);
    }
    CFgnBlkInst* AddBlkInst(const char*, const char*, const CFgnBlk*, const double (*)[3][3],
                            double, double, double, const CFgnStyleBlk*, TFgnFmtErr& e) override {
        return refuse<CFgnBlkInst*>(e);
    }
    // Unknown entities are accepted and discarded with FgnErrNone.
    TFgnFmtErr AddUnknown(const char*, const char*, const char*) override { return FgnErrNone; }
    // Tables cannot be created either, so a caller gets no CFgnTbl to add columns or rows to.
    CFgnTbl* AddTable(const char*, TFgnBool, TFgnFmtErr& e) override { return refuse<CFgnTbl*>(e); }
    // Style creation is refused for every kind of style, so any style argument passed to the adds
    // above can only be one the caller owns.
    const CFgnStylePnt* AddPntStyle(const char*, long, double, short, TFgnFmtErr& e) override {
        return refuse<const CFgnStylePnt*>(e);
    }
    const CFgnStyleBlk* AddBlkStyle(long, TFgnFmtErr& e) override {
        return refuse<const CFgnStyleBlk*>(e);
    }
    const CFgnStyleLine* AddLineStyle(const char*, long, short, TFgnFmtErr& e) override {
        return refuse<const CFgnStyleLine*>(e);
    }
    const CFgnStylePly* AddPlyStyle(const char*, const char*, long, long, long, long,
                                    TFgnFmtErr& e) override {
        return refuse<const CFgnStylePly*>(e);
    }
    const CFgnStyleText* AddTextStyle(const char*, double, long, long, TFgnBool, TFgnBool, TFgnBool,
                                      TFgnJustification, double, double, TFgnFmtErr& e) override {
        return refuse<const CFgnStyleText*>(e);
    }
};

} // namespace test_doubles

#endif
