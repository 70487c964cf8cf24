// Internal header: the ZEV support runtime used by the parser.
//
// Plain procedural services: block allocation that never returns NULL, copied
// and dynamic strings, ordered lists, a stack of numbered messages, formatted
// output, and the end-of-job processing with its named clean-up functions.
// State is per thread: the message stack and its handler, the clean-up list,
// the list node blocks and the stop in progress. Threads never share it, so
// nothing is locked; a list belongs to the thread that made it. Only the test
// hooks F_SetAllocator and F_SetOutput act on the whole process.
//
// Fatal stops. The runtime's fatal report and its end-of-job processing would
// end a standalone program; inside a host process they must not. F_Fatal and
// F_Done(nonzero) print and clean up exactly as a program would, then unwind
// with a zev_stop exception instead of exiting. Every entry point of the host
// interface runs its body under guarded_call or guarded_get
// (src/interface/call_guard.h), which
// catches the unwinding, calls zev_recover() and fails the call. Code between
// the runtime and the interface must therefore be exception-neutral: hold
// nothing that a stop would leak unboundedly, and never call into the runtime
// from a destructor.
#ifndef MIFDRIVER_RUNTIME_ZEV_H
#define MIFDRIVER_RUNTIME_ZEV_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Facility name of every message this library issues.
#define ZEV_FACILITY "ZEV"

// Names shown in message dumps and the fatal report.
#define ZEV_PROGRAM_NAME "<unknown>"
#define ZEV_JOB_NAME "<unknown>"

// Message numbers of the runtime and the parser.
enum {
    ZEV_MSG_LOOPING_ON_DONE = 1102,
    ZEV_MSG_NO_LIST_NODE = 1201,
    ZEV_MSG_UNKNOWN_FORMAT = 1301,
    ZEV_MSG_FATAL_TROUBLE = 1401,
    ZEV_MSG_UNPROCESSED = 1403,
    ZEV_MSG_OUT_OF_MEMORY = 1601,
    ZEV_MSG_DATALESS_QUEUE = 1801,
    ZEV_MSG_SPLAY_NOT_IN_QUEUE = 1802,
    ZEV_MSG_DELETE_NULL_QUEUE = 1803,
    ZEV_MSG_REGEX_TROUBLE = 1901,
    ZEV_MSG_REGEX_NOT_IN_DICT = 1903,
    ZEV_MSG_LOOP_START = 2001,
    ZEV_MSG_LOOP_STEP = 2002,
    ZEV_MSG_LOOP_BEGIN = 2003,
};

// Thrown by a fatal stop; caught only by the interface's guards.
struct zev_stop {
    // Number of the stop that started the unwinding: the F_Fatal number (1401
    // for a message flagged '!'), the message's own number for one flagged
    // 'x', 0 for a direct F_Done(nonzero).
    int number;
};

// ---- memory -------------------------------------------------------------

// Never returns NULL: size 0 counts as 1; exhaustion is fatal stop 1601.
void* F_Alloc(size_t size);
// Like realloc, with the same fatal stop on exhaustion; p may be NULL.
void* F_Realloc(void* p, size_t size);
// NULL is ignored.
void F_Free(void* p);
// A new copy; NULL is copied as "".
char* F_StrDup(const char* s);

// Test hook: replaces the system allocator (NULL restores malloc/realloc).
// The replacement may return NULL to simulate exhaustion; blocks it returns
// are released with free().
void F_SetAllocator(void* (*alloc)(size_t), void* (*realloc_fn)(void*, size_t));

// ---- dynamic strings ----------------------------------------------------

typedef struct zev_dstr {
    char* text;   // owned, always zero-terminated
    int length;   // characters before the terminator
    int capacity; // bytes of text
} zev_dstr_t;

// An empty string of capacity n + 1, or 256 when n is 0 (or negative). A
// string that needs more room gets a buffer of the needed length plus 256.
zev_dstr_t* F_DStrCreate(int n);
void F_DStrFree(zev_dstr_t* ds); // NULL is ignored
// s may be NULL (taken as "") and may point into ds's own text.
void F_DStrAssign(zev_dstr_t* ds, const char* s);
void F_DStrAppend(zev_dstr_t* ds, const char* s);
// Appends n bytes of s (which may hold NUL bytes); the text stays terminated.
void F_DStrAppendN(zev_dstr_t* ds, const char* s, int n);
void F_DStrAppendChar(zev_dstr_t* ds, int c);
void F_DStrCut(zev_dstr_t* ds, int length); // no-op when length >= current length
// Empties ds, then reads one line from f: up to and including a newline, or
// to end of file. CR LF is stored as one LF; a lone CR is kept. Returns the
// number of bytes stored (0 at end of file). Reading stops after max_bytes
// bytes have been stored when max_bytes > 0, so a line without newlines cannot
// grow without bound; the caller sees no trailing newline in that case.
int F_DStrReadLine(zev_dstr_t* ds, FILE* f, int max_bytes);

// ---- ordered lists ------------------------------------------------------

typedef struct zev_list zev_list_t;
typedef void (*zev_data_fn)(void* data);

