// Splitting .MID lines into column strings.
#include "parser/mid.h"

#include <cstring>

namespace {

// Converts a raw field: a leading quote drops it and everything from the last
// quote on; then each quote copied skips the character after it. The value
// ends at a NUL byte, since it is a C string.
char* convert_field(const char* raw, int len) {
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
    char* value = static_cast<char*>(F_Alloc(static_cast<size_t>(len) + 1));
    int out = 0;
    for (int i = 0; i < len && raw[i] != 0; ++i) {
        value[out++] = raw[i];
        if (raw[i] == '"') {
            if (i + 1 < len && raw[i + 1] == 0) break;
            ++i;
        }
    }
    value[out] = 0;
    return value;
}

// Reads the next line into mid->line; 0 at end of file or after an overlong
// line.
int read_line(mid_src_t* mid) {
    if (mid->overlong) return 0;
    int n = F_DStrReadLine(mid->line, mid->file, MID_MAX_LINE);
    if (n >= MID_MAX_LINE && mid->line->text[n - 1] != '\n') {
        int c = getc(mid->file);
        if (c != EOF) {
            ungetc(c, mid->file);
            mid->overlong = 1;
            return 0;
        }
    }
    return n;
}

} // namespace

mid_src_t* mid_open(const char* path, const char* delimiter, int ncols) {
    if (path == nullptr || *path == 0) return nullptr;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return nullptr;
    mid_src_t* mid = static_cast<mid_src_t*>(F_Alloc(sizeof(mid_src_t)));
    mid->file = file;
    mid->delimiter = delimiter != nullptr && *delimiter != 0 ? *delimiter : '\t';
    mid->ncols = ncols;
    mid->line = F_DStrCreate(512);
    mid->overlong = 0;
    return mid;
}

char** mid_next_row(mid_src_t* mid) {
    if (mid == nullptr) return nullptr;
    int len = read_line(mid);
    if (len <= 0) return nullptr;
    zev_dstr_t* line = mid->line;
    const char delim = mid->delimiter;
    // Every field is now followed by a delimiter.
    if (line->text[len - 1] == '\n') {
        line->text[len - 1] = delim;
    } else {
        F_DStrAppendChar(line, delim);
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

    char** row = static_cast<char**>(F_Alloc((static_cast<size_t>(ncols) + 1) * sizeof(char*)));
    int pos = 0;
    for (int i = 0; i < ncols; ++i) {
        int start = pos;
        int p = pos;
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
            for (int k = 0; k < i; ++k) F_Free(row[k]);
            F_Free(row);
            return nullptr;
        }
        int end = static_cast<int>(cut - text);
        row[i] = convert_field(text + start, end - start);
        pos = end + 1;
    }
    row[ncols] = nullptr;
    return row;
}

void mid_free_row(char** row) {
    if (row == nullptr) return;
    for (char** p = row; *p != nullptr; ++p) F_Free(*p);
    F_Free(row);
}

int mid_rewind(mid_src_t* mid) {
    if (mid == nullptr) return 0;
    rewind(mid->file);
    mid->overlong = 0;
    return 1;
}

void mid_close(mid_src_t* mid) {
    if (mid == nullptr) return;
    if (mid->file != nullptr) fclose(mid->file);
    F_DStrFree(mid->line);
    F_Free(mid);
}
