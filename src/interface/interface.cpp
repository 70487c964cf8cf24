// Out-of-line members of the interface classes: the defaults every class
// shares, the GetType answers of the interfaces themselves, and the
// destructors. Defining a virtual member of each class here makes this
// library the one place that holds their vtables and type information, so
// the host and the library agree on them across the boundary.
#include "mifdriver/mifdriver.h"

// ---- error object defaults ----------------------------------------------

CFgnErr::~CFgnErr() {}

// Most defaults report FgnErrNotImplemented through err and return a null or zero value, so a
// caller must check err before using the result; MIFErr overrides GetDescription to return its
// loaded text.
const char* CFgnErr::GetDescription(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const char* CFgnErr::GetHelpFilePath(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

int32_t CFgnErr::GetHelpTopicId(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return 0;
}

// The only default here that reports success; the result is a string literal, so the pointer stays
// valid as long as the library is loaded.
const char* CFgnErr::GetSource(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return "ORBIS";
}

int32_t CFgnErr::GetErrorId(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return 0;
}

// ---- GetLastError: no error object unless a class provides one -----------

const CFgnErr* CFgnPt::GetLastError(TFgnFmtErr& err) const {
    // Each class below has the same default: no error object and FgnErrNotImplemented, so callers
    // get null and not some earlier error.
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnGeom::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnStylePnt::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnStyleLine::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnStylePly::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnStyleText::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnStyleBlk::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnEntity::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnTblData::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnTblClmn::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnTbl::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnBlk::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnReader::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

const CFgnErr* CFgnWriter::GetLastError(TFgnFmtErr& err) const {
    err = FgnErrNotImplemented;
    return nullptr;
}

// ---- geometry elements: no area types -------------------------------------

TFgnAreaType CFgnGeom::GetAreaType(TFgnFmtErr& err) {
    // Reports success with FgnAreaUndefined, so "no area type" is a valid answer and is not
    // treated as a failure.
    err = FgnErrNone;
    return FgnAreaUndefined;
}

// Every area type is refused, so the parameter is left unnamed.
TFgnFmtErr CFgnGeom::SetAreaType(TFgnAreaType) {
    return FgnErrNotImplemented;
}

// ---- GetType: answered by each interface, never by a concrete class -----

TFgnEntityType CFgnUnknown::GetType(TFgnFmtErr& err) {
    // The answer comes from the interface class, so every concrete class derived from it reports
    // the interface's entity type without overriding GetType; err is always FgnErrNone.
    err = FgnErrNone;
    return FgnEntityUnknown;
}

TFgnEntityType CFgnPnt::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityPnt;
}

TFgnEntityType CFgnMPnt::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityMPnt;
}

TFgnEntityType CFgnLine::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityLine;
}

TFgnEntityType CFgnPline::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityPline;
}

TFgnEntityType CFgnCPline::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityCPline;
}

TFgnEntityType CFgnPly::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityPly;
}

TFgnEntityType CFgnCPly::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityCPly;
}

TFgnEntityType CFgnText::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityText;
}

TFgnEntityType CFgnMText::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityMText;
}

TFgnEntityType CFgnArc::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityArc;
}

TFgnEntityType CFgnBlkInst::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnEntityBlkInst;
}

// Geometry elements answer from the separate TFgnGeomType enumeration and not the entity types.
TFgnGeomType CFgnGeomArc::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnGeomArc;
}

TFgnGeomType CFgnGeomPts::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnGeomPts;
}

// Each column interface reports its column type; the table data classes get destructors below but
// no GetType here.
TFgnClmnType CFgnTblClmnInt2::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnInt2;
}

TFgnClmnType CFgnTblClmnInt4::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnInt4;
}

TFgnClmnType CFgnTblClmnFloat::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnFloat;
}

TFgnClmnType CFgnTblClmnDbl::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnDbl;
}

TFgnClmnType CFgnTblClmnDte::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnDte;
}

TFgnClmnType CFgnTblClmnChar::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnChar;
}

TFgnClmnType CFgnTblClmnLgcl::GetType(TFgnFmtErr& err) {
    err = FgnErrNone;
    return FgnClmnLgcl;
}

// ---- destructors ------------------------------------------------------------

CFgnPt::~CFgnPt() {}
// Every body is empty; members and bases are destroyed by the usual implicit steps after it.
CFgnGeom::~CFgnGeom() {}
CFgnStylePnt::~CFgnStylePnt() {}
CFgnStyleLine::~CFgnStyleLine() {}
CFgnStylePly::~CFgnStylePly() {}
CFgnStyleText::~CFgnStyleText() {}
CFgnStyleBlk::~CFgnStyleBlk() {}
CFgnEntity::~CFgnEntity() {}
CFgnTblData::~CFgnTblData() {}
CFgnTblClmn::~CFgnTblClmn() {}
CFgnTbl::~CFgnTbl() {}
CFgnBlk::~CFgnBlk() {}
CFgnReader::~CFgnReader() {}
CFgnWriter::~CFgnWriter() {}
CFgnGeomArc::~CFgnGeomArc() {}
CFgnGeomPts::~CFgnGeomPts() {}
CFgnUnknown::~CFgnUnknown() {}
CFgnPnt::~CFgnPnt() {}
CFgnMPnt::~CFgnMPnt() {}
CFgnLine::~CFgnLine() {}
CFgnPline::~CFgnPline() {}
CFgnCPline::~CFgnCPline() {}
CFgnPly::~CFgnPly() {}
CFgnCPly::~CFgnCPly() {}
CFgnText::~CFgnText() {}
CFgnMText::~CFgnMText() {}
CFgnArc::~CFgnArc() {}
CFgnBlkInst::~CFgnBlkInst() {}
// The table data classes for each column kind, matching the column classes that follow.
CFgnTblDataInt2::~CFgnTblDataInt2() {}
CFgnTblDataInt4::~CFgnTblDataInt4() {}
CFgnTblDataFloat::~CFgnTblDataFloat() {}
CFgnTblDataDbl::~CFgnTblDataDbl() {}
CFgnTblDataDte::~CFgnTblDataDte() {}
CFgnTblDataChar::~CFgnTblDataChar() {}
CFgnTblDataLgcl::~CFgnTblDataLgcl() {}
CFgnTblClmnInt2::~CFgnTblClmnInt2() {}
CFgnTblClmnInt4::~CFgnTblClmnInt4() {}
CFgnTblClmnFloat::~CFgnTblClmnFloat() {}
CFgnTblClmnDbl::~CFgnTblClmnDbl() {}
CFgnTblClmnDte::~CFgnTblClmnDte() {}
CFgnTblClmnChar::~CFgnTblClmnChar() {}
// The last interface class with an out-of-line member in this file.
CFgnTblClmnLgcl::~CFgnTblClmnLgcl() {}
