// The reader's entities and keys.
//
// Each parsed object becomes one entity of the class its kind (and its count
// of sections, polygons or lines) calls for. Its key ties it to a .MID row:
// either the object's number in the section, or the MAPKEY value of the row
// with the same number. For the second scheme the reader keeps its own view
// of the .MID (a second source and table over the same file, opened and
// closed with the others in reader.cpp) that advances exactly once per entity
// built, so the host can step, rewind or drop the table it sees without
// disturbing the keys.
//
// This file calls nothing of reader.cpp; reader.cpp calls into it.
//
// Numbers become key text as "%d" and "%.16g" would print them in the C
// locale, whatever locale the host process has set.
#include "mifdriver/mif_reader.h"

#include "model/arcs.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/simple_entities.h"
#include "parser/records.h"
#include "table/table.h"

#include <charconv>
#include <climits>
#include <new>

namespace {

// Writes value into buffer as "%.16g" in the C locale would; false when it
// does not fit.
bool format_key(double value, char* buffer, size_t size) noexcept {
    std::to_chars_result r =
        std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general, 16);
    if (r.ec != std::errc()) return false;
    *r.ptr = 0;
    return true;
}

bool format_key(int value, char* buffer, size_t size) noexcept {
    std::to_chars_result r = std::to_chars(buffer, buffer + size - 1, value);
    if (r.ec != std::errc()) return false;
    *r.ptr = 0;
    return true;
}

// The value of a field whose interface is Iface; false when the field is of
// another kind or its GetData fails.
template <class Iface, class T>
bool field_value(const CFgnTblData* field, T& out) noexcept {
    const Iface* typed = dynamic_cast<const Iface*>(field);
    if (typed == nullptr) return false;
    TFgnFmtErr err = FgnErrNone;
    out = typed->GetData(err);
    return err == FgnErrNone;
}

// The key text of row: the value of its 1-based column keyClmn of the MIF
// type keyType, numbers formatted into buffer; null when there is none.
const char* key_text(const std::list<const CFgnTblData*>* row, int keyClmn, int keyType,
                     char* buffer, size_t size) noexcept {
    if (row == nullptr || keyClmn <= 0 || static_cast<size_t>(keyClmn) > row->size())
        return nullptr;
    auto at = row->begin();
    for (int i = 1; i < keyClmn; i++) ++at;
    const CFgnTblData* value = *at;
    if (value == nullptr) return nullptr;

    const char* text = nullptr;
    long integer = 0;
    short small = 0;
    float real = 0;
    double number = 0;
    switch (keyType) {
    case MIF_COL_CHAR:
        return field_value<CFgnTblDataChar>(value, text) ? text : nullptr;
    case MIF_COL_DATE:
        return field_value<CFgnTblDataDte>(value, text) ? text : nullptr;
    case MIF_COL_INTEGER:
        if (!field_value<CFgnTblDataInt4>(value, integer)) return nullptr;
        number = static_cast<double>(integer);
        break;
    case MIF_COL_SMALLINT:
        if (!field_value<CFgnTblDataInt2>(value, small)) return nullptr;
        number = small;
        break;
    case MIF_COL_DECIMAL:
        if (!field_value<CFgnTblDataDbl>(value, number)) return nullptr;
        break;
    case MIF_COL_FLOAT:
        if (!field_value<CFgnTblDataFloat>(value, real)) return nullptr;
        number = real;
        break;
    default: // Logical, or anything else: no key
        return nullptr;
    }
    return format_key(number, buffer, size) ? buffer : nullptr;
}

