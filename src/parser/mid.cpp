// Splitting .MID lines into column strings.
#include "parser/mid.h"

#include "platform/files.h"

#include <cstring>

namespace {

// Converts a raw field. A quoted field (raw starts at its opening quote) is
// cut at its last quote, which drops the blanks before the delimiter. Inside,
// only a doubled quote stands for one quote: a lone quote is data, and so is
// the character after it. The value ends at a NUL byte, since it is a C string.
// Writes it at value (room for len + 1 bytes) and returns the byte after its
// terminator.
char* convert_field(const char* raw, int len, char* value) {
    if (len > 0 && raw[0] == '"') {
        int last = len - 1;
        while (last > 0 && raw[last] != '"') --last;
        if (last == 0) {
            len = 0; // only the opening quote
        } else {
            ++raw;
            len = last - 1;
        }
    }
    int out = 0;
    for (int i = 0; i < len && raw[i] != 0; ++i) {
        value[out++] = raw[i];
        if (raw[i] == '"' && i + 1 < len && raw[i + 1] == '"') ++i;
    }
    value[out] = 0;
    return value + out + 1;
}

// Where the field at pos starts: at its opening quote when its first
// character other than a blank is a double quote (writers put a blank after
// each delimiter), otherwise at pos itself.
int field_start(const char* text, int pos, int len, char delim) {
    int p = pos;
    while (p < len && (text[p] == ' ' || text[p] == '\t') && text[p] != delim) ++p;
    return p < len && text[p] == '"' ? p : pos;
}

// Appends n bytes to the line. The capacity doubles, up to the most a line
// can need (MID_MAX_LINE, a delimiter, the terminator): growing by a fixed
// step would copy a long line over and over.
void line_append(zev_dstr_t* ds, const char* s, int n) {
    long long need = static_cast<long long>(ds->length) + n + 1;
    if (need > ds->capacity) {
        long long cap = 2LL * ds->capacity;
        if (cap < need) cap = need;
        if (cap > MID_MAX_LINE + 2LL) cap = MID_MAX_LINE + 2LL;
        ds->text = static_cast<char*>(F_Realloc(ds->text, static_cast<size_t>(cap)));
        ds->capacity = static_cast<int>(cap);
    }
    memcpy(ds->text + ds->length, s, static_cast<size_t>(n));
    ds->length += n;
    ds->text[ds->length] = 0;
}

// Reads the next line into mid->line (after what it holds when append is
// set), up to and including its LF, with CR LF stored as LF. Returns the
// length of the whole text: 0 at end of file or once a line was longer than
// MID_MAX_LINE.
int read_line(mid_src_t* mid, bool append) {
    zev_dstr_t* ds = mid->line;
    if (!append) {
        ds->length = 0;
        ds->text[0] = 0;
    }
    if (mid->overlong) return 0;
    long long raw = ds->length; // bytes of the text in the file
    for (;;) {
        if (mid->block_pos == mid->block_len) {
            mid->block_pos = 0;
            mid->block_len = static_cast<int>(fread(mid->block, 1, MID_READ_BLOCK, mid->file));
            if (mid->block_len == 0) break; // end of file, or a failed read ends it
            if (mid->at_start) {
                mid->at_start = 0;
                const unsigned char* b = reinterpret_cast<const unsigned char*>(mid->block);
                if (mid->drop_bom && mid->block_len >= 3 && b[0] == 0xEF && b[1] == 0xBB &&
                    b[2] == 0xBF) {
                    mid->block_pos = 3;
                    mid->bom = 1;
                    continue;
                }
            }
        }
        const char* start = mid->block + mid->block_pos;
        int avail = mid->block_len - mid->block_pos;
        const char* lf = static_cast<const char*>(memchr(start, '\n', static_cast<size_t>(avail)));
        int take = lf != nullptr ? static_cast<int>(lf - start) + 1 : avail;
        raw += take;
        if (raw > MID_MAX_LINE) {
            mid->overlong = 1;
            ds->length = 0;
            ds->text[0] = 0;
            return 0;
        }
        line_append(ds, start, take);
        mid->block_pos += take;
        if (lf != nullptr) {
            if (ds->length >= 2 && ds->text[ds->length - 2] == '\r') {
                ds->text[ds->length - 2] = '\n';
                ds->text[--ds->length] = 0;
            }
            break;
        }
    }
    return ds->length;
}

// Where the quote scan of a record stopped: the field it was in and the byte
// after the last one looked at, while a quote stays open.
struct quote_scan {
    int field = 0;
    int pos = 0;
    bool open = false;
};

// Whether one of the first ncols fields of the record opens a quote that the
// text does not close: the value then goes on on the next line. Each call
// resumes where the previous one stopped (the record only grows at its end),
// so joining many lines stays linear in the record.
bool quote_left_open(const char* text, int len, char delim, int ncols, quote_scan* scan) {
    int p = scan->pos;
    for (int i = scan->field; i < ncols; ++i) {
        if (!scan->open) {
            if (p >= len) return false;
            p = field_start(text, p, len, delim);
            if (text[p] == '"') {
                scan->open = true;
                ++p;
            }
        }
        if (scan->open) {
            for (;; ++p) {
                if (p >= len) {
                    scan->field = i;
                    scan->pos = p;
                    return true;
                }
                if (text[p] != '"') continue;
                if (p + 1 < len && text[p + 1] == '"') {
                    ++p;
                    continue;
                }
                break;
            }
            scan->open = false;
        }
        const char* cut =
            static_cast<const char*>(memchr(text + p, delim, static_cast<size_t>(len - p)));
        if (cut == nullptr) return false;
        p = static_cast<int>(cut - text) + 1;
    }
    return false;
}

} // namespace

