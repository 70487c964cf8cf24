// Error objects: the defaults of CFgnErr, MIFErr's description loading and
// copying, and the string resources it loads from.
#include "mifdriver/fgn_error.h"

#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using mifdriver::platform::GetModuleHandleA;
using mifdriver::platform::LoadStringA;

// String resource 1, as bytes: the text ends with a line feed.
const std::string kMissingMidText =
    "\xe9\x94\x99\xe8\xaf\xaf: \xe4\xb8\x8d\xe8\x83\xbd\xe6\x89\x93\xe5\xbc\x80\xe6\x8c\x87"
    "\xe5\xae\x9a .MIF \xe6\x96\x87\xe4\xbb\xb6\xe7\x9a\x84 .MID \xe6\x96\x87\xe4\xbb\xb6"
    "\xe3\x80\x82\n";

// The abstract error object with nothing overridden.
struct BareErr : CFgnErr {};

// Reads the description and checks the error paired with it: FgnErrNone with text, FgnErrFailed
// with null. A null becomes "<null>" so cases compare as strings. This pairing fits MIFErr, not
// BareErr, whose null comes with FgnErrNotImplemented.
std::string DescriptionOf(const CFgnErr& e) {
    TFgnFmtErr err = FgnErrNone;
    const char* text = e.GetDescription(err);
    EXPECT_EQ(err, text != nullptr ? FgnErrNone : FgnErrFailed);
    return text != nullptr ? text : "<null>";
}

