// Internal header: the attribute table of one MIF/MID pair.
//
// MIFTbl lives in one of two modes, fixed at construction:
// - Read mode (m_bReadOnly FgnTrue): columns from a parsed header, rows read
//   one at a time from an open .MID source and typed by their columns. When
//   no header column is named MAPKEY (in any case) the table puts a
//   generated Integer column "MAPKEY" first, holding 1, 2, 3, ... in file
//   order (numbering restarts at RewindRow), so row n links to object n.
//   A line with fewer fields than columns ends the rows, like end of file.
// - Write mode: the host adds columns, then rows field by field; the writer
//   then has the table print its header lines and its .MID rows
//   (table_output.cpp).
// Operations of the other mode are refused: FgnErrReadOnly on a read table,
// FgnErrFailed on a write table for the row-stepping operations.
//
// Names (columns, layers, field-setter column names) are compared without
// regard to case, character by character in the code page of the process's
// LC_CTYPE (platform/codepage.h).
//
// Nothing the host can call throws: allocation failures and fatal stops of
// the runtime turn into FgnErrFailed (getters: null or 0 with FgnErrFailed).
// The write-mode .MID stream uses the classic locale, and every number is
// formatted without regard to the host's locale.
//
// Choices where the format leaves freedom:
// - A field setting without an open row (before the first AddRow or after
//   UpdateRow) fails with FgnErrFailed, after the name and type checks.
// - A header column whose type is none of the seven is skipped (its field in
//   each line is passed over).
// - RewindRow on a table without a source fails with FgnErrFailed and leaves
//   the table as it was (the rows stay done).
// - A read row whose source yields fewer strings than the header has columns
//   ends the rows, as a short line does.
// - A committed row without a value in the key column has the empty key text.
// - A key-only row (no committed row matches an entity's key) holds the key
//   converted to the key column's type: the text itself for Char; for Date a
//   key of eight digits (the stored form) as that date, anything else the
//   empty date; for Smallint, Integer, Float and Decimal the key read as a
//   number the way .MID fields are read (no number: 0).
// - Float and Decimal key texts are kept whole up to the column's width,
//   however wide: no key is cut to a fixed room.
// - Integer values keep 32 bits (SetInt4Field keeps the low 32 bits of a
//   wider long).
#ifndef MIFDRIVER_TABLE_TABLE_H
#define MIFDRIVER_TABLE_TABLE_H

#include "common/owned_text.h"
#include "mifdriver/fgn_entity.h"
#include "mifdriver/fgn_table.h"
#include "parser/records.h"

#include <fstream>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct mid_src;

// Compares two key texts byte by byte, ASCII letters without regard to case
// (no locale involved); null counts as "". < 0, 0 or > 0. The writer sorts
// its entities with this before MT_SaveRows.
int MIFKeyCompare(const char* a, const char* b);

// The key text the writer matches a row by, for the key column's value (of
// type, width and decimals); "" for no value. May throw std::bad_alloc.
std::string MIFKeyText(const CFgnTblData* value, TFgnClmnType type, short width, short decimals);

class MIFTbl : public CFgnTbl {
  public:
    // Read mode over midSource (a mid_src_t* opened with the header's
    // delimiter and column count; not owned, may be null: no rows). Reads the
    // first row at once; when that read fails (a fatal stop of the runtime,
    // no memory) the table simply has no rows. hdr may be null (no columns
    // but the generated key). Throws std::bad_alloc when the columns cannot
    // be built; nothing leaks then.
    MIFTbl(mif_hdr_t* hdr, void* midSource);
    // Write mode. A non-null name is copied and the file of that name is
    // opened at once for writing (truncated); whether that worked shows when
    // rows are printed. Null: no name and no file. allLayers FgnTrue: the
    // table serves every layer. Throws std::bad_alloc when the name cannot be
    // copied.
    MIFTbl(const char* name, TFgnBool allLayers);
    ~MIFTbl() override;
    MIFTbl(const MIFTbl&) = delete;
    MIFTbl& operator=(const MIFTbl&) = delete;

