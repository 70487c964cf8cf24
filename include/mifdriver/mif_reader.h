// The driver's reader of a MIF/MID file pair.
//
// Create it with the .MIF path, the .MID path (null: no attribute table) and
// optionally a settings file (null or "": "vurevi.ini"), then use it through
// CFgnReader. A host that loads the library with dlopen can use the C
// factory functions below instead of the constructors.
// Readers on different threads work at the same time (see mifdriver.h).
// Nothing is thrown: a runtime stop or exhausted memory inside an operation
// fails that operation, and the reader stays usable.
#ifndef MIFDRIVER_MIF_READER_H
#define MIFDRIVER_MIF_READER_H

#include "mifdriver/export.h"
#include "mifdriver/fgn_error.h"
#include "mifdriver/fgn_reader.h"
#include "mifdriver/fgn_types.h"
#include "mifdriver/mif_extended.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct mif_src;
struct mid_src;
struct mif_hdr;
struct mif_obj;
struct mif_pl;
struct mif_pt;
class MIFTbl;
class MIFReadIni;
class CFgnBlk;

namespace mifdriver { // the feature model (feature.h)
class Geometry;
struct Style;
struct DateTime;
enum class ColumnType : int;
} // namespace mifdriver

extern "C" {
// A new reader (as MIFReader's constructor), or null when memory runs out.
MIFDRIVER_API CFgnReader* mifdriver_reader_create(const char* mifPath, const char* midPath,
                                                  const char* iniPath);
// Destroys a reader from mifdriver_reader_create; null is ignored.
MIFDRIVER_API void mifdriver_reader_destroy(CFgnReader* reader);
}

// One column of the file's header, as a tool shows it.
struct MIFDRIVER_API MIFColumnInfo {
    const char* name;  // owned by the reader; valid while it stays loaded
    TFgnClmnType type; // the column kind the table builds for it
    int width;         // Char and Decimal, else 0
    int decimals;      // Decimal, else 0
};

class MIFDRIVER_API MIFReader : public CFgnReader {
  public:
    // Copies the paths; nothing is opened before LoadData. Never throws: a
    // reader that runs out of memory here answers LoadData with FgnErrFailed.
    MIFReader(const char* mifPath, const char* midPath);
    MIFReader(const char* mifPath, const char* midPath, const char* iniPath);
    ~MIFReader() override;
    MIFReader(const MIFReader&) = delete;
    MIFReader& operator=(const MIFReader&) = delete;

    // The reader's error object (its description says why the .MID could not be opened).
    const CFgnErr* GetLastError(TFgnFmtErr& err) const override;
    TFgnFmtErr LoadData() override;
    TFgnFmtErr UnloadData() override;
    TFgnFmt GetDataFormat(TFgnFmtErr& err) override;
    TFgnDimension GetDimension(TFgnFmtErr& err) override;
    TFgnPrecision GetDataPrecision(TFgnFmtErr& err) override;
    // Always "LL"; the clause as written is GetCoordSysClause.
    const char* GetCoordSys(TFgnFmtErr& err) override;
    TFgnFmtErr GetExtents(double& minX, double& maxX, double& minY, double& maxY) override;
    const CFgnEntity* GetCurrent(TFgnFmtErr& err) override;
    TFgnFmtErr Rewind() override;
    TFgnBool Done(TFgnFmtErr& err) override;
    TFgnFmtErr Step() override;
    CFgnTbl* GetCurrentTable(TFgnFmtErr& err) override;
    TFgnFmtErr RewindTable() override;
    TFgnFmtErr StepTable() override;
    TFgnBool DoneTable(TFgnFmtErr& err) override;

    // The reader has no blocks: null or FgnTrue with FgnErrNotImplemented.
    virtual const CFgnBlk* GetCurrentBlock(TFgnFmtErr& err);
    virtual TFgnFmtErr RewindBlock();
    virtual TFgnFmtErr StepBlock();
    virtual TFgnBool DoneBlock(TFgnFmtErr& err);
    // The parse error saved by the last UnloadData: kind (0 none, 1 no token
    // fits, 3 the grammar rejected the input), byte offset and 1-based line;
    // 0, 0, 0 before the first UnloadData. Always FgnErrNone.
    virtual TFgnFmtErr GetError(int& kind, int& offset, int& line);

