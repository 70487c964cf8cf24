/*
 * Tests the profile-file reader and the settings built on it. Each fixture test gets its own
 * temporary directory and writes INI text into it byte for byte. The lookup helper runs every
 * query twice: once through GetPrivateProfileStringA and once through a ProfileCache loaded from
 * the same file, and both must agree. Later tests use MIFReadIni, which keeps what it read until
 * Reload. With it they check the symbol, fill and line mappings, SwapRedBlue, and the writer
 * settings with their defaults.
 */
#include "model/settings.h"
#include "platform/profile.h"

#include "locale_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using mifdriver::platform::GetPrivateProfileStringA;

// A fresh directory for settings files, removed afterwards.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable
        // buffer. On success the string holds the created directory's name.
        std::string pattern = (fs::temp_directory_path() / "mifsettingsXXXXXX").string();
        // An ASSERT failure in SetUp stops the test before its body runs.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Writes text (bytes as given) to name in the directory; returns the path.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = (m_dir / name).string();
        // Binary mode keeps \r\n and NUL bytes exactly as given. The temporary stream closes at
        // the end of the statement, so the file is complete before the path is returned. Writing
        // an existing name truncates it, which the reload test relies on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // No test writes this name, so lookups in it take the missing-file path.
    std::string missing() const { return (m_dir / "none.ini").string(); }

    fs::path m_dir;
};

// The answer of a single lookup; the file read once into a ProfileCache must
// answer the same.
std::string lookup(const char* section, const char* key, const char* def, const std::string& file,
                   int size = 128) {
    // The array is larger than the default size of 128, so a value can be cut by size while still
    // fitting the array.
    char buffer[256];
    int n = GetPrivateProfileStringA(section, key, def, buffer, size, file.c_str());
    // The returned count must equal the characters written, without the NUL. For example, a
    // 200-character value read with size 128 gives 127.
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    // A fresh cache per call, loaded from the file as it is now. Load must return true for every
    // file passed here, including missing ones, directories and devices.
    mifdriver::platform::ProfileCache cache;
    EXPECT_TRUE(cache.Load(file.c_str()));
    char cached[256];
    // The cache gets the same section, key, default and size, so any disagreement with the
    // per-call reader fails here.
    EXPECT_EQ(cache.Get(section, key, def, cached, size), n);
    EXPECT_STREQ(cached, buffer);
    return buffer;
}

TEST_F(SettingsTest, ProfileLookupRules) {
    // 200 characters, more than the 127 that a 128-byte buffer can return.
    const std::string long_value(200, 'v');
    // The file mixes a UTF-8 byte-order mark, CRLF and LF line ends, padded keys and values,
    // comment lines, a line without '=', a header with trailing text and a second [first] header.
    std::string path = write("rules.ini", "\xEF\xBB\xBF[First]\r\n"
                                          "alpha=1\r\n"
                                          "  Beta  =   two words  \r\n"
                                          "; gamma=commented\r\n"
                                          "# delta=commented\r\n"
                                          "quoted=\"kept as written\"\r\n"
                                          "empty=\r\n"
                                          "no equals sign\r\n"
                                          "inline=3 ; not a comment\r\n"
                                          "long=" +
                                              long_value +
                                              "\r\n"
                                              "eq=a=b\n"
                                              "[ Second Section ]trailing\n"
                                              "alpha=second\n"
                                              "\ttabbed\t=\tx\t\n"
                                              "[first]\n"
                                              "alpha=repeated section, later entry\n"
                                              "late=found in repeated section\n");
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    } cases[] = {
        {"First", "alpha", "d", "1"},
        {"FIRST", "ALPHA", "d", "1"},
        {"first", "beta", "d", "two words"},
        {"First", "gamma", "d", "d"},
        {"First", "; gamma", "d", "d"},
        {"First", "# delta", "d", "d"},
        {"First", "quoted", "d", "\"kept as written\""},
        {"First", "empty", "d", ""},
        {"First", "no equals sign", "d", "d"},
        {"First", "inline", "d", "3 ; not a comment"},
        {"First", "long", "d", long_value.substr(0, 127)},
        {"First", "eq", "d", "a=b"},
        {"second section", "alpha", "d", "second"},
        {"Second Section", "tabbed", "d", "x"},
        {"First", "late", "d", "found in repeated section"},
        {"Missing", "alpha", "default", "default"},
        {"First", "missing", "default", "default"},
        {"First", "missing", nullptr, ""},
        {"First", nullptr, "default", "default"},
        {nullptr, "alpha", "default", "default"},
        {"First", "missing", long_value.c_str(), long_value.substr(0, 127)},
    };
    // Sections and keys match ignoring case and surrounding blanks or tabs. Lines starting with ;
    // or # are skipped, while quotes and a later ';' stay in the value. The value runs from the
    // first '=' ("a=b"), and "[ Second Section ]trailing" names "second section". In the repeated
    // [first], alpha keeps 1 from the earlier entry, yet late is still found. A null default
    // yields "", a null key or section yields the default, and a long default is cut to 127 like a
    // long value.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" +
                     (c.key ? c.key : "(null)"));
        EXPECT_EQ(lookup(c.section, c.key, c.def, path), c.expected);
    }
}

