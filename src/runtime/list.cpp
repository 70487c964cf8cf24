// Ordered lists. Nodes come from blocks of 512 slots with a bitmap of the
// taken slots; blocks with a free slot are chained apart from full ones, so
// taking a node looks only at the head of the free chain. Blocks stay
// allocated when their nodes are released and are freed by the end-of-job
// processing, or when the thread ends, once no slot of theirs is in use.
#include "runtime/zev.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kSlotsPerBlock = 512;
constexpr int kBitsPerWord = 64;
constexpr int kBitmapWords = kSlotsPerBlock / kBitsPerWord;

struct node_block;

struct list_node {
    list_node* next;
    list_node* prev;
    void* data;
    node_block* block;
};

struct node_block {
    node_block* next;
    node_block* prev;
    uint64_t taken[kBitmapWords]; // bit set: slot in use
    int used;
    list_node slots[kSlotsPerBlock];
};

struct block_chain {
    node_block* head;
};

// Each thread takes nodes from blocks of its own, without locking; a list is
// therefore used and destroyed by the thread that made it (the message stack,
// the one list of the library, is per thread).
thread_local block_chain open_blocks; // at least one free slot
thread_local block_chain full_blocks;

void chain_push(block_chain* chain, node_block* b) {
    b->prev = nullptr;
    b->next = chain->head;
    if (chain->head) chain->head->prev = b;
    chain->head = b;
}

void chain_unlink(block_chain* chain, node_block* b) {
    if (b->prev)
        b->prev->next = b->next;
    else
        chain->head = b->next;
    if (b->next) b->next->prev = b->prev;
    b->next = b->prev = nullptr;
}

// Makes sure a free slot exists; the only step of taking a node that can stop.
void ensure_free_slot() {
    if (open_blocks.head) return;
    zev_thread_arm();
    node_block* b = static_cast<node_block*>(F_Alloc(sizeof(node_block)));
    memset(b, 0, sizeof(node_block));
    chain_push(&open_blocks, b);
}

list_node* take_node() {
    ensure_free_slot();
    node_block* b = open_blocks.head;
    int word = 0;
    while (b->taken[word] == ~static_cast<uint64_t>(0)) ++word;
    int bit = __builtin_ctzll(~b->taken[word]);
    b->taken[word] |= static_cast<uint64_t>(1) << bit;
    if (++b->used == kSlotsPerBlock) {
        chain_unlink(&open_blocks, b);
        chain_push(&full_blocks, b);
    }
    list_node* n = &b->slots[word * kBitsPerWord + bit];
    n->next = n->prev = nullptr;
    n->data = nullptr;
    n->block = b;
    return n;
}

void release_node(list_node* n) {
    node_block* b = n->block;
    int slot = static_cast<int>(n - b->slots);
    b->taken[slot / kBitsPerWord] &= ~(static_cast<uint64_t>(1) << (slot % kBitsPerWord));
    if (b->used-- == kSlotsPerBlock) {
        chain_unlink(&full_blocks, b);
        chain_push(&open_blocks, b);
    }
    n->block = nullptr;
    n->data = nullptr;
}

} // namespace

struct zev_list {
    list_node* head;
    list_node* tail;
    list_node* cursor;
    int count;
    int data_size;
};

zev_list_t* F_ListCreate(int data_size) {
    zev_list_t* list = static_cast<zev_list_t*>(F_Alloc(sizeof(zev_list_t)));
    list->head = list->tail = list->cursor = nullptr;
    list->count = 0;
    list->data_size = data_size > 0 ? data_size : 0;
    return list;
}

// Everything that can stop happens before the list changes.
static list_node* new_node(zev_list_t* list) {
    ensure_free_slot();
    void* data = nullptr;
    if (list->data_size > 0) {
        data = F_Alloc(static_cast<size_t>(list->data_size));
        memset(data, 0, static_cast<size_t>(list->data_size));
    }
    list_node* n = take_node();
    n->data = data;
    return n;
}

