// The fatal report, clean-ups, the end of the job and recovery at the interface.
#include "interface/call_guard.h"
#include "runtime/zev.h"
#include "runtime_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class FatalTest : public ::testing::Test {
  protected:
    void TearDown() override { zev_recover(); }
};

std::string report(int number, const char* text) {
    return "\n<unknown>: ZEV." + std::to_string(number) +
           " SYSTEM SERVICES INCONSISTENCY.\n<unknown>: " + text +
           " -- UNSAFE STATE -- SHUTTING DOWN.\n"
           "<unknown>: PLEASE REPORT THESE EVENTS TO YOUR \"<unknown>\" CONTACT.\n";
}

int stop_number_of(void (*body)()) {
    try {
        body();
    } catch (const zev_stop& stop) {
        return stop.number;
    }
    return -1;
}

TEST_F(FatalTest, ReportText) {
    output_capture out;
    EXPECT_EQ(stop_number_of([] {
                  F_Fatal(ZEV_FACILITY, ZEV_MSG_SPLAY_NOT_IN_QUEUE, "SPLAY NODE NOT IN QUEUE");
              }),
              ZEV_MSG_SPLAY_NOT_IN_QUEUE);
    EXPECT_EQ(out.text(), report(1802, "SPLAY NODE NOT IN QUEUE") + "\n");
}

TEST_F(FatalTest, GuardedCallFailsAndTheNextCallWorks) {
    output_capture out;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TFgnFmtErr failed = mifdriver::guarded_call([]() -> TFgnFmtErr {
            F_Fatal(ZEV_FACILITY, ZEV_MSG_DELETE_NULL_QUEUE, "DELETE FROM NULL QUEUE");
        });
        EXPECT_EQ(failed, FgnErrFailed);
        TFgnFmtErr err = FgnErrNone;
        int got = mifdriver::guarded_get(err, -1, [] {
            char* p = static_cast<char*>(F_Alloc(8));
            F_Free(p);
            return 7;
        });
        EXPECT_EQ(got, 7);
        EXPECT_EQ(err, FgnErrNone);
    }
    // Each stop printed one plain report: the counter started afresh.
    std::string one = report(1803, "DELETE FROM NULL QUEUE") + "\n";
    EXPECT_EQ(out.text(), one + one);
}

std::vector<std::string> cleanup_log;
int cleanup_a(int exit_after) {
    cleanup_log.push_back("a" + std::to_string(exit_after));
    return 1;
}
int cleanup_b(int exit_after) {
    cleanup_log.push_back("b" + std::to_string(exit_after));
    return 0;
}
int cleanup_c(int exit_after) {
    cleanup_log.push_back("c" + std::to_string(exit_after));
    return 1;
}

TEST_F(FatalTest, CleanupsRunNewestFirstUntilOneReturnsZero) {
    output_capture out;
    cleanup_log.clear();
    F_OnDone("a", cleanup_a);
    F_OnDone("b", cleanup_b);
    F_OnDone("c", cleanup_c);
    F_OnDone("c again", cleanup_c); // already listed: moved to the front, not added
    F_Done(0);
    EXPECT_EQ(cleanup_log, (std::vector<std::string>{"c0", "b0"}));
    F_Done(0); // a finished F_Done(0) is no loop; ran clean-ups are off the list
    EXPECT_EQ(cleanup_log, (std::vector<std::string>{"c0", "b0", "a0"}));
    F_OnDone("c", cleanup_c);
    EXPECT_EQ(stop_number_of([] { F_Done(1); }), 0);
    EXPECT_EQ(cleanup_log, (std::vector<std::string>{"c0", "b0", "a0", "c1"}));
    EXPECT_EQ(out.text(), "\n");
    F_OnDone("ignored", nullptr);
}

TEST_F(FatalTest, UnprocessedMessagesAtTheEnd) {
    output_capture out;
    F_Message(ZEV_FACILITY, ZEV_MSG_LOOP_BEGIN, "", "Invalid loop nesting.");
    F_Done(0);
    EXPECT_EQ(out.text(),
              "\n<unknown>: ZEV.1403, Unprocessed messages on stack at end of job.\n"
              "           ZEV.2003, Invalid loop nesting.\n"
              "           Consult your \"<unknown>\" contact if you require further help.\n");
    EXPECT_EQ(F_MessageCount(), 0);
}

int cleanup_that_stops(int) {
    F_Fatal(ZEV_FACILITY, ZEV_MSG_DELETE_NULL_QUEUE, "DELETE FROM NULL QUEUE");
}

// The end of the job entered again while it runs reports a loop; the entry
// that report makes unwinds at once, with the number of the first stop.
TEST_F(FatalTest, LoopingOnDone) {
    output_capture out;
    F_OnDone("Stopper", cleanup_that_stops);
    EXPECT_EQ(stop_number_of([] {
                  F_Fatal(ZEV_FACILITY, ZEV_MSG_SPLAY_NOT_IN_QUEUE, "SPLAY NODE NOT IN QUEUE");
              }),
              ZEV_MSG_SPLAY_NOT_IN_QUEUE);
    EXPECT_EQ(out.text(), report(1802, "SPLAY NODE NOT IN QUEUE") +
                              report(1803, "DELETE FROM NULL QUEUE") +
                              report(1102, "LOOPING ON DONE"));
    zev_recover();
    // The faulty clean-up ran once and is gone; the next stop is ordinary.
    EXPECT_EQ(stop_number_of([] { F_Fatal(ZEV_FACILITY, 1401, "FATAL TROUBLE"); }), 1401);
    EXPECT_EQ(out.text().substr(out.text().size() - report(1401, "FATAL TROUBLE").size() - 1),
              report(1401, "FATAL TROUBLE") + "\n");
}

// Lists of live objects keep their nodes when a stop frees the node blocks.
TEST_F(FatalTest, StopKeepsNodesInUse) {
    output_capture out;
    zev_list_t* list = F_ListCreate(sizeof(int));
    for (int i = 0; i < 600; ++i) *static_cast<int*>(F_ListAddTail(list)) = i;
    TFgnFmtErr err = mifdriver::guarded_call(
        []() -> TFgnFmtErr { F_Fatal(ZEV_FACILITY, ZEV_MSG_OUT_OF_MEMORY, "OUT OF MEMORY"); });
    EXPECT_EQ(err, FgnErrFailed);
    EXPECT_EQ(F_ListBlockCount(nullptr), 2);
    int sum = 0;
    for (int* v = static_cast<int*>(F_ListFirst(list)); v; v = static_cast<int*>(F_ListNext(list)))
        sum += *v;
    EXPECT_EQ(sum, 599 * 600 / 2);
    F_ListDestroy(list, F_Free);
    F_ListReleaseBlocks();
    EXPECT_EQ(F_ListBlockCount(nullptr), 0);
}

} // namespace