TEST_F(SettingsTest, ProfileMissingFileAndSmallBuffers) {
    // A missing file, a directory, an endless device and an empty name all give the default.
    EXPECT_EQ(lookup("S", "k", "fallback", missing()), "fallback");
    EXPECT_EQ(lookup("S", "k", "fallback", m_dir.string()), "fallback"); // a directory
    // /dev/zero never ends, so this lookup returns only if reading is bounded.
    EXPECT_EQ(lookup("S", "k", "fallback", "/dev/zero"), "fallback");    // endless device
    EXPECT_EQ(lookup("S", "k", "fallback", ""), "fallback");
    // size counts the terminating NUL: 4 leaves room for "fal" plus NUL, 1 only for the NUL.
    EXPECT_EQ(lookup("S", "k", "fallback", missing(), 4), "fal");
    EXPECT_EQ(lookup("S", "k", "fallback", missing(), 1), "");
    char buffer[4] = "xyz";
    // Size 0 writes nothing, not even a NUL, so the buffer keeps "xyz".
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buffer, 0, missing().c_str()), 0);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", nullptr, 10, missing().c_str()), 0);
    // A null file name still answers with the default "d" and its length 1.
    EXPECT_EQ(GetPrivateProfileStringA("S", "k", "d", buffer, 4, nullptr), 1);
    EXPECT_STREQ(buffer, "d");
}

TEST_F(SettingsTest, ProfileHugeLinesAreSkippedNotStored) {
    std::string huge_key(1 << 20, 'k');
    // Layout: a header, a line with a 1 MiB key, a line with a 1 MiB value, a normal entry, then 1
    // MiB of spaces with no final newline.
    std::string path =
        write("huge.ini", "[S]\n" + huge_key + "=1\n" + "x=" + std::string(1 << 20, 'v') + "\n" +
                              "after=ok\n" + std::string(1 << 20, ' '));
    // The entry after the long lines must still be found, so reading picks up again at the next
    // newline.
    EXPECT_EQ(lookup("S", "after", "d", path), "ok");
    // The long value is kept but cut to 127 characters by the 128-byte buffer.
    EXPECT_EQ(lookup("S", "x", "d", path), std::string(127, 'v'));
    // The 1 MiB key is never matched.
    EXPECT_EQ(lookup("S", huge_key.c_str(), "d", path), "d");
}

TEST_F(SettingsTest, ProfileNulBytesEndALine) {
    // The explicit length 21 keeps the embedded NULs, where the literal alone would stop at the
    // first.
    std::string path = write("nul.ini", std::string("[S]\nk=ab\0cd\nz\0=1\nm=2\n", 21));
    // The NUL ends the line after "ab", and "cd" is dropped.
    EXPECT_EQ(lookup("S", "k", "d", path), "ab");
    // "z" is cut off before its '=', so its line has no equals sign and is ignored.
    EXPECT_EQ(lookup("S", "z", "d", path), "d");
    EXPECT_EQ(lookup("S", "m", "d", path), "2");
}

TEST_F(SettingsTest, ProfileEntriesBeforeAnySectionBelongToNone) {
    std::string path = write("orphan.ini", "orphan=1\n[]\nblank=2\n[S]\nk=3\n");
    // Entries before the first header are unreachable even with an empty section name, while "[]"
    // opens a section that "" does find.
    EXPECT_EQ(lookup("", "orphan", "d", path), "d");
    EXPECT_EQ(lookup("", "blank", "d", path), "2");
    EXPECT_EQ(lookup("s", "K", "d", path), "3");
}

TEST_F(SettingsTest, AFifoAnswersWithTheDefaultAtOnce) {
    // If an open blocked on the FIFO, SIGALRM would end the process after 20 seconds instead of
    // hanging. alarm(0) cancels it at the end.
    alarm(20); // a blocking open would hang here
    std::string path = (m_dir / "fifo.ini").string();
    // A FIFO with no writer: both the lookup and MIFReadIni must give the default without waiting.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(lookup("S", "k", "fallback", path), "fallback");
    MIFReadIni ini(path.c_str());
    EXPECT_STREQ(ini.Read("S", "k", "fallback"), "fallback");
    alarm(0);
}

