/*
 * Turns parser header and object records into one-line strings that test tables compare against.
 * Small helpers format doubles with %.17g, points as "(x y)", strings quoted or "null", integer
 * and text lists in brackets, and optional styles as empty when absent. Pointer arrays that should
 * end in a null entry are marked "<unterminated>" instead of failing. dump_object recurses for
 * collections. dump_parse reads a header and up to max_objects objects, frees each record after
 * formatting it, adds the source's error, and closes the source. open_text supplies sources
 * through a temporary file.
 */
#include "record_dump.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

std::string num(double v) {
    char buf[40];
    // Seventeen significant digits tell any two doubles apart, so 0.1 prints as
    // 0.10000000000000001 and a tiny parse difference shows.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string pt(const mif_pt_t& p) {
    return "(" + num(p.x) + " " + num(p.y) + ")";
}

std::string str(const char* s) {
    // Quoting keeps an empty string ("") apart from an absent one (null).
    return s ? "\"" + std::string(s) + "\"" : "null";
}

// A list of 3, 1, 2 gives "[3 1 2]", an empty list gives "[]", and a null pointer gives "null".
std::string intlist(const mif_intlist_t* l) {
    if (!l) return "null";
    std::string out = "[";
    for (int k = 0; k < l->count; k++) out += (k ? " " : "") + std::to_string(l->values[k]);
    return out + "]";
}

// pls must have n + 1 entries, because pls[n] is read to check the null terminator. Each section
// prints as " [(0 0) (1 1)]".
std::string sections(mif_pl_t* const* pls, int n) {
    std::string out;
    for (int k = 0; k < n; k++) {
        out += " [";
        for (int i = 0; i < pls[k]->npts; i++) out += (i ? " " : "") + pt(pls[k]->pts[i]);
        out += "]";
    }
    // An array without its null terminator is marked instead of causing a failure, so the dump
    // still compares.
    if (pls[n] != nullptr) out += " <unterminated>";
    return out;
}

// Absent styles give an empty string, so optional clauses simply vanish from the line.
std::string pen(const mif_pen_t* p) {
    if (!p) return "";
    return " pen(" + std::to_string(p->width) + " " + std::to_string(p->pattern) + " " +
           std::to_string(p->color) + ")";
}

std::string brush(const mif_brush_t* b) {
    if (!b) return "";
    // The form number is joined to the word, as in "brush2(...)".
    return " brush" + std::to_string(b->form) + "(" + std::to_string(b->pattern) + " " +
           std::to_string(b->forecolor) + " " + std::to_string(b->backcolor) + ")";
}

std::string symbol(const mif_symbol_t* s) {
    if (!s) return "";
    return " symbol" + std::to_string(s->form) + "(" + std::to_string(s->shape) + " " +
           std::to_string(s->color) + " " + std::to_string(s->size) + " " + str(s->fontname) + " " +
           std::to_string(s->style) + " " + num(s->rotation) + " " + str(s->filename) + ")";
}

std::string numlist(const mif_numlist_t* l) {
    if (!l) return "null";
    std::string out = "[";
    // The texts are joined exactly as stored, with no conversion to numbers.
    for (int k = 0; k < l->count; k++) out += (k ? " " : "") + std::string(l->texts[k]);
    return out + "]";
}

} // namespace

std::string dump_header(const mif_hdr_t* h) {
    if (!h) return "null";
    std::ostringstream o;
    // The delimiter prints as its unsigned byte value, so a tab shows as 9 and a high byte does
    // not go negative.
    o << "name=" << str(h->name)
      << " version=" << (h->version ? std::to_string(*h->version) : "null")
      << " charset=" << str(h->charset)
      << " delimiter=" << (h->delimiter ? std::to_string((unsigned char)h->delimiter[0]) : "null")
      << " unique=" << intlist(h->unique) << " index=" << intlist(h->index);
    if (h->coordsys) {
        const mif_coordsys_t* c = h->coordsys;
        o << " coordsys=" << (c->earth ? "nonearth" : "earth")
          << " projection=" << intlist(c->projection) << " units=" << str(c->units);
        if (c->bounds) o << " bounds=" << pt(c->bounds->pt1) << pt(c->bounds->pt2);
        // What tolerant reading keeps as written.
        if (c->proj_numbers) o << " projnumbers=" << numlist(c->proj_numbers);
        if (c->proj_units) o << " projunits=" << str(c->proj_units);
        if (c->proj_params) o << " projparams=" << numlist(c->proj_params);
        if (c->affine) o << " affine=" << str(c->affine_units) << numlist(c->affine);
    } else {
        o << " coordsys=null";
    }
    o << " transform=" << intlist(h->transform);
    // The transform numbers follow the transform list with no separator.
    if (h->transform_numbers) o << numlist(h->transform_numbers);
    o << " columns=" << h->ncols;
    if (h->cols) {
        // cols holds ncols pointers plus a null entry at index ncols, which is checked below.
        for (int k = 0; k < h->ncols; k++)
            o << " " << h->cols[k]->name << ":" << h->cols[k]->type << "/" << h->cols[k]->width
              << "/" << h->cols[k]->decimals;
        if (h->cols[h->ncols] != nullptr) o << " <unterminated>";
    } else {
        o << " cols=null";
    }
    return o.str();
}

