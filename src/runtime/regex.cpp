// Regular expressions: compiler, backtracking matcher and dictionary.
//
// Compiling. The text is parsed twice by the same recursive-descent routines:
// the first pass only counts the bytes the program will take, the second
// emits it into a block of exactly that size. A program is a magic byte and a
// sequence of nodes; each node is an opcode byte and a two-byte offset to the
// next node (big-endian, 0 for none, measured backwards for BACK), followed
// by a zero-terminated operand string for ANYOF, ANYBUT and EXACTLY. STAR and
// PLUS are followed by their single-character operand node. A BRANCH node's
// operand is the node sequence right after it, whose tail leads to the node
// after the whole alternative group; the BRANCH nodes of one group are chained
// through their own next offsets. Repetitions of anything but a single
// character become BRANCH loops closed by a BACK node:
//   x*  ->  BRANCH(x BACK->first BRANCH) BRANCH(NOTHING) NOTHING
//   x+  ->  x BRANCH(BACK->x) BRANCH(NOTHING) NOTHING
//   x?  ->  BRANCH(x) BRANCH(NOTHING) NOTHING
// The compiler recurses once per nesting level of parentheses, which "too
// many ()" bounds at nine.
//
// Matching. The matcher walks the program with an explicit stack of decisions
// instead of recursing. A BRANCH with alternatives pushes a decision holding
// the alternative taken and the subject position; a STAR or PLUS pushes the
// repeat count taken. A failure returns to the newest decision that has a
// choice left: the next alternative, or one character fewer for the repeat.
// The stack therefore always holds exactly the decisions of the current path,
// in order. Every loop body consumes at least one character ("*+ operand could
// be empty" rejects the rest), so the stack holds at most a few entries per
// subject character: it lives on the heap once it outgrows a small local
// array, and no subject or program can exhaust the machine stack.
//
// Group positions are not tracked while searching: after a success the path
// is replayed from the recorded decisions, and each group takes the position
// of the last OPEN and CLOSE on it, so a group inside a repetition keeps its
// last iteration.
#include "runtime/regex.h"

#include "runtime/splay.h"
#include "runtime/zev.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <functional>

