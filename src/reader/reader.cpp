// The reader: loading and unloading a file pair (the private key view of the
// .MID included), the object, table and block iterations, the fixed answers,
// the extents and the error triple. Building entities and their keys is in
// reader_entities.cpp, which this file calls and which does not call back.
//
// Every public operation runs under the interface guard: a stop of the
// runtime or an exception fails that call and leaves the reader in a state
// the host can go on from. A stop inside the parser leaves the source at an
// unknown place, so a stepping call that was stopped ends the section, and a
// loading call that was stopped unloads.
#include "common/text.h"
#include "mifdriver/mif_reader.h"

#include "interface/call_guard.h"
#include "model/settings.h"
#include "parser/mid.h"
#include "parser/parser.h"
#include "table/table.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <new>

namespace {

// Fixed text that GetCoordSys returns for every file, whatever coordinate system the header
// declares; static storage keeps the returned pointer valid for as long as the host holds it.
const char coordsys_answer[] = "LL";

// fopen accepts a directory for reading and only its reads fail; a directory
// given as a file is a file that cannot be opened.
bool is_directory(const char* path) noexcept {
    struct stat info;
    // A null path, or one that stat cannot find, counts as not a directory, so the open that
    // follows reports the failure itself; stat follows symbolic links, so a link to a directory is
    // refused too.
    return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The saved triple keeps int fields; larger offsets saturate.
int clamp_to_int(long value) noexcept {
    // Where long is wider than int, an offset of 3000000000 is saved as INT_MAX and -3000000000 as
    // INT_MIN; smaller values pass unchanged.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// Maps a header column type to the host's column kind; any type not listed here, unknown ones
// included, is reported as character data.
TFgnClmnType column_kind(int headerType) noexcept {
    switch (headerType) {
    case MIF_COL_INTEGER:
        return FgnClmnInt4;
    case MIF_COL_SMALLINT:
        return FgnClmnInt2;
    case MIF_COL_DECIMAL:
        return FgnClmnDbl;
    case MIF_COL_FLOAT:
        return FgnClmnFloat;
    case MIF_COL_DATE:
        return FgnClmnDte;
    case MIF_COL_LOGICAL:
        return FgnClmnLgcl;
    default:
        return FgnClmnChar;
    }
}

// Runs body under the interface guard; stopped tells afterwards whether a
// runtime stop or an exception cut it short.
template <class Body>
TFgnFmtErr guarded_run(bool& stopped, Body&& body) noexcept {
    // stopped is set before the call and cleared only after body returns normally, so a stop or
    // exception caught by guarded_call leaves it true.
    stopped = true;
    return mifdriver::guarded_call([&] {
        TFgnFmtErr result = body();
        stopped = false;
        return result;
    });
}

} // namespace

// ---- construction ---------------------------------------------------------

MIFReader::MIFReader(const char* mifPath, const char* midPath)
    : MIFReader(mifPath, midPath, nullptr) {}

// Every member is given a value before anything can fail, so the destructor is safe whatever
// happens below.
MIFReader::MIFReader(const char* mifPath, const char* midPath, const char* iniPath)
    : m_bLoaded(0), m_pszMifPath(nullptr), m_pszMidPath(nullptr), m_pMifSrc(nullptr),
      m_pMidSrc(nullptr), m_bObjDone(0), m_bTblDone(0), m_bHdrBounds(0), m_bFirstPt(1),
      m_bExtComplete(0), m_dMinX(0), m_dMaxX(0), m_dMinY(0), m_dMaxY(0), m_pHdr(nullptr),
      m_pCurObj(nullptr), m_pCurEntity(nullptr), m_pTbl(nullptr), m_nNextKey(1), m_nKeyClmn(0),
      m_nKeyType(0), m_pKeySrc(nullptr), m_pKeyTbl(nullptr), m_pIni(nullptr), m_Err(),
      m_nErrCode(0), m_nErrOffset(0), m_nErrLine(0), m_bBroken(0), m_szKey() {
    // A failed allocation leaves m_pIni null, which marks the reader broken below; catching here
    // keeps the exception out of the constructor.
    try {
        m_pIni = new MIFReadIni(iniPath);
    } catch (...) {
        m_pIni = nullptr;
    }
    // A stop while the lexer sets itself up is no reason to give up: every
    // opening of the .MIF tries again.
    mifdriver::guarded_call([&] {
        MR_Init(mifPath, midPath);
        return FgnErrNone;
    });
    // Each path that was given must have been copied; a null path needs no copy.
    bool pathsCopied = (mifPath == nullptr || m_pszMifPath != nullptr) &&
                       (midPath == nullptr || m_pszMidPath != nullptr);
    // A broken reader refuses LoadData with FgnErrFailed, and mifdriver_reader_create deletes it
    // and returns null.
    m_bBroken = m_pIni == nullptr || !pathsCopied;
}

MIFReader::~MIFReader() {
    // Closes any open sources first; when nothing is loaded this only returns FgnErrBadState.
    UnloadData();
    delete[] m_pszMifPath;
    delete[] m_pszMidPath;
    delete m_pIni;
}

// Resets all parse and iteration state, copies both paths and sets up the lexer; returns 1 when
// every non-null path was copied, else 0.
int MIFReader::MR_Init(const char* mifPath, const char* midPath) {
    m_bLoaded = 0;
    m_pMifSrc = nullptr;
    m_pMidSrc = nullptr;
    m_pHdr = nullptr;
    m_pCurObj = nullptr;
    m_pCurEntity = nullptr;
    m_pTbl = nullptr;
    m_nKeyClmn = 0;
    m_nKeyType = 0;
    m_pKeySrc = nullptr;
    m_pKeyTbl = nullptr;
    m_nErrCode = m_nErrOffset = m_nErrLine = 0;
    m_bObjDone = m_bTblDone = m_bHdrBounds = 0;
    m_bFirstPt = 1;
    m_bExtComplete = 0;

    m_pszMifPath = mifdriver::text_copy_nothrow(mifPath);
    m_pszMidPath = mifdriver::text_copy_nothrow(midPath);
    int copied = (mifPath == nullptr || m_pszMifPath != nullptr) &&
                 (midPath == nullptr || m_pszMidPath != nullptr);
    mif_lex_init();
    return copied;
}

// ---- loading ----------------------------------------------------------------

TFgnFmtErr MIFReader::LoadData() {
    // Tells afterwards whether a stop came before the files were all open or while the first
    // object was being read.
    enum { opening, reading } stage = opening;
    bool stopped;
    TFgnFmtErr rc = guarded_run(stopped, [&] {
        if (m_bBroken) return FgnErrFailed;
        if (m_bLoaded) return FgnErrNone;
        if (m_pszMifPath == nullptr) return FgnErrNoFileName;
        // Set before opening so that the UnloadData calls below, which do nothing unless loaded,
        // close whatever was already opened.
        m_bLoaded = 1;
        // The settings are read once per load, not once per lookup.
        m_pIni->Reload();
        // A reload starts both iterations afresh.
        m_bObjDone = 0;
        m_bTblDone = 0;
        if (!MR_OpenMIF(m_pszMifPath)) {
            UnloadData();
            return FgnErrFailed;
        }
        // A table with no columns has no .MID to read: with the path gone, MR_OpenKey succeeds
        // without a key column and MR_OpenMID marks the table iteration done.
        if (m_pHdr->ncols <= 0) {
            delete[] m_pszMidPath;
            m_pszMidPath = nullptr;
        }
        // The key view opens before the table source; a failure of either unloads and sets string
        // id 1, the message that the .MID cannot be opened.
        if (!MR_OpenKey(m_pszMidPath) || !MR_OpenMID(m_pszMidPath)) {
            UnloadData();
            m_Err.SetStringId(1);
            return FgnErrFailed;
        }
        stage = reading;
        // Reads the first object so that GetCurrent has an entity right after a successful load.
        return MR_NextMIF() ? FgnErrNone : FgnErrFailed;
    });
    // A stop while opening leaves the files half open; one while reading the
    // first object ends the section, as in Step.
    if (stopped && m_bLoaded) {
        if (stage == opening)
            UnloadData();
        else
            m_bObjDone = 1;
    }
    return rc;
}

TFgnFmtErr MIFReader::UnloadData() {
    return mifdriver::guarded_call([&] {
        // The parse error of the .MIF source is saved before it closes, so GetError still reports
        // it after unloading.
        if (!m_bLoaded) return FgnErrBadState;
        if (m_pMifSrc != nullptr) {
            mif_error_t error = mif_src_error(m_pMifSrc);
            m_nErrCode = error.code;
            m_nErrOffset = clamp_to_int(error.offset);
            m_nErrLine = clamp_to_int(error.line);
        }
        MR_CloseMIF();
        MR_CloseMID();
        MR_CloseKey();
        m_bLoaded = 0;
        return FgnErrNone;
    });
}

int MIFReader::MR_OpenMIF(const char* path) {
    // Again after a runtime stop, whose clean-ups shut the lexer down.
    mif_lex_init();
    // A directory is refused here because opening it would succeed and only its reads fail.
    if (is_directory(path)) return 0;
    m_pMifSrc = mif_open(path);
    if (m_pMifSrc == nullptr) return 0;
    m_pHdr = mif_read_header(m_pMifSrc);
    if (m_pHdr == nullptr) return 0;
    // With bounds in the header, MR_UpdateExtents accumulates nothing and GetExtents answers from
    // the header.
    m_bHdrBounds = m_pHdr->coordsys != nullptr && m_pHdr->coordsys->bounds != nullptr;
    // Key numbering restarts at 1 and the key rows are rewound, so a pass started by Rewind
    // numbers keys and reads MAPKEY rows from the start again.
    m_nNextKey = 1;
    if (m_pKeyTbl != nullptr) m_pKeyTbl->RewindRow();
    return 1;
}

mid_src* MIFReader::MR_OpenMidSource(const char* path) {
    if (path == nullptr || m_pHdr == nullptr || is_directory(path)) return nullptr;
    // The header supplies the delimiter and column count that split each .MID row; no path, no
    // header or a directory gives null.
    return mid_open(path, m_pHdr->delimiter, m_pHdr->ncols);
}

int MIFReader::MR_OpenMID(const char* path) {
    // No .MID counts as success, with the table iteration already done.
    if (path == nullptr) {
        m_bTblDone = 1;
        return 1;
    }
    m_pMidSrc = MR_OpenMidSource(path);
    if (m_pMidSrc == nullptr) return 0;
    // Creates the one table object over the new source.
    MR_NextMID();
    return 1;
}

// Looks for a column named MAPKEY, case ignored; m_nKeyClmn is 1-based with 0 for none, so columns
// ID, MapKey, Name give 2. The key rows come from a second source of their own, leaving the table
// iteration's source untouched.
int MIFReader::MR_OpenKey(const char* midPath) {
    m_nKeyClmn = 0;
    m_nKeyType = 0;
    if (midPath == nullptr) return 1;
    for (int i = 0; i < m_pHdr->ncols; i++) {
        const mif_col_t* col = m_pHdr->cols[i];
        if (col != nullptr && mifdriver::ascii_compare_nocase(col->name, "MAPKEY") == 0) {
            m_nKeyClmn = i + 1;
            m_nKeyType = col->type;
            break;
        }
    }
    if (m_nKeyClmn == 0) return 1;
    m_pKeySrc = MR_OpenMidSource(midPath);
    if (m_pKeySrc == nullptr) return 0;
    // An allocation failure throws here; the guard around LoadData turns it into a failed call and
    // unloads.
    m_pKeyTbl = new MIFTbl(m_pHdr, m_pKeySrc);
    return 1;
}

void MIFReader::MR_CloseKey() {
    delete m_pKeyTbl;
    m_pKeyTbl = nullptr;
    mid_close(m_pKeySrc);
    m_pKeySrc = nullptr;
}

// Table iteration yields one table: the first call creates it, the second deletes it and marks the
// iteration done, and later calls return at once.
int MIFReader::MR_NextMID() {
    if (m_bTblDone) return 1;
    if (m_pTbl != nullptr) {
        delete m_pTbl;
        m_pTbl = nullptr;
        m_bTblDone = 1;
    } else {
        m_pTbl = new MIFTbl(m_pHdr, m_pMidSrc);
    }
    return 1;
}

// Frees the previous entity and object before reading the next; at the end of the file it marks
// the section done and returns 0 only when the source reports a parse error or there is no source.
int MIFReader::MR_NextMIF() {
    if (m_bObjDone) return 1;
    delete m_pCurEntity;
    m_pCurEntity = nullptr;
    mif_free_object(m_pCurObj);
    m_pCurObj = nullptr;
    // The lexer is set up again before each object, as in MR_OpenMIF, since a runtime stop shuts
    // it down.
    mif_lex_init();
    m_pCurObj = mif_next_object(m_pMifSrc);
    if (m_pCurObj != nullptr) {
        MR_UpdateExtents(m_pCurObj);
        return MR_CreateObject(m_pCurObj);
    }
    m_bObjDone = 1;
    if (m_pMifSrc == nullptr || mif_src_error(m_pMifSrc).code != MIF_ERR_NONE) return 0;
    // Computed extents count as complete only after a pass reaches the end without a parse error.
    m_bExtComplete = 1;
    return 1;
}

void MIFReader::MR_CloseMIF() {
    // Each pointer is reset after its release, so later calls see nothing open.
    mif_free_header(m_pHdr);
    m_pHdr = nullptr;
    delete m_pCurEntity;
    m_pCurEntity = nullptr;
    mif_free_object(m_pCurObj);
    m_pCurObj = nullptr;
    mif_close(m_pMifSrc);
    m_pMifSrc = nullptr;
}

void MIFReader::MR_CloseMID() {
    delete m_pTbl;
    m_pTbl = nullptr;
    mid_close(m_pMidSrc);
    m_pMidSrc = nullptr;
}

// ---- fixed answers ----------------------------------------------------------

const CFgnErr* MIFReader::GetLastError(TFgnFmtErr& err) const {
    // Always succeeds; the error object holds whatever string id was last set.
    err = FgnErrNone;
    return &m_Err;
}

TFgnFmt MIFReader::GetDataFormat(TFgnFmtErr& err) {
    // The fixed answers are given even when nothing is loaded; only err tells the difference.
    err = m_bLoaded ? FgnErrNone : FgnErrBadState;
    return FgnFmtMif;
}

TFgnDimension MIFReader::GetDimension(TFgnFmtErr& err) {
    err = m_bLoaded ? FgnErrNone : FgnErrBadState;
    return FgnDim2D;
}

TFgnPrecision MIFReader::GetDataPrecision(TFgnFmtErr& err) {
    err = m_bLoaded ? FgnErrNone : FgnErrBadState;
    return FgnPrecDouble;
}

const char* MIFReader::GetCoordSys(TFgnFmtErr& err) {
    err = m_bLoaded ? FgnErrNone : FgnErrBadState;
    return coordsys_answer;
}

// ---- extents ----------------------------------------------------------------

TFgnFmtErr MIFReader::GetExtents(double& minX, double& maxX, double& minY, double& maxY) {
    if (!m_bLoaded) return FgnErrBadState;
    if (m_bHdrBounds && m_pHdr != nullptr && m_pHdr->coordsys != nullptr &&
        m_pHdr->coordsys->bounds != nullptr) {
        // As written: the corners are not put in order.
        const mif_bounds_t* bounds = m_pHdr->coordsys->bounds;
        minX = bounds->pt1.x;
        maxX = bounds->pt2.x;
        minY = bounds->pt1.y;
        maxY = bounds->pt2.y;
        return FgnErrNone;
    }
    // Without header bounds the extents are known only after a clean pass to the end; right after
    // loading, before stepping through, the answer is FgnErrNoExtents.
    if (!m_bExtComplete) return FgnErrNoExtents;
    minX = m_dMinX;
    maxX = m_dMaxX;
    minY = m_dMinY;
    maxY = m_dMaxY;
    return FgnErrNone;
}

void MIFReader::MR_UpdateExtents(const mif_obj* obj) {
    // Adds each object's defining points to the running extents; object types not listed add
    // nothing.
    if (m_bHdrBounds || obj == nullptr || obj->data == nullptr) return;
    switch (obj->type) {
    case MIF_OBJ_POINT:
        MR_UpdExt(&static_cast<const mif_point_t*>(obj->data)->pt);
        break;
    case MIF_OBJ_LINE: {
        const mif_line_t* line = static_cast<const mif_line_t*>(obj->data);
        MR_UpdExt(&line->pt1);
        MR_UpdExt(&line->pt2);
        break;
    }
    case MIF_OBJ_ARC: {
        // The bounding rectangle's corners, not the curve.
        const mif_arc_t* arc = static_cast<const mif_arc_t*>(obj->data);
        MR_UpdExt(&arc->pt1);
        MR_UpdExt(&arc->pt2);
        break;
    }
    case MIF_OBJ_RECT: {
        const mif_rect_t* rect = static_cast<const mif_rect_t*>(obj->data);
        MR_UpdExt(&rect->pt1);
        MR_UpdExt(&rect->pt2);
        break;
    }
    case MIF_OBJ_RRECT: {
        const mif_rrect_t* rrect = static_cast<const mif_rrect_t*>(obj->data);
        MR_UpdExt(&rrect->pt1);
        MR_UpdExt(&rrect->pt2);
        break;
    }
    case MIF_OBJ_ELLIPSE: {
        const mif_ellipse_t* ellipse = static_cast<const mif_ellipse_t*>(obj->data);
        MR_UpdExt(&ellipse->pt1);
        MR_UpdExt(&ellipse->pt2);
        break;
    }
    case MIF_OBJ_PLINE:
        MR_UpdExtPl(static_cast<const mif_pline_t*>(obj->data)->sects);
        break;
    case MIF_OBJ_REGION: {
        const mif_region_t* region = static_cast<const mif_region_t*>(obj->data);
        MR_UpdExtPl(region->polys);
        // A region's center point counts as well as its polygon points.
        if (region->center != nullptr) MR_UpdExt(region->center);
        break;
    }
    case MIF_OBJ_TEXT: {
        const mif_text_t* text = static_cast<const mif_text_t*>(obj->data);
        MR_UpdExt(&text->pt1);
        MR_UpdExt(&text->pt2);
        // A text object's label point, when present, widens the extents too.
        if (text->label != nullptr) MR_UpdExt(&text->label->pt);
        break;
    }
    default:
        break;
    }
}

void MIFReader::MR_UpdExtPl(mif_pl* const* sects) {
    // sects is an array ended by a null pointer, each section holding npts points.
    if (sects == nullptr) return;
    for (; *sects != nullptr; ++sects)
        for (int k = 0; k < (*sects)->npts; ++k) MR_UpdExt(&(*sects)->pts[k]);
}

void MIFReader::MR_UpdExtPi(mif_pt* const* pts) {
    if (pts == nullptr) return;
    for (; *pts != nullptr; ++pts) MR_UpdExt(*pts);
}

void MIFReader::MR_UpdExt(const mif_pt* pt) {
    // The first point seeds all four values, so the starting zeros never enter the extents: points
    // (5,2) then (1,7) give minX 1, maxX 5, minY 2, maxY 7.
    if (m_bFirstPt) {
        m_dMinX = m_dMaxX = pt->x;
        m_dMinY = m_dMaxY = pt->y;
        m_bFirstPt = 0;
        return;
    }
    if (pt->x < m_dMinX) m_dMinX = pt->x;
    if (pt->x > m_dMaxX) m_dMaxX = pt->x;
    if (pt->y < m_dMinY) m_dMinY = pt->y;
    if (pt->y > m_dMaxY) m_dMaxY = pt->y;
}

// ---- object iteration -------------------------------------------------------

const CFgnEntity* MIFReader::GetCurrent(TFgnFmtErr& err) {
    if (!m_bLoaded) {
        err = FgnErrBadState;
        return nullptr;
    }
    // A null entity, past the end or when the current object has none, is reported as an unknown
    // entity type.
    err = m_pCurEntity != nullptr ? FgnErrNone : FgnErrUnknownEntityType;
    return m_pCurEntity;
}

TFgnFmtErr MIFReader::Rewind() {
    enum { opening, reading } stage = opening;
    bool stopped;
    TFgnFmtErr rc = guarded_run(stopped, [&] {
        if (!m_bLoaded) return FgnErrBadState;
        // Only the .MIF is reopened; the table iteration keeps its place.
        m_bObjDone = 0;
        MR_CloseMIF();
        if (!MR_OpenMIF(m_pszMifPath)) {
            UnloadData();
            return FgnErrFailed;
        }
        stage = reading;
        return MR_NextMIF() ? FgnErrNone : FgnErrFailed;
    });
    if (stopped && m_bLoaded) {
        if (stage == opening)
            UnloadData();
        else
            m_bObjDone = 1;
    }
    return rc;
}

// Answers done when nothing is loaded, so a host loop on Done ends.
TFgnBool MIFReader::Done(TFgnFmtErr& err) {
    if (!m_bLoaded) {
        err = FgnErrBadState;
        return FgnTrue;
    }
    err = FgnErrNone;
    return m_bObjDone ? FgnTrue : FgnFalse;
}

TFgnFmtErr MIFReader::Step() {
    bool stopped;
    TFgnFmtErr rc = guarded_run(stopped, [&] {
        if (!m_bLoaded) return FgnErrBadState;
        return MR_NextMIF() ? FgnErrNone : FgnErrFailed;
    });
    // The parser was stopped somewhere inside an object: the section ends.
    if (stopped && m_bLoaded) m_bObjDone = 1;
    return rc;
}

// ---- table iteration --------------------------------------------------------

CFgnTbl* MIFReader::GetCurrentTable(TFgnFmtErr& err) {
    if (!m_bLoaded) {
        err = FgnErrBadState;
        return nullptr;
    }
    err = FgnErrNone;
    // Null once StepTable has passed the single table.
    return m_pTbl;
}

TFgnFmtErr MIFReader::RewindTable() {
    bool stopped;
    TFgnFmtErr rc = guarded_run(stopped, [&] {
        if (!m_bLoaded) return FgnErrBadState;
        // Reopening the .MID leaves the key view's separate source where it is.
        MR_CloseMID();
        m_bTblDone = 0;
        if (!MR_OpenMID(m_pszMidPath)) {
            UnloadData();
            return FgnErrFailed;
        }
        return FgnErrNone;
    });
    // Any stop here unloads, since the state of the half-reopened .MID is unknown.
    if (stopped && m_bLoaded) UnloadData();
    return rc;
}

TFgnFmtErr MIFReader::StepTable() {
    return mifdriver::guarded_call([&] {
        if (!m_bLoaded) return FgnErrBadState;
        MR_NextMID();
        return FgnErrNone;
    });
}

TFgnBool MIFReader::DoneTable(TFgnFmtErr& err) {
    if (!m_bLoaded) {
        err = FgnErrBadState;
        return FgnTrue;
    }
    err = FgnErrNone;
    return m_bTblDone ? FgnTrue : FgnFalse;
}

// ---- blocks and errors ------------------------------------------------------

const CFgnBlk* MIFReader::GetCurrentBlock(TFgnFmtErr& err) {
    err = FgnErrNotImplemented;
    return nullptr;
}

TFgnFmtErr MIFReader::RewindBlock() {
    return FgnErrNotImplemented;
}

TFgnFmtErr MIFReader::StepBlock() {
    return FgnErrNotImplemented;
}

TFgnBool MIFReader::DoneBlock(TFgnFmtErr& err) {
    // Reports done so that a host loop over blocks ends at once.
    err = FgnErrNotImplemented;
    return FgnTrue;
}

// The triple saved at the last unload, not the live state; GetParseError gives the live error
// while loaded.
TFgnFmtErr MIFReader::GetError(int& kind, int& offset, int& line) {
    kind = m_nErrCode;
    offset = m_nErrOffset;
    line = m_nErrLine;
    return FgnErrNone;
}

// ---- tool accessors ---------------------------------------------------------

int MIFReader::GetVersion() const {
    // A header without a version answers 0.
    return m_pHdr != nullptr && m_pHdr->version != nullptr ? *m_pHdr->version : 0;
}

const char* MIFReader::GetCharset() const {
    return m_pHdr != nullptr ? m_pHdr->charset : nullptr;
}

char MIFReader::GetDelimiter() const {
    // An empty Delimiter string separates by TAB, as the .MID splitter does.
    if (m_pHdr == nullptr || m_pHdr->delimiter == nullptr || m_pHdr->delimiter[0] == 0) return '\t';
    return m_pHdr->delimiter[0];
}

const char* MIFReader::GetCoordSysClause() const {
    return m_pHdr != nullptr ? m_pHdr->coordsys_text : nullptr;
}

bool MIFReader::GetHeaderBounds(double& x1, double& y1, double& x2, double& y2) const {
    if (m_pHdr == nullptr || m_pHdr->coordsys == nullptr || m_pHdr->coordsys->bounds == nullptr)
        return false;
    const mif_bounds_t* bounds = m_pHdr->coordsys->bounds;
    x1 = bounds->pt1.x;
    y1 = bounds->pt1.y;
    x2 = bounds->pt2.x;
    y2 = bounds->pt2.y;
    return true;
}

int MIFReader::GetColumnCount() const {
    return m_pHdr != nullptr && m_pHdr->ncols > 0 ? m_pHdr->ncols : 0;
}

bool MIFReader::GetColumnInfo(int i, MIFColumnInfo& info) const {
    // GetColumnCount is 0 without a header, so the range test fails before m_pHdr is used.
    if (i < 0 || i >= GetColumnCount() || m_pHdr->cols == nullptr || m_pHdr->cols[i] == nullptr)
        return false;
    const mif_col_t* col = m_pHdr->cols[i];
    info.name = col->name;
    info.type = column_kind(col->type);
    info.width = col->width;
    info.decimals = col->decimals;
    return true;
}

bool MIFReader::GetFloatAsRead(int column, double& value) const {
    // Values can be read only while the table is current, that is before StepTable passes it.
    if (m_pTbl == nullptr || column < 0 || column >= GetColumnCount()) return false;
    return m_pTbl->MT_GetFloatAsRead(column, value);
}

// Live from the open source while loaded, otherwise the triple saved at unload; long fields here,
// so nothing is clamped.
void MIFReader::GetParseError(int& kind, long& offset, long& line) const {
    if (m_bLoaded && m_pMifSrc != nullptr) {
        mif_error_t error = mif_src_error(m_pMifSrc);
        kind = error.code;
        offset = error.offset;
        line = error.line;
        return;
    }
    kind = m_nErrCode;
    offset = m_nErrOffset;
    line = m_nErrLine;
}

bool MIFReader::GetSetting(const char* section, const char* key, const char* defaultValue,
                           std::string& value) const {
    if (m_pIni == nullptr) return false;
    try {
        // The answer is copied before any other lookup can reuse its buffer.
        value = m_pIni->Read(section, key, defaultValue);
    } catch (...) {
        return false;
    }
    return true;
}

long long MIFReader::GetBytesRead() const {
    if (!m_bLoaded || m_pMifSrc == nullptr || m_pMifSrc->buf == nullptr) return 0;
    // Bytes already counted in moved_bytes plus the cursor's place in the current buffer: 8192
    // moved and the cursor 100 bytes in give 8292.
    return m_pMifSrc->moved_bytes + static_cast<long long>(m_pMifSrc->cur - m_pMifSrc->buf);
}

int MIFReader::GetSettingLimit() {
    return kMIFSettingLimit;
}

// ---- C entry points ---------------------------------------------------------

extern "C" CFgnReader* mifdriver_reader_create(const char* mifPath, const char* midPath,
                                               const char* iniPath) {
    // The nothrow new gives null when memory runs out; a broken reader is deleted, so the host
    // sees null in both cases.
    MIFReader* reader = new (std::nothrow) MIFReader(mifPath, midPath, iniPath);
    if (reader != nullptr && reader->m_bBroken) {
        delete reader;
        return nullptr;
    }
    return reader;
}

extern "C" void mifdriver_reader_destroy(CFgnReader* reader) {
    delete reader;
}
