// The message stack, its dump and the message flags.
#include "runtime/zev.h"
#include "runtime_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Fixture that removes any installed handler and clears pending messages after each test.
class MessageTest : public ::testing::Test {
  protected:
    void TearDown() override {
        F_SetHandler(nullptr);
        zev_recover();
    }
};

// The indentation of every dump line after the first: "<unknown>" plus two.
const std::string kIndent(11, ' ');
// Closing help lines; each appears at most once per dump however many messages ask for it, with
// the administrator line before the contact line.
const std::string kContact =
    kIndent + "Consult your \"<unknown>\" contact if you require further help.\n";
const std::string kAdministrator =
    kIndent + "Consult your system administrator for additional assistance.\n";

// Dumps the whole stack with argument 0 and returns the captured text; the count checks in these
// tests show that dumping empties the stack.
std::string dump() {
    output_capture out;
    F_DumpMessages(0);
    return out.text();
}

// A stored message makes F_Message return 0. The newest message goes on the header line and older
// ones follow at the indent; a trailing newline in the format text is not doubled, and numbers
// print as four digits.
TEST_F(MessageTest, DumpOfTwoMessages) {
    EXPECT_EQ(F_Message(ZEV_FACILITY, ZEV_MSG_REGEX_TROUBLE, "",
                        "Trouble with regular expression, %s.\n", "unmatched ()"),
              0);
    F_Message(ZEV_FACILITY, ZEV_MSG_LOOP_START, "", "Invalid loop nesting.");
    EXPECT_EQ(F_MessageCount(), 2);
    EXPECT_EQ(dump(), "\n<unknown>: ZEV.2001, Invalid loop nesting.\n" + kIndent +
                          "ZEV.1901, Trouble with regular expression, unmatched ().\n");
    EXPECT_EQ(F_MessageCount(), 0);
}

// The '+' flag puts a message at the bottom instead of the top, so calls one, +two, three, +four
// dump as three, one, two, four.
TEST_F(MessageTest, PlusAppendsAtTheBottom) {
    F_Message(ZEV_FACILITY, 1, "", "one");
    F_Message(ZEV_FACILITY, 2, "+", "two");
    F_Message(ZEV_FACILITY, 3, "", "three");
    F_Message(ZEV_FACILITY, 4, "+", "four");
    EXPECT_EQ(dump(), "\n<unknown>: ZEV.0003, three\n" + kIndent + "ZEV.0001, one\n" + kIndent +
                          "ZEV.0002, two\n" + kIndent + "ZEV.0004, four\n");
}

// Embedded newlines continue at the indent, even for an empty line. A null or empty facility with
// number 0 prints the text alone, an empty facility with a nonzero number shows "?", and numbers
// are padded to four digits but not cut when wider.
TEST_F(MessageTest, DumpLineLayout) {
    const struct {
        const char* facility;
        int number;
        const char* text;
        std::string expected;
    } cases[] = {
        {"ZEV", 7, "a\nb\n\nc",
         "\n<unknown>: ZEV.0007, a\n" + kIndent + "b\n" + kIndent + "\n" + kIndent + "c\n"},
        {"", 0, "plain", "\n<unknown>: plain\n"},
        {nullptr, 0, "plain", "\n<unknown>: plain\n"},
        {"", 12, "x", "\n<unknown>: ?.0012, x\n"},
        {"MIF", 0, "x", "\n<unknown>: MIF.0000, x\n"},
        {"ZEV", 12345, "", "\n<unknown>: ZEV.12345, \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        F_Message(c.facility, c.number, nullptr, "%s", c.text);
        EXPECT_EQ(dump(), c.expected);
    }
}

// The 'e' flag adds a line with the system text and number for errno; errno 0 adds no line, and
// out-of-range, negative and unlisted numbers get generic text. The administrator line follows in
// every case.
TEST_F(MessageTest, SystemTextLine) {
    const struct {
        int sys_errno;
        std::string expected_line; // empty: no line
    } cases[] = {
        {ENOENT, "MSVC Reports \"No such file or directory\" (error 2)."},
        {0, ""},
        {9999, "MSVC Reports \"error number out of range\" (error 9999)."},
        {-3, "MSVC Reports \"error number out of range\" (error -3)."},
        {41, "MSVC Reports \"unknown error\" (error 41)."}, // a gap in the table
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sys_errno);
        errno = c.sys_errno;
        F_Message(ZEV_FACILITY, 5, "e", "cannot open");
        std::string expected = "\n<unknown>: ZEV.0005, cannot open\n";
        if (!c.expected_line.empty()) expected += kIndent + c.expected_line + "\n";
        EXPECT_EQ(dump(), expected + kAdministrator);
    }
}

