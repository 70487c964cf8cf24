// The formatting routine and F_Printf.
//
// One formatter serves both: it writes into a sink that is either a dynamic
// string or the runtime's output stream. The stream sink cuts the text into
// the 128-character chunks F_Printf writes, so F_Printf needs no heap memory
// for the text as a whole; the fatal report of memory exhaustion depends on
// that. A format is checked completely before anything is written or any
// argument taken, so an unknown conversion stops without partial output.
//
// Directives are not handed to sprintf as written: they are parsed into
// flags, width and precision and rebuilt, so a malformed run of directive
// characters can never reach the standard library, and every number is
// formatted in the C locale.
#include "runtime/zev.h"

#include <atomic>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

// One stream for the process, set by a host or a test before threads use it.
std::atomic<FILE*> output_stream{nullptr}; // NULL: stdout

constexpr int kChunk = 128;

struct sink {
    zev_dstr_t* ds;         // set: append here
    FILE* out;              // else: write here in chunks
    char chunk[kChunk + 1]; // pending output, terminated when written
    int used;
};

void flush_chunk(sink* s) {
    if (s->used == 0) return;
    s->chunk[s->used] = '\0';
    fprintf(s->out, "%.128s", s->chunk);
    s->used = 0;
}

void emit(sink* s, const char* p, size_t n) {
    if (s->ds) {
        while (n > 0) {
            int part = n > 0x10000000 ? 0x10000000 : static_cast<int>(n);
            F_DStrAppendN(s->ds, p, part);
            p += part;
            n -= static_cast<size_t>(part);
        }
        return;
    }
    while (n > 0) {
        size_t room = static_cast<size_t>(kChunk - s->used);
        size_t part = n < room ? n : room;
        memcpy(s->chunk + s->used, p, part);
        s->used += static_cast<int>(part);
        p += part;
        n -= part;
        if (s->used == kChunk) flush_chunk(s);
    }
}

void emit_fill(sink* s, char c, size_t n) {
    char run[64];
    memset(run, c, sizeof run);
    while (n > 0) {
        size_t part = n < sizeof run ? n : sizeof run;
        emit(s, run, part);
        n -= part;
    }
}

const char kDirectiveChars[] = "-+ #.*0123456789l";
const char kIntConversions[] = "cdouxX";
const char kDoubleConversions[] = "feEgG";

// The conversion character of the directive whose '%' is at p ('\0' when the
// format ends inside the directive).
const char* conversion_of(const char* p) {
    ++p;
    while (*p && strchr(kDirectiveChars, *p)) ++p;
    return p;
}

bool known_conversion(char c) {
    return c != '\0' && (strchr(kIntConversions, c) || strchr(kDoubleConversions, c) || c == 's');
}

// Message 1301 for the first unknown conversion; returns when there is none.
void check_format(const char* format) {
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        const char* conv = conversion_of(p);
        if (!known_conversion(*conv)) {
            char shown[2] = {*conv, '\0'};
            F_Message(ZEV_FACILITY, ZEV_MSG_UNKNOWN_FORMAT, "!", "Unknown format <%s> in \"%s\".",
                      shown, format);
        }
        p = conv;
    }
}

struct directive {
    bool left, plus, space, alt, zero;
    int width;     // 0: none
    int precision; // < 0: none
};

int capped(long long v) {
    return v > ZEV_FORMAT_FIELD_MAX ? ZEV_FORMAT_FIELD_MAX : static_cast<int>(v);
}

// Reads the directive characters between '%' and conv, taking an int for each '*'.
directive parse_directive(const char* p, const char* conv, va_list* ap) {
    directive d = {false, false, false, false, false, 0, -1};
    bool after_dot = false;
    bool in_number = false;
    int stars = 0;
    for (++p; p < conv; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            if (c == '0' && !in_number && !after_dot) {
                d.zero = true;
                continue;
            }
            in_number = true;
            int& field = after_dot ? d.precision : d.width;
            field = capped(static_cast<long long>(field) * 10 + (c - '0'));
            continue;
        }
        in_number = false;
        switch (c) {
        case '-':
            d.left = true;
            break;
        case '+':
            d.plus = true;
            break;
        case ' ':
            d.space = true;
            break;
        case '#':
            d.alt = true;
            break;
        case '.':
            after_dot = true;
            d.precision = 0;
            break;
        case '*': {
            int v = va_arg(*ap, int);
            if (++stars > 2) break; // taken, not used
            if (after_dot) {
                d.precision = v < 0 ? -1 : capped(v);
            } else if (v < 0) {
                d.left = true;
                d.width = capped(-static_cast<long long>(v));
            } else {
                d.width = capped(v);
            }
            break;
        }
        default:
            break; // 'l': the argument is an int or a double all the same
        }
    }
    return d;
}

void emit_padded(sink* s, const directive& d, const char* text, size_t len) {
    size_t pad = static_cast<size_t>(d.width) > len ? static_cast<size_t>(d.width) - len : 0;
    if (!d.left) emit_fill(s, ' ', pad);
    emit(s, text, len);
    if (d.left) emit_fill(s, ' ', pad);
}