void* F_ListAddHead(zev_list_t* list) {
    if (!list) return nullptr;
    list_node* n = new_node(list);
    n->next = list->head;
    if (list->head)
        list->head->prev = n;
    else
        list->tail = n;
    list->head = n;
    list->cursor = n;
    ++list->count;
    return n->data;
}

void* F_ListAddTail(zev_list_t* list) {
    if (!list) return nullptr;
    list_node* n = new_node(list);
    n->prev = list->tail;
    if (list->tail)
        list->tail->next = n;
    else
        list->head = n;
    list->tail = n;
    list->cursor = n;
    ++list->count;
    return n->data;
}

void* F_ListFirst(zev_list_t* list) {
    if (!list) return nullptr;
    list->cursor = list->head;
    return list->cursor ? list->cursor->data : nullptr;
}

void* F_ListNext(zev_list_t* list) {
    if (!list || !list->cursor) return nullptr;
    list->cursor = list->cursor->next;
    return list->cursor ? list->cursor->data : nullptr;
}

void* F_ListPrevious(zev_list_t* list) {
    if (!list || !list->cursor) return nullptr;
    list->cursor = list->cursor->prev;
    return list->cursor ? list->cursor->data : nullptr;
}

void* F_ListNth(zev_list_t* list, int i) {
    if (!list || i < 0 || i >= list->count) return nullptr;
    list_node* n;
    if (i < list->count / 2) {
        n = list->head;
        while (i-- > 0) n = n->next;
    } else {
        n = list->tail;
        for (int back = list->count - 1 - i; back > 0; --back) n = n->prev;
    }
    list->cursor = n;
    return n->data;
}

void* F_ListHeadData(const zev_list_t* list) {
    return list && list->head ? list->head->data : nullptr;
}

int F_ListCount(const zev_list_t* list) {
    return list ? list->count : 0;
}

int F_ListIsEmpty(const zev_list_t* list) {
    return !list || list->count == 0;
}

void F_ListSetValue(zev_list_t* list, void* data) {
    if (!list || !list->cursor) {
        F_Message(ZEV_FACILITY, ZEV_MSG_NO_LIST_NODE, "!",
                  "Attempt to set value of non-existent POINTER list node.");
        return;
    }
    list->cursor->data = data;
}

static void unlink_node(zev_list_t* list, list_node* n) {
    if (n->prev)
        n->prev->next = n->next;
    else
        list->head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        list->tail = n->prev;
    --list->count;
}

void F_ListRemove(zev_list_t* list, zev_data_fn fn) {
    if (!list || !list->cursor) return;
    list_node* n = list->cursor;
    void* data = n->data;
    list->cursor = n->next;
    unlink_node(list, n);
    release_node(n);
    // The node is gone before fn runs, so fn may use the list again.
    if (fn && data) fn(data);
}

void F_ListClear(zev_list_t* list, zev_data_fn fn) {
    if (!list) return;
    while (list_node* n = list->head) {
        void* data = n->data;
        unlink_node(list, n);
        release_node(n);
        if (fn && data) fn(data);
    }
    list->cursor = nullptr;
}

void F_ListDestroy(zev_list_t* list, zev_data_fn fn) {
    if (!list) return;
    F_ListClear(list, fn);
    F_Free(list);
}

void F_ListReleaseBlocks(void) {
    node_block* b = open_blocks.head;
    while (b) {
        node_block* next = b->next;
        if (b->used == 0) {
            chain_unlink(&open_blocks, b);
            F_Free(b);
        }
        b = next;
    }
}

int F_ListBlockCount(int* full) {
    int n_full = 0;
    for (node_block* b = full_blocks.head; b; b = b->next) ++n_full;
    int n_open = 0;
    for (node_block* b = open_blocks.head; b; b = b->next) ++n_open;
    if (full) *full = n_full;
    return n_full + n_open;
}