// The entity for obj, or null for a kind the reader does not build.
CFgnEntity* build_entity(const mif_obj_t* obj, const char* key, MIFReadIni* ini) {
    if (obj->type == MIF_OBJ_NONE) return new MIFUnknown(key);
    if (obj->data == nullptr) return nullptr;
    switch (obj->type) {
    case MIF_OBJ_POINT:
        return new MIFPnt(static_cast<const mif_point_t*>(obj->data), key, ini);
    case MIF_OBJ_LINE:
        return new MIFLine(static_cast<const mif_line_t*>(obj->data), key, ini);
    case MIF_OBJ_PLINE: {
        const mif_pline_t* pline = static_cast<const mif_pline_t*>(obj->data);
        if (pline->nsects == 1) return new MIFPline(pline, key, ini);
        return new MIFCPline(pline, key, ini);
    }
    case MIF_OBJ_REGION: {
        const mif_region_t* region = static_cast<const mif_region_t*>(obj->data);
        if (region->npolys == 1) return new MIFPly(region, key, ini);
        return new MIFCPly(region, key, ini);
    }
    case MIF_OBJ_ARC:
        return new MIFArc(static_cast<const mif_arc_t*>(obj->data), key, ini);
    case MIF_OBJ_TEXT: {
        const mif_text_t* text = static_cast<const mif_text_t*>(obj->data);
        if (text->nlines == 1) return new MIFText(text, key, ini);
        return new MIFMText(text, key, ini);
    }
    case MIF_OBJ_RECT:
        return new MIFPly(static_cast<const mif_rect_t*>(obj->data), key, ini);
    case MIF_OBJ_RRECT:
        return new MIFPly(static_cast<const mif_rrect_t*>(obj->data), key, ini);
    case MIF_OBJ_ELLIPSE:
        return new MIFArc(static_cast<const mif_ellipse_t*>(obj->data), key, ini);
    default:
        return nullptr;
    }
}

} // namespace

int MIFReader::MR_CreateObject(mif_obj* obj) {
    if (obj == nullptr) return 0;
    const char* key;
    if (m_nKeyClmn != 0) {
        key = MR_GetKey();
    } else {
        key = format_key(m_nNextKey, m_szKey, sizeof m_szKey) ? m_szKey : nullptr;
        if (m_nNextKey < INT_MAX) ++m_nNextKey; // past that, keys repeat rather than overflow
    }
    if (key == nullptr) return 0;

    // An entity that cannot be built for want of memory is like one without
    // a key: this object fails and the next step moves on.
    CFgnEntity* entity;
    try {
        entity = build_entity(obj, key, m_pIni);
    } catch (const std::bad_alloc&) {
        entity = nullptr;
    }
    if (entity == nullptr) return 0;
    m_pCurEntity = entity;
    if (m_nKeyClmn != 0) m_pKeyTbl->StepRow();
    return 1;
}

const char* MIFReader::MR_GetKey() {
    if (m_pKeyTbl == nullptr) return nullptr;
    TFgnFmtErr err = FgnErrNone;
    TFgnBool done = m_pKeyTbl->DoneRow(err);
    if (err != FgnErrNone || done == FgnTrue) return nullptr;
    const std::list<const CFgnTblData*>* row = m_pKeyTbl->GetCurrentRow(err);
    if (err != FgnErrNone) return nullptr;
    return MR_GetKeyVal(row);
}

const char* MIFReader::MR_GetKeyVal(const std::list<const CFgnTblData*>* row) {
    return key_text(row, m_nKeyClmn, m_nKeyType, m_szKey, sizeof m_szKey);
}

bool MIFReader::GetRowKey(const std::list<const CFgnTblData*>* row, std::string& key) const {
    if (!m_bLoaded || row == nullptr) return false;
    char buffer[sizeof m_szKey];
    const char* text = nullptr;
    if (m_nKeyClmn != 0) {
        text = key_text(row, m_nKeyClmn, m_nKeyType, buffer, sizeof buffer);
    } else if (!row->empty()) {
        // Generated keys: the table's first column holds the object's number.
        text = key_text(row, 1, MIF_COL_INTEGER, buffer, sizeof buffer);
    }
    if (text == nullptr) return false;
    try {
        key = text;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
