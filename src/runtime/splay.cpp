// Splay-tree queue.
//
// Nodes carry parent links, so every operation walks the tree in loops: a
// look-up splays bottom-up along the parent links, an insertion splits the
// old tree top-down along the search path, and destruction descends by
// detaching children. Sorted insertions build a path as deep as the queue is
// long; nothing here recurses, so such a path cannot exhaust the stack.
//
// A node and its key copy share one allocation, so creating a node has a
// single point of failure and deleting it a single free.
#include "runtime/splay.h"

#include "runtime/zev.h"

#include <cstring>

namespace {

int default_compare(const sq_queue_t* q, const void* a, const void* b) {
    if (q->key_len == 0)
        return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
    return std::memcmp(a, b, static_cast<size_t>(q->key_len));
}

int compare_keys(const sq_queue_t* q, const void* a, const void* b) {
    return q->compare(q, a, b);
}

// Moves x one level up, in place of its parent.
void rotate_up(sq_queue_t* q, sq_node_t* x) {
    sq_node_t* p = x->up;
    sq_node_t* g = p->up;
    if (p->left == x) {
        p->left = x->right;
        if (x->right) x->right->up = p;
        x->right = p;
    } else {
        p->right = x->left;
        if (x->left) x->left->up = p;
        x->left = p;
    }
    p->up = x;
    x->up = g;
    if (!g)
        q->root = x;
    else if (g->left == p)
        g->left = x;
    else
        g->right = x;
}

// Splays x to the root of q. With check set, x is first traced to the top of
// its tree: a node of another tree is a fatal stop, raised before anything
// is rotated so that the other tree stays intact.
void splay(sq_queue_t* q, sq_node_t* x, bool check) {
    if (check) {
        const sq_node_t* top = x;
        while (top->up) top = top->up;
        if (top != q->root)
            F_Fatal(ZEV_FACILITY, ZEV_MSG_SPLAY_NOT_IN_QUEUE, "SPLAY NODE NOT IN QUEUE");
    }
    while (x->up) {
        sq_node_t* p = x->up;
        sq_node_t* g = p->up;
        if (!g) {
            rotate_up(q, x);
        } else if ((g->left == p) == (p->left == x)) {
            rotate_up(q, p); // zig-zig: grandparent first
            rotate_up(q, x);
        } else {
            rotate_up(q, x); // zig-zag
            rotate_up(q, x);
        }
    }
    q->root = x;
}

sq_node_t* make_node(const sq_queue_t* q, const void* key, void* data) {
    if (data && !q->has_data)
        F_Message(ZEV_FACILITY, ZEV_MSG_DATALESS_QUEUE, "!", "Data supplied to dataless queue.");
    size_t key_size = q->key_len > 0 ? static_cast<size_t>(q->key_len)
                                     : std::strlen(static_cast<const char*>(key)) + 1;
    sq_node_t* n = static_cast<sq_node_t*>(F_Alloc(sizeof(sq_node_t) + key_size));
    n->key = n + 1;
    std::memcpy(n->key, key, key_size);
    n->data = q->has_data ? data : nullptr;
    n->left = n->right = n->up = nullptr;
    return n;
}

} // namespace

sq_queue_t* SQ_Create(int key_len, int has_data, sq_compare_fn compare) {
    sq_queue_t* q = static_cast<sq_queue_t*>(F_Alloc(sizeof(sq_queue_t)));
    q->root = nullptr;
    q->key_len = key_len > 0 ? key_len : 0;
    q->has_data = has_data;
    q->node_count = 0;
    q->compare = compare ? compare : default_compare;
    return q;
}

sq_node_t* SQ_Lookup(sq_queue_t* q, const void* key) {
    if (!q) return nullptr;
    sq_node_t* t = q->root;
    while (t) {
        int c = compare_keys(q, key, t->key);
        if (c == 0) {
            splay(q, t, false);
            return t;
        }
        t = c < 0 ? t->left : t->right;
    }
    return nullptr;
}

