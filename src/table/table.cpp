// The attribute table in its two modes: read-mode rows over a .MID source,
// and the write-mode columns, rows and field settings.
#include "table/table.h"
#include "common/text.h"

#include "interface/call_guard.h"
#include "parser/mid.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "table/columns.h"
#include "table/field_values.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <locale>
#include <memory>

using mifdriver::guarded_call;
using mifdriver::guarded_get;
namespace cp = mifdriver::platform;

namespace {

using mifdriver::text_copy;

// Columns are created non-const; the list hands them out as const.
CFgnTblClmn* mutable_clmn(const CFgnTblClmn* c) {
    return const_cast<CFgnTblClmn*>(c);
}

// Hands a row from mid_next_row back to mid_free_row when the holding unique_ptr goes out of
// scope, so MT_NextRow frees it on each return and on an exception.
struct row_deleter {
    void operator()(char** row) const { mid_free_row(row); }
};

} // namespace

// ---- construction

MIFTbl::MIFTbl(mif_hdr_t* hdr, void* midSource)
    : m_pSrc(static_cast<mid_src*>(midSource)), m_bRowsDone(0), m_pNewRow(nullptr),
      m_bRowsStarted(0), m_bRowOpen(0), m_nRowNum(1), m_bGenKey(0), m_bAllLayers(1),
      m_nMagicClmn(-1), m_bMagicValid(0) {
    // Read mode is set before anything else because MT_NextRow does nothing unless m_bReadOnly is
    // FgnTrue.
    m_bReadOnly = FgnTrue;
    try {
        m_pszName.assign(hdr != nullptr ? hdr->name : nullptr);
        // A null header, or one without a column array, counts as zero columns, so the table still
        // gets the generated key column and nothing else.
        int ncols = hdr != nullptr && hdr->cols != nullptr ? hdr->ncols : 0;
        bool haveKey = false;
        for (int i = 0; i < ncols; ++i) {
            std::unique_ptr<CFgnTblClmn> column(MT_CreateClmn(i, hdr));
            // The column stays in the unique_ptr until both lists have taken it; if a push_back
            // throws, it is deleted here and the catch below deletes the columns already listed.
            if (!column) continue; // a type the header grammar never gives
            TFgnFmtErr err = FgnErrNone;
            if (column->GetKey(err) == FgnTrue) haveKey = true;
            // m_SrcField keeps the header index of each kept column, so a skipped column does not
            // shift the fields read: with header columns 0, 1 and 2 and column 1 skipped, it holds
            // {0, 2}, and MT_NextRow reads fields 0 and 2 of each row.
            m_SrcField.push_back(i);
            m_Clmns.push_back(column.get());
            column.release();
        }
        // With no key among the header columns, an Integer MAPKEY column goes first; m_bGenKey
        // makes MT_NextRow fill it with the row number and makes MT_GetFloatAsRead count one
        // position past it.
        if (!haveKey) {
            std::unique_ptr<CFgnTblClmn> key(new MIFClmnInt4("MAPKEY", FgnTrue, FgnFalse));
            m_Clmns.push_front(key.get());
            key.release();
            m_bGenKey = 1;
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so the listed columns are deleted
        // here; m_Clmns holds only released pointers, so each is deleted once.
        for (const CFgnTblClmn* c : m_Clmns) delete c;
        throw;
    }
    m_nRowNum = 1;
    // A failed first read leaves a table without rows, as StepRow would.
    guarded_call([this] {
        MT_NextRow();
        return FgnErrNone;
    });
}

MIFTbl::MIFTbl(const char* name, TFgnBool allLayers)
    : m_pSrc(nullptr), m_bRowsDone(1), m_pszName(name), m_pNewRow(nullptr), m_bRowsStarted(0),
      m_bRowOpen(0), m_nRowNum(1), m_bGenKey(0), m_bAllLayers(allLayers == FgnTrue ? 1 : 0),
      m_nMagicClmn(-1), m_bMagicValid(0) {
    m_bReadOnly = FgnFalse;
    // The classic locale keeps the host's locale out of the numbers written, so a decimal point
    // stays '.' and no digit grouping is added.
    m_Out.imbue(std::locale::classic());
    // An existing FIFO or device is left alone (the save then fails): opening
    // a FIFO for writing would wait for a reader.
    const char* path = m_pszName.get();
    // With a null name no file is opened and m_Out stays closed.
    if (path != nullptr && !mifdriver::platform::IsNonRegularFile(path))
        mifdriver::platform::OpenOutputFile(m_Out, path);
}

MIFTbl::~MIFTbl() {
    // Each row array was sized to m_Clmns.size() when AddRow made it, and columns cannot be added
    // once AddRow has set m_bRowsStarted, so this count matches every array.
    MT_FreeValues(m_pNewRow, m_Clmns.size());
    for (CFgnTblData** row : m_Rows) MT_FreeValues(row, m_Clmns.size());
    for (const CFgnTblClmn* c : m_Clmns) delete c;
    MT_FreeRow();
    if (m_Out.is_open()) m_Out.close();
    for (const char* layer : m_Layers) delete[] layer;
}

void MIFTbl::MT_FreeValues(CFgnTblData** row, size_t count) {
    if (row == nullptr) return;
    // Fields never set are still null, and deleting null does nothing.
    for (size_t i = 0; i < count; ++i) delete row[i];
    delete[] row;
}

CFgnTblClmn* MIFTbl::MT_CreateClmn(int index, mif_hdr_t* hdr) {
    if (hdr == nullptr || hdr->cols == nullptr || index < 0 || index >= hdr->ncols ||
        hdr->cols[index] == nullptr)
        return nullptr;
    // The seven base header types map to the seven column classes; any other type gives null, and
    // the read constructor skips that column.
    switch (hdr->cols[index]->type) {
    case MIF_COL_CHAR:
        return new MIFClmnChar(index, hdr);
    case MIF_COL_INTEGER:
        return new MIFClmnInt4(index, hdr);
    case MIF_COL_SMALLINT:
        return new MIFClmnInt2(index, hdr);
    case MIF_COL_DECIMAL:
        return new MIFClmnDbl(index, hdr);
    case MIF_COL_FLOAT:
        return new MIFClmnFloat(index, hdr);
    case MIF_COL_DATE:
        return new MIFClmnDte(index, hdr);
    case MIF_COL_LOGICAL:
        return new MIFClmnLgcl(index, hdr);
    default:
        return nullptr;
    }
}

CFgnTblData* MIFTbl::MT_CreateData(char* text, const CFgnTblClmn* column) {
    if (column == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    // The value class follows the column's interface type; a type outside the switch gives a null
    // entry in the row.
    switch (mutable_clmn(column)->GetType(err)) {
    case FgnClmnInt2:
        return new MIFDataInt2(static_cast<const char*>(text));
    case FgnClmnInt4:
        return new MIFDataInt4(static_cast<const char*>(text));
    case FgnClmnFloat:
        return new MIFDataFloat(static_cast<const char*>(text));
    case FgnClmnDbl:
        return new MIFDataDbl(static_cast<const char*>(text));
    case FgnClmnDte:
        return new MIFDataDte(static_cast<const char*>(text));
    case FgnClmnChar:
        return new MIFDataChar(static_cast<const char*>(text));
    case FgnClmnLgcl:
        return new MIFDataLgcl(static_cast<const char*>(text));
    }
    return nullptr;
}

// ---- read-mode rows

void MIFTbl::MT_FreeRow() {
    for (const CFgnTblData* value : m_CurRow) delete value;
    m_CurRow.clear();
}

void MIFTbl::MT_NextRow() {
    // Once the rows are done, or in write mode, the call leaves the current row untouched; at the
    // end of the source the row list is already empty.
    if (m_bReadOnly != FgnTrue || m_bRowsDone == 1) return;
    MT_FreeRow();
    try {
        std::unique_ptr<char*, row_deleter> row(mid_next_row(m_pSrc));
        if (!row) {
            m_bRowsDone = 1;
            return;
        }
        size_t nstrings = 0;
        while (row.get()[nstrings] != nullptr) ++nstrings;
        auto column = m_Clmns.begin();
        if (m_bGenKey == 1) {
            m_CurRow.push_back(nullptr); // room first, so push_back cannot leak the value
            m_CurRow.back() = new MIFDataInt4(m_nRowNum);
            if (m_nRowNum < INT_MAX) ++m_nRowNum; // a file that long repeats its last key
            ++column;
        }
        // The columns after any generated key match m_SrcField one to one and in order, so column
        // advances together with field.
        for (int field : m_SrcField) {
            // A short row is discarded whole and reading stops there, so no row is handed out with
            // missing values.
            if (static_cast<size_t>(field) >= nstrings) {
                // The source splits fewer fields than the header has columns.
                MT_FreeRow();
                m_bRowsDone = 1;
                return;
            }
            m_CurRow.push_back(nullptr);
            // The value is built from the text before row_deleter frees the source row at the end
            // of the try block.
            m_CurRow.back() = MT_CreateData(row.get()[field], *column);
            ++column;
        }
    } catch (...) {
        // An exception while building values, such as running out of memory, empties the row and
        // ends the rows before it passes on to the caller's guarded_call.
        MT_FreeRow();
        m_bRowsDone = 1;
        throw;
    }
}

TFgnBool MIFTbl::DoneRow(TFgnFmtErr& err) {
    err = FgnErrNone;
    if (m_bReadOnly != FgnTrue) return FgnTrue;
    return m_bRowsDone == 1 ? FgnTrue : FgnFalse;
}

// In read mode the answer is FgnErrNone even past the last row; only DoneRow tells the end.
TFgnFmtErr MIFTbl::StepRow() {
    if (m_bReadOnly != FgnTrue) return FgnErrFailed;
    return guarded_call([this] {
        MT_NextRow();
        return FgnErrNone;
    });
}

TFgnFmtErr MIFTbl::RewindRow() {
    if (m_bReadOnly != FgnTrue) return FgnErrFailed;
    return guarded_call([this] {
        // When the source cannot rewind, the row, the row counter and the done flag stay as they
        // were.
        if (m_pSrc == nullptr || mid_rewind(m_pSrc) == 0) return FgnErrFailed;
        // The done flag is cleared before reading, because MT_NextRow returns at once while it is
        // set; the generated keys restart at 1.
        m_bRowsDone = 0;
        m_nRowNum = 1;
        MT_NextRow();
        return FgnErrNone;
    });
}

// The field is a header column index, located in the current row by its place in m_SrcField: with
// m_bGenKey set and m_SrcField {0, 2}, field 2 sits at index 1, plus 1 for the key, so at position
// 2.
bool MIFTbl::MT_GetFloatAsRead(int field, double& value) const {
    if (m_bReadOnly != FgnTrue) return false;
    auto source = std::find(m_SrcField.begin(), m_SrcField.end(), field);
    if (source == m_SrcField.end()) return false;
    size_t position = static_cast<size_t>(source - m_SrcField.begin()) + (m_bGenKey ? 1 : 0);
    // The row is empty after the last row, and a short list also returns false.
    if (position >= m_CurRow.size()) return false;
    auto at = m_CurRow.begin();
    std::advance(at, static_cast<long>(position));
    const auto* data = dynamic_cast<const MIFDataFloat*>(*at);
    if (data == nullptr) return false;
    value = data->GetAsRead();
    return true;
}

// The list object lasts as long as the table, but its values are deleted by the next StepRow or
// RewindRow.
const std::list<const CFgnTblData*>* MIFTbl::GetCurrentRow(TFgnFmtErr& err) const {
    if (m_bReadOnly != FgnTrue) {
        err = FgnErrFailed;
        return nullptr;
    }
    err = FgnErrNone;
    return &m_CurRow;
}

// ---- both modes

const std::list<const CFgnTblClmn*>* MIFTbl::GetColumns(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return &m_Clmns;
}

const char* MIFTbl::GetName(TFgnFmtErr& err) const {
    err = FgnErrNone;
    return m_pszName.get();
}

const std::list<const char*>* MIFTbl::GetLayers(TFgnFmtErr& err) const {
    // Read tables and tables made for all layers answer FgnErrAllLayers with no list.
    if (m_bReadOnly == FgnTrue || m_bAllLayers == 1) {
        err = FgnErrAllLayers;
        return nullptr;
    }
    err = FgnErrNone;
    return &m_Layers;
}

// ---- write mode

TFgnFmtErr MIFTbl::LinkLayer(const char* layer) {
    // Read tables and tables made for all layers accept any layer without keeping it.
    if (m_bReadOnly == FgnTrue || m_bAllLayers == 1) return FgnErrNone;
    if (layer == nullptr) return FgnErrFailed;
    return guarded_call([this, layer] {
        cp::CodePage page = cp::ActiveCodePage();
        for (const char* known : m_Layers)
            if (cp::CompareNoCase(page, known, layer) == 0) return FgnErrNone;
        std::unique_ptr<char[]> copy(text_copy(layer));
        m_Layers.push_back(copy.get());
        copy.release();
        return FgnErrNone;
    });
}

TFgnFmtErr MIFTbl::MT_AddIsValid(const char* name) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    // Columns are frozen once rows start, because each row array is sized by the column count;
    // names must be non-empty and unique regardless of case.
    if (m_bRowsStarted == 1 || name == nullptr || *name == 0) return FgnErrFailed;
    cp::CodePage page = cp::ActiveCodePage();
    TFgnFmtErr err = FgnErrNone;
    for (const CFgnTblClmn* c : m_Clmns) {
        const char* existing = c->GetName(err);
        if (existing != nullptr && cp::CompareNoCase(page, existing, name) == 0)
            return FgnErrFailed;
    }
    return FgnErrNone;
}

TFgnFmtErr MIFTbl::MT_AppendClmn(const char* name, TFgnClmnType type, TFgnBool key,
                                 TFgnBool indexed, short width, short decimals) {
    TFgnFmtErr err = MT_AddIsValid(name);
    if (err != FgnErrNone) return err;
    return guarded_call([&] {
        std::unique_ptr<CFgnTblClmn> column;
        switch (type) {
        case FgnClmnChar:
            column.reset(new MIFClmnChar(name, width, key, indexed));
            break;
        case FgnClmnDbl:
            column.reset(new MIFClmnDbl(name, width, decimals, key, indexed));
            break;
        case FgnClmnFloat:
            column.reset(new MIFClmnFloat(name, width, decimals, key, indexed));
            break;
        case FgnClmnDte:
            column.reset(new MIFClmnDte(name, key, indexed));
            break;
        case FgnClmnInt2:
            column.reset(new MIFClmnInt2(name, key, indexed));
            break;
        case FgnClmnInt4:
            column.reset(new MIFClmnInt4(name, key, indexed));
            break;
        case FgnClmnLgcl:
            column.reset(new MIFClmnLgcl(name, key, indexed));
            break;
        }
        // A type outside the seven cases builds no column and fails.
        if (!column) return FgnErrFailed;
        m_Clmns.push_back(column.get());
        column.release();
        // Every change of the column list clears m_bMagicValid.
        m_bMagicValid = 0;
        return FgnErrNone;
    });
}

TFgnFmtErr MIFTbl::AddClmnChar(const char* name, TFgnBool key, TFgnBool indexed, short width) {
    return MT_AppendClmn(name, FgnClmnChar, key, indexed, width, 0);
}

TFgnFmtErr MIFTbl::AddClmnDbl(const char* name, TFgnBool key, TFgnBool indexed, short width,
                              short decimals) {
    return MT_AppendClmn(name, FgnClmnDbl, key, indexed, width, decimals);
}

// Types without width or decimals pass 0 for both; MT_AppendClmn hands those values only to Char,
// Decimal and Float columns.
TFgnFmtErr MIFTbl::AddClmnDte(const char* name, TFgnBool key, TFgnBool indexed) {
    return MT_AppendClmn(name, FgnClmnDte, key, indexed, 0, 0);
}

TFgnFmtErr MIFTbl::AddClmnFloat(const char* name, TFgnBool key, TFgnBool indexed, short width,
                                short decimals) {
    return MT_AppendClmn(name, FgnClmnFloat, key, indexed, width, decimals);
}

TFgnFmtErr MIFTbl::AddClmnInt2(const char* name, TFgnBool key, TFgnBool indexed) {
    return MT_AppendClmn(name, FgnClmnInt2, key, indexed, 0, 0);
}

TFgnFmtErr MIFTbl::AddClmnInt4(const char* name, TFgnBool key, TFgnBool indexed) {
    return MT_AppendClmn(name, FgnClmnInt4, key, indexed, 0, 0);
}

TFgnFmtErr MIFTbl::AddClmnLgcl(const char* name, TFgnBool key, TFgnBool indexed) {
    return MT_AppendClmn(name, FgnClmnLgcl, key, indexed, 0, 0);
}

TFgnFmtErr MIFTbl::AddRow() {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    if (m_Clmns.empty()) return FgnErrFailed;
    // Rows count as started before the open-row check and the allocation, so even a failed AddRow
    // freezes the columns; an empty table does not.
    m_bRowsStarted = 1;
    if (m_bRowOpen == 1) return FgnErrFailed;
    auto* row = new (std::nothrow) CFgnTblData*[m_Clmns.size()];
    if (row == nullptr) return FgnErrFailed;
    // Fields the caller never sets stay null in the stored row.
    for (size_t i = 0; i < m_Clmns.size(); ++i) row[i] = nullptr;
    m_pNewRow = row;
    m_bRowOpen = 1;
    return FgnErrNone;
}

TFgnFmtErr MIFTbl::UpdateRow() {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    if (m_bRowOpen != 1 || m_pNewRow == nullptr) return FgnErrFailed;
    TFgnFmtErr err = guarded_call([this] {
        m_Rows.push_back(m_pNewRow);
        return FgnErrNone;
    });
    // If the row cannot be stored, it stays open and still owned here, so the caller may retry
    // UpdateRow.
    if (err != FgnErrNone) return err; // the row stays open
    m_pNewRow = nullptr;
    m_bRowOpen = 0;
    return FgnErrNone;
}

TFgnFmtErr MIFTbl::MT_FldIsValid(const char* name, TFgnClmnType type, int& position) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    if (name == nullptr || *name == 0) return FgnErrFailed;
    cp::CodePage page = cp::ActiveCodePage();
    int i = 0;
    for (const CFgnTblClmn* c : m_Clmns) {
        TFgnFmtErr err = FgnErrNone;
        const char* existing = c->GetName(err);
        // MT_AddIsValid keeps names unique regardless of case, so at most one column matches; its
        // type must equal the requested type exactly.
        if (existing != nullptr && cp::CompareNoCase(page, existing, name) == 0) {
            if (mutable_clmn(c)->GetType(err) != type) return FgnErrFailed;
            position = i;
            return FgnErrNone;
        }
        ++i;
    }
    return FgnErrFailed;
}

