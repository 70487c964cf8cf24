/*
 * Tests the splay-tree queue through its C API, checking tree shape as well as results. make_key
 * and key_value turn a number into four big-endian bytes and back, so queues built with the
 * default comparison order these keys numerically. contents() walks the queue in order, checks
 * every parent link and node_count, and gives (key, id) pairs. The randomised test compares them
 * against a std::multimap. The other cases cover splaying on look-up, order and copying of equal
 * keys, custom comparison, find-or-insert, deletion, the destroy callback, fatal stops captured by
 * stop_output, and a million-node path that must not recurse.
 */
#include "runtime/splay.h"
#include "runtime/zev.h"

#include "runtime_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Big-endian bytes, so that the default byte comparison is numeric order.
struct key4 {
    unsigned char b[4];
};

// The most significant byte goes first and each cast keeps only the low 8 bits, so 0x01020304
// becomes {1, 2, 3, 4}.
key4 make_key(uint32_t v) {
    return key4{{static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                 static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}};
}

// Inverse of make_key; it reads four key bytes, so it only suits queues created with a key size of
// 4.
uint32_t key_value(const sq_node_t* n) {
    const unsigned char* b = static_cast<const unsigned char*>(SQ_Key(n));
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// The id is stored as the data pointer's value and is never dereferenced; data_id recovers it.
void* id_data(intptr_t id) {
    return reinterpret_cast<void*>(id);
}

intptr_t data_id(const sq_node_t* n) {
    return reinterpret_cast<intptr_t>(SQ_Data(n));
}

// In-order (key, id) pairs, checking every parent link on the way.
std::vector<std::pair<uint32_t, intptr_t>> contents(sq_queue_t* q) {
    std::vector<std::pair<uint32_t, intptr_t>> all;
    // A root must have no parent, because an upward walk stops at a null up link.
    if (q->root) {
        EXPECT_EQ(q->root->up, nullptr);
    }
    // The traversal reaches every node, so checking each node's children checks every parent link
    // in the tree.
    for (sq_node_t* n = SQ_First(q); n; n = SQ_Next(n)) {
        if (n->left) {
            EXPECT_EQ(n->left->up, n);
        }
        if (n->right) {
            EXPECT_EQ(n->right->up, n);
        }
        all.emplace_back(key_value(n), data_id(n));
    }
    // A lost or duplicated node would make the walked count differ from node_count.
    EXPECT_EQ(static_cast<int>(all.size()), q->node_count);
    return all;
}

TEST(SplayQueue, MatchesMultimapOnGeneratedOperations) {
    // A fixed seed makes every run use the same operations, so a failure reproduces.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<uint32_t> key_dist(0, 63); // small range: many equal keys
    std::uniform_int_distribution<int> op_dist(0, 3);
    // Key size 4, with data allowed (the second argument is 0 in DataForDatalessQueueIsFatal), and
    // the default byte comparison.
    sq_queue_t* q = SQ_Create(4, 1, nullptr);
    std::multimap<uint32_t, intptr_t> reference; // keeps equal keys in insertion order
    intptr_t next_id = 1;

    for (int step = 0; step < 20000; step++) {
        uint32_t v = key_dist(rng);
        key4 k = make_key(v);
        int op = op_dist(rng);
        // Ops 0 and 1 insert, 2 looks up, and 3 looks up and then deletes, so half the steps
        // insert. An inserted node is expected to be splayed to the root.
        if (op <= 1) {
            sq_node_t* n = SQ_Insert(q, k.b, id_data(next_id));
            ASSERT_EQ(q->root, n);
            reference.emplace(v, next_id++);
        } else {
            sq_node_t* n = SQ_Lookup(q, k.b);
            // A look-up must find something exactly when the reference still holds the key.
            ASSERT_EQ(n != nullptr, reference.count(v) > 0) << "key " << v;
            if (!n) continue;
            ASSERT_EQ(q->root, n);
            ASSERT_EQ(key_value(n), v);
            // Equal keys repeat, and the test does not assume which equal node the look-up
            // returns. It erases the reference entry whose id matches that node, not just the
            // first entry of the range.
            if (op == 3) {
                auto range = reference.equal_range(v);
                auto it = range.first;
                while (it != range.second && it->second != data_id(n)) ++it;
                ASSERT_NE(it, range.second);
                reference.erase(it);
                // SQ_Delete returns the new root, which must match q->root afterwards.
                ASSERT_EQ(SQ_Delete(q, n), q->root);
            }
        }
        // The full comparison walks the whole tree, so it runs only at steps 0, 250, 500 and so
        // on.
        if (step % 250 == 0) {
            std::vector<std::pair<uint32_t, intptr_t>> expected(reference.begin(), reference.end());
            ASSERT_EQ(contents(q), expected) << "after step " << step;
        }
    }
    std::vector<std::pair<uint32_t, intptr_t>> expected(reference.begin(), reference.end());
    EXPECT_EQ(contents(q), expected);
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, LookupInEmptyQueue) {
    sq_queue_t* q = SQ_Create(0, 0, nullptr);
    EXPECT_EQ(SQ_Lookup(q, "a"), nullptr);
    EXPECT_EQ(SQ_First(q), nullptr);
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, StringKeysAreCopiedAndEqualKeysKeepInsertionOrder) {
    // Key size 0 takes NUL-terminated strings, as the strcpy into one buffer shows. Ids 1 to 5
    // follow the order of inserted.
    sq_queue_t* q = SQ_Create(0, 1, nullptr);
    char key[8];
    const char* inserted[] = {"b", "a", "c", "a", "b"};
    for (intptr_t i = 0; i < 5; i++) {
        std::strcpy(key, inserted[i]);
        SQ_Insert(q, key, id_data(i + 1));
    }
    // If the queue kept the caller's pointer, every key would now read "zzz".
    std::strcpy(key, "zzz"); // the queue must not refer to the caller's buffer

    std::vector<std::pair<std::string, intptr_t>> order;
    for (sq_node_t* n = SQ_First(q); n; n = SQ_Next(n))
        order.emplace_back(static_cast<const char*>(SQ_Key(n)), data_id(n));
    std::vector<std::pair<std::string, intptr_t>> expected = {
        {"a", 2}, {"a", 4}, {"b", 1}, {"b", 5}, {"c", 3}};
    EXPECT_EQ(order, expected);
    SQ_Destroy(q, nullptr);
}

// Swapping the arguments reverses strcmp, so "m", "a", "z" come out as "zma".
int compare_reversed(const sq_queue_t*, const void* a, const void* b) {
    return std::strcmp(static_cast<const char*>(b), static_cast<const char*>(a));
}

TEST(SplayQueue, CustomCompareDefinesTheOrder) {
    sq_queue_t* q = SQ_Create(0, 0, compare_reversed);
    for (const char* k : {"m", "a", "z"}) SQ_Insert(q, k, nullptr);
    std::string order;
    for (sq_node_t* n = SQ_First(q); n; n = SQ_Next(n))
        order += static_cast<const char*>(SQ_Key(n));
    EXPECT_EQ(order, "zma");
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, LookupSplaysFoundNodeToRoot) {
    sq_queue_t* q = SQ_Create(4, 0, nullptr);
    // Because 7 and 100 share no factor, v * 7 % 100 gives each key 0 to 99 exactly once, out of
    // order (v=1 gives 7, v=15 gives 5).
    for (uint32_t v = 0; v < 100; v++) SQ_Insert(q, make_key(v * 7 % 100).b, nullptr);
    // Key 0 is looked up again after other nodes took the root, so a non-root node must be splayed
    // back up.
    for (uint32_t v : {0u, 99u, 50u, 0u}) {
        sq_node_t* n = SQ_Lookup(q, make_key(v).b);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(q->root, n);
        EXPECT_EQ(key_value(n), v);
    }
    EXPECT_EQ(SQ_Lookup(q, make_key(100).b), nullptr);
    // The look-ups must not lose or duplicate any of the 100 nodes.
    EXPECT_EQ(contents(q).size(), 100u);
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, FindOrInsertReturnsExistingNode) {
    sq_queue_t* q = SQ_Create(0, 1, nullptr);
    sq_node_t* first = SQ_FindOrInsert(q, "k", id_data(1));
    // The second call must give back the first node and keep its data id 1, not replace it with 2.
    EXPECT_EQ(SQ_FindOrInsert(q, "k", id_data(2)), first);
    EXPECT_EQ(data_id(first), 1);
    EXPECT_EQ(q->node_count, 1);
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, DeleteOnlyNodeLeavesEmptyQueue) {
    sq_queue_t* q = SQ_Create(0, 0, nullptr);
    sq_node_t* n = SQ_Insert(q, "only", nullptr);
    // Deleting the only node returns a null root.
    EXPECT_EQ(SQ_Delete(q, n), nullptr);
    EXPECT_EQ(q->root, nullptr);
    EXPECT_EQ(q->node_count, 0);
    EXPECT_EQ(SQ_First(q), nullptr);
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, DestroyFreesEveryDataBlock) {
    // Static, so the captureless lambda passed to SQ_Destroy can reach it. It is reset in case the
    // test runs more than once in a process.
    static int freed;
    freed = 0;
    sq_queue_t* q = SQ_Create(0, 1, nullptr);
    for (const char* k : {"a", "b", "c"}) SQ_Insert(q, k, F_StrDup(k));
    // A node with null data: the test expects three callbacks, none for this node.
    SQ_Insert(q, "no data", nullptr);
    SQ_Destroy(q, [](void* data) {
        freed++;
        F_Free(data);
    });
    EXPECT_EQ(freed, 3);
}

TEST(SplayQueue, DataForDatalessQueueIsFatal) {
    sq_queue_t* q = SQ_Create(0, 0, nullptr);
    SQ_Insert(q, "plain", nullptr);
    int data = 0;
    // After the fatal stop, the queue must still hold only the first node, with null data.
    std::string out = stop_output([&] { SQ_Insert(q, "with data", &data); });
    EXPECT_NE(out.find("ZEV.1801"), std::string::npos) << out;
    EXPECT_NE(out.find("Data supplied to dataless queue."), std::string::npos) << out;
    EXPECT_EQ(q->node_count, 1);
    EXPECT_EQ(SQ_Data(q->root), nullptr);
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, DeleteFromNullQueueIsFatal) {
    sq_queue_t* q = SQ_Create(0, 0, nullptr);
    sq_node_t* n = SQ_Insert(q, "a", nullptr);
    std::string out = stop_output([&] { SQ_Delete(nullptr, n); });
    EXPECT_NE(out.find("ZEV.1803"), std::string::npos) << out;
    EXPECT_NE(out.find("DELETE FROM NULL QUEUE"), std::string::npos) << out;
    SQ_Destroy(q, nullptr);
}

TEST(SplayQueue, DeleteOfForeignNodeIsFatalAndLeavesBothQueuesIntact) {
    sq_queue_t* mine = SQ_Create(4, 0, nullptr);
    sq_queue_t* other = SQ_Create(4, 0, nullptr);
    for (uint32_t v = 0; v < 20; v++) {
        SQ_Insert(mine, make_key(v).b, nullptr);
        SQ_Insert(other, make_key(v).b, nullptr);
    }
    sq_node_t* foreign = SQ_Lookup(other, make_key(3).b);
    // Looking up 17 moves node 3 off the root of other, so the foreign node sits inside that tree.
    SQ_Lookup(other, make_key(17).b); // foreign is no longer the root
    std::string out = stop_output([&] { SQ_Delete(mine, foreign); });
    EXPECT_NE(out.find("ZEV.1802"), std::string::npos) << out;
    EXPECT_NE(out.find("SPLAY NODE NOT IN QUEUE"), std::string::npos) << out;
    EXPECT_EQ(contents(mine).size(), 20u);
    EXPECT_EQ(contents(other).size(), 20u);
    // The failed delete must leave other unchanged, including its root.
    EXPECT_EQ(key_value(other->root), 17u);
    SQ_Destroy(mine, nullptr);
    SQ_Destroy(other, nullptr);
}

// Keys here are native-endian integers. memcpy reads them without assuming alignment, and the
// explicit comparison avoids overflow from subtraction.
int compare_native(const sq_queue_t*, const void* a, const void* b) {
    uint32_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x < y ? -1 : x > y ? 1 : 0;
}

TEST(SplayQueue, SortedMillionNodesNeedNoRecursion) {
    // Ascending insertion leaves a path as deep as the queue; look-ups at its
    // far end, traversal and destruction must walk it in loops.
    const uint32_t count = 1000000;
    sq_queue_t* q = SQ_Create(sizeof(uint32_t), 0, compare_native);
    // v is reused on every insert, so each node must hold its own copy of the four key bytes.
    for (uint32_t v = 0; v < count; v++) SQ_Insert(q, &v, nullptr);
    EXPECT_EQ(q->node_count, static_cast<int>(count));
    // Both ends, the middle, and the nodes next to each end, so look-ups start from roots that
    // were just splayed elsewhere.
    for (uint32_t v : {0u, count - 1, count / 2, 1u, count - 2}) {
        sq_node_t* n = SQ_Lookup(q, &v);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(q->root, n);
        EXPECT_EQ(std::memcmp(SQ_Key(n), &v, sizeof v), 0);
    }
    uint32_t seen = 0;
    uint32_t previous = 0;
    // seen advances with each step, and each key must be exactly one more than the previous one.
    for (sq_node_t* n = SQ_First(q); n; n = SQ_Next(n), seen++) {
        uint32_t v;
        std::memcpy(&v, SQ_Key(n), sizeof v);
        if (seen > 0) {
            ASSERT_EQ(v, previous + 1);
        }
        previous = v;
    }
    EXPECT_EQ(seen, count);
    SQ_Destroy(q, nullptr);
}

} // namespace