locale_t c_locale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// snprintf of one int or double in the C locale. Returns the length, < 0 on error.
int format_number(char* buf, size_t size, const char* pattern, const directive& d, char conv,
                  int ivalue, double dvalue) {
    bool with_precision = d.precision >= 0;
    if (strchr(kIntConversions, conv)) {
        unsigned uvalue = static_cast<unsigned>(ivalue);
        if (conv == 'd')
            return with_precision ? snprintf(buf, size, pattern, d.width, d.precision, ivalue)
                                  : snprintf(buf, size, pattern, d.width, ivalue);
        return with_precision ? snprintf(buf, size, pattern, d.width, d.precision, uvalue)
                              : snprintf(buf, size, pattern, d.width, uvalue);
    }
    locale_t loc = c_locale();
    locale_t previous = loc ? uselocale(loc) : static_cast<locale_t>(0);
    int n = with_precision ? snprintf(buf, size, pattern, d.width, d.precision, dvalue)
                           : snprintf(buf, size, pattern, d.width, dvalue);
    if (loc) {
        uselocale(previous);
    } else if (n > 0) {
        // No C locale object: put back the '.' the active locale replaced.
        const char* point = localeconv()->decimal_point;
        if (point && point[0] && point[0] != '.' && !point[1]) {
            if (char* at = static_cast<char*>(memchr(buf, point[0], strnlen(buf, size)))) *at = '.';
        }
    }
    return n;
}

void emit_number(sink* s, const directive& d, char conv, va_list* ap) {
    char pattern[16];
    int k = 0;
    pattern[k++] = '%';
    if (d.left) pattern[k++] = '-';
    if (d.plus) pattern[k++] = '+';
    if (d.space) pattern[k++] = ' ';
    if (d.alt) pattern[k++] = '#';
    if (d.zero) pattern[k++] = '0';
    pattern[k++] = '*';
    if (d.precision >= 0) {
        pattern[k++] = '.';
        pattern[k++] = '*';
    }
    pattern[k++] = conv;
    pattern[k] = '\0';

    int ivalue = 0;
    double dvalue = 0;
    if (strchr(kIntConversions, conv))
        ivalue = va_arg(*ap, int);
    else
        dvalue = va_arg(*ap, double);

    char local[512];
    int n = format_number(local, sizeof local, pattern, d, conv, ivalue, dvalue);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof local) {
        emit(s, local, static_cast<size_t>(n));
        return;
    }
    // Only a very wide or precise field gets here; widths are capped.
    size_t size = static_cast<size_t>(n) + 1;
    char* big = static_cast<char*>(F_Alloc(size));
    n = format_number(big, size, pattern, d, conv, ivalue, dvalue);
    if (n > 0) emit(s, big, static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1);
    F_Free(big);
}

void format_into(sink* s, const char* format, va_list* ap) {
    const char* p = format;
    while (*p) {
        const char* literal = p;
        while (*p && *p != '%') ++p;
        if (p > literal) emit(s, literal, static_cast<size_t>(p - literal));
        if (!*p) break;
        if (p[1] == '%') {
            emit(s, "%", 1);
            p += 2;
            continue;
        }
        const char* conv = conversion_of(p);
        directive d = parse_directive(p, conv, ap);
        char c = *conv;
        if (c == 's') {
            const char* text = va_arg(*ap, const char*);
            if (!text) text = "(null)";
            size_t len =
                d.precision >= 0 ? strnlen(text, static_cast<size_t>(d.precision)) : strlen(text);
            emit_padded(s, d, text, len);
        } else if (c == 'c') {
            char one = static_cast<char>(va_arg(*ap, int));
            emit_padded(s, d, &one, 1);
        } else {
            emit_number(s, d, c, ap);
        }
        p = conv + 1;
    }
}

} // namespace

zev_dstr_t* F_Format(zev_dstr_t* ds, const char* format, va_list args) {
    if (!format) format = "";
    check_format(format);
    if (ds)
        F_DStrCut(ds, 0);
    else
        ds = F_DStrCreate(0);
    sink s;
    s.ds = ds;
    s.out = nullptr;
    s.used = 0;
    va_list ap;
    va_copy(ap, args);
    format_into(&s, format, &ap);
    va_end(ap);
    return ds;
}

void F_SetOutput(FILE* out) {
    output_stream.store(out, std::memory_order_relaxed);
}

void F_Printf(const char* format, ...) {
    if (!format) format = "";
    check_format(format);
    sink s;
    s.ds = nullptr;
    FILE* out = output_stream.load(std::memory_order_relaxed);
    s.out = out ? out : stdout;
    s.used = 0;
    va_list ap;
    va_start(ap, format);
    format_into(&s, format, &ap);
    va_end(ap);
    flush_chunk(&s);
    fflush(s.out);
}
