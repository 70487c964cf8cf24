// Ordered lists and their node blocks.
#include "runtime/zev.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// SetUp frees node blocks that hold no live nodes, so block counts start from what live lists
// still hold. TearDown puts output back to its default, because one test redirects it, and then
// recovers.
class ListTest : public ::testing::Test {
  protected:
    void SetUp() override { F_ListReleaseBlocks(); }
    void TearDown() override {
        F_SetOutput(nullptr);
        zev_recover();
    }
};

// The values of an int list, walked forward with the cursor.
std::vector<int> values(zev_list_t* list) {
    // The walk uses the list's own cursor, so after the call the cursor is off the list.
    std::vector<int> out;
    for (int* v = static_cast<int*>(F_ListFirst(list)); v; v = static_cast<int*>(F_ListNext(list)))
        out.push_back(*v);
    return out;
}

// F_ListAddTail returns the new node's data area, which has the size given to F_ListCreate.
void add_tail(zev_list_t* list, int value) {
    *static_cast<int*>(F_ListAddTail(list)) = value;
}

TEST_F(ListTest, AddWalkAndCount) {
    zev_list_t* list = F_ListCreate(sizeof(int));
    EXPECT_TRUE(F_ListIsEmpty(list));
    EXPECT_EQ(F_ListFirst(list), nullptr);
    EXPECT_EQ(F_ListHeadData(list), nullptr);
    int* fresh = static_cast<int*>(F_ListAddTail(list));
    EXPECT_EQ(*fresh, 0); // blocks come zero-filled
    *fresh = 2;
    add_tail(list, 3);
    *static_cast<int*>(F_ListAddHead(list)) = 1;
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(F_ListCount(list), 3);
    EXPECT_FALSE(F_ListIsEmpty(list));
    EXPECT_EQ(*static_cast<int*>(F_ListHeadData(list)), 1);

    // F_ListNth counts from zero and leaves the cursor on the node it returns. Stepping back from
    // index 2 therefore gives 2, then 1, then null at the head.
    EXPECT_EQ(*static_cast<int*>(F_ListNth(list, 2)), 3);
    EXPECT_EQ(*static_cast<int*>(F_ListPrevious(list)), 2);
    EXPECT_EQ(*static_cast<int*>(F_ListPrevious(list)), 1);
    EXPECT_EQ(F_ListPrevious(list), nullptr);
    EXPECT_EQ(F_ListNext(list), nullptr); // no cursor: stays off the list
    EXPECT_EQ(*static_cast<int*>(F_ListNth(list, 1)), 2);
    // A miss (index 3 or -1) returns null but leaves the cursor where it was, on node 1.
    EXPECT_EQ(F_ListNth(list, 3), nullptr);
    EXPECT_EQ(F_ListNth(list, -1), nullptr);
    EXPECT_EQ(*static_cast<int*>(F_ListNext(list)), 3); // cursor kept at node 1
    F_ListDestroy(list, F_Free);
}

// Holds the values passed to record_and_free, in the order the list hands them over.
std::vector<int> removed;
void record_and_free(void* data) {
    removed.push_back(*static_cast<int*>(data));
    F_Free(data);
}

TEST_F(ListTest, RemoveTheCursorNode) {
    zev_list_t* list = F_ListCreate(sizeof(int));
    for (int i = 1; i <= 4; ++i) add_tail(list, i);
    removed.clear();
    // Puts the cursor on the value 2. Removing that node moves the cursor on to the next node, 3.
    F_ListNth(list, 1);
    F_ListRemove(list, record_and_free);
    EXPECT_EQ(*static_cast<int*>(F_ListNext(list)), 4); // cursor moved on to 3, then 4
    F_ListRemove(list, record_and_free);                // the tail: no cursor afterwards
    F_ListRemove(list, record_and_free);                // nothing to remove
    EXPECT_EQ(removed, (std::vector<int>{2, 4}));
    EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
    // Each removal moves the cursor to the following node, so these two calls take 1 and then 3.
    F_ListFirst(list);
    F_ListRemove(list, record_and_free);
    F_ListRemove(list, record_and_free);
    EXPECT_TRUE(F_ListIsEmpty(list));
    EXPECT_EQ(F_ListHeadData(list), nullptr);
    add_tail(list, 9); // usable again after emptying
    EXPECT_EQ(values(list), (std::vector<int>{9}));
    F_ListDestroy(list, F_Free);
}

