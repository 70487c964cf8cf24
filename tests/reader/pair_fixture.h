// Test support for the reader tests: file pairs written into a temporary
// directory that lives as long as the test, and short dumps of what a reader
// hands out.
#ifndef MIFDRIVER_TESTS_READER_PAIR_FIXTURE_H
#define MIFDRIVER_TESTS_READER_PAIR_FIXTURE_H

#include "mifdriver/mif_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class PairTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mifreader.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes text (bytes as given) into the file name of the directory; its path.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = Path(name);
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A header with a "," delimiter, the given Columns section (empty: none)
    // and further statements, up to and including "Data".
    static std::string Header(const std::string& columns, const std::string& more = "") {
        return "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\n" + more + columns +
               "Data\n\n";
    }

    std::filesystem::path dir_;
};

// "type key" of an entity, "null" for none.
inline std::string Describe(const CFgnEntity* entity) {
    if (entity == nullptr) return "null";
    TFgnFmtErr err = FgnErrFailed;
    int type = const_cast<CFgnEntity*>(entity)->GetType(err);
    const char* key = entity->GetKey(err);
    return std::to_string(type) + " " + (key != nullptr ? key : "(null)");
}

// The key of every entity of the section from the current one on, stepping
// until Done (at most limit steps); a failed step adds "!".
inline std::vector<std::string> StepKeys(CFgnReader& reader, int limit = 100) {
    std::vector<std::string> keys;
    TFgnFmtErr err = FgnErrNone;
    for (int i = 0; i < limit && reader.Done(err) == FgnFalse; i++) {
        const CFgnEntity* entity = reader.GetCurrent(err);
        if (entity != nullptr) keys.push_back(entity->GetKey(err));
        if (reader.Step() != FgnErrNone) keys.push_back("!");
    }
    return keys;
}

#endif
