// Internal header: regular expressions with a per-thread dictionary that
// compiles each distinct expression text once per thread.
//
// Language: branches separated by '|'; pieces with '*', '+', '?'; atoms are
// groups (at most 9), '.', '^', '$', bracket sets, '\c' for a literal c, and
// runs of ordinary characters. No counted repetition, classes or
// back-references.
//
// The dictionary owns every program. RE_Cleanup, which every fatal stop runs
// as an end-of-job clean-up of its thread, frees them all: a program must not
// be used after a stop, nor on another thread; compile it again instead.
#ifndef MIFDRIVER_RUNTIME_REGEX_H
#define MIFDRIVER_RUNTIME_REGEX_H

#define RE_NSUBEXP 10

typedef struct RE_Program {
    const char* startp[RE_NSUBEXP]; // into the last subject; NULL: group unused
    const char* endp[RE_NSUBEXP];
    char first_char;  // first literal of a single-branch expression, else 0
    int anchored;     // single branch starting with '^'
    const char* must; // literal every match contains, or NULL
    int must_len;
    int size;               // bytes of program
    unsigned char* program; // starts with the magic byte 156
} RE_Program;

// Concatenates the string arguments up to a null pointer argument (nullptr
// or (char*)NULL) and returns the dictionary's program for that text,
// compiling it on first use; the same text gives the same program. NULL when
// it does not compile (or text is NULL); RE_LastError() then holds the
// reason. No message is issued.
RE_Program* RE_Compile(const char* text, ...);
// 0: no match; else 1 + offset of the leftmost match start. Clears startp/endp
// and fills them on a match. A subject of INT_MAX bytes or more never
// matches. An internal error (a NULL parameter, a damaged program) is message
// 1901 (fatal). Uses no recursion; its backtracking stack grows on the heap,
// at most linearly with the subject.
int RE_Exec(RE_Program* prog, const char* subject);
// A new F_Alloc'd copy of group n (0: whole match) of the last RE_Exec, whose
// subject must still be alive; "" for a group that took no part, for n out of
// range and after a failed RE_Exec.
char* RE_Group(const RE_Program* prog, int n);
// Removes prog from the dictionary and frees it; NULL is ignored; a program
// the dictionary does not hold is message 1903 (fatal).
void RE_Free(RE_Program* prog);
// The reason the last RE_Compile failed, or the last RE_Exec internal error;
// NULL after a successful RE_Compile.
const char* RE_LastError(void);
// Clean-up registered as "RE_Cleanup" by the first RE_Compile: frees the
// dictionary and every program. A later RE_Compile starts a new dictionary
// and registers the clean-up again. Returns 1.
int RE_Cleanup(int exit_after);

#endif
