// Runs the reader over the public JSON parsing conformance suite, read in
// place from the shared test data.
#include "Base/XJJsonReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

#ifndef NIVORA_TESTDATA_DIR
#define NIVORA_TESTDATA_DIR ""
#endif

const std::string kSuiteDir = std::string(NIVORA_TESTDATA_DIR) + "/JSONTestSuite/test_parsing";

// Files the suite marks as invalid JSON that this reader accepts on purpose,
// with the reason.
const std::map<std::string, std::string> kAcceptedInvalid = {
    // Numbers are read by stream extraction into a double, which takes
    // leading zeros, a point without digits after it and a fraction without
    // digits before it.
    {"n_number_-01.json", "leading zero taken by stream extraction"},
    {"n_number_-2..json", "trailing point taken by stream extraction"},
    {"n_number_0.e1.json", "point without fraction digits taken by stream extraction"},
    {"n_number_2.e+3.json", "point without fraction digits taken by stream extraction"},
    {"n_number_2.e-3.json", "point without fraction digits taken by stream extraction"},
    {"n_number_2.e3.json", "point without fraction digits taken by stream extraction"},
    {"n_number_neg_int_starting_with_zero.json", "leading zero taken by stream extraction"},
    {"n_number_neg_real_without_int_part.json", "fraction without integer digits taken by stream extraction"},
    {"n_number_real_without_fractional_part.json", "trailing point taken by stream extraction"},
    {"n_number_with_leading_zero.json", "leading zero taken by stream extraction"},
    // Bytes inside a quoted string other than escapes are kept as they are,
    // control bytes included.
    {"n_string_unescaped_ctrl_char.json", "raw control byte kept in a string"},
    {"n_string_unescaped_newline.json", "raw newline kept in a string"},
    {"n_string_unescaped_tab.json", "raw tab kept in a string"},
    // White space includes form feed (and vertical tab).
    {"n_structure_whitespace_formfeed.json", "form feed is white space"},
};

// Files the suite marks as valid that this reader refuses on purpose.
const std::map<std::string, std::string> kRefusedValid = {
    {"y_object_duplicated_key.json", "member names are unique within one object"},
    {"y_object_duplicated_key_and_value.json", "member names are unique within one object"},
};

std::vector<std::string> SuiteFiles()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(kSuiteDir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadSuiteFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// True when the text parses; a json::Exception means refused. Anything else
// escaping the reader fails the test.
bool Accepts(const std::string& text, std::string& error)
{
    try {
        json::UnknownElement element;
        json::Reader::Read(element, text.data(), text.size());
        return true;
    } catch (const json::Exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

TEST(XJJsonTestSuite, ParsingConformance)
{
    struct stat info;
    if (stat(kSuiteDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        GTEST_SKIP() << "JSON test suite not found at " << kSuiteDir;
    }
    const std::vector<std::string> files = SuiteFiles();
    ASSERT_FALSE(files.empty()) << "no .json files in " << kSuiteDir;

    size_t yes = 0, no = 0, either = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string text = ReadSuiteFile(kSuiteDir + "/" + name);
        std::string error;
        const bool accepted = Accepts(text, error);
        switch (name[0]) {
        case 'y':
            ++yes;
            EXPECT_EQ(accepted, kRefusedValid.count(name) == 0) << error;
            break;
        case 'n':
            ++no;
            EXPECT_EQ(accepted, kAcceptedInvalid.count(name) != 0);
            break;
        default:
            ++either;  // implementation-defined: only must not crash or hang
            break;
        }
    }
    EXPECT_GT(yes, 0u);
    EXPECT_GT(no, 0u);
    EXPECT_GT(either, 0u);

    // The exception lists name files that exist.
    for (const auto& entry : kAcceptedInvalid) {
        EXPECT_TRUE(std::binary_search(files.begin(), files.end(), entry.first)) << entry.first;
    }
    for (const auto& entry : kRefusedValid) {
        EXPECT_TRUE(std::binary_search(files.begin(), files.end(), entry.first)) << entry.first;
    }
}