// The getters both error objects share: everything but GetDescription.
void ExpectSharedDefaults(const CFgnErr& e) {
    // Each err is preset to a value other than the expected one, so the check proves the getter
    // wrote it.
    TFgnFmtErr err = FgnErrFailed;
    EXPECT_STREQ(e.GetSource(err), "ORBIS");
    EXPECT_EQ(err, FgnErrNone);

    err = FgnErrNone;
    EXPECT_EQ(e.GetHelpFilePath(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);

    err = FgnErrNone;
    EXPECT_EQ(e.GetHelpTopicId(err), 0);
    EXPECT_EQ(err, FgnErrNotImplemented);

    err = FgnErrNone;
    EXPECT_EQ(e.GetErrorId(err), 0);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// BareErr overrides nothing, so every answer here is the library's CFgnErr default.
TEST(CFgnErrDefaults, AnswerNotImplementedExceptTheSource) {
    BareErr bare;
    ExpectSharedDefaults(bare);

    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(bare.GetDescription(err), nullptr);
    EXPECT_EQ(err, FgnErrNotImplemented);
}

// Run before and after a load, to show that loading a description changes none of the other
// getters.
TEST(MIFErrTest, KeepsTheSharedDefaults) {
    MIFErr e;
    ExpectSharedDefaults(e);
    ASSERT_EQ(e.SetStringId(1), FgnErrNone);
    ExpectSharedDefaults(e);
}

// A fresh MIFErr reports FgnErrFailed rather than FgnErrNotImplemented, which sets it apart from
// BareErr.
TEST(MIFErrTest, FreshObjectHasNoDescription) {
    MIFErr e;
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(e.GetDescription(err), nullptr);
    EXPECT_EQ(err, FgnErrFailed);

    // Identifier 0 is the current one: nothing is loaded and nothing fails.
    EXPECT_EQ(e.SetStringId(0), FgnErrNone);
    EXPECT_EQ(DescriptionOf(e), "<null>");
}

TEST(MIFErrTest, LoadsResourceOneWithItsFinalLineFeed) {
    MIFErr e;
    ASSERT_EQ(e.SetStringId(1), FgnErrNone);
    EXPECT_EQ(DescriptionOf(e), kMissingMidText);
}

// A repeated identifier returns the very same pointer, so the buffer is kept rather than reloaded.
TEST(MIFErrTest, SameIdentifierAgainDoesNotReload) {
    MIFErr e;
    ASSERT_EQ(e.SetStringId(1), FgnErrNone);
    TFgnFmtErr err;
    const char* first = e.GetDescription(err);

    EXPECT_EQ(e.SetStringId(1), FgnErrNone);
    EXPECT_EQ(e.GetDescription(err), first);
    EXPECT_EQ(DescriptionOf(e), kMissingMidText);
}

// Identifier 2 has no resource; both a fresh object and one holding id 1 must fail on it.
TEST(MIFErrTest, MissingIdentifierFailsAndClearsTheDescription) {
    struct Case {
        const char* name;
        bool loadFirst;
    };
    for (const Case& c : {Case{"fresh", false}, Case{"holding id 1", true}}) {
        SCOPED_TRACE(c.name);
        MIFErr e;
        if (c.loadFirst) {
            ASSERT_EQ(e.SetStringId(1), FgnErrNone);
        }

        EXPECT_EQ(e.SetStringId(2), FgnErrFailed);
        EXPECT_EQ(DescriptionOf(e), "<null>");

        // The failure left no identifier behind, so id 1 loads again.
        EXPECT_EQ(e.SetStringId(1), FgnErrNone);
        EXPECT_EQ(DescriptionOf(e), kMissingMidText);
    }
}

// Once id 1 is current, 0 no longer matches the current id, so a load is tried. LoadStringA yields
// 0 bytes for id 0 and the call fails, unlike on a fresh object.
TEST(MIFErrTest, ZeroAfterALoadClearsTheDescription) {
    MIFErr e;
    ASSERT_EQ(e.SetStringId(1), FgnErrNone);
    EXPECT_EQ(e.SetStringId(0), FgnErrFailed);
    EXPECT_EQ(DescriptionOf(e), "<null>");
}

// Copies must hold their own buffers: the pointers differ, and both copies still read after the
// original is destroyed.
TEST(MIFErrTest, CopiesOwnTheirDescriptions) {
    auto original = std::make_unique<MIFErr>();
    ASSERT_EQ(original->SetStringId(1), FgnErrNone);
    TFgnFmtErr err;

    MIFErr constructed(*original);
    MIFErr assigned;
    assigned = *original;
    EXPECT_NE(constructed.GetDescription(err), original->GetDescription(err));
    EXPECT_NE(assigned.GetDescription(err), original->GetDescription(err));

    // Copies outlive the original, and each keeps the identifier it copied.
    original.reset();
    EXPECT_EQ(DescriptionOf(constructed), kMissingMidText);
    EXPECT_EQ(DescriptionOf(assigned), kMissingMidText);
    EXPECT_EQ(constructed.SetStringId(1), FgnErrNone);
    EXPECT_EQ(DescriptionOf(constructed), kMissingMidText);

    // Changing one copy leaves the other alone.
    EXPECT_EQ(constructed.SetStringId(2), FgnErrFailed);
    EXPECT_EQ(DescriptionOf(assigned), kMissingMidText);
}

// Assigning from a fresh object empties the target, and assigning an object to itself must keep
// its text.
TEST(MIFErrTest, AssignmentReplacesAndClears) {
    MIFErr loaded;
    ASSERT_EQ(loaded.SetStringId(1), FgnErrNone);
    MIFErr fresh;

    MIFErr target;
    target = loaded;
    target = fresh; // back to no description, and the old buffer is freed
    EXPECT_EQ(DescriptionOf(target), "<null>");
    EXPECT_EQ(target.SetStringId(1), FgnErrNone);

    MIFErr& self = target;
    // Assigning through a reference to itself must not free the text before copying it.
    target = self;
    EXPECT_EQ(DescriptionOf(target), kMissingMidText);

    MIFErr copyOfFresh(fresh);
    EXPECT_EQ(DescriptionOf(copyOfFresh), "<null>");
}

// Through a base pointer, the virtual GetDescription reaches MIFErr's answers and delete runs its
// destructor.
TEST(MIFErrTest, WorksThroughTheInterface) {
    CFgnErr* e = new MIFErr;
    TFgnFmtErr err = FgnErrNone;
    EXPECT_EQ(e->GetDescription(err), nullptr);
    EXPECT_EQ(err, FgnErrFailed);
    ASSERT_EQ(static_cast<MIFErr*>(e)->SetStringId(1), FgnErrNone);
    EXPECT_EQ(DescriptionOf(*e), kMissingMidText);
    delete e;
}

// Any name, including null, yields the same non-null library handle.
TEST(StringResources, ModuleHandleIsTheLibrarysForAnyName) {
    const auto library = GetModuleHandleA("TESSERA.DLL");
    EXPECT_NE(library, nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), library);
    EXPECT_EQ(GetModuleHandleA(nullptr), library);
}

// LoadStringA copies at most length - 1 bytes and then a terminator. For example, length 5 copies
// 4 bytes, length 1 copies only the terminator, and ids 2 and 0 copy nothing.
TEST(StringResources, LoadStringCopiesAtMostLengthMinusOne) {
    const auto library = GetModuleHandleA("TESSERA.DLL");
    const int full = static_cast<int>(kMissingMidText.size());
    struct Case {
        const char* name;
        unsigned id;
        int length;
        int expected; // bytes copied; the buffer then holds that prefix
    };
    const Case cases[] = {
        {"whole text", 1, 512, full},
        {"exact fit", 1, full + 1, full},
        {"cut by one", 1, full, full - 1},
        {"cut short", 1, 5, 4},
        {"room for the terminator only", 1, 1, 0},
        {"no such id", 2, 512, 0},
        {"id 0", 0, 512, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled with 'x' so any write past length shows up; 600 bytes keeps buffer[512] in range
        // for the largest length.
        char buffer[600];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(library, c.id, buffer, c.length), c.expected);
        // Building a string from buffer requires the terminator to have been written within
        // length.
        EXPECT_EQ(std::string(buffer), kMissingMidText.substr(0, c.expected));
        EXPECT_EQ(buffer[c.length], 'x'); // nothing written past the given length
    }
}

// A null buffer, a zero length and a negative length each return 0 and leave "keep" untouched. A
// null module also returns 0 but still writes an empty string.
TEST(StringResources, LoadStringRefusesBadArguments) {
    const auto library = GetModuleHandleA("TESSERA.DLL");
    char buffer[8] = "keep";
    EXPECT_EQ(LoadStringA(library, 1, nullptr, 512), 0);
    EXPECT_EQ(LoadStringA(library, 1, buffer, 0), 0);
    EXPECT_EQ(LoadStringA(library, 1, buffer, -1), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(LoadStringA(nullptr, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

} // namespace
