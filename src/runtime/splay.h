// Internal header: the splay-tree queue, an ordered keyed collection whose
// recently used keys move to the root. No operation recurses, so deep trees
// cannot exhaust the stack.
#ifndef MIFDRIVER_RUNTIME_SPLAY_H
#define MIFDRIVER_RUNTIME_SPLAY_H

typedef struct sq_queue sq_queue_t;
typedef struct sq_node sq_node_t;

// Negative, zero or positive, as a is below, equal to or above b.
typedef int (*sq_compare_fn)(const sq_queue_t* q, const void* a, const void* b);
typedef void (*sq_free_fn)(void* data);

struct sq_node {
    void* key;  // the queue's own copy
    void* data; // NULL when the node has none
    sq_node_t* left;
    sq_node_t* right;
    sq_node_t* up;
};

struct sq_queue {
    sq_node_t* root;
    int key_len;  // 0: zero-terminated string keys; else bytes per key
    int has_data; // nonzero when nodes carry data
    int node_count;
    sq_compare_fn compare;
};

// Queues and keys passed to the operations below are never NULL unless a
// comment allows it; the compare function receives the sought key first and
// a stored key second.

// key_len 0 (or negative) selects string keys; a NULL compare selects byte
// order over key_len bytes, or string order.
sq_queue_t* SQ_Create(int key_len, int has_data, sq_compare_fn compare);
// The node holding key, splayed to the root; NULL when absent or q is NULL.
// With equal keys, any one of them.
sq_node_t* SQ_Lookup(sq_queue_t* q, const void* key);
// Always adds a node with a copy of key, after any equal keys, and makes it
// the root. Data on a dataless queue is message 1801 (fatal), raised before
// anything changes.
sq_node_t* SQ_Insert(sq_queue_t* q, const void* key, void* data);
// SQ_Lookup, or SQ_Insert when absent (data is ignored for a found node).
sq_node_t* SQ_FindOrInsert(sq_queue_t* q, const void* key, void* data);
// Frees node and its key (not its data) and returns the new root, NULL when
// the queue is empty; a NULL node removes nothing. A NULL queue is fatal stop
// 1803; a node of another queue is fatal stop 1802, raised before either
// queue changes.
sq_node_t* SQ_Delete(sq_queue_t* q, sq_node_t* node);
const void* SQ_Key(const sq_node_t* node); // NULL for a NULL node
void* SQ_Data(const sq_node_t* node);      // NULL for a NULL node or no data
sq_node_t* SQ_First(sq_queue_t* q);        // leftmost node or NULL
sq_node_t* SQ_Next(sq_node_t* node);       // in-order successor or NULL
// Frees every node and key, applying free_data (may be NULL) to non-NULL
// data, then q itself. A NULL q is ignored.
void SQ_Destroy(sq_queue_t* q, sq_free_fn free_data);

#endif