    // Read-only views of the header for tools; valid while loaded, else the
    // "absent" answer. They are not part of the host interface.
    // The Version value, or 0 when the header has none.
    int GetVersion() const;
    // The Charset string, or null.
    const char* GetCharset() const;
    // The character that separates .MID fields (TAB when the header names none).
    char GetDelimiter() const;
    // The CoordSys statement exactly as written in the file, or null.
    const char* GetCoordSysClause() const;
    // The Bounds corners as written; false when the header has none.
    bool GetHeaderBounds(double& x1, double& y1, double& x2, double& y2) const;
    // The columns of the header (without a generated MAPKEY column).
    int GetColumnCount() const;
    // Column i (0-based); false when out of range.
    bool GetColumnInfo(int i, MIFColumnInfo& info) const;
    // The Float value in header column `column` (0-based, as GetColumnInfo)
    // of the current table's current row, as the .MID holds it: the
    // interface hands out a float, which keeps about 7 digits. False when
    // not loaded, out of range, not a Float column or past the last row.
    bool GetFloatAsRead(int column, double& value) const;
    // The parse error of the open source so far (kind 0 while there is none);
    // when not loaded, the triple saved by the last UnloadData (as GetError).
    void GetParseError(int& kind, long& offset, long& line) const;

    // Rules of the library that tools use rather than restate.
    // The settings lookup over the reader's own settings file: the value of
    // key in section (names without regard to case, blanks trimmed, the first
    // entry wins), cut to GetSettingLimit() characters, else defaultValue.
    // False, with value unchanged, only when memory runs out.
    bool GetSetting(const char* section, const char* key, const char* defaultValue,
                    std::string& value) const;
    // The longest value the settings lookup answers in full.
    static int GetSettingLimit();
    // The key the reader gives the object of a row of its current table:
    // "%.16g" of a number in the C locale, the text of a Char or Date; false
    // when the row has no usable key. Valid while loaded.
    bool GetRowKey(const std::list<const CFgnTblData*>* row, std::string& key) const;
    // The byte offset in the .MIF that the parse has reached, for progress
    // shown against the file's size; 0 when not loaded.
    long long GetBytesRead() const;

    // ---- Tolerant reading ------------------------------------------------
    // Off by default: the reader reads the contract's grammar. On, it also
    // reads the forms later versions and common writers use (Version 900
    // column types, Multipoint and Collection objects, CoordSys clauses with
    // decimals and Affine Units, NonEarth without Bounds, a blank after a
    // sign, a UTF-8 byte order mark, column names of several words or without
    // a type), each reported once as a warning; a file without them reads as
    // in the contract. The settings file's [Reading] keys Tolerant,
    // SkipFailures and DecimalComma (1, yes, true or on) decide for hosts
    // that never call these. Each takes effect at the next LoadData.
    void SetTolerant(bool on);
    // A broken object (truncated, a count its points do not fill, a bad
    // number) is skipped with its reason instead of ending the reading: the
    // reader goes on at the next line that starts an object, and the
    // object's .MID row is dropped so every later object keeps its own row.
    void SetSkipFailures(bool on);
    // In the data section, a comma between two digits is a decimal point
    // ("34,74 31,97" is one point); without it such numbers stop the reading
    // with a message that names this setting.
    void SetDecimalComma(bool on);
    // What the current load uses; before a load, what the calls above set.
    bool GetTolerant() const;
    bool GetSkipFailures() const;
    bool GetDecimalComma() const;
    // The warnings of the forms met since LoadData, one per form: count and each.
    int GetWarningCount() const;
    bool GetWarning(int i, MIFReadMessage& message) const;
    // The objects skipped since LoadData; why (with the object's line) for
    // the first 10000 of them.
    long long GetSkippedCount() const;
    bool GetSkipped(int i, MIFReadMessage& message) const;
    // Why the reading stopped, in the user's words, with the line and column
    // of the fault: a header or object that does not parse, or a .MID that
    // cannot be opened. False when nothing stopped it. Valid until the next
    // call of the reader.
    bool GetErrorMessage(MIFReadMessage& message) const;

