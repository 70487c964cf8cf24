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
#include "model/multipoint.h"
#include "model/polylines.h"
#include "model/regions.h"
#include "model/simple_entities.h"
#include "parser/records.h"
#include "table/extended_values.h"
#include "table/table.h"

#include <charconv>
#include <climits>
#include <new>
#include <vector>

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
    case MIF_COL_TIME:
    case MIF_COL_DATETIME:
        return field_value<CFgnTblDataChar>(value, text) ? text : nullptr;
    case MIF_COL_LARGEINT: {
        // Exact: the integer as read, not its double.
        const auto* big = dynamic_cast<const MIFDataLargeInt*>(value);
        if (big == nullptr) return nullptr;
        std::to_chars_result r = std::to_chars(buffer, buffer + size - 1, big->Value());
        if (r.ec != std::errc()) return nullptr;
        *r.ptr = 0;
        return buffer;
    }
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

// A Collection's entity for hosts, which know no such kind: one entity and
// one row per object, as a host that knows no collections would draw and
// measure it. Its regions when it has any (one region, or a compound region
// of all their polygons, with the first region's clauses), else its lines
// (Pline sections and Lines, with the first one's pen), else its points; an
// empty Collection is a place holder. What the entity leaves out reaches
// tools through MIFReader::GetCurrentCollection.
CFgnEntity* build_collection(const mif_collection_t* c, const char* key, MIFReadIni* ini) {
    std::vector<mif_pl_t*> runs;
    const mif_region_t* firstRegion = nullptr;
    for (int k = 0; k < c->nparts; ++k) {
        const mif_obj_t* part = c->parts[k];
        if (part->type != MIF_OBJ_REGION || part->data == nullptr) continue;
        const auto* region = static_cast<const mif_region_t*>(part->data);
        if (firstRegion == nullptr) firstRegion = region;
        for (int p = 0; p < region->npolys; ++p) runs.push_back(region->polys[p]);
    }
    if (firstRegion != nullptr) {
        mif_region_t all = *firstRegion;
        all.npolys = static_cast<int>(runs.size());
        runs.push_back(nullptr);
        all.polys = runs.data();
        if (all.npolys == 1) return new MIFPly(&all, key, ini);
        return new MIFCPly(&all, key, ini);
    }
    // Lines: each a section of its two points. The runs point into ends, which never grows.
    size_t nlines = 0, npoints = 0;
    for (int k = 0; k < c->nparts; ++k) {
        nlines += c->parts[k]->type == MIF_OBJ_LINE;
        npoints += c->parts[k]->type == MIF_OBJ_POINT;
    }
    std::vector<mif_pt_t> ends;
    std::vector<mif_pl_t> lineRuns;
    ends.reserve(2 * nlines);
    lineRuns.reserve(nlines);
    const mif_pline_t* firstPline = nullptr;
    const mif_pen_t* pen = nullptr;
    for (int k = 0; k < c->nparts; ++k) {
        const mif_obj_t* part = c->parts[k];
        if (part->data == nullptr) continue;
        if (part->type == MIF_OBJ_PLINE) {
            const auto* pline = static_cast<const mif_pline_t*>(part->data);
            if (firstPline == nullptr) firstPline = pline;
            if (pen == nullptr) pen = pline->pen;
            for (int p = 0; p < pline->nsects; ++p) runs.push_back(pline->sects[p]);
        } else if (part->type == MIF_OBJ_LINE) {
            const auto* line = static_cast<const mif_line_t*>(part->data);
            if (pen == nullptr) pen = line->pen;
            ends.push_back(line->pt1);
            ends.push_back(line->pt2);
            mif_pl_t run;
            run.npts = 2;
            run.pts = &ends[ends.size() - 2];
            lineRuns.push_back(run);
        }
    }
    if (!runs.empty() || !lineRuns.empty()) {
        std::vector<mif_pl_t*> all;
        size_t line = 0;
        // In file order: walk the parts again, taking Pline sections and Lines as they come.
        size_t next = 0;
        for (int k = 0; k < c->nparts; ++k) {
            const mif_obj_t* part = c->parts[k];
            if (part->data == nullptr) continue;
            if (part->type == MIF_OBJ_PLINE) {
                const auto* pline = static_cast<const mif_pline_t*>(part->data);
                for (int p = 0; p < pline->nsects; ++p) all.push_back(runs[next++]);
            } else if (part->type == MIF_OBJ_LINE) {
                all.push_back(&lineRuns[line++]);
            }
        }
        mif_pline_t lines;
        lines.nsects = static_cast<int>(all.size());
        all.push_back(nullptr);
        lines.sects = all.data();
        lines.pen = const_cast<mif_pen_t*>(pen);
        lines.smooth = firstPline != nullptr ? firstPline->smooth : nullptr;
        if (lines.nsects == 1) return new MIFPline(&lines, key, ini);
        return new MIFCPline(&lines, key, ini);
    }
    // Points: every point of the Multipoints and Points.
    std::vector<mif_pl_t> singles; // never grows past its room: points point into it
    singles.reserve(npoints);
    const mif_symbol_t* symbol = nullptr;
    std::vector<const mif_pl_t*> points;
    for (int k = 0; k < c->nparts; ++k) {
        const mif_obj_t* part = c->parts[k];
        if (part->data == nullptr) continue;
        if (part->type == MIF_OBJ_MULTIPOINT) {
            const auto* mp = static_cast<const mif_multipoint_t*>(part->data);
            if (symbol == nullptr) symbol = mp->symbol;
            if (mp->sects != nullptr && mp->sects[0] != nullptr) points.push_back(mp->sects[0]);
        } else if (part->type == MIF_OBJ_POINT) {
            auto* pt = static_cast<mif_point_t*>(part->data);
            if (symbol == nullptr) symbol = pt->symbol;
            mif_pl_t one;
            one.npts = 1;
            one.pts = &pt->pt;
            singles.push_back(one);
            points.push_back(&singles.back());
        }
    }
    if (!points.empty())
        return new MIFMPnt(points.data(), static_cast<int>(points.size()), symbol, key, ini);
    return new MIFUnknown(key);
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
    case MIF_OBJ_MULTIPOINT: {
        const auto* mp = static_cast<const mif_multipoint_t*>(obj->data);
        return new MIFMPnt(mp->sects, mp->sects != nullptr ? 1 : 0, mp->symbol, key, ini);
    }
    case MIF_OBJ_COLLECTION:
        return build_collection(static_cast<const mif_collection_t*>(obj->data), key, ini);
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