// Two messages ask for one help line each and a third asks for both, yet each help line appears
// only once, after all messages.
TEST_F(MessageTest, ConsultLinesAppearOnce) {
    F_Message(ZEV_FACILITY, 1, "a", "one");
    F_Message(ZEV_FACILITY, 2, "s", "two");
    F_Message(ZEV_FACILITY, 3, "as", "three");
    EXPECT_EQ(dump(), "\n<unknown>: ZEV.0003, three\n" + kIndent + "ZEV.0002, two\n" + kIndent +
                          "ZEV.0001, one\n" + kAdministrator + kContact);
}

// The '=' flag prints the stack at once, including the earlier pending message, and leaves it
// empty.
TEST_F(MessageTest, EqualsShowsTheStackAtOnce) {
    output_capture out;
    F_Message(ZEV_FACILITY, 1, "", "pending");
    EXPECT_EQ(out.text(), "");
    F_Message(ZEV_FACILITY, 2, "=", "now");
    EXPECT_EQ(out.text(), "\n<unknown>: ZEV.0002, now\n" + kIndent + "ZEV.0001, pending\n");
    EXPECT_EQ(F_MessageCount(), 0);
}

// Record how often the handler ran and its last argument.
int handler_calls;
int handler_argument;
void counting_handler(int arg) {
    ++handler_calls;
    handler_argument = arg;
}

// With a handler installed, '=' calls it with 0 instead of printing and '+' alone does not call
// it; both messages stay on the stack and nothing is printed.
TEST_F(MessageTest, InstalledHandlerReplacesTheDump) {
    output_capture out;
    handler_calls = 0;
    handler_argument = -1;
    F_SetHandler(counting_handler);
    F_Message(ZEV_FACILITY, 1, "+", "stored");
    EXPECT_EQ(handler_calls, 0);
    F_Message(ZEV_FACILITY, 2, "=", "shown");
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(handler_argument, 0);
    EXPECT_EQ(F_MessageCount(), 2);
    EXPECT_EQ(out.text(), "");
}

// The 'x' flag prints the message and a blank line, then throws zev_stop with the message's own
// number.
TEST_F(MessageTest, ExitFlagEndsTheJobWithItsNumber) {
    output_capture out;
    try {
        F_Message(ZEV_FACILITY, ZEV_MSG_LOOP_STEP, "x", "Invalid loop nesting.");
        FAIL() << "returned";
    } catch (const zev_stop& stop) {
        EXPECT_EQ(stop.number, ZEV_MSG_LOOP_STEP);
    }
    EXPECT_EQ(out.text(), "\n<unknown>: ZEV.2002, Invalid loop nesting.\n\n");
}

// A fatal message the handler left on the stack comes out at the end of the
// job, under message 1403, before the final newline.
TEST_F(MessageTest, FatalMessageLeftOnTheStack) {
    output_capture out;
    F_SetHandler(counting_handler);
    // The handler does not empty the stack, so this message is still pending when the stop reports
    // fatal trouble and ends the job.
    try {
        F_Message(ZEV_FACILITY, ZEV_MSG_REGEX_NOT_IN_DICT, "!",
                  "Attempt to delete regular expression not in dictionary.");
        FAIL() << "returned";
    } catch (const zev_stop& stop) {
        EXPECT_EQ(stop.number, ZEV_MSG_FATAL_TROUBLE);
    }
    EXPECT_EQ(out.text(),
              "\n<unknown>: ZEV.1401 SYSTEM SERVICES INCONSISTENCY.\n"
              "<unknown>: FATAL TROUBLE -- UNSAFE STATE -- SHUTTING DOWN.\n"
              "<unknown>: PLEASE REPORT THESE EVENTS TO YOUR \"<unknown>\" CONTACT.\n"
              "\n<unknown>: ZEV.1403, Unprocessed messages on stack at end of job.\n" +
                  kIndent + "ZEV.1903, Attempt to delete regular expression not in dictionary.\n" +
                  kContact + "\n");
    EXPECT_EQ(F_MessageCount(), 0);
}

// errno is set right before the call, and the 'e' line must report it unchanged by the formatting.
TEST_F(MessageTest, KeepsTheErrnoOfTheCaller) {
    errno = EACCES;
    F_Message(ZEV_FACILITY, 9, "e", "%s", "x");
    EXPECT_NE(dump().find("(error " + std::to_string(EACCES) + ")."), std::string::npos);
}

// zev_recover drops pending messages without printing them.
TEST_F(MessageTest, RecoverDiscardsMessages) {
    output_capture out;
    F_Message(ZEV_FACILITY, 1, "", "left over");
    zev_recover();
    EXPECT_EQ(F_MessageCount(), 0);
    EXPECT_EQ(out.text(), "");
}

} // namespace