    // Write: records layer (copied) unless the table serves all layers or
    // knows it already; FgnErrNone (FgnErrFailed for a null layer or no
    // memory). Read: FgnErrNone, nothing kept.
    TFgnFmtErr LinkLayer(const char* layer) override;
    // The column adds. Read: FgnErrReadOnly. Write: FgnErrFailed after the
    // first AddRow and for a null, empty or already used name; else the
    // column is appended (width and decimals unchecked), FgnErrNone.
    TFgnFmtErr AddClmnChar(const char* name, TFgnBool key, TFgnBool indexed, short width) override;
    TFgnFmtErr AddClmnDbl(const char* name, TFgnBool key, TFgnBool indexed, short width,
                          short decimals) override;
    TFgnFmtErr AddClmnDte(const char* name, TFgnBool key, TFgnBool indexed) override;
    TFgnFmtErr AddClmnFloat(const char* name, TFgnBool key, TFgnBool indexed, short width,
                            short decimals) override;
    TFgnFmtErr AddClmnInt2(const char* name, TFgnBool key, TFgnBool indexed) override;
    TFgnFmtErr AddClmnInt4(const char* name, TFgnBool key, TFgnBool indexed) override;
    TFgnFmtErr AddClmnLgcl(const char* name, TFgnBool key, TFgnBool indexed) override;
    // Read: FgnErrReadOnly. Write: FgnErrFailed without columns or while a
    // row is open (columns are frozen from the first call on, even when it
    // fails); else opens an empty row, FgnErrNone.
    TFgnFmtErr AddRow() override;
    // Read: FgnTrue once the rows are exhausted. Write: FgnTrue. FgnErrNone.
    TFgnBool DoneRow(TFgnFmtErr& err) override;
    // The columns in order (read: the generated key first, if any), FgnErrNone.
    const std::list<const CFgnTblClmn*>* GetColumns(TFgnFmtErr& err) const override;
    // Read: the current row, one value per column in column order (empty
    // after the last row), FgnErrNone. Write: null, FgnErrFailed.
    const std::list<const CFgnTblData*>* GetCurrentRow(TFgnFmtErr& err) const override;
    // Write, not serving all layers: the layer names, FgnErrNone. Otherwise
    // null, FgnErrAllLayers.
    const std::list<const char*>* GetLayers(TFgnFmtErr& err) const override;
    // The name (may be null in write mode), FgnErrNone.
    const char* GetName(TFgnFmtErr& err) const override;
    // Read: back to the first row (numbering restarts at 1), FgnErrNone;
    // FgnErrFailed when the source cannot be rewound. Write: FgnErrFailed.
    TFgnFmtErr RewindRow() override;
    // Read: the next row becomes current (none after the last), FgnErrNone;
    // FgnErrFailed when reading hit a fatal stop or ran out of memory (the
    // rows then end). Write: FgnErrFailed.
    TFgnFmtErr StepRow() override;
    // Read: FgnErrReadOnly. Write: FgnErrFailed without an open row; else
    // the row is committed, FgnErrNone.
    TFgnFmtErr UpdateRow() override;
    // The field setters. Read: FgnErrReadOnly. Write: FgnErrFailed for a
    // null or empty column name, no column of that name, a column of another
    // type, no open row, and a null text (Char, Date); else the value
    // replaces the one set before for that column, FgnErrNone (an unreadable
    // date is stored as the empty date and still gives FgnErrNone).
    TFgnFmtErr SetInt2Field(const char* column, short value) override;
    TFgnFmtErr SetInt4Field(const char* column, long value) override;
    TFgnFmtErr SetFloatField(const char* column, float value) override;
    TFgnFmtErr SetDblField(const char* column, double value) override;
    TFgnFmtErr SetCharField(const char* column, const char* value) override;
    TFgnFmtErr SetDteField(const char* column, const char* value) override;
    TFgnFmtErr SetLgclField(const char* column, char value) override;

    // Read: the Float value of header column `field` (0-based) in the current
    // row as the .MID holds it; false for another column type, a column the
    // table has not, no current row or a write table.
    bool MT_GetFloatAsRead(int field, double& value) const;

    // ---- output, for the writer (table_output.cpp); none of these throws.
    // A read table answers FgnErrReadOnly to each.

    // Prints nothing (no Unique clause is written); FgnErrNone.
    TFgnFmtErr MT_PrintUnique(std::ostream& out);
    // The "Index p,q" line of the indexed printed columns (numbered in
    // printing order, the hidden MAPKEY column skipped); nothing when none is
    // indexed. FgnErrFailed when out is or becomes failed.
    TFgnFmtErr MT_PrintIndex(std::ostream& out);
    // "Columns n" and one line per printed column: tab, printed name, blank,
    // type text. FgnErrFailed for no columns or a failed stream;
    // FgnErrBadClmnType for a column of an unknown type.
    TFgnFmtErr MT_PrintTableStructure(std::ostream& out);
    // One .MID line per entity (entities sorted with MIFKeyCompare by their
    // keys), into the table's own file: the committed row whose key column
    // text equals the entity's key, else a row holding only the key.
    // FgnErrFailed, with nothing written, without a key column or with a
    // Logical one; FgnErrFailed for a null entity, count > 0 with null
    // entities or a failed stream; the codes of MT_PrintRow.
    TFgnFmtErr MT_SaveRows(CFgnEntity** entities, int count);
    // Why the last MT_SaveRows failed when it can say more than its code
    // (a Float or Decimal value that is not a finite number), else "".
    const std::string& MT_Problem() const { return m_sProblem; }