// The file is read once, at the first lookup and at each Reload, not per lookup.
TEST_F(SettingsTest, MIFReadIniReadsTheFileOncePerReload) {
    std::string path = write("once.ini", "[S]\nk=first\n");
    MIFReadIni ini(path.c_str());
    EXPECT_STREQ(ini.Read("S", "k", "d"), "first");
    // Rewriting the file after the first Read must not change answers until Reload, even for a
    // query in different case.
    write("once.ini", "[S]\nk=second\n");
    EXPECT_STREQ(ini.Read("s", "K", "d"), "first");
    ini.Reload();
    EXPECT_STREQ(ini.Read("S", "k", "d"), "second");
    EXPECT_STREQ(ini.Read("S", "missing", "d"), "d");
}

TEST(MIFReadIni, FileNames) {
    // No name, a null name and an empty name all fall back to the bare name vurevi.ini.
    EXPECT_STREQ(MIFReadIni().GetFile(), "vurevi.ini");
    EXPECT_STREQ(MIFReadIni(nullptr).GetFile(), "vurevi.ini");
    EXPECT_STREQ(MIFReadIni("").GetFile(), "vurevi.ini");
    EXPECT_STREQ(MIFReadIni("/some/where/map.ini").GetFile(), "/some/where/map.ini");
}

TEST_F(SettingsTest, BareNameIsLookedUpInCurrentDirectory) {
    write("vurevi.ini", "[Character Set]\nCHARSET=Neutral\n");
    fs::path previous = fs::current_path();
    // The bare default name is resolved against the working directory, so the test changes into
    // the directory where vurevi.ini was written.
    fs::current_path(m_dir);
    char* coordsys = nullptr;
    char* charset = nullptr;
    double angle = 0;
    MIFReadIni ini;
    TFgnFmtErr err = MIF_ReadWriterSettings(&ini, &angle, &coordsys, &charset);
    // The old directory is restored right after the call, before any expectation and before
    // TearDown removes the directory.
    fs::current_path(previous);
    EXPECT_EQ(err, FgnErrNone);
    EXPECT_STREQ(charset, "Neutral");
    // MIF_ReadWriterSettings hands back arrays that the caller frees with delete[].
    delete[] coordsys;
    delete[] charset;
}

TEST_F(SettingsTest, MappingWithoutSettingsFile) {
    MIFReadIni ini(missing().c_str());
    struct ImportCase {
        char* (*import)(MIFReadIni*, int);
        int number;
        const char* name;
    } imports[] = {
        {ImportSymbolShape, 35, "35"}, {ImportFillPattern, 2, "2"},
        {ImportLinePattern, 77, "77"}, {ImportSymbolShape, -1, "-1"},
        {ImportLinePattern, 0, "0"},   {ImportFillPattern, -2147483647 - 1, "-2147483648"},
    };
    // Without an entry, an import returns the number as decimal text, whether the MIFReadIni has
    // an empty file or is null. INT_MIN is written as -2147483647 - 1 because 2147483648 does not
    // fit in an int.
    for (const ImportCase& c : imports) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.import(&ini, c.number), c.name);
        EXPECT_STREQ(c.import(nullptr, c.number), c.name);
    }
    struct ExportCase {
        int (*export_)(MIFReadIni*, const char*);
        const char* name;
        int number;
    } exports[] = {
        {ExportSymbolShape, "35", 35},   {ExportSymbolShape, "star", 32},
        {ExportSymbolShape, "0", 32},    {ExportSymbolShape, nullptr, 32},
        {ExportFillPattern, "2", 2},     {ExportFillPattern, "solid", 0},
        {ExportFillPattern, nullptr, 0}, {ExportLinePattern, "78", 78},
        {ExportLinePattern, "-3", -3},   {ExportLinePattern, "5abc", 5},
        {ExportLinePattern, nullptr, 0},
    };
    // An export parses a leading integer, so "5abc" gives 5 and "-3" gives -3. Non-numeric or null
    // text gives the fallback: 32 for symbol shapes, 0 for fills and lines. A symbol shape of "0"
    // also becomes 32.
    for (const ExportCase& c : exports) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.export_(&ini, c.name), c.number);
        EXPECT_EQ(c.export_(nullptr, c.name), c.number);
    }
}

