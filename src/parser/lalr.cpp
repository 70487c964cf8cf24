// LALR(1) construction and the table-driven parser.
//
// Construction follows the classic kernel-propagation method: build the LR(0)
// automaton, then for each kernel item find the lookaheads its closure
// generates spontaneously and those it passes on, and propagate until nothing
// changes. The grammars are small (about a hundred productions), so this runs
// once at start-up in well under a millisecond and the tables need not be
// kept in the source.
//
// The parser keeps its stack in fixed arrays of 500 entries; the grammars
// are written with left recursion, so the depth stays small however long a
// list in the file is, and an overflow fails the parse like a syntax error.
#include "parser/lalr.h"

#include "runtime/numbers.h"
#include "runtime/zev.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Action rows index term_of_code by token code, so the table holds token_code_limit + 1 entries
// and any code above the limit is treated as no terminal at all.
const int token_code_limit = MIF_TOK_NO_MATCH; // codes of terminals lie below
// A lookahead_set has 128 bits: terminal indices 0..126, plus bit 127, which propagate_lookaheads
// uses as the marker for "inherits the kernel item's lookahead".
const int max_terminals = 127;                 // plus the propagation marker
typedef std::bitset<max_terminals + 1> lookahead_set;

const int parse_stack_size = 500;
// Action encoding: 0 is an error, a > 0 shifts to state a - 1, a < 0 reduces rule -a - 1, and
// INT_MAX accepts. For example, 5 shifts to state 4 and -4 reduces rule 3.
const int action_accept = INT_MAX;

} // namespace

struct lalr_tables {
    int nterms;    // dense terminal indices; 0 is end of input
    int nnonterms; // nonterminal indices follow the terminals
    int nstates;
    int nrules;
    int term_of_code[token_code_limit + 1]; // code -> terminal index, -1 if unused
    int* rule_lhs;                          // nonterminal index (0-based)
    int* rule_len;
    int* rule_action;
    // Row s starts at s * nterms. Accept sits only in column 0, which is end of input.
    int* actions;          // nstates x nterms
    int* gotos;            // nstates x nnonterms, -1 where none
    int* default_reduce;   // per state, rule or -1
    // Each list holds shift codes ascending, then reduce codes ascending, then a 0. End of input
    // is never listed. The lists are owned here, and candidates points at the same array.
    int** candidate_lists; // per state, 0-terminated token codes
    mif_candidate_table_t candidates;
    mif_lex_states_t* lex_states; // the same prepared by the lexer
};