  protected:
    // Position of the hidden MAPKEY column of a write table, -1 for none
    // (read tables, and tables of fewer than two columns).
    int findMagicCol();
    // Rebuilds m_FixedNames: every column name made safe (ASCII letters and
    // digits, letters of a single-byte code page, multibyte characters and
    // single-byte katakana kept, anything else "_"), at most 31 characters,
    // unique without regard to case.
    void MT_FixColumnNames();
    // 1 when candidate equals one of the first count printed names without
    // regard to case, else 0.
    int MT_MatchColumn(char* candidate, int count);
    // One .MID line of row (one entry per column, null entries and a null row
    // print empty) into the table's own file, opened now if it is not open
    // yet; out is not used. FgnErrNoFileName without a name, FgnErrBadState
    // when the file cannot be opened, FgnErrFailed for a failed stream, a
    // value of an unknown type or a non-finite Float or Decimal value (which
    // would read back as 0; m_sProblem then names its column).
    TFgnFmtErr MT_PrintRow(std::ostream& out, CFgnTblData** row);

    // The column for column index of hdr by its type; null for an unknown
    // type or a missing record. Throws std::bad_alloc.
    CFgnTblClmn* MT_CreateClmn(int index, mif_hdr_t* hdr);
    // The value of column's type from the text of one .MID field; null for a
    // column of another type. Throws std::bad_alloc.
    CFgnTblData* MT_CreateData(char* text, const CFgnTblClmn* column);
    // Read: replaces the current row by the next row of the source, or ends
    // the rows. May throw (std::bad_alloc, a runtime stop); the rows are then
    // ended and the current row is empty.
    void MT_NextRow();
    // Destroys the values of the current row.
    void MT_FreeRow();
    // The checks of the column adds: FgnErrReadOnly, FgnErrFailed or FgnErrNone.
    TFgnFmtErr MT_AddIsValid(const char* name);
    // The checks of the field setters; on FgnErrNone position is the column's
    // 0-based position.
    TFgnFmtErr MT_FldIsValid(const char* name, TFgnClmnType type, int& position);

  private:
    // The column adds after their checks: builds the column of type from the
    // host values and appends it.
    TFgnFmtErr MT_AppendClmn(const char* name, TFgnClmnType type, TFgnBool key, TFgnBool indexed,
                             short width, short decimals);
    // Stores value at the column named name of the open row after the checks
    // of the setters; takes ownership of value in every case.
    TFgnFmtErr MT_SetField(const char* name, TFgnClmnType type, CFgnTblData* value);
    // Destroys the values of row (count entries) and the array.
    static void MT_FreeValues(CFgnTblData** row, size_t count);
    // The key text of row for the key column at position key (see table_output.cpp).
    std::string MT_KeyText(CFgnTblData** row, int key, TFgnClmnType type, short width,
                           short decimals) const;
    // A value of the key column's type holding key, for a key-only row.
    CFgnTblData* MT_KeyOnlyValue(const char* key, TFgnClmnType type);

    mid_src* m_pSrc;                        // read: the .MID source, not owned
    std::unique_ptr<char[]> m_OutBuffer;    // write: m_Out's buffer, outlives it
    std::ofstream m_Out;                    // write: the .MID file, classic locale
    int m_bRowsDone;                        // read: 1 once the rows are exhausted; write: always 1
    mifdriver::OwnedText m_pszName;         // may be null in write mode
    std::list<const CFgnTblClmn*> m_Clmns;  // owned columns, in order
    std::list<const CFgnTblData*> m_CurRow; // read: the current row's owned values
    std::list<CFgnTblData**> m_Rows;        // write: committed rows, new[] arrays of m_Clmns.size()
    CFgnTblData** m_pNewRow;                // write: the open row, or null
    int m_bRowsStarted;                     // write: 1 after the first AddRow
    int m_bRowOpen;                         // write: 1 between AddRow and UpdateRow
    int m_nRowNum;                          // read: the generated key of the next row
    int m_bGenKey;                          // read: 1 when the table generated MAPKEY
    std::vector<std::string> m_FixedNames;  // the printed column names, in column order
    int m_bAllLayers;                       // 1 when the table serves every layer
    std::list<const char*> m_Layers;        // write: owned layer names (new[])
    int m_nMagicClmn;                       // cached findMagicCol answer
    int m_bMagicValid;                      // 1 while m_nMagicClmn is up to date
    std::vector<int> m_SrcField;            // read: the field of each header column, in order
    std::string m_sProblem;                 // write: see MT_Problem
};

#endif
