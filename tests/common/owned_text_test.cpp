// OwnedText: copies are deep, null stays apart from "", and a copy that runs
// out of memory leaves the text as it was.
#include "common/owned_text.h"

#include "counted_new.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

using mifdriver::OwnedText;

// What a text holds, null spelled out, for comparing.
std::string Show(const OwnedText& t) {
    // Wraps a held text in double quotes and spells a null pointer as <null>, so a null text and
    // an empty one (shown as two quote marks) never compare equal in the expectations below.
    return t.get() == nullptr ? "<null>" : "\"" + std::string(t.get()) + "\"";
}

// Runs f with every allocation failing; restores the budget after.
template <class F>
void WithoutMemory(F f) {
    // With the budget at 0, every allocation inside f fails. The lambdas passed here catch
    // std::bad_alloc themselves, so f returns normally and the reset after it is reached.
    g_newBudget = 0;
    f();
    g_newBudget = -1;
}

struct Case {
    const char* before; // null: none
    const char* value;  // the text assigned or copied
};

// The pairs cover null and empty on either side, a change of text, clearing to null, and equal
// texts. Each operation is therefore checked from every kind of starting state.
const Case kCases[] = {
    {nullptr, nullptr}, {nullptr, ""},  {nullptr, "a"},   {"", nullptr},
    {"", ""},           {"old", "new"}, {"old", nullptr}, {"same", "same"},
};

TEST(OwnedText, CopiesAreDeepAndNullStaysNull) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("before ") + (c.before ? c.before : "<null>") + ", value " +
                     (c.value ? c.value : "<null>"));
        const OwnedText source(c.value);
        const std::string expected = Show(source);
        EXPECT_EQ(expected, c.value == nullptr ? "<null>" : "\"" + std::string(c.value) + "\"");
        // The constructor must copy, not keep the caller's pointer, so source's buffer differs
        // from c.value whenever there is text.
        if (c.value != nullptr) {
            EXPECT_NE(source.get(), c.value);
        }

        // assign, copy assignment and assign_nothrow each start from c.before, so the old text has
        // to be replaced, null over text and text over null included.
        OwnedText assigned(c.before);
        assigned.assign(c.value);
        EXPECT_EQ(Show(assigned), expected);

        OwnedText copyAssigned(c.before);
        copyAssigned = source;
        EXPECT_EQ(Show(copyAssigned), expected);
        // A deep copy owns its own buffer, so the pointers differ whenever there is text; two
        // nulls are equal and are not compared.
        if (source.get() != nullptr) {
            EXPECT_NE(copyAssigned.get(), source.get());
        }

        OwnedText nothrow(c.before);
        EXPECT_TRUE(nothrow.assign_nothrow(c.value));
        EXPECT_EQ(Show(nothrow), expected);

        OwnedText copied(source);
        EXPECT_EQ(Show(copied), expected);
        OwnedText moved(std::move(copied));
        EXPECT_EQ(Show(moved), expected);
        // A moved-from object must hold null, not an empty text, which Show would tell apart.
        EXPECT_EQ(copied.get(), nullptr);
    }
}

TEST(OwnedText, SelfAssignmentKeepsTheText) {
    OwnedText t("kept");
    const OwnedText& same = t;
    // Assigning an object to itself, and assigning its own buffer back through assign, must both
    // leave the text intact.
    t = same;
    EXPECT_EQ(Show(t), "\"kept\"");
    t.assign(t.get());
    EXPECT_EQ(Show(t), "\"kept\"");
}

TEST(OwnedText, ACopyWithoutMemoryLeavesTheTextAsItWas) {
    for (const Case& c : kCases) {
        if (c.value == nullptr) continue; // needs no memory
        SCOPED_TRACE(std::string("before ") + (c.before ? c.before : "<null>") + ", value " +
                     c.value);
        // The same object t is tried three times. After each failed copy it must still show the
        // text it had before.
        OwnedText t(c.before);
        const std::string before = Show(t);
        const OwnedText source(c.value);
        bool threw = false, copied = true;
        WithoutMemory([&] {
            try {
                t.assign(c.value);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        });
        EXPECT_TRUE(threw);
        EXPECT_EQ(Show(t), before);
        threw = false;
        WithoutMemory([&] {
            try {
                t = source;
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        });
        EXPECT_TRUE(threw);
        EXPECT_EQ(Show(t), before);
        // assign_nothrow reports the failed allocation by returning false instead of throwing.
        WithoutMemory([&] { copied = t.assign_nothrow(c.value); });
        EXPECT_FALSE(copied);
        EXPECT_EQ(Show(t), before);
    }
}

TEST(OwnedText, ClearingNeedsNoMemory) {
    OwnedText t("gone");
    bool cleared = false;
    // Assigning null only frees, so it succeeds even when no allocation is allowed.
    WithoutMemory([&] { cleared = t.assign_nothrow(nullptr); });
    EXPECT_TRUE(cleared);
    EXPECT_EQ(t.get(), nullptr);
}

TEST(OwnedText, ReleaseAndResetHandOverOwnership) {
    OwnedText t("mine");
    // release hands the buffer to the caller and leaves t null. reset takes it back, so the text
    // is freed once, by t.
    char* raw = t.release();
    EXPECT_EQ(t.get(), nullptr);
    EXPECT_STREQ(raw, "mine");
    t.reset(raw); // owned again, freed with t
    EXPECT_EQ(Show(t), "\"mine\"");
}

} // namespace