TFgnFmtErr MIFTbl::MT_SetField(const char* name, TFgnClmnType type, CFgnTblData* value) {
    // The value is owned at once, so each failing return below deletes it.
    std::unique_ptr<CFgnTblData> owned(value);
    int position = -1;
    TFgnFmtErr err = MT_FldIsValid(name, type, position);
    if (err != FgnErrNone) return err;
    if (m_bRowOpen != 1 || m_pNewRow == nullptr || !owned) return FgnErrFailed;
    if (position < 0 || static_cast<size_t>(position) >= m_Clmns.size()) return FgnErrFailed;
    // Setting a field twice keeps the last value.
    delete m_pNewRow[position];
    m_pNewRow[position] = owned.release();
    return FgnErrNone;
}

// The setters check the mode before building anything, so a read table
// answers FgnErrReadOnly whatever the value.
TFgnFmtErr MIFTbl::SetInt2Field(const char* column, short value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return guarded_call([&] { return MT_SetField(column, FgnClmnInt2, new MIFDataInt2(value)); });
}

TFgnFmtErr MIFTbl::SetInt4Field(const char* column, long value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return guarded_call([&] {
        std::unique_ptr<MIFDataInt4> data(new MIFDataInt4());
        // SetData keeps the low 32 bits: with a 64-bit long, 4294967297 becomes 1.
        data->SetData(value);
        return MT_SetField(column, FgnClmnInt4, data.release());
    });
}

