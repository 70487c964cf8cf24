// The message stack and its dump.
//
// A message is linked into the stack before its parts are filled in, and
// every part starts out NULL: a stop while the message is being built (memory
// exhausted, an unknown format) leaves a record the dump and F_MessageFree
// handle, instead of memory nothing refers to.
#include "runtime/zev.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

struct zev_message {
    char* facility;
    int number;
    char* flags;
    int sys_errno;
    zev_list_t* text;     // lines as owned strings, without their newlines
    zev_dstr_t* building; // the formatted text until it is split into lines
};

// Each thread has its own stack and handler: a message and the stop it may
// cause belong to the call that issued it.
thread_local zev_list_t* message_stack = nullptr;
thread_local zev_handler_fn message_handler = nullptr;

bool has_flag(const char* flags, char flag) {
    return flags && strchr(flags, flag);
}

void free_message(void* data) {
    zev_message* m = static_cast<zev_message*>(data);
    F_Free(m->facility);
    F_Free(m->flags);
    F_ListDestroy(m->text, F_Free);
    F_DStrFree(m->building);
    F_Free(m);
}

// Splits text at newlines; a final newline ends the last line and does not
// start another one.
void split_lines(zev_list_t* lines, const zev_dstr_t* text) {
    const char* p = text->text;
    const char* end = text->text + text->length;
    while (p < end) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = nl ? nl : end;
        F_ListAddTail(lines);
        size_t n = static_cast<size_t>(stop - p);
        char* line = static_cast<char*>(F_Alloc(n + 1));
        memcpy(line, p, n);
        line[n] = '\0';
        F_ListSetValue(lines, line);
        p = nl ? nl + 1 : end;
    }
}

// Errors the system table covers; numbers beyond it are out of range.
#if defined(EHWPOISON)
constexpr int kLastErrno = EHWPOISON;
#else
constexpr int kLastErrno = 133;
#endif

// The system's text for an error number, in the C locale so dumps do not
// depend on the host's language settings.
const char* system_text(int number) {
    if (number == 0) return "nothing unusual";
    if (number < 0 || number > kLastErrno) return "error number out of range";
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* text = loc ? strerror_l(number, loc) : strerror(number);
    if (!text || !*text || strncmp(text, "Unknown error", 13) == 0) return "unknown error";
    return text;
}

void print_indent() {
    F_Printf("%*s", static_cast<int>(strlen(ZEV_JOB_NAME)) + 2, "");
}

} // namespace

int F_Message(const char* facility, int number, const char* flags, const char* format, ...) {
    int sys_errno = errno;
    if (!message_stack) {
        zev_thread_arm();
        message_stack = F_ListCreate(sizeof(zev_message));
    }
    zev_message* m = static_cast<zev_message*>(has_flag(flags, '+') ? F_ListAddTail(message_stack)
                                                                    : F_ListAddHead(message_stack));
    m->number = number;
    m->sys_errno = sys_errno;
    m->facility = F_StrDup(facility);
    m->flags = F_StrDup(flags);
    m->text = F_ListCreate(0);
    m->building = F_DStrCreate(0);
    va_list args;
    va_start(args, format);
    F_Format(m->building, format, args);
    va_end(args);
    split_lines(m->text, m->building);
    F_DStrFree(m->building);
    m->building = nullptr;

    if (has_flag(flags, '!') || has_flag(flags, 'x') || has_flag(flags, '='))
        (message_handler ? message_handler : F_DumpMessages)(0);
    if (has_flag(flags, 'x')) {
        zev_set_stop_number(number);
        F_Done(1);
    }
    if (has_flag(flags, '!')) F_Fatal(ZEV_FACILITY, ZEV_MSG_FATAL_TROUBLE, "FATAL TROUBLE");
    return 0;
}

void F_SetHandler(zev_handler_fn handler) {
    message_handler = handler;
}

int F_MessageCount(void) {
    return F_ListCount(message_stack);
}

void F_DumpMessages(int) {
    if (!message_stack) return;
    F_Printf("\n");
    bool administrator = false;
    bool contact = false;
    bool first = true;
    for (zev_message* m = static_cast<zev_message*>(F_ListFirst(message_stack)); m;
         m = static_cast<zev_message*>(F_ListNext(message_stack))) {
        if (first)
            F_Printf("%s: ", ZEV_JOB_NAME);
        else
            print_indent();
        first = false;
        const char* facility = m->facility ? m->facility : "";
        if (*facility || m->number) F_Printf("%s.%04d, ", *facility ? facility : "?", m->number);
        // Every line after the first is indented; a message without text
        // still shows its first line.
        int count = F_ListCount(m->text);
        const char* line = static_cast<const char*>(F_ListFirst(m->text));
        for (int i = 0; i == 0 || i < count; ++i) {
            if (i > 0) print_indent();
            F_Printf("%s\n", line ? line : "");
            line = static_cast<const char*>(F_ListNext(m->text));
        }
        if (has_flag(m->flags, 'e') && m->sys_errno != 0) {
            print_indent();
            F_Printf("%s Reports \"%s\" (error %d).\n", "MSVC", system_text(m->sys_errno),
                     m->sys_errno);
        }
        administrator = administrator || has_flag(m->flags, 'a') || has_flag(m->flags, 'e');
        contact = contact || has_flag(m->flags, '!') || has_flag(m->flags, 's');
    }
    if (administrator) {
        print_indent();
        F_Printf("Consult your system administrator for additional assistance.\n");
    }
    if (contact) {
        print_indent();
        F_Printf("Consult your \"%s\" %s\n", ZEV_JOB_NAME, "contact if you require further help.");
    }
    F_ListClear(message_stack, free_message);
}

void F_MessageFree(void) {
    F_ListDestroy(message_stack, free_message);
    message_stack = nullptr;
}
