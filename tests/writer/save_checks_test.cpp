// Saves that would write a pair that cannot be read back fail instead: numbers
// that are not finite, texts beyond one MIF string, and outputs that are no
// regular files. Each failure names the object and leaves no file behind.
#include "mifdriver/mif_writer.h"

#include "parser/lexer.h"
#include "writer_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Infinity and a quiet NaN, the two kinds of number that are not finite, fed below straight into
// coordinates and fields.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fails the test when it does not end within seconds (a blocked open).
struct Deadline {
    // alarm schedules SIGALRM after the given seconds, and that signal's default action ends the
    // whole process, so a hung open kills the run instead of stalling it; the destructor cancels
    // the alarm with alarm(0) so a test that finishes in time is not killed later.
    explicit Deadline(unsigned seconds) { alarm(seconds); }
    ~Deadline() { alarm(0); }
};

TEST_F(WriterTest, SavesMeetingNumbersThatAreNotFiniteFailNamingTheObject) {
    // Each case adds one object and gives the text its failure message must contain; in the last
    // two every argument is finite and the number only overflows once the writer derives it.
    struct Case {
        const char* what;
        std::function<void(CFgnWriter&, CFgnTbl*)> add;
        const char* message; // part of GetSaveError
    };
    auto row = [](CFgnTbl* table, const char* key) { AddRow(table, key, "n"); };
    const Case cases[] = {
        {"point",
         [&](CFgnWriter& w, CFgnTbl* t) {
             row(t, "P");
             w.AddPnt("P", nullptr, kInf, 2, nullptr);
         },
         "object 'P'"},
        {"line",
         [&](CFgnWriter& w, CFgnTbl* t) {
             row(t, "L");
             w.AddLine("L", nullptr, 0, 1, kNaN, 1, nullptr);
         },
         "object 'L'"},
        {"arc whose extent overflows",
         [&](CFgnWriter& w, CFgnTbl* t) {
             row(t, "A");
             // With x = 1e308 and radius 1e308, the right edge x + rx = 2e308 exceeds the largest
             // double (about 1.8e308) and becomes infinity.
             w.AddArc("A", nullptr, 1e308, 0, 0, 90, 1e308, 1, FgnTrue, nullptr);
         },
         "object 'A'"},
        {"text box that overflows",
         [&](CFgnWriter& w, CFgnTbl* t) {
             row(t, "T");
             TFgnFmtErr err = FgnErrNone;
             // A font size of 1e308 is finite itself but makes the box the text needs overflow.
             const CFgnStyleText* style = w.AddTextStyle("Arial", 1e308, 0, 0, FgnFalse, FgnFalse,
                                                         FgnFalse, FgnJustLeft, 0, 1, err);
             w.AddText("T", nullptr, "wide text", 0, 0, style);
             delete style;
         },
         "object 'T'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto writer = Loaded();
        CFgnTbl* table = KeyedTable(*writer);
        ASSERT_NE(table, nullptr);
        // A valid object comes first, so the failure must come from the later one, the message
        // must name that later object rather than the first, and what was already written for the
        // first must not survive in a file either.
        writer->AddPnt("0", nullptr, 1, 1, nullptr); // a good object first
        c.add(*writer, table);
        EXPECT_EQ(writer->SaveData(), FgnErrFailed);
        ASSERT_NE(writer->GetSaveError(), nullptr);
        EXPECT_NE(std::string(writer->GetSaveError()).find(c.message), std::string::npos)
            << writer->GetSaveError();
        // Neither half of the pair may be left on disk after a failed save, not even a partly
        // written one.
        EXPECT_FALSE(Exists(mif_));
        EXPECT_FALSE(Exists(mid_));
    }
}

TEST_F(WriterTest, FloatAndDecimalValuesThatAreNotFiniteFailTheSave) {
    // Pass 0 stores a float NaN in a Float column, pass 1 a double infinity in a Dbl column; both
    // must give the same message, which names the object through the MAPKEY 'K' its row shares
    // with the point.
    for (int decimal = 0; decimal < 2; ++decimal) {
        SCOPED_TRACE(decimal);
        auto writer = Loaded();
        TFgnFmtErr err = FgnErrFailed;
        CFgnTbl* table = writer->AddTable("t", FgnTrue, err);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->AddClmnChar("MAPKEY", FgnTrue, FgnFalse, 10), FgnErrNone);
        ASSERT_EQ(decimal ? table->AddClmnDbl("V", FgnFalse, FgnFalse, 10, 2)
                          : table->AddClmnFloat("V", FgnFalse, FgnFalse, 10, 2),
                  FgnErrNone);
        ASSERT_EQ(table->AddRow(), FgnErrNone);
        ASSERT_EQ(table->SetCharField("MAPKEY", "K"), FgnErrNone);
        ASSERT_EQ(decimal ? table->SetDblField("V", kInf)
                          : table->SetFloatField("V", std::numeric_limits<float>::quiet_NaN()),
                  FgnErrNone);
        ASSERT_EQ(table->UpdateRow(), FgnErrNone);
        ASSERT_EQ(writer->AddPnt("K", nullptr, 1, 2, nullptr), FgnErrNone);
        EXPECT_EQ(writer->SaveData(), FgnErrFailed);
        ASSERT_NE(writer->GetSaveError(), nullptr);
        EXPECT_STREQ(writer->GetSaveError(),
                     "the row of object 'K': column 'V' holds a number that is not finite");
        EXPECT_FALSE(Exists(mif_));
        EXPECT_FALSE(Exists(mid_));
    }
}