TEST_F(SettingsTest, MappingWithSettingsFile) {
    std::string path = write("map.ini", "[Import Symbol Shapes]\n"
                                        "35=Star\n"
                                        "-1=Minus One\n"
                                        "[Import Fill Patterns]\n"
                                        "2=Solid\n"
                                        "[Import Line Patterns]\n"
                                        "2=Dashed\n"
                                        "[Export Symbol Shapes]\n"
                                        "Star=35\n"
                                        "Nothing=0\n"
                                        "[Export Fill Patterns]\n"
                                        "Solid=2\n"
                                        "Odd=5abc\n"
                                        "[Export Line Patterns]\n"
                                        "Dashed= 2 \n"
                                        "Too Big=78\n");
    MIFReadIni ini(path.c_str());
    EXPECT_STREQ(ImportSymbolShape(&ini, 35), "Star");
    EXPECT_STREQ(ImportSymbolShape(&ini, -1), "Minus One");
    // 36 has no entry, so the number itself comes back as text.
    EXPECT_STREQ(ImportSymbolShape(&ini, 36), "36");
    EXPECT_STREQ(ImportFillPattern(&ini, 2), "Solid");
    EXPECT_STREQ(ImportLinePattern(&ini, 2), "Dashed");
    EXPECT_STREQ(ImportLinePattern(&ini, 3), "3");
    // Name lookup ignores case: "star" finds Star=35. An entry of 0 falls back to 32 like an
    // unknown name.
    EXPECT_EQ(ExportSymbolShape(&ini, "star"), 35);
    EXPECT_EQ(ExportSymbolShape(&ini, "Nothing"), 32);
    EXPECT_EQ(ExportSymbolShape(&ini, "Unknown"), 32);
    EXPECT_EQ(ExportFillPattern(&ini, "Solid"), 2);
    EXPECT_EQ(ExportFillPattern(&ini, "Odd"), 5);
    // The blanks around " 2 " are trimmed.
    EXPECT_EQ(ExportLinePattern(&ini, "Dashed"), 2);
    EXPECT_EQ(ExportLinePattern(&ini, "Too Big"), 78); // range checks belong to the styles
    // "12" has no entry, so it is parsed as a number.
    EXPECT_EQ(ExportLinePattern(&ini, "12"), 12);
}

// SwapRedBlue keeps the low 24 bits and exchanges their lowest and highest bytes. For example,
// 305419896 is 0x12345678, whose low bits 0x345678 become 0x785634, which is 7886388. -1 gives
// 0xFFFFFF.
TEST(SwapRedBlue, Examples) {
    struct Case {
        long in, out;
    } cases[] = {
        {16711680, 255},
        {255, 16711680},
        {305419896, 7886388},
        {0x00FF00, 0x00FF00},
        {0, 0},
        {-1, 0xFFFFFF},
        {0xFFFFFF, 0xFFFFFF},
        {0x7F123456, 0x563412},
        {0x123456789ABCL, 0xBC9A78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SwapRedBlue(c.in), c.out);
        // Swapping twice returns the low 24 bits of the input, not the input itself.
        EXPECT_EQ(SwapRedBlue(SwapRedBlue(c.in)), c.in & 0xFFFFFF);
    }
}

TEST_F(SettingsTest, WriterSettingsDefaults) {
    // coordsys starts as a heap array to show that the call replaces it.
    char* coordsys = new char[2]{'x', 0};
    char* charset = nullptr;
    double angle = 0;
    MIFReadIni ini(missing().c_str());
    // With no file, the defaults are angle 5, the earth-projection coordsys and WindowsLatin1. A
    // null MIFReadIni gives the same defaults, and null output pointers are accepted.
    EXPECT_EQ(MIF_ReadWriterSettings(&ini, &angle, &coordsys, &charset), FgnErrNone);
    EXPECT_EQ(angle, 5.0);
    EXPECT_STREQ(coordsys, "Coordsys Earth Projection 1,0");
    EXPECT_STREQ(charset, "WindowsLatin1");
    angle = 0;
    EXPECT_EQ(MIF_ReadWriterSettings(nullptr, &angle, &coordsys, &charset), FgnErrNone);
    EXPECT_EQ(angle, 5.0);
    EXPECT_STREQ(charset, "WindowsLatin1");
    EXPECT_EQ(MIF_ReadWriterSettings(&ini, nullptr, nullptr, nullptr), FgnErrNone);
    delete[] coordsys;
    delete[] charset;
}

TEST_F(SettingsTest, WriterSettingsFromFileUnderDecimalCommaLocale) {
    // The guard holds the locale named in the test for this scope, and "2.5" must still read as
    // 2.5. "Angle = 2.5" has blanks around '=', and "[character set]" is lower-case.
    LocaleGuard guard;
    std::string path = write("writer.ini", "[Arc Discretization]\n"
                                           "Angle = 2.5\n"
                                           "[Coordinate System]\n"
                                           "COORDSYS=CoordSys NonEarth Units \"m\"\n"
                                           "[character set]\n"
                                           "charset=WindowsCyrillic\n");
    char* coordsys = nullptr;
    char* charset = nullptr;
    double angle = 0;
    MIFReadIni ini(path.c_str());
    EXPECT_EQ(MIF_ReadWriterSettings(&ini, &angle, &coordsys, &charset), FgnErrNone);
    EXPECT_EQ(angle, 2.5);
    EXPECT_STREQ(coordsys, "CoordSys NonEarth Units \"m\"");
    EXPECT_STREQ(charset, "WindowsCyrillic");
    delete[] coordsys;
    delete[] charset;
}

} // namespace