namespace {

enum : unsigned char {
    OP_END = 0,
    OP_BOL = 1,
    OP_EOL = 2,
    OP_ANY = 3,
    OP_ANYOF = 4,
    OP_ANYBUT = 5,
    OP_BRANCH = 6,
    OP_BACK = 7,
    OP_EXACTLY = 8,
    OP_NOTHING = 9,
    OP_STAR = 10,
    OP_PLUS = 11,
    OP_OPEN = 20,  // + group number
    OP_CLOSE = 30, // + group number
};

const unsigned char RE_MAGIC = 156;
// Programs stay below this size, so that two-byte offsets reach every node.
const long RE_MAX_SIZE = 32767;
const int NODE_SIZE = 3;
const char RE_META[] = "^$.[()|?+*\\";

// Properties of a compiled fragment.
enum {
    WORST = 0,
    HAS_WIDTH = 1, // never matches the empty string
    SIMPLE = 2,    // one character: STAR and PLUS can repeat it directly
    SP_START = 4,  // starts with '*' or '?'
};

bool is_repeat(char c) {
    return c == '*' || c == '+' || c == '?';
}

// ---- compiler --------------------------------------------------------------

struct compiler {
    const char* parse;
    int npar;            // next group number
    unsigned char* code; // NULL in the sizing pass
    long pos;            // next byte to emit; in the sizing pass, bytes so far
    long capacity;       // bytes of code
    const char* error;   // first error, or NULL
};

long fail(compiler* c, const char* text) {
    if (!c->error) c->error = text;
    return -1;
}

bool room(compiler* c, long n) {
    if (!c->code) return false;
    if (c->pos + n > c->capacity) {
        fail(c, "out of space");
        return false;
    }
    return true;
}

void emit_byte(compiler* c, int b) {
    if (room(c, 1)) c->code[c->pos] = static_cast<unsigned char>(b);
    c->pos++;
}

long emit_node(compiler* c, int op) {
    long at = c->pos;
    if (room(c, NODE_SIZE)) {
        c->code[at] = static_cast<unsigned char>(op);
        c->code[at + 1] = 0;
        c->code[at + 2] = 0;
    }
    c->pos += NODE_SIZE;
    return at;
}

// Moves the code from at onwards up by one node and puts a node there.
void insert_node(compiler* c, int op, long at) {
    if (room(c, NODE_SIZE)) {
        std::memmove(c->code + at + NODE_SIZE, c->code + at, static_cast<size_t>(c->pos - at));
        c->code[at] = static_cast<unsigned char>(op);
        c->code[at + 1] = 0;
        c->code[at + 2] = 0;
    }
    c->pos += NODE_SIZE;
}

// Offset of the node after p, or -1.
long next_node(const unsigned char* code, long p) {
    long offset = (code[p + 1] << 8) | code[p + 2];
    if (offset == 0) return -1;
    return code[p] == OP_BACK ? p - offset : p + offset;
}

// Points the last node of the chain starting at p to val.
void set_tail(compiler* c, long p, long val) {
    if (!c->code || c->error) return;
    long scan = p;
    for (long t; (t = next_node(c->code, scan)) >= 0;) scan = t;
    long offset = c->code[scan] == OP_BACK ? scan - val : val - scan;
    c->code[scan + 1] = static_cast<unsigned char>((offset >> 8) & 0xff);
    c->code[scan + 2] = static_cast<unsigned char>(offset & 0xff);
}

// set_tail on the operand of p, when p is a BRANCH.
void set_operand_tail(compiler* c, long p, long val) {
    if (!c->code || c->error || c->code[p] != OP_BRANCH) return;
    set_tail(c, p + NODE_SIZE, val);
}

long compile_branch(compiler* c, int* flags);

// The alternatives of the whole expression, or of a group when paren is set.
long compile_alternatives(compiler* c, bool paren, int* flags) {
    *flags = HAS_WIDTH;
    int group = 0;
    long ret = -1;
    if (paren) {
        if (c->npar >= RE_NSUBEXP) return fail(c, "too many ()");
        group = c->npar++;
        ret = emit_node(c, OP_OPEN + group);
    }
    for (;;) {
        int branch_flags;
        long br = compile_branch(c, &branch_flags);
        if (br < 0) return -1;
        if (ret < 0)
            ret = br;
        else
            set_tail(c, ret, br);
        if (!(branch_flags & HAS_WIDTH)) *flags &= ~HAS_WIDTH;
        *flags |= branch_flags & SP_START;
        if (*c->parse != '|') break;
        c->parse++;
    }
    long ender = emit_node(c, paren ? OP_CLOSE + group : OP_END);
    set_tail(c, ret, ender);
    // Every alternative continues after the group.
    if (c->code && !c->error)
        for (long br = ret; br >= 0; br = next_node(c->code, br)) set_operand_tail(c, br, ender);
    if (paren) {
        if (*c->parse != ')') return fail(c, "unmatched ()");
        c->parse++;
    } else if (*c->parse != '\0') {
        return fail(c, *c->parse == ')' ? "unmatched ()" : "junk on end");
    }
    return ret;
}

long compile_atom(compiler* c, int* flags) {
    *flags = WORST;
    long ret;
    char ch = *c->parse++;
    switch (ch) {
    case '^':
        ret = emit_node(c, OP_BOL);
        break;
    case '$':
        ret = emit_node(c, OP_EOL);
        break;
    case '.':
        ret = emit_node(c, OP_ANY);
        *flags |= HAS_WIDTH | SIMPLE;
        break;
    case '[': {
        if (*c->parse == '^') {
            ret = emit_node(c, OP_ANYBUT);
            c->parse++;
        } else {
            ret = emit_node(c, OP_ANYOF);
        }
        if (*c->parse == ']' || *c->parse == '-') emit_byte(c, *c->parse++);
        while (*c->parse != '\0' && *c->parse != ']') {
            if (*c->parse != '-') {
                emit_byte(c, *c->parse++);
                continue;
            }
            c->parse++;
            if (*c->parse == ']' || *c->parse == '\0') {
                emit_byte(c, '-');
                continue;
            }
            // The range starts after the character before '-', already emitted.
            int lo = static_cast<unsigned char>(c->parse[-2]) + 1;
            int hi = static_cast<unsigned char>(c->parse[0]);
            if (lo > hi + 1) return fail(c, "invalid [] range");
            for (; lo <= hi; lo++) emit_byte(c, lo);
            c->parse++;
        }
        emit_byte(c, 0);
        if (*c->parse != ']') return fail(c, "unmatched []");
        c->parse++;
        *flags |= HAS_WIDTH | SIMPLE;
        break;
    }
    case '(': {
        int group_flags;
        ret = compile_alternatives(c, true, &group_flags);
        if (ret < 0) return -1;
        *flags |= group_flags & (HAS_WIDTH | SP_START);
        break;
    }
    case '\0':
    case '|':
    case ')':
        return fail(c, "internal urp"); // the caller stops at these
    case '?':
    case '+':
    case '*':
        return fail(c, "?+* follows nothing");
    case '\\':
        if (*c->parse == '\0') return fail(c, "trailing \\");
        ret = emit_node(c, OP_EXACTLY);
        emit_byte(c, *c->parse++);
        emit_byte(c, 0);
        *flags |= HAS_WIDTH | SIMPLE;
        break;
    default: {
        c->parse--;
        size_t len = std::strcspn(c->parse, RE_META);
        if (len == 0) return fail(c, "internal disaster");
        // A quantifier applies to the last character of the run only.
        if (len > 1 && is_repeat(c->parse[len])) len--;
        *flags |= HAS_WIDTH;
        if (len == 1) *flags |= SIMPLE;
        ret = emit_node(c, OP_EXACTLY);
        for (; len > 0; len--) emit_byte(c, *c->parse++);
        emit_byte(c, 0);
        break;
    }
    }
    return ret;
}

long compile_piece(compiler* c, int* flags) {
    int atom_flags;
    long ret = compile_atom(c, &atom_flags);
    if (ret < 0) return -1;
    char op = *c->parse;
    if (!is_repeat(op)) {
        *flags = atom_flags;
        return ret;
    }
    if (!(atom_flags & HAS_WIDTH) && op != '?') return fail(c, "*+ operand could be empty");
    *flags = op != '+' ? (WORST | SP_START) : (WORST | HAS_WIDTH);

    if (op == '*' && (atom_flags & SIMPLE)) {
        insert_node(c, OP_STAR, ret);
    } else if (op == '*') {
        insert_node(c, OP_BRANCH, ret);
        set_operand_tail(c, ret, emit_node(c, OP_BACK));
        set_operand_tail(c, ret, ret);
        set_tail(c, ret, emit_node(c, OP_BRANCH));
        set_tail(c, ret, emit_node(c, OP_NOTHING));
    } else if (op == '+' && (atom_flags & SIMPLE)) {
        insert_node(c, OP_PLUS, ret);
    } else if (op == '+') {
        long loop = emit_node(c, OP_BRANCH);
        set_tail(c, ret, loop);
        set_tail(c, emit_node(c, OP_BACK), ret);
        set_tail(c, loop, emit_node(c, OP_BRANCH));
        set_tail(c, ret, emit_node(c, OP_NOTHING));
    } else {
        insert_node(c, OP_BRANCH, ret);
        set_tail(c, ret, emit_node(c, OP_BRANCH));
        long skip = emit_node(c, OP_NOTHING);
        set_tail(c, ret, skip);
        set_operand_tail(c, ret, skip);
    }
    c->parse++;
    if (is_repeat(*c->parse)) return fail(c, "nested *?+");
    return ret;
}

long compile_branch(compiler* c, int* flags) {
    *flags = WORST;
    long ret = emit_node(c, OP_BRANCH);
    long chain = -1;
    while (*c->parse != '\0' && *c->parse != '|' && *c->parse != ')') {
        int piece_flags;
        long latest = compile_piece(c, &piece_flags);
        if (latest < 0) return -1;
        *flags |= piece_flags & HAS_WIDTH;
        if (chain < 0)
            *flags |= piece_flags & SP_START;
        else
            set_tail(c, chain, latest);
        chain = latest;
    }
    if (chain < 0) emit_node(c, OP_NOTHING);
    return ret;
}

// One pass over text; code NULL measures. Returns the flags of the whole
// expression, or -1 with c->error set.
int compile_pass(compiler* c, const char* text, unsigned char* code, long capacity) {
    c->parse = text;
    c->npar = 1;
    c->code = code;
    c->pos = 0;
    c->capacity = capacity;
    c->error = nullptr;
    emit_byte(c, RE_MAGIC);
    int flags;
    if (compile_alternatives(c, false, &flags) < 0 || c->error) return -1;
    return flags;
}

// Fills first_char, anchored and must from the emitted program.
void set_shortcuts(RE_Program* prog, int flags) {
    const unsigned char* code = prog->program;
    prog->first_char = 0;
    prog->anchored = 0;
    prog->must = nullptr;
    prog->must_len = 0;
    long top = 1;
    long after = next_node(code, top);
    if (after < 0 || code[after] != OP_END) return; // several top-level branches
    long scan = top + NODE_SIZE;
    if (code[scan] == OP_EXACTLY)
        prog->first_char = static_cast<char>(code[scan + NODE_SIZE]);
    else if (code[scan] == OP_BOL)
        prog->anchored = 1;
    // An expression starting with '*' or '?' would be tried at many offsets;
    // the longest literal on its main path rules most of them out at once.
    if (flags & SP_START) {
        const char* longest = nullptr;
        size_t len = 0;
        for (; scan >= 0; scan = next_node(code, scan)) {
            if (code[scan] != OP_EXACTLY) continue;
            const char* s = reinterpret_cast<const char*>(code + scan + NODE_SIZE);
            if (std::strlen(s) >= len) {
                longest = s;
                len = std::strlen(s);
            }
        }
        prog->must = longest;
        prog->must_len = static_cast<int>(len);
    }
}

thread_local const char* g_last_error = nullptr;

RE_Program* compile(const char* text) {
    compiler c;
    if (compile_pass(&c, text, nullptr, 0) < 0) {
        g_last_error = c.error;
        return nullptr;
    }
    if (c.pos >= RE_MAX_SIZE) {
        g_last_error = "regexp too big";
        return nullptr;
    }
    long size = c.pos;
    RE_Program* prog = static_cast<RE_Program*>(F_Alloc(sizeof(RE_Program)));
    std::memset(prog, 0, sizeof *prog);
    try {
        prog->program = static_cast<unsigned char*>(F_Alloc(static_cast<size_t>(size)));
    } catch (...) {
        F_Free(prog);
        throw;
    }
    prog->size = static_cast<int>(size);
    int flags = compile_pass(&c, text, prog->program, size);
    if (flags < 0 || c.pos != size) {
        g_last_error = c.error ? c.error : "internal disaster";
        F_Free(prog->program);
        F_Free(prog);
        return nullptr;
    }
    set_shortcuts(prog, flags);
    return prog;
}

void free_program(void* data) {
    RE_Program* prog = static_cast<RE_Program*>(data);
    F_Free(prog->program);
    F_Free(prog);
}

// ---- matcher ---------------------------------------------------------------

// One decision on the current path: at a BRANCH, the alternative taken (node)
// and the position where all alternatives start; at a STAR or PLUS, the
// repeat count taken from position pos.
struct decision {
    const char* pos;
    int node;
    int count;
};

const int LOCAL_DECISIONS = 64;

struct matcher {
    const unsigned char* code;
    long size;
    const char* bol; // start of the subject
    const char* eos; // its terminating zero
    decision* stack;
    long depth;
    long capacity;
    decision* heap; // stack when it outgrew the local array, else NULL
    const char* error;
};

// Grows the stack by doubling; a failed allocation leaves m->heap to free.
void push(matcher* m, const char* pos, int node, int count) {
    if (m->depth == m->capacity) {
        long capacity = m->capacity * 2;
        decision* grown =
            static_cast<decision*>(F_Alloc(static_cast<size_t>(capacity) * sizeof(decision)));
        std::memcpy(grown, m->stack, static_cast<size_t>(m->depth) * sizeof(decision));
        F_Free(m->heap);
        m->heap = m->stack = grown;
        m->capacity = capacity;
    }
    m->stack[m->depth++] = decision{pos, node, count};
}

// Next node of p with its bounds checked; -1 with m->error set when broken.
long checked_next(matcher* m, long p) {
    long next = next_node(m->code, p);
    if (next < 1 || next + NODE_SIZE > m->size) {
        m->error = "corrupted pointers";
        return -1;
    }
    return next;
}

// Characters from s matched by the single-character node p, or -1.
long repeat_count(matcher* m, long p, const char* s) {
    const char* operand = reinterpret_cast<const char*>(m->code + p + NODE_SIZE);
    const char* t = s;
    switch (m->code[p]) {
    case OP_ANY:
        return m->eos - s;
    case OP_EXACTLY:
        while (*t && *t == *operand) t++;
        return t - s;
    case OP_ANYOF:
        while (*t && std::strchr(operand, *t)) t++;
        return t - s;
    case OP_ANYBUT:
        while (*t && !std::strchr(operand, *t)) t++;
        return t - s;
    default:
        m->error = "internal foulup";
        return -1;
    }
}

// Largest count in [min, count] after which the next node can start, or -1.
// Only a literal next node is checked in advance.
long fit_count(const matcher* m, long next, const char* from, long count, int min) {
    if (m->code[next] == OP_EXACTLY) {
        char want = static_cast<char>(m->code[next + NODE_SIZE]);
        while (count >= min && from[count] != want) count--;
    }
    return count >= min ? count : -1;
}

// Tries the program at start: 1 and *end on a match, 0 on none, -1 on an
// internal error (m->error).
int search_at(matcher* m, const char* start, const char** end) {
    m->depth = 0;
    long scan = 1;
    const char* in = start;
    for (;;) {
        const unsigned char* code = m->code;
        int op = code[scan];
        const char* operand = reinterpret_cast<const char*>(code + scan + NODE_SIZE);
        bool ok = true;
        long next = -1;
        switch (op) {
        case OP_END:
            *end = in;
            return 1;
        case OP_BOL:
            ok = in == m->bol;
            break;
        case OP_EOL:
            ok = *in == '\0';
            break;
        case OP_ANY:
            ok = *in != '\0';
            in += ok;
            break;
        case OP_EXACTLY: {
            size_t len = std::strlen(operand);
            ok = *operand == *in && std::strncmp(operand, in, len) == 0;
            if (ok) in += len;
            break;
        }
        case OP_ANYOF:
        case OP_ANYBUT:
            ok = *in != '\0' && (std::strchr(operand, *in) != nullptr) == (op == OP_ANYOF);
            in += ok;
            break;
        case OP_NOTHING:
        case OP_BACK:
            break;
        case OP_BRANCH:
            if ((next = checked_next(m, scan)) < 0) return -1;
            if (code[next] == OP_BRANCH) push(m, in, static_cast<int>(scan), 0);
            next = scan + NODE_SIZE;
            break;
        case OP_STAR:
        case OP_PLUS: {
            if ((next = checked_next(m, scan)) < 0) return -1;
            long count = repeat_count(m, scan + NODE_SIZE, in);
            if (count < 0) return -1;
            count = fit_count(m, next, in, count, op == OP_PLUS ? 1 : 0);
            ok = count >= 0;
            if (ok) {
                push(m, in, static_cast<int>(scan), static_cast<int>(count));
                in += count;
            }
            break;
        }
        default:
            if ((op > OP_OPEN && op < OP_OPEN + RE_NSUBEXP) ||
                (op > OP_CLOSE && op < OP_CLOSE + RE_NSUBEXP))
                break;
            m->error = "memory corruption";
            return -1;
        }
        if (ok) {
            if (next < 0 && (next = checked_next(m, scan)) < 0) return -1;
            scan = next;
            continue;
        }
        // Back to the newest decision with a choice left.
        for (;;) {
            if (m->depth == 0) return 0;
            decision* d = &m->stack[m->depth - 1];
            if (code[d->node] == OP_BRANCH) {
                long alt = checked_next(m, d->node);
                if (alt < 0) return -1;
                if (code[alt] != OP_BRANCH) {
                    m->depth--;
                    continue;
                }
                d->node = static_cast<int>(alt);
                in = d->pos;
                scan = alt + NODE_SIZE;
                break;
            }
            long after = checked_next(m, d->node);
            if (after < 0) return -1;
            int min = code[d->node] == OP_PLUS ? 1 : 0;
            long count = d->count > min ? fit_count(m, after, d->pos, d->count - 1, min) : -1;
            if (count < 0) {
                m->depth--;
                continue;
            }
            d->count = static_cast<int>(count);
            in = d->pos + count;
            scan = after;
            break;
        }
    }
}

// Walks the matched path again from the recorded decisions and records the
// group positions.
void record_groups(const matcher* m, RE_Program* prog, const char* start) {
    const unsigned char* code = m->code;
    long k = 0;
    long scan = 1;
    const char* in = start;
    for (;;) {
        int op = code[scan];
        long next = next_node(code, scan);
        switch (op) {
        case OP_END:
            return;
        case OP_ANY:
        case OP_ANYOF:
        case OP_ANYBUT:
            in++;
            break;
        case OP_EXACTLY:
            in += std::strlen(reinterpret_cast<const char*>(code + scan + NODE_SIZE));
            break;
        case OP_BRANCH:
            next = code[next] == OP_BRANCH ? m->stack[k++].node + NODE_SIZE : scan + NODE_SIZE;
            break;
        case OP_STAR:
        case OP_PLUS:
            in += m->stack[k++].count;
            break;
        default:
            if (op > OP_OPEN && op < OP_OPEN + RE_NSUBEXP) prog->startp[op - OP_OPEN] = in;
            if (op > OP_CLOSE && op < OP_CLOSE + RE_NSUBEXP) prog->endp[op - OP_CLOSE] = in;
            break;
        }
        scan = next;
    }
}

// Message 1901 for an internal error; the matcher has released everything.
void report_trouble(const char* text) {
    g_last_error = text;
    F_Message(ZEV_FACILITY, ZEV_MSG_REGEX_TROUBLE, "!", "Trouble with regular expression, %s.\n",
              text);
}

// ---- dictionary ------------------------------------------------------------

// One dictionary per thread: a program keeps the positions of its last match,
// so threads must not share one, and each thread's stop frees its own.
thread_local sq_queue_t* g_text_index = nullptr;    // expression text -> RE_Program*
thread_local sq_queue_t* g_program_index = nullptr; // RE_Program* -> node of the text index

RE_Program* program_of_key(const void* key) {
    RE_Program* prog;
    std::memcpy(&prog, key, sizeof prog);
    return prog;
}

// Orders programs by size, then bytes. Two texts can compile to the same
// bytes ("a" and "\a"); their programs are still told apart by identity, so
// that a look-up finds exactly the program asked for.
int compare_programs(const sq_queue_t*, const void* a, const void* b) {
    const RE_Program* pa = program_of_key(a);
    const RE_Program* pb = program_of_key(b);
    if (pa->size != pb->size) return pa->size < pb->size ? -1 : 1;
    int c = std::memcmp(pa->program, pb->program, static_cast<size_t>(pa->size));
    if (c != 0) return c;
    std::less<const RE_Program*> before;
    return before(pa, pb) ? -1 : before(pb, pa) ? 1 : 0;
}

// Registers the clean-up first, so that a stop while the indexes are made
// still frees whichever exists, and a later call completes what is missing.
void open_dictionary() {
    if (g_text_index && g_program_index) return;
    F_OnDone("RE_Cleanup", RE_Cleanup);
    if (!g_text_index) g_text_index = SQ_Create(0, 1, nullptr);
    if (!g_program_index)
        g_program_index = SQ_Create(static_cast<int>(sizeof(RE_Program*)), 1, compare_programs);
}

// The arguments concatenated into a new block.
char* concatenate(const char* text, va_list args) {
    va_list count_args;
    va_copy(count_args, args);
    size_t len = std::strlen(text);
    for (const char* s; (s = va_arg(count_args, const char*)) != nullptr;) len += std::strlen(s);
    va_end(count_args);
    char* all = static_cast<char*>(F_Alloc(len + 1));
    char* out = all;
    for (const char* s = text; s != nullptr; s = va_arg(args, const char*)) {
        size_t n = std::strlen(s);
        std::memcpy(out, s, n);
        out += n;
    }
    *out = '\0';
    return all;
}

} // namespace