    // The header's type of column i (0-based, as GetColumnInfo); false when
    // out of range. LargeInt, Time and DateTime columns (tolerant reading)
    // show themselves to hosts as Decimal(20,0), Char(12) and Char(23).
    bool GetColumnType(int i, mifdriver::ColumnType& type) const;
    // The LargeInt value of column `column` in the current table's current
    // row as the .MID holds it (hosts get a double); false as GetFloatAsRead.
    bool GetLargeIntAsRead(int column, long long& value) const;
    // The Time or DateTime value of column `column` in the current row (hosts
    // get its ISO 8601 text); false also when the field holds no time.
    bool GetTimeAsRead(int column, mifdriver::DateTime& value) const;
    // The current object when it is a Collection (tolerant reading): all its
    // parts, in file order, as members of a Collection geometry, with each
    // part's clauses in style.members. Hosts get one entity of its parts
    // (its regions, else its lines, else its points). False for other objects.
    bool GetCurrentCollection(mifdriver::Geometry& geometry, mifdriver::Style& style) const;
    // The CoordSys clause's numbers as written (tolerant reading keeps the
    // decimals and the parameters after the unit name; otherwise the
    // integers); false when not loaded.
    bool GetCoordSysAsRead(MIFCoordSysAsRead& coordsys) const;
    // The four Transform numbers as written; false when there is none.
    bool GetTransformAsRead(std::vector<std::string>& numbers) const;

  protected:
    // Helpers answer 1 for success and 0 for failure. They may throw (a stop
    // of the runtime, std::bad_alloc); the public operations catch it.
    MIFDRIVER_LOCAL int MR_Init(const char* mifPath, const char* midPath);
    MIFDRIVER_LOCAL int MR_OpenMIF(const char* path);
    MIFDRIVER_LOCAL int MR_OpenMID(const char* path);
    MIFDRIVER_LOCAL void MR_CloseMIF();
    MIFDRIVER_LOCAL void MR_CloseMID();
    MIFDRIVER_LOCAL int MR_NextMIF();
    MIFDRIVER_LOCAL int MR_NextMID();
    MIFDRIVER_LOCAL void MR_UpdateExtents(const mif_obj* obj);
    MIFDRIVER_LOCAL void MR_UpdExt(const mif_pt* pt);
    MIFDRIVER_LOCAL void MR_UpdExtPl(mif_pl* const* sects);
    MIFDRIVER_LOCAL void MR_UpdExtPi(mif_pt* const* pts);
    MIFDRIVER_LOCAL int MR_CreateObject(mif_obj* obj);
    MIFDRIVER_LOCAL int MR_OpenKey(const char* midPath);
    MIFDRIVER_LOCAL void MR_CloseKey();
    // The key text of the key table's current row; null when there is none.
    MIFDRIVER_LOCAL const char* MR_GetKey();
    MIFDRIVER_LOCAL const char* MR_GetKeyVal(const std::list<const CFgnTblData*>* row);
    // A .MID source over path with the header's delimiter and column count;
    // null when path cannot be opened as a file (a directory cannot).
    MIFDRIVER_LOCAL mid_src* MR_OpenMidSource(const char* path);
    // After an object failed to parse, with skipping on: records why, drops
    // its .MID row, goes on at the next object; the next object or null.
    MIFDRIVER_LOCAL mif_obj* MR_SkipBroken();
    // Keeps a copy of the open source's error message (or text) as the reason
    // the reading stopped.
    MIFDRIVER_LOCAL void MR_KeepError(const char* text);
    // LoadData's start: the reading settings of this load, and no messages yet.
    MIFDRIVER_LOCAL void MR_StartLoad();
    // A byte order mark was dropped from the .MID: a warning unless its Charset is UTF-8.
    MIFDRIVER_LOCAL void MR_NoteMidBom();

    int m_bLoaded;
    char* m_pszMifPath;
    char* m_pszMidPath;
    mif_src* m_pMifSrc;
    mid_src* m_pMidSrc;
    int m_bObjDone;
    int m_bTblDone;
    int m_bHdrBounds;
    int m_bFirstPt;
    int m_bExtComplete;
    double m_dMinX, m_dMaxX, m_dMinY, m_dMaxY;
    mif_hdr* m_pHdr;
    mif_obj* m_pCurObj;
    CFgnEntity* m_pCurEntity;
    MIFTbl* m_pTbl;
    int m_nNextKey;
    int m_nKeyClmn;
    int m_nKeyType;
    mid_src* m_pKeySrc;
    MIFTbl* m_pKeyTbl;
    MIFReadIni* m_pIni; // owned; built from the settings path
    MIFErr m_Err;
    int m_nErrCode, m_nErrOffset, m_nErrLine;
    int m_bBroken;    // construction ran out of memory: LoadData fails
    char m_szKey[64]; // the key text handed to an entity constructor

  private:
    friend CFgnReader* ::mifdriver_reader_create(const char*, const char*, const char*);
};

#endif
