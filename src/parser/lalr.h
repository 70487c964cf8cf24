// Internal header: LALR(1) tables built from a production table, and the
// table-driven parser that runs them against the state-directed lexer.
//
// The two MIF grammars are written as tables of productions, so a reader sees
// the language in the code. At start-up each table is turned into LALR(1)
// parse tables; from them come the lexer's candidate lists (per state, the
// terminals it shifts, ascending, then those it reduces on, ascending), which
// the tables hand to the lexer prepared. Terminals are named as the lexer's
// token table spells them (mif_terminal_code).
// A state whose only action is one reduction reduces without asking the lexer
// for a lookahead; the counted-list actions rely on that, since they must run
// before the token after them is scanned.
#ifndef MIFDRIVER_PARSER_LALR_H
#define MIFDRIVER_PARSER_LALR_H

#include "parser/lexer.h"

// One production: "lhs : rhs", the right side as space-separated symbol names
// ("" for the empty side). Terminal names are those of mif_terminal_code.
typedef struct lalr_rule {
    const char* lhs;
    const char* rhs;
    int action; // the grammar's action number, 0 for none
} lalr_rule_t;

typedef struct lalr_tables lalr_tables_t;

// Builds the tables for rules[0..nrules) (the first rule's left side is the
// start symbol). NULL when the grammar is malformed or has a conflict; the
// reason is in *why (static text) when why is not NULL.
lalr_tables_t* lalr_build(const lalr_rule_t* rules, int nrules, const char** why);
void lalr_free(lalr_tables_t* tables); // NULL is ignored

int lalr_state_count(const lalr_tables_t* tables);
// The state the parser enters after reducing the one rule whose action is
// `action`, when that state is the same wherever the rule is reduced; -1
// when no rule or several carry the action, or the target varies.
int lalr_state_after_action(const lalr_tables_t* tables, int action);
// Whether the parser asks the lexer for a token in this state (it does not
// where one reduction is the only action).
int lalr_reads_token(const lalr_tables_t* tables, int state);
// The candidate table for the lexer; valid as long as the tables.
const mif_candidate_table_t* lalr_candidates(const lalr_tables_t* tables);
// The same prepared for the lexer's scans.
const mif_lex_states_t* lalr_lex_states(const lalr_tables_t* tables);

// Semantic value of one parser stack entry. Numbers are converted when a
// number token is shifted, so the token text need not outlive the scan.
typedef struct lalr_value {
    int i;       // integer value (INT: atoi of the text)
    int i2, i3;  // extra integers an action may return
    double x, y; // real values (number tokens: atof of the text)
    char* str;   // owned text (WORD, STRING), freed when popped unless taken
    void* ptr;   // an action's product; the grammar frees it on failure
} lalr_value_t;

// Parser run state handed to actions.
typedef struct lalr_run {
    const lalr_tables_t* tables;
    int lookahead; // token code held, -1 when none
    void* context; // the grammar's own data
    // When set, text that no acceptable class matches is taken as the end of
    // input, so what was read before it can still be accepted; the lexical
    // error stays recorded in the source and lexical_error is set.
    int end_at_lexical_error;
    int lexical_error;
    int lexical_state; // the state whose scan found no class (when lexical_error)
    long shifted_end;  // file offset after the last token shifted
    // When set, called each time the parser is about to scan a token in
    // fast_state. It may read input ahead the way the parser would from that
    // state and back to it (a grammar's fast path); the parser then scans as
    // usual.
    void (*fast_read)(struct lalr_run* run);
    int fast_state;
    // Tolerant grammars: when a counted list ends while a lookahead is held,
    // the lookahead is handed back to the lexer (it follows the end-of-list
    // token) instead of being dropped.
    int keep_lookahead_at_count_end;
    // When set, number tokens also carry their text in str.
    int number_text;
    long first_start; // file offset of the first token shifted, -1 before it
    long first_line;  // and its line
    // When set, called for every shifted token whose code is at least
    // note_from (a grammar keeps track of keywords for its messages).
    void (*note_shift)(struct lalr_run* run, int code);
    int note_from;
    // When set, called once when the parse fails, before the stack is freed:
    // the state the parser was in, the token it could not take (its code;
    // MIF_TOK_NO_MATCH when no class matched; -1 after a failed action or a
    // full stack), and the stack's values[1..sp] (values[sp] on top).
    void (*on_fail)(struct lalr_run* run, int state, int code, const struct lalr_value* values,
                    int sp);
} lalr_run_t;

// Called on every reduction of a rule with a nonzero action. rhs[0..n) are
// the right side's values; result starts zeroed. Taking rhs[k].str means
// setting it to NULL. Returns 0 to fail the parse.
typedef int (*lalr_action_fn)(lalr_run_t* run, int action, lalr_value_t* rhs, int n,
                              lalr_value_t* result);

// Runs the parser on the lexer's current source. Returns 1 on accept, 0 on a
// lexical error, a syntax error or stack overflow (500 entries), or a failed
// action. Owned strings left on the stack are freed.
int lalr_parse(lalr_run_t* run, lalr_action_fn action);

// The tables of the two MIF grammars, built on first use and kept for the
// life of the process.
const lalr_tables_t* mif_header_tables(void);
const lalr_tables_t* mif_object_tables(void);
// The tolerant grammars: the contract's with the forms of tolerant reading added.
const lalr_tables_t* mif_header_tolerant_tables(void);
const lalr_tables_t* mif_object_tolerant_tables(void);

#endif