TEST_F(WriterTest, LongTextsReadBackWholeUpToTheStringBound) {
    // 4000 line breaks escape to 8000 bytes on one line, more than the lexer's usual window
    // holds at once; a text just under the bound still fits.
    const std::string breaks(4000, '\n');
    const std::string most(MIF_STRING_MAX - 3, 'x');
    for (const std::string* text : {&breaks, &most}) {
        auto writer = Loaded();
        CFgnTbl* table = KeyedTable(*writer);
        ASSERT_NE(table, nullptr);
        AddRow(table, "T", "n");
        ASSERT_EQ(writer->AddText("T", nullptr, text->c_str(), 1, 2, nullptr), FgnErrNone);
        ASSERT_EQ(writer->SaveData(), FgnErrNone);
        EXPECT_EQ(writer->GetSaveError(), nullptr);
        // Reading the file back through the parser is the real check: it must report no error and
        // find exactly the one text object, so the long line was read whole.
        ParsedMif parsed(mif_);
        EXPECT_EQ(parsed.error, 0);
        ASSERT_EQ(parsed.objects.size(), 1u);
        EXPECT_EQ(parsed.objects[0]->type, MIF_OBJ_TEXT);
    }
}

TEST_F(WriterTest, TextsBeyondTheStringBoundFailTheSave) {
    const std::string tooLong(MIF_STRING_MAX / 2, '\n'); // escapes to MIF_STRING_MAX bytes
    // Each case puts the overlong string in a different place, the text or the font name, and the
    // message must say which one was too long.
    struct Case {
        const char* text;
        const char* font;
        const char* message;
    } cases[] = {
        {tooLong.c_str(), "Arial", "object 'T': its text is longer"},
        {"short", tooLong.c_str(), "object 'T': its font name is longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto writer = Loaded();
        CFgnTbl* table = KeyedTable(*writer);
        ASSERT_NE(table, nullptr);
        AddRow(table, "T", "n");
        TFgnFmtErr err = FgnErrNone;
        // The style is built from c.font, so the second case reaches AddText with a font name that
        // is too long, and AddText still accepts it; only SaveData refuses.
        const CFgnStyleText* style = writer->AddTextStyle(c.font, 10, 0, 0, FgnFalse, FgnFalse,
                                                          FgnFalse, FgnJustLeft, 0, 1, err);
        ASSERT_EQ(writer->AddText("T", nullptr, c.text, 1, 2, style), FgnErrNone);
        delete style;
        EXPECT_EQ(writer->SaveData(), FgnErrFailed);
        ASSERT_NE(writer->GetSaveError(), nullptr);
        EXPECT_NE(std::string(writer->GetSaveError()).find(c.message), std::string::npos)
            << writer->GetSaveError();
        EXPECT_FALSE(Exists(mif_));
        EXPECT_FALSE(Exists(mid_));
    }
}

TEST_F(WriterTest, OutputsThatAreFifosAreRefusedAtOnceAndKept) {
    // Opening a FIFO for writing blocks until a reader appears, so the deadline ends the run
    // should the writer ever open one.
    Deadline deadline(20);
    // The .MIF: LoadData refuses it.
    ASSERT_EQ(mkfifo(mif_.c_str(), 0600), 0);
    {
        TestWriter writer(mif_.c_str(), mid_.c_str(), noIni_.c_str());
        EXPECT_EQ(writer.LoadData(), FgnErrBadState);
    }
    struct stat info;
    // The FIFO must still be there and still be a FIFO: the refusal neither replaced nor removed
    // it.
    EXPECT_TRUE(stat(mif_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    ASSERT_EQ(unlink(mif_.c_str()), 0);

    // The .MID: the save fails, removes the .MIF and keeps the FIFO.
    ASSERT_EQ(mkfifo(mid_.c_str(), 0600), 0);
    {
        auto writer = Loaded();
        CFgnTbl* table = KeyedTable(*writer);
        ASSERT_NE(table, nullptr);
        AddRow(table, "1", "n");
        writer->AddPnt("1", nullptr, 1, 2, nullptr);
        // Only failure is required, not a particular code; the .MIF written before the .MID must
        // then be gone.
        EXPECT_NE(writer->SaveData(), FgnErrNone);
    }
    EXPECT_FALSE(Exists(mif_));
    EXPECT_TRUE(stat(mid_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

} // namespace