TEST_F(ListTest, ClearAppliesTheFunctionOrLeavesTheBlocks) {
    zev_list_t* list = F_ListCreate(sizeof(int));
    for (int i = 0; i < 3; ++i) add_tail(list, i);
    removed.clear();
    // The function receives each value from head to tail: 0, 1, 2.
    F_ListClear(list, record_and_free);
    EXPECT_EQ(removed, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(F_ListCount(list), 0);

    int* kept = static_cast<int*>(F_ListAddTail(list));
    *kept = 5;
    // With no function, the nodes leave the list but their data blocks remain the caller's to
    // free.
    F_ListClear(list, nullptr);
    EXPECT_EQ(*kept, 5); // still the caller's
    F_Free(kept);
    F_ListDestroy(list, nullptr);
    // Destroying a null list is accepted.
    F_ListDestroy(nullptr, nullptr);
}

TEST_F(ListTest, DatalessListTakesValues) {
    // A list with a data size of 0 stores pointers as values. F_ListAddTail returns null, and
    // F_ListSetValue fills the node just added. F_ListNth then returns the stored pointer, and
    // F_Free frees each F_StrDup copy when the list is destroyed.
    zev_list_t* list = F_ListCreate(0);
    const char* words[] = {"Pen", "Brush", "Symbol"};
    for (const char* w : words) {
        EXPECT_EQ(F_ListAddTail(list), nullptr);
        F_ListSetValue(list, F_StrDup(w));
    }
    std::vector<std::string> got;
    for (int i = 0; i < F_ListCount(list); ++i)
        got.emplace_back(static_cast<const char*>(F_ListNth(list, i)));
    EXPECT_EQ(got, (std::vector<std::string>{"Pen", "Brush", "Symbol"}));
    F_ListDestroy(list, F_Free);
}

TEST_F(ListTest, SetValueWithoutCursorIsFatal) {
    char* buf = nullptr;
    size_t size = 0;
    // Runtime output goes to an open_memstream stream. buf and size are valid only after fflush,
    // which is why the stream is flushed before the read.
    FILE* out = open_memstream(&buf, &size);
    F_SetOutput(out);
    zev_list_t* list = F_ListCreate(0);
    EXPECT_THROW(F_ListSetValue(list, nullptr), zev_stop);
    fflush(out);
    EXPECT_NE(std::string(buf, size).find(
                  "<unknown>: ZEV.1201, Attempt to set value of non-existent POINTER list node.\n"),
              std::string::npos);
    // Output is sent back to the default before fclose, so the runtime never holds a closed
    // stream.
    F_SetOutput(nullptr);
    fclose(out);
    free(buf);
    F_ListDestroy(list, nullptr);
}

// 1500 nodes need three blocks of 512; released slots are taken again before
// any new block, and only blocks without nodes in use are freed.
TEST_F(ListTest, NodeBlocks) {
    // Block counts are measured relative to base, the blocks still held by live nodes before this
    // test.
    int base = F_ListBlockCount(nullptr);
    zev_list_t* list = F_ListCreate(sizeof(int));
    for (int i = 0; i < 1500; ++i) add_tail(list, i);
    int full = 0;
    // 1500 nodes exceed 1024 (two blocks of 512) and fit in 1536, so exactly three blocks are
    // used.
    EXPECT_EQ(F_ListBlockCount(&full), base + 3);
    EXPECT_GE(full, 2);
    EXPECT_EQ(*static_cast<int*>(F_ListNth(list, 1499)), 1499);
    EXPECT_EQ(*static_cast<int*>(F_ListNth(list, 700)), 700);

    F_ListFirst(list);
    // Starting at the head, this removes values 0 to 999 and leaves 500 nodes. Re-adding 1000
    // nodes brings the total back to 1500, all in freed slots, so no fourth block is needed.
    for (int i = 0; i < 1000; ++i) F_ListRemove(list, F_Free);
    EXPECT_EQ(F_ListCount(list), 500);
    for (int i = 0; i < 1000; ++i) add_tail(list, i);
    EXPECT_EQ(F_ListBlockCount(nullptr), base + 3);

    zev_list_t* other = F_ListCreate(0);
    F_ListAddTail(other);
    F_ListClear(list, F_Free);
    F_ListReleaseBlocks();
    // Once list is cleared, only the block that holds other's single node stays in use, so the
    // release frees every other block.
    EXPECT_EQ(F_ListBlockCount(nullptr), base + 1); // the block holding other's node
    EXPECT_EQ(F_ListCount(other), 1);
    F_ListDestroy(other, nullptr);
    F_ListDestroy(list, F_Free);
    F_ListReleaseBlocks();
    EXPECT_EQ(F_ListBlockCount(nullptr), base);
}

} // namespace