// A list whose nodes each carry a zero-filled data block of data_size bytes
// (0: the node's data pointer stays NULL until F_ListSetValue). The list never
// frees data blocks itself: the function given to remove, clear or destroy
// takes each one over (F_Free releases plain blocks; it is not called for a
// NULL data pointer); without a function the blocks stay with whoever still
// refers to them. Functions taking a list accept NULL and then do nothing or
// return NULL / 0.
zev_list_t* F_ListCreate(int data_size);
// Both adds move the cursor to the new node and return its data block.
void* F_ListAddHead(zev_list_t* list);
void* F_ListAddTail(zev_list_t* list);
void* F_ListFirst(zev_list_t* list);      // cursor to the first node; its data or NULL
void* F_ListNext(zev_list_t* list);       // cursor forward; NULL past the end
void* F_ListPrevious(zev_list_t* list);   // cursor back; NULL before the start
void* F_ListNth(zev_list_t* list, int i); // cursor to node i (0-based); none: NULL, cursor kept
void* F_ListHeadData(const zev_list_t* list);
int F_ListCount(const zev_list_t* list);
int F_ListIsEmpty(const zev_list_t* list);
// Sets the data pointer of the cursor node; no cursor node: message 1201 (fatal).
void F_ListSetValue(zev_list_t* list, void* data);
// Removes the cursor node (cursor moves to the next one), applying fn (may be
// NULL) to its data; no cursor node: nothing happens.
void F_ListRemove(zev_list_t* list, zev_data_fn fn);
// Removes every node; fn (may be NULL) is applied to each data block.
void F_ListClear(zev_list_t* list, zev_data_fn fn);
void F_ListDestroy(zev_list_t* list, zev_data_fn fn); // NULL is ignored
// Frees every node block of the calling thread that has no slot in use. Blocks still in use stay:
// lists owned by live objects may hold nodes after a stop.
void F_ListReleaseBlocks(void);
// Test hook: node blocks allocated; *full (may be NULL) receives those with
// every slot taken.
int F_ListBlockCount(int* full);

// ---- messages, output, end of job --------------------------------------

// Pushes a formatted message and returns 0. Flags (NULL: none): '+' adds it
// at the bottom of the stack instead of on top; '!', 'x' or '=' call the
// handler; then 'x' runs F_Done(1) and '!' is fatal stop 1401, so neither
// returns. 'e' adds the system text of errno to the dump, 'a' or 'e' the
// administrator line, '!' or 's' the contact line.
int F_Message(const char* facility, int number, const char* flags, const char* format, ...);

// The handler called with 0 for messages flagged '!', 'x' or '='; NULL
// restores the default, which dumps the stack through F_Printf and empties it.
typedef void (*zev_handler_fn)(int);
void F_SetHandler(zev_handler_fn handler);
// Dumps the whole stack through F_Printf and empties it (the default handler).
void F_DumpMessages(int unused);
// Number of messages on the stack (0 when it does not exist).
int F_MessageCount(void);
// Frees the stack and every message on it without showing them.
void F_MessageFree(void);

// Largest width or precision a directive may ask for; larger ones are capped.
#define ZEV_FORMAT_FIELD_MAX 65536

// Formats into ds (created when NULL, else emptied and reused) and returns it.
// Directives: '%', any run of "-+ #.*0123456789l", a conversion. "cdouxX" take
// an int ('l' is accepted and ignored: pass int), "feEgG" a double, 's' a
// string (NULL prints "(null)"); each '*' takes an int, the first before '.'
// being the width and the first after it the precision. Numbers always use
// '.' as decimal point, whatever locale the process has set. Widths and
// precisions are capped at ZEV_FORMAT_FIELD_MAX. Any other conversion,
// including a format that ends inside a directive, is message 1301 (fatal)
// before anything is formatted.
zev_dstr_t* F_Format(zev_dstr_t* ds, const char* format, va_list args);
// Formats, then writes to the runtime's output in chunks of at most 128
// characters (each as "%.128s") and flushes it. Needs no heap memory unless
// one number directive yields more than 511 characters, so the fatal report
// can be printed when memory is exhausted.
void F_Printf(const char* format, ...);
// Where F_Printf writes; NULL restores stdout.
void F_SetOutput(FILE* out);

// The fatal report, then F_Done(1). Does not return (unwinds with zev_stop).
[[noreturn]] void F_Fatal(const char* facility, int number, const char* text);

typedef int (*zev_done_fn)(int exit_after);
// Adds a named clean-up to the front of the clean-up list (a function already
// on it moves to the front instead). F_Done takes each clean-up off the list
// before running it, so an owner that initialises again must register again.
// A NULL fn is ignored.
void F_OnDone(const char* name, zev_done_fn fn);
// End-of-job processing: clean-ups most recent first until one returns 0,
// unprocessed messages dumped as message 1403, the stack and idle node blocks
// freed. With exit_after nonzero it then prints a newline and unwinds with
// zev_stop instead of exiting the process. An entry while an earlier one has
// not finished is fatal stop 1102; any entry after that unwinds at once.
void F_Done(int exit_after);

// Records the number a stop in progress will carry, unless an earlier stop
// of the same unwinding already set one.
void zev_set_stop_number(int number);

// Called by the interface guard after it caught a zev_stop: resets the
// end-of-job call counter and the stop number, and discards messages a stop
// left on the stack, so the next interface call starts clean.
void zev_recover(void);

// Makes sure what the calling thread's runtime state holds (messages, list
// node blocks, clean-up entries, the expression dictionary) is freed when the
// thread ends; the runtime calls it when it first allocates such state.
void zev_thread_arm(void);

#endif