TFgnFmtErr MIFTbl::SetFloatField(const char* column, float value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return guarded_call([&] { return MT_SetField(column, FgnClmnFloat, new MIFDataFloat(value)); });
}

TFgnFmtErr MIFTbl::SetDblField(const char* column, double value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return guarded_call([&] { return MT_SetField(column, FgnClmnDbl, new MIFDataDbl(value)); });
}

TFgnFmtErr MIFTbl::SetCharField(const char* column, const char* value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return guarded_call([&] {
        int position = -1;
        TFgnFmtErr err = MT_FldIsValid(column, FgnClmnChar, position);
        // The column is looked up before the value is checked, so a wrong name or type gives the
        // lookup's answer; a null value then fails and leaves the field as it was.
        if (err != FgnErrNone) return err;
        if (value == nullptr) return FgnErrFailed;
        return MT_SetField(column, FgnClmnChar, new MIFDataChar(value));
    });
}

TFgnFmtErr MIFTbl::SetDteField(const char* column, const char* value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    return guarded_call([&] {
        int position = -1;
        TFgnFmtErr err = MT_FldIsValid(column, FgnClmnDte, position);
        if (err != FgnErrNone) return err;
        if (value == nullptr) return FgnErrFailed;
        // The date constructor never fails on bad text: "3/7/2021" stores "20210307", while an
        // unreadable text stores the empty text and still answers FgnErrNone.
        return MT_SetField(column, FgnClmnDte, new MIFDataDte(value));
    });
}

TFgnFmtErr MIFTbl::SetLgclField(const char* column, char value) {
    if (m_bReadOnly == FgnTrue) return FgnErrReadOnly;
    // Only 'T' and 't' give true; 'Y' and the number 1 store false.
    return guarded_call([&] { return MT_SetField(column, FgnClmnLgcl, new MIFDataLgcl(value)); });
}