std::string dump_object(const mif_obj_t* obj) {
    if (!obj) return "null";
    std::string o;
    switch (obj->type) {
    case MIF_OBJ_NONE:
        // A NONE record can still carry data, which is shown only as "<data>".
        o = obj->data ? "none <data>" : "none";
        break;
    case MIF_OBJ_POINT: {
        const mif_point_t* r = (const mif_point_t*)obj->data;
        o = "point " + pt(r->pt) + symbol(r->symbol);
        break;
    }
    case MIF_OBJ_LINE: {
        const mif_line_t* r = (const mif_line_t*)obj->data;
        o = "line " + pt(r->pt1) + pt(r->pt2) + pen(r->pen);
        break;
    }
    case MIF_OBJ_PLINE: {
        const mif_pline_t* r = (const mif_pline_t*)obj->data;
        o = "pline " + std::to_string(r->nsects) + sections(r->sects, r->nsects) + pen(r->pen);
        // smooth is optional and is printed only when it is present.
        if (r->smooth) o += " smooth=" + std::to_string(*r->smooth);
        break;
    }
    case MIF_OBJ_REGION: {
        const mif_region_t* r = (const mif_region_t*)obj->data;
        o = "region " + std::to_string(r->npolys) + sections(r->polys, r->npolys) + pen(r->pen) +
            brush(r->brush);
        if (r->center) o += " center" + pt(*r->center);
        break;
    }
    case MIF_OBJ_ARC: {
        const mif_arc_t* r = (const mif_arc_t*)obj->data;
        o = "arc " + pt(r->pt1) + pt(r->pt2) + " " + num(r->start_angle) + " " + num(r->end_angle) +
            pen(r->pen);
        break;
    }
    case MIF_OBJ_TEXT: {
        const mif_text_t* r = (const mif_text_t*)obj->data;
        o = "text " + std::to_string(r->nlines);
        for (int k = 0; k < r->nlines; k++) o += " " + str(r->lines[k]);
        // lines holds nlines strings and then a null entry.
        if (r->lines[r->nlines] != nullptr) o += " <unterminated>";
        o += " " + pt(r->pt1) + pt(r->pt2);
        if (const mif_font_t* f = r->font)
            o += " font" + std::to_string(f->form) + "(" + str(f->name) + " " +
                 std::to_string(f->style) + " " + std::to_string(f->size) + " " +
                 std::to_string(f->forecolor) + " " + std::to_string(f->backcolor) + ")";
        if (r->spacing) o += " spacing=" + num(r->spacing->value);
        if (r->justify) o += " justify=" + std::to_string(r->justify->value);
        if (r->angle) o += " angle=" + num(r->angle->value);
        if (r->label) o += " label" + std::to_string(r->label->linetype) + pt(r->label->pt);
        break;
    }
    case MIF_OBJ_RECT: {
        const mif_rect_t* r = (const mif_rect_t*)obj->data;
        o = "rect " + pt(r->pt1) + pt(r->pt2) + pen(r->pen) + brush(r->brush);
        break;
    }
    case MIF_OBJ_RRECT: {
        const mif_rrect_t* r = (const mif_rrect_t*)obj->data;
        o = "roundrect " + pt(r->pt1) + pt(r->pt2) + " " + num(r->radius) + pen(r->pen) +
            brush(r->brush);
        break;
    }
    case MIF_OBJ_ELLIPSE: {
        const mif_ellipse_t* r = (const mif_ellipse_t*)obj->data;
        o = "ellipse " + pt(r->pt1) + pt(r->pt2) + pen(r->pen) + brush(r->brush);
        break;
    }
    case MIF_OBJ_MULTIPOINT: {
        const mif_multipoint_t* r = (const mif_multipoint_t*)obj->data;
        // A multipoint has a single section, so sects[1] is the entry checked for its terminator.
        o = "multipoint" + sections(r->sects, 1) + symbol(r->symbol);
        break;
    }
    case MIF_OBJ_COLLECTION: {
        const mif_collection_t* r = (const mif_collection_t*)obj->data;
        o = "collection " + std::to_string(r->nparts) + " {";
        // Parts are dumped recursively and separated by "; ", so nested collections nest in
        // braces.
        for (int k = 0; k < r->nparts; k++) o += (k ? "; " : "") + dump_object(r->parts[k]);
        if (r->parts[r->nparts] != nullptr) o += " <unterminated>";
        o += "}";
        break;
    }
    default:
        // Unknown types print their number instead of failing.
        o = "kind " + std::to_string(obj->type);
    }
    return o;
}

std::string dump_error(const mif_src_t* src) {
    mif_error_t e = mif_src_error(src);
    // Formats the error as code, offset and line, for example "0@0:1".
    return std::to_string(e.code) + "@" + std::to_string(e.offset) + ":" + std::to_string(e.line);
}

std::string dump_parse(mif_src_t* src, size_t max_objects) {
    std::string out;
    mif_hdr_t* hdr = mif_read_header(src);
    out += dump_header(hdr) + "\n";
    // The loop ends on a null header, after max_objects objects, or when mif_next_object returns
    // null.
    for (size_t n = 0; hdr != nullptr && n < max_objects; n++) {
        mif_obj_t* obj = mif_next_object(src);
        if (obj == nullptr) break;
        // The lexer's last token end shows how far the parser read for each object.
        out += dump_object(obj) + " @" + std::to_string(mif_lex_token_end()) + "\n";
        mif_free_object(obj);
    }
    // The error line is always written, even when the header is null.
    out += "error " + dump_error(src) + "\n";
    mif_free_header(hdr);
    mif_close(src);
    return out;
}

mif_src_t* open_text(const std::string& text, const char* path) {
    // fmemopen does not accept an empty buffer everywhere; a temporary file does.
    FILE* f = std::tmpfile();
    if (!f) return nullptr;
    // Empty text writes nothing. The rewind makes the parser start reading at the beginning.
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return mif_open_stream(f, path);
}