RE_Program* RE_Compile(const char* text, ...) {
    g_last_error = nullptr;
    if (!text) {
        g_last_error = "NULL argument";
        return nullptr;
    }
    va_list args;
    va_start(args, text);
    char* all = concatenate(text, args);
    va_end(args);

    RE_Program* prog = nullptr;
    bool entered = false;
    try {
        open_dictionary();
        if (sq_node_t* known = SQ_Lookup(g_text_index, all)) {
            F_Free(all);
            return static_cast<RE_Program*>(SQ_Data(known));
        }
        prog = compile(all);
        if (prog) {
            sq_node_t* entry = SQ_Insert(g_text_index, all, prog);
            entered = true;
            SQ_Insert(g_program_index, &prog, entry);
        }
    } catch (...) {
        // A fatal stop unwinding; the text index, if still there, owns prog.
        F_Free(all);
        if (prog && !entered) free_program(prog);
        throw;
    }
    F_Free(all);
    return prog;
}

int RE_Exec(RE_Program* prog, const char* subject) {
    if (!prog || !subject) {
        report_trouble("NULL parameter");
        return 0;
    }
    if (!prog->program || prog->size < 1 + NODE_SIZE || prog->program[0] != RE_MAGIC) {
        report_trouble("corrupted program");
        return 0;
    }
    for (int i = 0; i < RE_NSUBEXP; i++) prog->startp[i] = prog->endp[i] = nullptr;
    size_t len = std::strlen(subject);
    if (len >= static_cast<size_t>(INT_MAX)) return 0; // the result could not hold the offset
    if (prog->must && !std::strstr(subject, prog->must)) return 0;

    decision local[LOCAL_DECISIONS];
    matcher m = {prog->program,   prog->size, subject, subject + len, local, 0,
                 LOCAL_DECISIONS, nullptr,    nullptr};
    const char* start = nullptr;
    const char* end = nullptr;
    int found = 0;
    try {
        if (prog->anchored) {
            found = search_at(&m, subject, &end);
            start = subject;
        } else if (prog->first_char) {
            for (start = subject; (start = std::strchr(start, prog->first_char)) != nullptr;
                 start++)
                if ((found = search_at(&m, start, &end)) != 0) break;
        } else {
            for (start = subject;; start++) {
                if ((found = search_at(&m, start, &end)) != 0 || *start == '\0') break;
            }
        }
        if (found > 0) {
            prog->startp[0] = start;
            prog->endp[0] = end;
            record_groups(&m, prog, start);
        }
    } catch (...) {
        F_Free(m.heap);
        throw;
    }
    F_Free(m.heap);
    if (found < 0) {
        report_trouble(m.error);
        return 0;
    }
    return found > 0 ? static_cast<int>(start - subject) + 1 : 0;
}

