// Allocation, copied strings and dynamic strings.
#include "runtime/zev.h"
#include "runtime_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture that resets state after each test, so a test that installs failing allocation hooks or
// leaves messages pending cannot affect the next one.
class MemoryTest : public ::testing::Test {
  protected:
    // The default allocator is restored before zev_recover runs, so the recovery itself does not
    // run with the failing hooks installed.
    void TearDown() override {
        F_SetAllocator(nullptr, nullptr);
        zev_recover();
    }
};

// Allocation hooks that fail on every call, used to force the out-of-memory path.
void* exhausted_alloc(size_t) {
    return nullptr;
}
void* exhausted_realloc(void*, size_t) {
    return nullptr;
}

// Exact fatal report expected on allocation failure; the exhaustion test expects one further
// newline after this text in the captured output.
const char kOutOfMemoryReport[] =
    "\n<unknown>: ZEV.1601 SYSTEM SERVICES INCONSISTENCY.\n"
    "<unknown>: OUT OF MEMORY -- UNSAFE STATE -- SHUTTING DOWN.\n"
    "<unknown>: PLEASE REPORT THESE EVENTS TO YOUR \"<unknown>\" CONTACT.\n";

// A zero-byte request still yields a non-null block that can hold one character, and F_Free
// accepts a null pointer.
TEST_F(MemoryTest, AllocOfZeroIsAUsableByte) {
    char* p = static_cast<char*>(F_Alloc(0));
    ASSERT_NE(p, nullptr);
    *p = 'x';
    EXPECT_EQ(*p, 'x');
    F_Free(p);
    F_Free(nullptr);
}

// A null first argument acts as a fresh allocation, and growing from 4 to 4096 bytes must carry
// the terminated "abc" across.
TEST_F(MemoryTest, ReallocKeepsContentsAndAcceptsNull) {
    char* p = static_cast<char*>(F_Realloc(nullptr, 4));
    memcpy(p, "abc", 4);
    p = static_cast<char*>(F_Realloc(p, 4096));
    EXPECT_STREQ(p, "abc");
    F_Free(p);
}

// Null input gives a newly allocated empty string; real input gives a distinct block with equal
// text, and both are released with F_Free.
TEST_F(MemoryTest, StrDupCopiesAndTakesNullAsEmpty) {
    char* empty = F_StrDup(nullptr);
    EXPECT_STREQ(empty, "");
    const char text[] = "Pline 3";
    char* copy = F_StrDup(text);
    EXPECT_STREQ(copy, text);
    EXPECT_NE(copy, text);
    F_Free(empty);
    F_Free(copy);
}

// With both hooks failing, F_Alloc does not return: it prints the report and throws zev_stop
// carrying the out-of-memory number.
TEST_F(MemoryTest, ExhaustionIsFatalStop1601WithReport) {
    output_capture out;
    F_SetAllocator(exhausted_alloc, exhausted_realloc);
    try {
        F_Alloc(16);
        FAIL() << "F_Alloc returned";
    } catch (const zev_stop& stop) {
        EXPECT_EQ(stop.number, ZEV_MSG_OUT_OF_MEMORY);
    }
    EXPECT_EQ(out.text(), std::string(kOutOfMemoryReport) + "\n");

    // Growth fails the same way and leaves the old block with its owner.
    F_SetAllocator(nullptr, nullptr);
    // Recovery clears the stopped state, so "kept" is allocated normally before the hooks are
    // installed again.
    zev_recover();
    char* p = F_StrDup("kept");
    F_SetAllocator(exhausted_alloc, exhausted_realloc);
    // The failed 1 MiB growth throws, yet p still holds its text, and the caller still frees it.
    EXPECT_THROW(F_Realloc(p, 1 << 20), zev_stop);
    EXPECT_STREQ(p, "kept");
    F_Free(p);
}

// With messages pending, the end-of-job processing itself needs memory; the
// stops that follow must still come to an end.
TEST_F(MemoryTest, ExhaustionWithPendingMessagesEnds) {
    output_capture out;
    // A message is left pending first, so the end-of-job step has a stack to process while every
    // allocation keeps failing.
    F_Message(ZEV_FACILITY, ZEV_MSG_LOOP_START, "", "Invalid loop nesting.");
    F_SetAllocator(exhausted_alloc, exhausted_realloc);
    try {
        F_Alloc(1);
        FAIL() << "F_Alloc returned";
    } catch (const zev_stop& stop) {
        EXPECT_EQ(stop.number, ZEV_MSG_OUT_OF_MEMORY);
    }
    // Only a fragment of the output is pinned down: the looping-on-done report must appear
    // somewhere in it.
    EXPECT_NE(out.text().find("<unknown>: LOOPING ON DONE -- UNSAFE STATE"), std::string::npos);
    F_SetAllocator(nullptr, nullptr);
    zev_recover();
    // After recovery the pending message is gone.
    EXPECT_EQ(F_MessageCount(), 0);
}