namespace {

// Construction data; lives only while the tables are built.
struct builder {
    // Symbols: terminals 0..nterms-1 (0 is end of input), then nonterminals.
    std::vector<int> term_codes;
    // Numbering starts at 1 because nonterminal 0 is the augmented $accept, which no production
    // can name on its right side.
    std::map<std::string, int> nonterm_index; // name -> nonterminal number
    int nterms = 0, nnonterms = 0;
    // Rules; rule 0 is the augmented start rule.
    std::vector<int> lhs;              // nonterminal number
    // Nonterminal n is stored as -(n + 1), so that nonterminal 0 ($accept) is -1 and never
    // collides with terminal 0 (end of input).
    std::vector<std::vector<int>> rhs; // symbols: >= 0 terminal, < 0 nonterminal -(n+1)
    std::vector<int> action;
    // Rule numbers grouped by left-hand nonterminal; the closures expand a nonterminal through
    // this list.
    std::vector<std::vector<int>> rules_of; // per nonterminal
    std::vector<bool> nullable;
    std::vector<lookahead_set> first;
    // LR(0) automaton; an item is (rule << 8) | dot.
    std::vector<std::vector<int>> kernels;
    // Keys are sorted, de-duplicated kernels, so two goto targets with the same item set become
    // one LR(0) state.
    std::map<std::vector<int>, int> state_of_kernel;
    std::vector<std::map<int, int>> transitions; // symbol -> state
    // Parallel to kernels: entry [s][k] is the lookahead set of the k-th kernel item of state s.
    std::vector<std::vector<lookahead_set>> kernel_lookaheads;
};

// The dot sits in the low 8 bits, so every right side must stay under 256 symbols; split_symbols
// rejects anything over 200. For example, rule 3 with the dot at 2 encodes as 770.
int item(int rule, int dot) {
    return (rule << 8) | dot;
}
int item_rule(int it) {
    return it >> 8;
}
int item_dot(int it) {
    return it & 0xff;
}

// The first pass numbers every left-hand name before any right side is read, so a name becomes a
// nonterminal wherever it is defined. Every other name must be a terminal known to
// mif_terminal_code. Terminals get indices in order of first use after end of input, and input
// rule r becomes rule r + 1.
bool split_symbols(builder& b, const lalr_rule_t* rules, int nrules, const char** why) {
    for (int r = 0; r < nrules; r++)
        if (!b.nonterm_index.count(rules[r].lhs)) {
            int n = (int)b.nonterm_index.size() + 1; // 0 is the augmented start
            b.nonterm_index[rules[r].lhs] = n;
        }
    // The count includes $accept at index 0.
    b.nnonterms = (int)b.nonterm_index.size() + 1;
    b.term_codes.push_back(MIF_TOK_EOF);

    // Augmented start rule: $accept -> start.
    b.lhs.push_back(0);
    // Rule 0 is $accept -> start, where start is the left side of the first input rule.
    b.rhs.push_back({-(b.nonterm_index[rules[0].lhs] + 1)});
    b.action.push_back(0);

    for (int r = 0; r < nrules; r++) {
        std::vector<int> symbols;
        const char* p = rules[r].rhs;
        while (*p) {
            while (*p == ' ') p++;
            const char* start = p;
            while (*p && *p != ' ') p++;
            // Reached only when trailing spaces end the text. An empty right side never enters the
            // loop and so yields an empty rule.
            if (p == start) break;
            std::string name(start, p - start);
            auto nt = b.nonterm_index.find(name);
            if (nt != b.nonterm_index.end()) {
                symbols.push_back(-(nt->second + 1));
                continue;
            }
            int code = mif_terminal_code(name.c_str());
            if (code < 0) {
                if (why) *why = "unknown symbol in a production";
                return false;
            }
            auto t = std::find(b.term_codes.begin(), b.term_codes.end(), code);
            if (t == b.term_codes.end()) {
                b.term_codes.push_back(code);
                t = b.term_codes.end() - 1;
            }
            symbols.push_back((int)(t - b.term_codes.begin()));
        }
        // Keeps the dot within the 8 bits that item() gives it.
        if (symbols.size() > 200) {
            if (why) *why = "production too long";
            return false;
        }
        b.lhs.push_back(b.nonterm_index[rules[r].lhs]);
        b.rhs.push_back(symbols);
        b.action.push_back(rules[r].action);
    }
    b.nterms = (int)b.term_codes.size();
    // Index 127 is the marker bit, so at most 127 terminal indices (0..126), end of input
    // included, fit the lookahead sets.
    if (b.nterms > max_terminals) {
        if (why) *why = "too many terminals";
        return false;
    }
    b.rules_of.assign(b.nnonterms, {});
    for (int r = 0; r < (int)b.lhs.size(); r++) b.rules_of[b.lhs[r]].push_back(r);
    return true;
}

// Computes nullable and FIRST by a fixed point over all rules. Each rule's right side is scanned
// left to right, adding the FIRST of each symbol until a terminal or a non-nullable nonterminal
// stops it. A rule whose symbols are all nullable, including an empty one, makes its left side
// nullable. Rounds repeat until no set or flag changes, which terminates because they only grow.
// FIRST is kept for nonterminals only.
void compute_first(builder& b) {
    b.nullable.assign(b.nnonterms, false);
    b.first.assign(b.nnonterms, lookahead_set());
    for (bool changed = true; changed;) {
        changed = false;
        for (int r = 0; r < (int)b.lhs.size(); r++) {
            int a = b.lhs[r];
            bool all_nullable = true;
            for (int sym : b.rhs[r]) {
                if (sym >= 0) {
                    if (!b.first[a].test(sym)) b.first[a].set(sym), changed = true;
                    all_nullable = false;
                    break;
                }
                int n = -sym - 1;
                lookahead_set merged = b.first[a] | b.first[n];
                if (merged != b.first[a]) b.first[a] = merged, changed = true;
                if (!b.nullable[n]) {
                    all_nullable = false;
                    break;
                }
            }
            if (all_nullable && !b.nullable[a]) b.nullable[a] = true, changed = true;
        }
    }
}

// LR(1) closure of items with lookahead sets; the marker bit stands for
// "whatever the kernel item has".
std::map<int, lookahead_set> closure1(const builder& b, const std::map<int, lookahead_set>& seed) {
    // Items map to their accumulated lookaheads. A work list re-expands an item whenever its set
    // grows, so the growth reaches every item derived from it.
    std::map<int, lookahead_set> items = seed;
    std::vector<int> work;
    for (auto& kv : items) work.push_back(kv.first);
    while (!work.empty()) {
        int it = work.back();
        work.pop_back();
        const std::vector<int>& body = b.rhs[item_rule(it)];
        int dot = item_dot(it);
        // Only an item whose dot stands before a nonterminal adds items; completed items and items
        // before terminals stop here.
        if (dot >= (int)body.size() || body[dot] >= 0) continue;
        int n = -body[dot] - 1;
        // FIRST of what follows the nonterminal, then the item's own lookahead.
        lookahead_set follow;
        bool rest_nullable = true;
        for (int k = dot + 1; k < (int)body.size(); k++) {
            int sym = body[k];
            if (sym >= 0) {
                follow.set(sym);
                rest_nullable = false;
                break;
            }
            follow |= b.first[-sym - 1];
            if (!b.nullable[-sym - 1]) {
                rest_nullable = false;
                break;
            }
        }
        // The item's own lookahead, which may carry the marker, passes on only when everything
        // after the nonterminal can derive empty.
        if (rest_nullable) follow |= items[it];
        for (int r : b.rules_of[n]) {
            int child = item(r, 0);
            auto found = items.find(child);
            if (found == items.end()) {
                items[child] = follow;
                work.push_back(child);
            } else if ((found->second | follow) != found->second) {
                found->second |= follow;
                work.push_back(child);
            }
        }
    }
    return items;
}

// Plain LR(0) closure. items grows while it is scanned, so the index loop also visits the appended
// items. added[] expands each nonterminal's rules at most once.
std::vector<int> closure0(const builder& b, const std::vector<int>& kernel) {
    std::vector<int> items = kernel;
    std::vector<bool> added(b.nnonterms, false);
    for (size_t i = 0; i < items.size(); i++) {
        const std::vector<int>& body = b.rhs[item_rule(items[i])];
        int dot = item_dot(items[i]);
        if (dot >= (int)body.size() || body[dot] >= 0) continue;
        int n = -body[dot] - 1;
        if (added[n]) continue;
        added[n] = true;
        for (int r : b.rules_of[n]) items.push_back(item(r, 0));
    }
    return items;
}

// Builds states breadth-first from {$accept -> . start}. kernels grows during the loop, so newly
// created states are processed in the same pass. Each symbol after a dot in the closure yields one
// successor kernel.
void build_lr0(builder& b) {
    b.kernels.push_back({item(0, 0)});
    b.state_of_kernel[b.kernels[0]] = 0;
    b.transitions.emplace_back();
    for (size_t s = 0; s < b.kernels.size(); s++) {
        std::map<int, std::vector<int>> next; // symbol -> kernel
        for (int it : closure0(b, b.kernels[s])) {
            const std::vector<int>& body = b.rhs[item_rule(it)];
            int dot = item_dot(it);
            if (dot < (int)body.size()) next[body[dot]].push_back(item(item_rule(it), dot + 1));
        }
        for (auto& kv : next) {
            std::vector<int> kernel = kv.second;
            // Sorting gives the canonical key for state_of_kernel; kernel_position also relies on
            // this order for its binary search.
            std::sort(kernel.begin(), kernel.end());
            kernel.erase(std::unique(kernel.begin(), kernel.end()), kernel.end());
            auto found = b.state_of_kernel.find(kernel);
            int target;
            if (found == b.state_of_kernel.end()) {
                target = (int)b.kernels.size();
                b.kernels.push_back(kernel);
                b.state_of_kernel[kernel] = target;
                b.transitions.emplace_back();
            } else {
                target = found->second;
            }
            // Symbol keys are terminal indices (>= 0) or encoded nonterminals (< 0), so one map
            // holds both shifts and gotos.
            b.transitions[s][kv.first] = target;
        }
    }
}

// Binary search over the sorted kernel. The caller passes an item that build_lr0 placed in that
// kernel.
int kernel_position(const builder& b, int state, int it) {
    const std::vector<int>& k = b.kernels[state];
    return (int)(std::lower_bound(k.begin(), k.end(), it) - k.begin());
}

// For each kernel item, the closure is seeded with the marker alone. Non-marker bits reaching an
// advanced item are spontaneous lookaheads of the target kernel item. A marker reaching it adds a
// flow edge from the source item. The edges are then applied until no set changes.
void propagate_lookaheads(builder& b) {
    const int marker = max_terminals;
    b.kernel_lookaheads.assign(b.kernels.size(), {});
    for (size_t s = 0; s < b.kernels.size(); s++)
        b.kernel_lookaheads[s].assign(b.kernels[s].size(), lookahead_set());
    // Terminal index 0 is end of input, the only lookahead of the start item.
    b.kernel_lookaheads[0][0].set(0); // end of input after the start symbol

    // (state, kernel position) -> where its lookaheads flow.
    std::vector<std::vector<std::vector<std::pair<int, int>>>> flows(b.kernels.size());
    for (size_t s = 0; s < b.kernels.size(); s++) {
        flows[s].resize(b.kernels[s].size());
        for (size_t k = 0; k < b.kernels[s].size(); k++) {
            lookahead_set mark;
            mark.set(marker);
            for (auto& kv : closure1(b, {{b.kernels[s][k], mark}})) {
                const std::vector<int>& body = b.rhs[item_rule(kv.first)];
                int dot = item_dot(kv.first);
                if (dot >= (int)body.size()) continue;
                // at() cannot miss here: build_lr0 made a transition for every symbol that stands
                // after a dot in this state's closure.
                int target = b.transitions[s].at(body[dot]);
                int pos = kernel_position(b, target, item(item_rule(kv.first), dot + 1));
                lookahead_set spontaneous = kv.second;
                spontaneous.reset(marker);
                b.kernel_lookaheads[target][pos] |= spontaneous;
                if (kv.second.test(marker)) flows[s][k].push_back({target, pos});
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t s = 0; s < b.kernels.size(); s++)
            for (size_t k = 0; k < b.kernels[s].size(); k++)
                for (auto& to : flows[s][k]) {
                    lookahead_set& dst = b.kernel_lookaheads[to.first][to.second];
                    lookahead_set merged = dst | b.kernel_lookaheads[s][k];
                    if (merged != dst) dst = merged, changed = true;
                }
    }
}

template <class T>
T* copy_out(const std::vector<T>& v) {
    // Asks for at least one element, so an empty vector still gets its own block to free.
    T* out = (T*)F_Alloc(sizeof(T) * (v.size() ? v.size() : 1));
    if (!v.empty()) std::memcpy(out, v.data(), sizeof(T) * v.size());
    return out;
}

// Fills one row per state: shifts and gotos come from the transitions. Reductions come from the
// completed items of the closure seeded with the propagated kernel lookaheads. Any cell claimed
// twice fails the build with the conflict's kind.
lalr_tables_t* make_tables(builder& b, const char** why) {
    const int nstates = (int)b.kernels.size();
    std::vector<int> actions((size_t)nstates * b.nterms, 0);
    std::vector<int> gotos((size_t)nstates * b.nnonterms, -1);
    std::vector<int> default_reduce(nstates, -1);
    std::vector<std::vector<int>> lists(nstates);

    for (int s = 0; s < nstates; s++) {
        int* row = &actions[(size_t)s * b.nterms];
        std::vector<int> shift_codes, reduce_codes;
        for (auto& kv : b.transitions[s]) {
            if (kv.first >= 0) {
                // Adding one keeps state 0 distinct from the error value 0.
                row[kv.first] = kv.second + 1;
                if (b.term_codes[kv.first] != MIF_TOK_EOF)
                    shift_codes.push_back(b.term_codes[kv.first]);
            } else {
                gotos[(size_t)s * b.nnonterms + (-kv.first - 1)] = kv.second;
            }
        }
        std::map<int, lookahead_set> seed;
        for (size_t k = 0; k < b.kernels[s].size(); k++)
            seed[b.kernels[s][k]] = b.kernel_lookaheads[s][k];
        std::vector<int> reduce_rules;
        for (auto& kv : closure1(b, seed)) {
            int r = item_rule(kv.first);
            if (item_dot(kv.first) < (int)b.rhs[r].size()) continue;
            // Accept is written only in column 0. Rule 0 items sort first in the map, so this runs
            // before any reduction of the state.
            if (r == 0) { // $accept -> start .
                row[0] = action_accept;
                continue;
            }
            reduce_rules.push_back(r);
            for (int t = 0; t < b.nterms; t++) {
                if (!kv.second.test(t)) continue;
                // A positive cell is a shift (or accept) and a negative one an earlier reduction,
                // hence the two messages.
                if (row[t] != 0) {
                    if (why) *why = row[t] > 0 ? "shift/reduce conflict" : "reduce/reduce conflict";
                    return nullptr;
                }
                row[t] = -(r + 1);
                if (b.term_codes[t] != MIF_TOK_EOF) reduce_codes.push_back(b.term_codes[t]);
            }
        }
        bool has_shift = false;
        for (int t = 0; t < b.nterms; t++) has_shift = has_shift || (row[t] > 0);
        // A default reduction needs no shift, exactly one completed rule and no accept. Such
        // states reduce without scanning a token, which lalr_reads_token reports and the
        // counted-list actions rely on.
        if (!has_shift && reduce_rules.size() == 1 && row[0] != action_accept)
            default_reduce[s] = reduce_rules[0];
        std::sort(shift_codes.begin(), shift_codes.end());
        std::sort(reduce_codes.begin(), reduce_codes.end());
        lists[s] = shift_codes;
        lists[s].insert(lists[s].end(), reduce_codes.begin(), reduce_codes.end());
        // Terminating 0 ends the state's candidate list.
        lists[s].push_back(0);
    }

    std::vector<int> lens;
    for (auto& body : b.rhs) lens.push_back((int)body.size());
    lalr_tables_t* t = (lalr_tables_t*)F_Alloc(sizeof(lalr_tables_t));
    // Zeroing leaves every pointer unset and nstates at 0, so lalr_free can release a partly
    // filled table.
    std::memset(t, 0, sizeof *t);
    t->nterms = b.nterms;
    t->nnonterms = b.nnonterms;
    t->nrules = (int)b.lhs.size();
    // Codes that no production uses stay -1, and the parser treats them as errors.
    for (int& c : t->term_of_code) c = -1;
    for (int i = 0; i < b.nterms; i++) t->term_of_code[b.term_codes[i]] = i;
    // Any exception from the allocations or from mif_lex_prepare frees what was stored so far and
    // rethrows.
    try {
        t->rule_lhs = copy_out(b.lhs);
        t->rule_len = copy_out(lens);
        t->rule_action = copy_out(b.action);
        t->actions = copy_out(actions);
        t->gotos = copy_out(gotos);
        t->default_reduce = copy_out(default_reduce);
        t->candidate_lists = (int**)F_Alloc(sizeof(int*) * nstates);
        // nstates counts the lists filled so far, so a stop here frees exactly those.
        for (; t->nstates < nstates; t->nstates++)
            t->candidate_lists[t->nstates] = copy_out(lists[t->nstates]);
        t->candidates.nstates = nstates;
        // The candidate table shares the lists owned by candidate_lists; it copies nothing.
        t->candidates.lists = t->candidate_lists;
        t->lex_states = mif_lex_prepare(&t->candidates);
    } catch (...) {
        lalr_free(t);
        throw;
    }
    return t;
}

} // namespace

// The steps depend on one another in order. Symbol and rule numbering feeds FIRST, and FIRST and
// nullable feed both closure1 callers. LR(0) states must exist before lookaheads are propagated
// over them. The builder is local and is discarded when the function returns.
lalr_tables_t* lalr_build(const lalr_rule_t* rules, int nrules, const char** why) {
    if (why) *why = nullptr;
    if (!rules || nrules <= 0) {
        if (why) *why = "no productions";
        return nullptr;
    }
    builder b;
    if (!split_symbols(b, rules, nrules, why)) return nullptr;
    compute_first(b);
    build_lr0(b);
    propagate_lookaheads(b);
    return make_tables(b, why);
}

void lalr_free(lalr_tables_t* t) {
    if (!t) return;
    mif_lex_states_free(t->lex_states);
    if (t->candidate_lists)
        for (int s = 0; s < t->nstates; s++) F_Free(t->candidate_lists[s]);
    F_Free(t->candidate_lists);
    F_Free(t->rule_lhs);
    F_Free(t->rule_len);
    F_Free(t->rule_action);
    F_Free(t->actions);
    F_Free(t->gotos);
    F_Free(t->default_reduce);
    F_Free(t);
}

int lalr_state_count(const lalr_tables_t* t) {
    return t ? t->nstates : 0;
}

// First requires exactly one rule carrying the action; action 0 means none and is rejected. A goto
// depends only on the left-hand nonterminal, so the method then checks that column in every state.
// If states 4 and 9 both go to 12, the answer is 12; if one went to 13 instead, it would be -1.
int lalr_state_after_action(const lalr_tables_t* t, int action) {
    if (!t || action == 0) return -1;
    int rule = -1;
    for (int r = 0; r < t->nrules; r++) {
        if (t->rule_action[r] != action) continue;
        if (rule >= 0) return -1;
        rule = r;
    }
    if (rule < 0) return -1;
    int target = -1;
    for (int s = 0; s < t->nstates; s++) {
        int g = t->gotos[(size_t)s * t->nnonterms + t->rule_lhs[rule]];
        if (g < 0) continue;
        if (target >= 0 && g != target) return -1;
        target = g;
    }
    return target;
}

int lalr_reads_token(const lalr_tables_t* t, int state) {
    // An out-of-range state or missing tables gives 0.
    return t && state >= 0 && state < t->nstates && t->default_reduce[state] < 0;
}

const mif_candidate_table_t* lalr_candidates(const lalr_tables_t* t) {
    return t ? &t->candidates : nullptr;
}

const mif_lex_states_t* lalr_lex_states(const lalr_tables_t* t) {
    return t ? t->lex_states : nullptr;
}

namespace {

// Fills the value when the token is scanned, from the lexer's current text. An integer gets both i
// and x, the reals get only x, and the text tokens get an owned copy. Every other token carries a
// zeroed value.
void set_token_value(int code, lalr_value_t* v, int number_text) {
    std::memset(v, 0, sizeof *v);
    switch (code) {
    case MIF_TOK_INTEGER:
        v->i = F_Atoi(mif_lex_text());
        v->x = F_AtofN(mif_lex_text(), mif_lex_text_length());
        if (number_text) v->str = F_StrDup(mif_lex_text());
        break;
    case MIF_TOK_REAL_FRACTION:
    case MIF_TOK_REAL_POINT:
    case MIF_TOK_REAL_EXPONENT:
        v->x = F_AtofN(mif_lex_text(), mif_lex_text_length());
        if (number_text) v->str = F_StrDup(mif_lex_text());
        break;
    case MIF_TOK_WORD:
    case MIF_TOK_STRING:
    case MIF_TOK_COLNAME:
    case MIF_TOK_COLNAME_UNTYPED:
        v->str = F_StrDup(mif_lex_text());
        break;
    default:
        break;
    }
}

// Clearing str leaves the entry owning nothing, so it can be released again when popped or at the
// end.
void release(lalr_value_t* v) {
    F_Free(v->str);
    v->str = nullptr;
}

} // namespace

// The loop either reduces by the state's default rule without scanning, or scans one lookahead and
// keeps it across any reductions until it is shifted. Shifts move the token's value onto the
// stack. A reduction hands the top n values to act, frees what act left, pops them and pushes the
// result through the goto table.
int lalr_parse(lalr_run_t* run, lalr_action_fn act) {
    const lalr_tables_t* t = run->tables;
    int states[parse_stack_size];
    lalr_value_t values[parse_stack_size];
    lalr_value_t lookahead_value;
    std::memset(&lookahead_value, 0, sizeof lookahead_value);
    int sp = 0;
    states[0] = 0;
    // Entry 0 is a bottom sentinel with no value; the final cleanup starts at 1.
    std::memset(&values[0], 0, sizeof values[0]);
    run->lookahead = -1;
    run->lexical_error = 0;
    run->first_start = -1;
    int accepted = 0;
    int fail_code = -1;

    for (;;) {
        int s = states[sp];
        int rule = t->default_reduce[s];
        if (rule < 0) {
            if (run->lookahead < 0) {
                if (run->fast_read && s == run->fast_state) run->fast_read(run);
                run->lookahead = mif_lex_next(t->lex_states, s);
                if (run->lookahead == MIF_TOK_NO_MATCH) {
                    // In tolerant mode the failing text acts as end of input, so what came before
                    // can still be accepted, and the scan state is recorded.
                    if (!run->end_at_lexical_error) {
                        fail_code = MIF_TOK_NO_MATCH;
                        break;
                    }
                    run->lexical_error = 1;
                    run->lexical_state = s;
                    run->lookahead = MIF_TOK_EOF;
                }
                set_token_value(run->lookahead, &lookahead_value, run->number_text);
            }
            int code = run->lookahead;
            // Codes outside the table or unused by the grammar give action 0, which is a syntax
            // error.
            int term = (code >= 0 && code <= token_code_limit) ? t->term_of_code[code] : -1;
            int a = term >= 0 ? t->actions[(size_t)s * t->nterms + term] : 0;
            if (a == action_accept) {
                accepted = 1;
                break;
            }
            if (a == 0) {
                // End of input that stands in for a lexical error is reported as no match, not as
                // an unexpected end.
                fail_code = code == MIF_TOK_EOF && run->lexical_error ? MIF_TOK_NO_MATCH : code;
                break;
            }
            if (a > 0) {
                // A full stack ends the parse with fail_code still -1.
                if (sp + 1 >= parse_stack_size) break;
                sp++;
                states[sp] = a - 1;
                values[sp] = lookahead_value;
                // The stack entry now owns the string; clearing it here stops the final release
                // from freeing it twice.
                lookahead_value.str = nullptr;
                // Nothing is scanned between a lookahead and its shift.
                run->shifted_end = mif_lex_token_end();
                if (run->first_start < 0) {
                    run->first_start = mif_lex_token_start();
                    run->first_line = mif_lex_token_pos().line;
                }
                if (run->note_shift && code >= run->note_from) run->note_shift(run, code);
                run->lookahead = -1;
                continue;
            }
            // Falls through to the shared reduce code; for example, a = -4 reduces rule 3.
            rule = -a - 1;
        }

        int n = t->rule_len[rule];
        lalr_value_t result;
        std::memset(&result, 0, sizeof result);
        // A rule with action 0 pushes a zeroed value. A failing action ends the parse with
        // fail_code -1, and its rhs values are freed later by the final cleanup.
        if (t->rule_action[rule] &&
            !act(run, t->rule_action[rule], &values[sp - n + 1], n, &result)) {
            release(&result);
            break;
        }
        // Runs after the action, so strings it took (set to NULL) are not freed.
        for (int k = 0; k < n; k++) release(&values[sp - k]);
        sp -= n;
        // The goto comes from the state exposed after popping the n entries.
        int target = t->gotos[(size_t)states[sp] * t->nnonterms + t->rule_lhs[rule]];
        if (target < 0 || sp + 1 >= parse_stack_size) {
            release(&result);
            break;
        }
        sp++;
        states[sp] = target;
        values[sp] = result;
        // A counted list that just ended replaces any lookahead with its end;
        // a tolerant grammar gets that lookahead again after the end.
        mif_src_t* src = mif_lex_current();
        // When the current source reports a finished counted list, the held lookahead is dropped.
        // Tolerant grammars first hand it back to the lexer as pending, unless it is end of input
        // or stands in for a lexical error.
        if (src && src->count_done && run->lookahead >= 0) {
            if (run->keep_lookahead_at_count_end && run->lookahead != MIF_TOK_EOF &&
                !run->lexical_error)
                src->pending = run->lookahead;
            run->lookahead = -1;
            release(&lookahead_value);
        }
    }

    // on_fail sees the stack before cleanup: values[1..sp], with fail_code -1 after a failed
    // action, a full stack or a missing goto.
    if (!accepted && run->on_fail) run->on_fail(run, states[sp], fail_code, values, sp);
    for (int k = 1; k <= sp; k++) release(&values[k]);
    release(&lookahead_value);
    return accepted;
}