char* RE_Group(const RE_Program* prog, int n) {
    if (!prog || n < 0 || n >= RE_NSUBEXP || !prog->startp[n] || !prog->endp[n] ||
        prog->endp[n] < prog->startp[n])
        return F_StrDup("");
    size_t len = static_cast<size_t>(prog->endp[n] - prog->startp[n]);
    char* copy = static_cast<char*>(F_Alloc(len + 1));
    std::memcpy(copy, prog->startp[n], len);
    copy[len] = '\0';
    return copy;
}

void RE_Free(RE_Program* prog) {
    if (!prog) return;
    sq_node_t* entry = g_program_index ? SQ_Lookup(g_program_index, &prog) : nullptr;
    if (!entry) {
        F_Message(ZEV_FACILITY, ZEV_MSG_REGEX_NOT_IN_DICT, "!",
                  "Attempt to delete regular expression not in dictionary.");
        return;
    }
    sq_node_t* text_entry = static_cast<sq_node_t*>(SQ_Data(entry));
    SQ_Delete(g_program_index, entry);
    SQ_Delete(g_text_index, text_entry);
    free_program(prog);
}

const char* RE_LastError(void) {
    return g_last_error;
}

int RE_Cleanup(int) {
    sq_queue_t* programs = g_program_index;
    sq_queue_t* texts = g_text_index;
    g_program_index = nullptr;
    g_text_index = nullptr;
    SQ_Destroy(programs, nullptr);
    SQ_Destroy(texts, free_program);
    return 1;
}