// Create(0) gives a 256-byte default; Create(n) gives n+1 bytes so n characters plus the
// terminator fit. Create(10) gives 11, ten characters fit exactly, and one more character grows
// the capacity by 256 to 267.
TEST_F(MemoryTest, DStrCapacityAndGrowth) {
    zev_dstr_t* ds = F_DStrCreate(0);
    EXPECT_EQ(ds->capacity, 256);
    EXPECT_EQ(ds->length, 0);
    EXPECT_STREQ(ds->text, "");
    F_DStrFree(ds);

    ds = F_DStrCreate(10);
    EXPECT_EQ(ds->capacity, 11);
    F_DStrAssign(ds, "0123456789");
    EXPECT_EQ(ds->capacity, 11); // fits exactly
    F_DStrAppendChar(ds, 'a');
    EXPECT_EQ(ds->capacity, 11 + 256);
    EXPECT_STREQ(ds->text, "0123456789a");
    EXPECT_EQ(ds->length, 11);
    F_DStrFree(ds);
    F_DStrFree(nullptr);

    // A long text grows geometrically, not 256 bytes at a time.
    ds = F_DStrCreate(0);
    int growths = 0;
    // Fixed 256-byte steps would need about 3900 resizes for a million characters, so fewer than
    // 40 capacity changes shows the capacity grows geometrically.
    for (int k = 0; k < 1000000; k++) {
        int before = ds->capacity;
        F_DStrAppendChar(ds, 'x');
        growths += ds->capacity != before;
    }
    EXPECT_EQ(ds->length, 1000000);
    EXPECT_LT(growths, 40);
    F_DStrFree(ds);
}

// Create(4) must grow to hold "Region 2\n". Cut(6) keeps the first six characters, and a cut past
// the length leaves the text unchanged. Assign(nullptr) empties the string, and AppendN copies
// embedded NUL bytes by count and still terminates after them.
TEST_F(MemoryTest, DStrEditing) {
    zev_dstr_t* ds = F_DStrCreate(4);
    F_DStrAssign(ds, "Region");
    F_DStrAppend(ds, " 2");
    F_DStrAppendChar(ds, '\n');
    EXPECT_STREQ(ds->text, "Region 2\n");
    F_DStrCut(ds, 6);
    EXPECT_STREQ(ds->text, "Region");
    F_DStrCut(ds, 100);
    EXPECT_EQ(ds->length, 6);
    F_DStrAssign(ds, nullptr);
    EXPECT_STREQ(ds->text, "");
    F_DStrAppendN(ds, "a\0b", 3);
    EXPECT_EQ(ds->length, 3);
    EXPECT_EQ(std::string(ds->text, 3), std::string("a\0b", 3));
    EXPECT_EQ(ds->text[3], '\0');
    F_DStrFree(ds);
}

TEST_F(MemoryTest, DStrAppendsItsOwnText) {
    zev_dstr_t* ds = F_DStrCreate(3);
    F_DStrAssign(ds, "abc");
    F_DStrAppend(ds, ds->text); // needs growth: the source moves with the buffer
    EXPECT_STREQ(ds->text, "abcabc");
    // Assigning from ds->text + 3 copies an overlapping tail of the same buffer to its front.
    F_DStrAssign(ds, ds->text + 3);
    EXPECT_STREQ(ds->text, "abc");
    F_DStrFree(ds);
}

// One read scenario: the file bytes, the max_bytes limit (0 where no limit is wanted, as the
// 1000-character line shows) and the expected text of each successive read.
struct read_line_case {
    const char* name;
    std::string file;
    int max_bytes;
    std::vector<std::string> lines; // successive reads until 0
};

// CRLF becomes LF, a lone CR stays as data, and in CR CR LF only the first CR survives. With
// max_bytes 3, "abcdefg\n" splits into "abc", "def", "g\n", and "ab\r\n" still reads as "ab\n"
// because the pair folds into one newline within the limit.
TEST_F(MemoryTest, DStrReadLine) {
    const read_line_case cases[] = {
        {"lf", "a\nbc\n", 0, {"a\n", "bc\n"}},
        {"crlf", "a\r\nb\r\n", 0, {"a\n", "b\n"}},
        {"lone cr", "a\rb\n", 0, {"a\rb\n"}},
        {"cr cr lf", "a\r\r\nb", 0, {"a\r\n", "b"}},
        {"cr at end", "a\r", 0, {"a\r"}},
        {"no final newline", "x\ny", 0, {"x\n", "y"}},
        {"empty file", "", 0, {}},
        {"empty lines", "\n\r\n", 0, {"\n", "\n"}},
        {"max bytes", "abcdefg\nh", 3, {"abc", "def", "g\n", "h"}},
        {"max bytes at crlf", "ab\r\ncd", 3, {"ab\n", "cd"}},
        {"long line", std::string(1000, 'q') + "\n", 0, {std::string(1000, 'q') + "\n"}},
    };
    for (const read_line_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case goes through a real temporary stream, rewound before reading.
        FILE* f = tmpfile();
        ASSERT_NE(f, nullptr);
        fwrite(c.file.data(), 1, c.file.size(), f);
        rewind(f);
        zev_dstr_t* ds = F_DStrCreate(0);
        // The stale text shows that each read replaces the buffer rather than appending to it.
        F_DStrAssign(ds, "stale");
        std::vector<std::string> got;
        // The return value equals ds->length; 0 ends the loop, and the check after the loop
        // requires an empty buffer at that point too.
        while (int n = F_DStrReadLine(ds, f, c.max_bytes)) {
            EXPECT_EQ(n, ds->length);
            got.emplace_back(ds->text, static_cast<size_t>(ds->length));
            // Stops a case that would otherwise keep returning nonzero forever.
            ASSERT_LT(got.size(), 100u);
        }
        EXPECT_EQ(ds->length, 0);
        EXPECT_EQ(got, c.lines);
        F_DStrFree(ds);
        fclose(f);
    }
}

} // namespace