mid_src_t* mid_open(const char* path, const char* delimiter, int ncols) {
    if (path == nullptr || *path == 0) return nullptr;
    FILE* file = mifdriver::platform::OpenRegularFile(path);
    if (file == nullptr) return nullptr;
    mid_src_t* mid = static_cast<mid_src_t*>(F_Alloc(sizeof(mid_src_t)));
    mid->file = file;
    mid->delimiter = delimiter != nullptr && *delimiter != 0 ? *delimiter : '\t';
    mid->ncols = ncols;
    mid->line = nullptr;
    mid->block = nullptr;
    mid->block_len = 0;
    mid->block_pos = 0;
    mid->overlong = 0;
    mid->drop_bom = 0;
    mid->bom = 0;
    mid->at_start = 1;
    mid->line = F_DStrCreate(512);
    mid->block = static_cast<char*>(F_Alloc(MID_READ_BLOCK));
    return mid;
}

char** mid_next_row(mid_src_t* mid) {
    if (mid == nullptr) return nullptr;
    int len = read_line(mid, false);
    if (len <= 0) return nullptr;
    zev_dstr_t* line = mid->line;
    const char delim = mid->delimiter;
    // A quoted value may hold line ends (writers put a text's own newlines
    // there): the record goes on until its quote closes.
    quote_scan scan;
    while (line->text[len - 1] == '\n' &&
           quote_left_open(line->text, len, delim, mid->ncols, &scan)) {
        int joined = read_line(mid, true);
        if (joined <= len) break; // end of file, or the record grew too long
        len = joined;
    }
    if (mid->overlong) return nullptr;
    // Every field is now followed by a delimiter.
    if (line->text[len - 1] == '\n') {
        line->text[len - 1] = delim;
    } else {
        line_append(line, &delim, 1);
        ++len;
    }
    const char* text = line->text;
    const int ncols = mid->ncols > 0 ? mid->ncols : 0;

    // There are never more fields than delimiters: a line with too few is
    // incomplete before any allocation, so the row array stays bounded by the
    // line length whatever ncols says.
    int delims = 0;
    for (const char* p = text; delims < ncols;) {
        p = static_cast<const char*>(memchr(p, delim, static_cast<size_t>(text + len - p)));
        if (p == nullptr) break;
        ++delims;
        ++p;
    }
    if (delims < ncols) return nullptr;

    // One block: the pointers, then the values. A value is never longer than
    // its raw field, and the fields do not overlap, so the line's length and a
    // terminator per column bound them.
    const size_t head = (static_cast<size_t>(ncols) + 1) * sizeof(char*);
    char** row = static_cast<char**>(F_Alloc(head + static_cast<size_t>(len) + ncols));
    char* out = reinterpret_cast<char*>(row) + head;
    int pos = 0;
    for (int i = 0; i < ncols; ++i) {
        int start = field_start(text, pos, len, delim);
        int p = start;
        if (p < len && text[p] == '"') {
            for (++p; p < len; ++p) {
                if (text[p] != '"') continue;
                if (p + 1 < len && text[p + 1] == '"') {
                    ++p;
                    continue;
                }
                break; // the closing quote
            }
        }
        const char* cut =
            p < len
                ? static_cast<const char*>(memchr(text + p, delim, static_cast<size_t>(len - p)))
                : nullptr;
        if (cut == nullptr) {
            F_Free(row);
            return nullptr;
        }
        int end = static_cast<int>(cut - text);
        row[i] = out;
        out = convert_field(text + start, end - start, out);
        pos = end + 1;
    }
    row[ncols] = nullptr;
    return row;
}

void mid_free_row(char** row) {
    F_Free(row); // the values live in the same block
}

int mid_rewind(mid_src_t* mid) {
    if (mid == nullptr) return 0;
    rewind(mid->file);
    mid->block_len = 0;
    mid->block_pos = 0;
    mid->overlong = 0;
    mid->at_start = 1;
    return 1;
}

void mid_close(mid_src_t* mid) {
    if (mid == nullptr) return;
    if (mid->file != nullptr) fclose(mid->file);
    F_DStrFree(mid->line);
    F_Free(mid->block);
    F_Free(mid);
}