sq_node_t* SQ_Insert(sq_queue_t* q, const void* key, void* data) {
    sq_node_t* n = make_node(q, key, data);
    // Split the old tree: keys <= key hang off n->left, keys > key off
    // n->right. Two steps in the same direction are rotated first, as in a
    // top-down splay, which keeps the operation amortised logarithmic.
    sq_node_t** left_hook = &n->left;
    sq_node_t* left_parent = n;
    sq_node_t** right_hook = &n->right;
    sq_node_t* right_parent = n;
    sq_node_t* t = q->root;
    while (t) {
        if (compare_keys(q, key, t->key) >= 0) {
            sq_node_t* r = t->right;
            if (r && compare_keys(q, key, r->key) >= 0) {
                t->right = r->left;
                if (r->left) r->left->up = t;
                r->left = t;
                t->up = r;
                t = r;
            }
            *left_hook = t;
            t->up = left_parent;
            left_parent = t;
            left_hook = &t->right;
            t = t->right;
        } else {
            sq_node_t* l = t->left;
            if (l && compare_keys(q, key, l->key) < 0) {
                t->left = l->right;
                if (l->right) l->right->up = t;
                l->right = t;
                t->up = l;
                t = l;
            }
            *right_hook = t;
            t->up = right_parent;
            right_parent = t;
            right_hook = &t->left;
            t = t->left;
        }
    }
    *left_hook = nullptr;
    *right_hook = nullptr;
    q->root = n;
    q->node_count++;
    return n;
}

sq_node_t* SQ_FindOrInsert(sq_queue_t* q, const void* key, void* data) {
    sq_node_t* n = SQ_Lookup(q, key);
    return n ? n : SQ_Insert(q, key, data);
}

sq_node_t* SQ_Delete(sq_queue_t* q, sq_node_t* node) {
    if (!q) F_Fatal(ZEV_FACILITY, ZEV_MSG_DELETE_NULL_QUEUE, "DELETE FROM NULL QUEUE");
    if (!node) return q->root;
    splay(q, node, true);
    sq_node_t* left = node->left;
    sq_node_t* right = node->right;
    if (right) {
        // The leftmost node of the right subtree takes the removed node's place.
        sq_node_t* m = right;
        while (m->left) m = m->left;
        if (m != right) {
            m->up->left = m->right;
            if (m->right) m->right->up = m->up;
            m->right = right;
            right->up = m;
        }
        m->left = left;
        if (left) left->up = m;
        m->up = nullptr;
        q->root = m;
    } else {
        if (left) left->up = nullptr;
        q->root = left;
    }
    F_Free(node);
    q->node_count--;
    return q->root;
}

const void* SQ_Key(const sq_node_t* node) {
    return node ? node->key : nullptr;
}

void* SQ_Data(const sq_node_t* node) {
    return node ? node->data : nullptr;
}

sq_node_t* SQ_First(sq_queue_t* q) {
    if (!q || !q->root) return nullptr;
    sq_node_t* n = q->root;
    while (n->left) n = n->left;
    return n;
}

sq_node_t* SQ_Next(sq_node_t* node) {
    if (!node) return nullptr;
    if (node->right) {
        node = node->right;
        while (node->left) node = node->left;
        return node;
    }
    while (node->up && node->up->right == node) node = node->up;
    return node->up;
}

void SQ_Destroy(sq_queue_t* q, sq_free_fn free_data) {
    if (!q) return;
    sq_node_t* n = q->root;
    while (n) {
        if (n->left) {
            sq_node_t* child = n->left;
            n->left = nullptr;
            n = child;
        } else if (n->right) {
            sq_node_t* child = n->right;
            n->right = nullptr;
            n = child;
        } else {
            sq_node_t* parent = n->up;
            if (free_data && n->data) free_data(n->data);
            F_Free(n);
            n = parent;
        }
    }
    F_Free(q);
}
