// The fatal report, the clean-up list and the end-of-job processing.
//
// A standalone program would end here. Inside a host process the end of the
// job unwinds with zev_stop instead, and the process lives on: clean-ups are
// taken off the list as they run, node blocks still in use by live lists are
// kept, and zev_recover() rearms the call counter for the next call.
#include "runtime/zev.h"

#include "runtime/regex.h"

namespace {

struct cleanup {
    cleanup* next;
    char* name;
    zev_done_fn fn;
};

// Per thread: a stop unwinds only the call of the thread that hit it.
thread_local cleanup* cleanups = nullptr;
thread_local int done_entries = 0;   // F_Done entries that have not finished
thread_local int stop_number = 0;    // number of the stop unwinding now; 0: none
thread_local bool reporting = false; // a fatal report is being printed

// Frees what the ending thread's runtime state still holds. The clean-ups
// are not run: they belong to a job that ends with its process, not with a
// thread; those of the runtime itself are called directly.
struct thread_reaper {
    thread_reaper() = default;
    thread_reaper(const thread_reaper&) = delete;
    thread_reaper& operator=(const thread_reaper&) = delete;
    ~thread_reaper() {
        while (cleanup* c = cleanups) {
            cleanups = c->next;
            F_Free(c->name);
            F_Free(c);
        }
        RE_Cleanup(0);
        F_MessageFree();
        F_ListReleaseBlocks();
    }
};

[[noreturn]] void unwind() {
    throw zev_stop{stop_number};
}

} // namespace

void zev_thread_arm(void) {
    static thread_local thread_reaper reaper;
    (void)reaper;
}

void zev_set_stop_number(int number) {
    if (stop_number == 0) stop_number = number;
}

void F_Fatal(const char* facility, int number, const char* text) {
    zev_set_stop_number(number);
    // A report that itself failed cannot be printed again.
    if (reporting) unwind();
    reporting = true;
    F_Printf("\n%s: %s.%04d SYSTEM SERVICES INCONSISTENCY.\n", ZEV_PROGRAM_NAME, facility, number);
    F_Printf("%s: %s -- UNSAFE STATE -- SHUTTING DOWN.\n", ZEV_PROGRAM_NAME, text);
    F_Printf("%s: PLEASE REPORT THESE EVENTS TO YOUR \"%s\" CONTACT.\n", ZEV_PROGRAM_NAME,
             ZEV_JOB_NAME);
    reporting = false;
    F_Done(1);
    unwind(); // F_Done(1) never returns
}

void F_OnDone(const char* name, zev_done_fn fn) {
    if (!fn) return;
    for (cleanup** link = &cleanups; *link; link = &(*link)->next) {
        cleanup* c = *link;
        if (c->fn != fn) continue;
        *link = c->next;
        c->next = cleanups;
        cleanups = c;
        return;
    }
    zev_thread_arm();
    cleanup* c = static_cast<cleanup*>(F_Alloc(sizeof(cleanup)));
    c->fn = fn;
    c->name = nullptr;
    c->next = cleanups;
    cleanups = c;
    c->name = F_StrDup(name);
}

void F_Done(int exit_after) {
    ++done_entries;
    if (done_entries == 2) F_Fatal(ZEV_FACILITY, ZEV_MSG_LOOPING_ON_DONE, "LOOPING ON DONE");
    if (done_entries > 2) unwind();

    while (cleanup* c = cleanups) {
        cleanups = c->next;
        zev_done_fn fn = c->fn;
        F_Free(c->name);
        F_Free(c);
        if (!fn(exit_after)) break;
    }

    if (F_MessageCount() > 0) {
        F_SetHandler(nullptr);
        F_Message(ZEV_FACILITY, ZEV_MSG_UNPROCESSED,
                  "s=", "Unprocessed messages on stack at end of job.");
    }
    F_MessageFree();
    F_ListReleaseBlocks();

    if (exit_after) {
        F_Printf("\n");
        unwind();
    }
    --done_entries;
}

void zev_recover(void) {
    done_entries = 0;
    stop_number = 0;
    reporting = false;
    F_MessageFree();
    F_ListReleaseBlocks();
}
