/*
 * Exercises a log file writer, and a list that passes calls on to several writers, by logging to
 * real files and reading them back from disk. Lines are split by CR LF and taken apart by
 * ParseLine, so checks are made on columns; BodyLines drops the opening line where only the logged
 * lines matter. The cases build up from line form, escaping and masks to naming, splitting,
 * reopening and failure, then to threads that log while the file splits or closes. The last group
 * covers the list: reference counts, ownership and how the results of several files combine.
 */
#include "Base/XJLogFile.h"

#include "Platform/PlatformThread.h"
#include "XJLogFileTestUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <thread>

using logtest::EndsWith;
using logtest::FileExists;
using logtest::ReadFile;
using logtest::SplitLines;
using logtest::TempDir;

namespace {

// All 32 bits are set, so as a mask it shares a bit with any nonzero type or level. The opening
// line prints it as 4294967295.
const unsigned kAll = 0xFFFFFFFFu;

// time stamp, thread id, type, level (9 characters), location[, text]
const std::regex
    kLineForm(R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}), ( *-?\d+), ([^,]*), (.{9}), ([^,]+)(, (.*))?$)");

// One log line cut into its columns. Type and level keep their padding blanks, so the tests can
// check column widths as well as names. hasText tells a line without a text field from one whose
// text is empty.
struct Line {
    std::string stamp, tid, type, level, location, text;
    bool hasText = false;
};

// Fills out from the captures of kLineForm and returns false for a line of another form, leaving
// out unchanged. Callers therefore assert the result before they read a field, or they would see
// the values of the line parsed before. Type and location may hold no comma, while the text may,
// because it takes the whole rest of the line.
bool ParseLine(const std::string& line, Line& out)
{
    std::smatch m;
    if (!std::regex_match(line, m, kLineForm)) {
        return false;
    }
    out.stamp = m[1];
    out.tid = m[2];
    out.type = m[3];
    out.level = m[4];
    out.location = m[5];
    // Group 6 is the optional comma with the text, group 7 the text alone. An absent group 7
    // converts to an empty string, so only the matched flag of group 6 shows that the field is
    // missing.
    out.hasText = m[6].matched;
    out.text = m[7];
    // The pattern accepts any number of leading blanks before the thread id, so the minimum width
    // of 5 is checked here.
    return out.tid.size() >= 5;
}

// The lines of a log file after the opening line.
std::vector<std::string> BodyLines(const std::string& path)
{
    std::vector<std::string> lines = SplitLines(ReadFile(path));
    // Removed only if it really is the opening line, since a level mask can refuse that line. The
    // closing line written by Close stays in the result, so counts based on it must include one
    // more line.
    if (!lines.empty() && lines.front().find("XJLogFile::Open") != std::string::npos) {
        lines.erase(lines.begin());
    }
    return lines;
}

// Names the bits 1, 2 and 4. The longest name, "Middle type", has 11 characters and sets the width
// to which the other names are padded.
void NameTypes(XJLogFile& file)
{
    file.SetLogTypeName(1, "High type");
    file.SetLogTypeName(2, "Middle type");
    file.SetLogTypeName(4, "Low type");
}

}  // namespace

TEST(XJLogFileTest, LinesHaveTheColumnFormAndOpenAndCloseLines)
{
    TempDir dir;
    const std::string path = dir.File("form.txt");
    XJLogFile file;
    NameTypes(file);
    // The arguments are type mask, level mask, name pattern, flush, append and split size in KB. A
    // split size of 0 turns splitting off.
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));
    EXPECT_TRUE(file.Log(2, 32, "Sensor::Open", "port %d, name %s", 3, "COM"));
    EXPECT_TRUE(file.Log(4, 4, "Sensor::Read", ""));
    EXPECT_TRUE(file.Log(1, 64, nullptr, "no location"));
    EXPECT_TRUE(file.Log(1, 64, "", "empty location"));
    // Level 3 has two bits set and so matches no level name. The line is still written, with nine
    // blanks in the level column.
    EXPECT_TRUE(file.Log(1, 3, "Sensor::Odd", "level without name"));
    EXPECT_TRUE(file.Close(false));

    const std::vector<std::string> lines = SplitLines(ReadFile(path));
    // One opening line, five logged lines and one closing line.
    ASSERT_EQ(lines.size(), 7u);
    Line l;
    ASSERT_TRUE(ParseLine(lines[0], l)) << lines[0];
    EXPECT_EQ(l.location, "XJLogFile::Open");
    EXPECT_EQ(l.level, "Trace    ");
    EXPECT_EQ(l.type, "Logging    ");  // type 0, padded like "Middle type"
    EXPECT_EQ(l.text,
              "logTypes= 4294967295, logLevels= 4294967295, logFlush= 0, logAppend= 0, logFileName is '" + path + "'");

    ASSERT_TRUE(ParseLine(lines[1], l)) << lines[1];
    EXPECT_EQ(l.type, "Middle type");
    EXPECT_EQ(l.level, "Trace    ");
    EXPECT_EQ(l.location, "Sensor::Open");
    EXPECT_EQ(l.text, "port 3, name COM");

    ASSERT_TRUE(ParseLine(lines[2], l)) << lines[2];
    EXPECT_FALSE(l.hasText);  // empty text: the last field is dropped
    EXPECT_EQ(l.type, "Low type   ");
    EXPECT_EQ(l.level, "Error    ");
    EXPECT_TRUE(EndsWith(lines[2], ", Sensor::Read"));

    ASSERT_TRUE(ParseLine(lines[3], l));
    EXPECT_EQ(l.location, "Unknown location");
    ASSERT_TRUE(ParseLine(lines[4], l));
    EXPECT_EQ(l.location, "Unknown location");
    ASSERT_TRUE(ParseLine(lines[5], l));
    EXPECT_EQ(l.level, "         ");

    ASSERT_TRUE(ParseLine(lines[6], l)) << lines[6];
    EXPECT_EQ(l.location, "XJLogFile::Close");
    EXPECT_EQ(l.text, "m_RefCnt= 0");

    // Every line carries this thread's id in a field of at least 5 characters.
    EXPECT_EQ(std::stoi(l.tid), int(Platform::CurrentThreadId()));
}

TEST(XJLogFileTest, LevelNamesAreNineCharacters)
{
    // A level has a name only if it is exactly one of the seven known bits. 6 is 2 and 4 together
    // and gives blanks, as do 0 and 128. The blanks also fill nine characters, which keeps the
    // columns after the level aligned.
    const struct {
        unsigned level;
        const char* name;
    } cases[] = {{1, "Emergency"},  {2, "Critical "},  {4, "Error    "}, {8, "Warning  "},   {16, "Notice   "},
                 {32, "Trace    "}, {64, "Data     "}, {0, "         "}, {128, "         "}, {6, "         "}};
    for (const auto& c : cases) {
        EXPECT_STREQ(XJLogFile::GetLevelName(c.level), c.name) << c.level;
    }
}

TEST(XJLogFileTest, TextIsEscapedSoOneCallGivesOneLine)
{
    TempDir dir;
    const std::string path = dir.File("escape.txt");
    XJLogFile file;
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));
    // A ready text: the percent sign stays, the line feed becomes visible.
    EXPECT_TRUE(file.Log(1, 32, "T::Ready", XJStringA("100% done\nnext")));
    // Control characters with a C escape get their letter form, the backslash is doubled, and 0x01
    // and 0x1f become \x with two hex digits. The bytes 0x7f and 0xe4 pass unchanged, so text in
    // an 8-bit or multi-byte encoding is not broken up.
    EXPECT_TRUE(file.Log(1, 32, "T::Controls", "%s", "a\a\b\t\n\v\f\rb\\c\x01\x1f\x7f\xe4"));
    // A ready text is written up to its first zero, as "%s" would print it.
    EXPECT_TRUE(file.Log(1, 32, "T::Zero", XJStringA("ab\0cd", 5)));
    // LogText writes a ready text without escaping.
    EXPECT_TRUE(file.LogText(1, 32, "T::Raw", "x\\y%z"));
    file.Close(false);

    const std::vector<std::string> lines = BodyLines(path);
    // Four logged lines and the closing line. Had the line feed been written raw, the first text
    // would give two lines and the count would be higher.
    ASSERT_EQ(lines.size(), 5u);
    Line l;
    ASSERT_TRUE(ParseLine(lines[0], l));
    EXPECT_EQ(l.text, "100% done\\nnext");
    ASSERT_TRUE(ParseLine(lines[1], l));
    EXPECT_EQ(l.text, "a\\a\\b\\t\\n\\v\\f\\rb\\\\c\\x01\\x1f\x7f\xe4");
    ASSERT_TRUE(ParseLine(lines[2], l));
    EXPECT_EQ(l.text, "ab");
    ASSERT_TRUE(ParseLine(lines[3], l));
    EXPECT_EQ(l.text, "x\\y%z");
}

TEST(XJLogFileTest, PointerExtensionPrintsSixteenHexDigits)
{
    TempDir dir;
    const std::string path = dir.File("ptr.txt");
    XJLogFile file;
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));
    // A small address shows the padding: 0x1234abcd has 8 hex digits and is printed with 8 zeros
    // in front.
    void* p = reinterpret_cast<void*>(uintptr_t(0x1234abcdULL));
    // %lpPtr is no standard printf conversion. The %d after it proves that the extension takes
    // exactly one pointer argument, because otherwise 7 would not arrive at the right place.
    EXPECT_TRUE(file.Log(2, 32, "T::Enter", "Enter, this= %lpPtr, n= %d", p, 7));
    EXPECT_TRUE(file.Log(2, 32, "T::Enter", "null= %lpPtr", static_cast<void*>(nullptr)));
    file.Close(false);
    const std::vector<std::string> lines = BodyLines(path);
    ASSERT_GE(lines.size(), 2u);
    Line l;
    ASSERT_TRUE(ParseLine(lines[0], l));
    EXPECT_EQ(l.text, "Enter, this= 0x000000001234abcd, n= 7");
    ASSERT_TRUE(ParseLine(lines[1], l));
    EXPECT_EQ(l.text, "null= 0x0000000000000000");
}

TEST(XJLogFileTest, MasksDecideWhichLinesAreWritten)
{
    TempDir dir;
    const std::string path = dir.File("mask.txt");
    XJLogFile file;
    // Type 0 and level 0 pass every mask, so a false result here can only come from the file not
    // being open.
    EXPECT_FALSE(file.IsLogging(0, 0));  // not open
    EXPECT_FALSE(file.Log(0, 0, "T::X", "closed"));
    // The type mask is 6 and the level mask 0. A line is written if its type is 0 or shares a bit
    // with the type mask, and its level is 0 or shares a bit with the level mask. Type 1 fails
    // because 1 & 6 is 0, and level 32 fails because 32 & 0 is 0.
    ASSERT_TRUE(file.Open(2 | 4, 0, path.c_str(), false, false, 0));

    const struct {
        unsigned type, level;
        bool accepted;
    } cases[] = {
        {0, 0, true},    // type 0 and level 0 pass every mask
        {2, 0, true},    // level 0 passes a level mask of 0
        {6, 0, true},    // a type with one common bit
        {1, 0, false},   // no common type bit
        {2, 32, false},  // level mask 0 writes only level-0 lines
        {0, 4, false},
    };
    int written = 0;
    for (const auto& c : cases) {
        // IsLogging and Log have to agree, so that callers can ask first and skip the work of
        // building a text that would be refused.
        EXPECT_EQ(file.IsLogging(c.type, c.level), c.accepted) << c.type << "/" << c.level;
        EXPECT_EQ(file.Log(c.type, c.level, "T::Mask", "type %u level %u", c.type, c.level), c.accepted);
        // Ends at 3, the number of accepted cases, and is compared with the lines found in the
        // file.
        written += c.accepted ? 1 : 0;
    }
    file.CloseFile(false);
    const std::vector<std::string> lines = SplitLines(ReadFile(path));
    // The opening line has level 32 and is refused by the level mask.
    ASSERT_EQ(int(lines.size()), written);
    EXPECT_TRUE(EndsWith(lines[0], "type 0 level 0"));
}

TEST(XJLogFileTest, TypeNamesFirstRegistrationWinsAndColumnsAlign)
{
    XJLogFile file;
    // Type 0 has no bit to attach a name to. It keeps the built-in name "Logging".
    EXPECT_FALSE(file.SetLogTypeName(0, "none"));
    EXPECT_TRUE(file.SetLogTypeName(4, "Driver low"));
    EXPECT_FALSE(file.SetLogTypeName(4, "Low type"));  // another name for bit 2
    EXPECT_TRUE(file.SetLogTypeName(4, "Driver low"));
    EXPECT_TRUE(file.SetLogTypeName(4, "Driver"));      // agrees over its own length
    EXPECT_TRUE(file.SetLogTypeName(5, "Driver low"));  // highest bit is 2 again
    EXPECT_TRUE(file.SetLogTypeName(1, "High type"));
    EXPECT_TRUE(file.SetLogTypeName(32, "Application"));

    // 6 is 4 and 2 together, and the higher bit decides. The width of 11 comes from "Application",
    // the longest name registered above.
    EXPECT_STREQ(file.GetLogTypeName(6), "Driver low ");  // named after the highest bit, padded to 11
    EXPECT_STREQ(file.GetLogTypeName(1), "High type  ");
    EXPECT_STREQ(file.GetLogTypeName(32), "Application");
    EXPECT_STREQ(file.GetLogTypeName(0), "Logging    ");
    EXPECT_STREQ(file.GetLogTypeName(2), "");  // no name for bit 1

    const char* names[] = {"A", "B", "C"};
    // Entry i names bit i, so "C" goes to type 4. Unlike SetLogTypeName, this call replaces names
    // that are already registered. "Application" on type 32 is not touched, so the width stays 11.
    file.SetLogTypeNames(names, 3);
    EXPECT_STREQ(file.GetLogTypeName(4), "C          ");
    file.SetLogTypeNames(names, 0);  // outside 1 ... 32: nothing
    file.SetLogTypeNames(nullptr, 3);
    // Still "A" because the two calls with a count of 0 and with a null array changed nothing.
    EXPECT_STREQ(file.GetLogTypeName(1), "A          ");
}

TEST(XJLogFileTest, DataDumpHasTaggedHeaderRawBytesAndLineEnd)
{
    TempDir dir;
    const std::string path = dir.File("dump.txt");
    XJLogFile file;
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));
    const char bytes[] = {'\x01', '\n', 'z'};
    // The text ends in a tag, and the byte count is inserted before its closing bracket, which
    // turns <h> into <h:3>. A reader of the log can then tell how many raw bytes follow the header
    // line.
    EXPECT_TRUE(file.LogData(2, 64, "T::Dump", "rest <h>", 3, bytes));
    // A text without a tag has no place for the count. The whole dump is refused and nothing
    // reaches the file.
    EXPECT_FALSE(file.LogData(2, 64, "T::Dump", "no closing", 3, bytes));
    EXPECT_FALSE(file.LogData(2, 64, "T::Dump", static_cast<const char*>(nullptr), 3, bytes));
    EXPECT_TRUE(file.LogData(2, 64, "T::Dump", XJStringA("empty <s>"), 0, bytes));
    // Null data is treated as empty whatever length is given: the header says 0, not 8, and an
    // empty line follows.
    EXPECT_TRUE(file.LogData(2, 64, "T::Dump", "null <i>", 8, nullptr));
    file.CloseFile(false);

    const std::string content = ReadFile(path);
    const size_t header = content.find("T::Dump, rest <h:3>\r\n");
    ASSERT_NE(header, std::string::npos) << content;
    const size_t raw = header + std::strlen("T::Dump, rest <h:3>\r\n");
    // Five characters are the three data bytes and CR LF. The line feed among the data is neither
    // escaped nor widened to CR LF.
    EXPECT_EQ(content.substr(raw, 5), std::string("\x01\nz\r\n"));
    EXPECT_EQ(content.find("no closing"), std::string::npos);
    EXPECT_NE(content.find("T::Dump, empty <s:0>\r\n\r\n"), std::string::npos);
    EXPECT_NE(content.find("T::Dump, null <i:0>\r\n\r\n"), std::string::npos);
}

TEST(XJLogFileTest, EmptyNameOrFolderGetsTheDefaultName)
{
    TempDir dir;
    const std::regex defaultName(R"(XJLogFile_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.\d{6}\.txt)");
    {
        XJLogFile file;
        // A path that ends in a slash names only the folder, so the default file name is added to
        // it.
        ASSERT_TRUE(file.Open(kAll, kAll, (dir.Path() + "/").c_str(), false, false, 0));
        int types, levels, split;
        XJStringA pattern, name;
        bool flush, append;
        file.GetSettings(types, levels, pattern, name, flush, append, split);
        // GetSettings returns both the pattern with its placeholders and the name built from it.
        // %Us stands for the six digits of microseconds.
        EXPECT_EQ(std::string(pattern.c_str()), dir.Path() + "/XJLogFile_%yyyy-%MM-%dd_%hh-%mm-%ss.%Us.txt");
        const std::string n = name.c_str();
        ASSERT_EQ(n.compare(0, dir.Path().size() + 1, dir.Path() + "/"), 0) << n;
        EXPECT_TRUE(std::regex_match(n.substr(dir.Path().size() + 1), defaultName)) << n;
        EXPECT_TRUE(FileExists(n));
        file.Close(false);
    }
    {
        // The empty name is resolved against the current folder, so the test moves into the
        // temporary folder to have the file created there.
        logtest::CurrentDirScope cwd(dir.Path());
        ASSERT_TRUE(cwd.Ok());
        XJLogFile file;
        // With an empty name the result stays relative, whereas a pattern with a bracket counter
        // is turned into an absolute path.
        ASSERT_TRUE(file.Open(kAll, kAll, "", false, false, 0));
        int types, levels, split;
        XJStringA pattern, name;
        bool flush, append;
        file.GetSettings(types, levels, pattern, name, flush, append, split);
        // Relative to the current folder.
        EXPECT_TRUE(std::regex_match(std::string(name.c_str()), defaultName)) << name.c_str();
        file.Close(false);
    }
    // Each of the two blocks left one file. The microseconds in the name keep them apart even
    // within the same second.
    EXPECT_EQ(dir.Files().size(), 2u);
}

TEST(XJLogFileTest, BracketCounterRotatesWithItsWidthAndGivesAbsolutePaths)
{
    TempDir dir;
    logtest::CurrentDirScope cwd(dir.Path());
    ASSERT_TRUE(cwd.Ok());

    XJLogFile file;
    // The number in brackets is the highest counter value. Open uses up the value 1.
    ASSERT_TRUE(file.Open(kAll, kAll, "run%[3].txt", false, false, 1));
    // The first name of a new object carries 1, as an absolute path.
    ASSERT_TRUE(file.IsOpen());
    std::vector<std::string> names;
    XJStringA name;
    for (int i = 0; i < 4; ++i) {
        // Every call advances the counter, although nothing is opened here. After the 1 taken by
        // Open the results are 2, 3, then 1 again and 2.
        file.BuildFileName(name);
        names.push_back(name.c_str());
    }
    EXPECT_EQ(names, (std::vector<std::string>{dir.File("run2.txt"), dir.File("run3.txt"), dir.File("run1.txt"),
                                               dir.File("run2.txt")}));
    file.Close(false);

    XJLogFile wide;
    // The number of digits in the brackets sets the width, so 099 gives three digits with a limit
    // of 99. The test creates no folder "sub", so the ".." has to be resolved in the text of the
    // path, not on disk.
    ASSERT_TRUE(wide.Open(kAll, kAll, "./sub/../run%[099].log", false, false, 0));
    wide.Close(false);
    std::string last;
    // i is the counter value expected from the call, starting with 2 because Open took 1 and Close
    // does not reset it. At i = 99 the limit is reached, and the call at i = 100 wraps to 1.
    for (int i = 2; i <= 100; ++i) {
        wide.BuildFileName(name);
        if (i == 2) {
            EXPECT_EQ(std::string(name.c_str()), dir.File("run002.log"));
        }
        if (i == 99) {
            EXPECT_EQ(std::string(name.c_str()), dir.File("run099.log"));
        }
        last = name.c_str();
    }
    EXPECT_EQ(last, dir.File("run001.log"));  // wraps after 99
}

TEST(XJLogFileTest, SplitWritesSplittingAndSplittedLinesAndCyclesNames)
{
    TempDir dir;
    const std::string pattern = dir.File("run%[3].txt");
    XJLogFile file;
    // The last argument splits the file at 1 KB.
    ASSERT_TRUE(file.Open(kAll, kAll, pattern.c_str(), false, false, 1));
    const std::string text(100, 'x');
    // About 150 bytes per line: 7 lines pass 1 KB; 30 lines make four files, wrapping to run1.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(file.Log(1, 32, "T::Split", "%02d %s", i, text.c_str()));
    }
    int types, levels, split;
    XJStringA pat, current;
    bool flush, append;
    file.GetSettings(types, levels, pat, current, flush, append, split);
    EXPECT_EQ(split, 1);
    file.Close(false);

    // Only three names exist although four files were written: the fourth reuses run1.txt and,
    // with append off, replaces its content.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"run1.txt", "run2.txt", "run3.txt"}));
    // The second file was both entered and left by a split and was not overwritten later, so it
    // shows the note about the previous file at its start and the note about the next one at its
    // end.
    const std::vector<std::string> second = SplitLines(ReadFile(dir.File("run2.txt")));
    ASSERT_GE(second.size(), 3u);
    EXPECT_TRUE(EndsWith(second.front(), "XJLogFile::CheckSplitLogFile, Splitted logfile, last file was '" +
                                             dir.File("run1.txt") + "'"))
        << second.front();
    EXPECT_TRUE(EndsWith(second.back(), "XJLogFile::CheckSplitLogFile, Splitting logfile, next file is '" +
                                            dir.File("run3.txt") + "'"))
        << second.back();
    // The split happens once the bytes written since the open reach 1 KB.
    const std::string content = ReadFile(dir.File("run2.txt"));
    const size_t splitting = content.rfind("Splitting logfile");
    // Goes back from the word to the start of its line. This offset is the number of bytes in the
    // file before the splitting note. It must have reached 1024, but by less than one line, and
    // lines here are shorter than 200 bytes.
    const size_t lineStart = content.rfind("\r\n", splitting) + 2;
    EXPECT_GE(lineStart, 1024u);
    EXPECT_LT(lineStart, 1024u + 200u);
}

TEST(XJLogFileTest, SplitToTheSameNameCountsOnInsteadOfEmptyingTheFile)
{
    TempDir dir;
    const std::string path = dir.File("same.txt");
    XJLogFile file;
    // The name has no counter or time placeholder, so at a split the pattern gives the name of the
    // file that is already open. Opening it again without append would empty it, so a number is
    // added to the name instead.
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 1));
    const std::string text(100, 'y');
    const int count = 40;
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(file.Log(1, 32, "T::Same", "%02d %s", i, text.c_str()));
    }
    file.Close(false);

    const std::vector<std::string> files = dir.Files();
    // Forty lines of about 150 bytes make some 6 KB, enough for same.txt and at least three
    // numbered files.
    ASSERT_GE(files.size(), 4u);
    // The list is sorted by name, and the dot sorts before the underscore.
    EXPECT_EQ(files.front(), "same.txt");
    std::set<int> seen;
    for (const std::string& name : files) {
        for (const std::string& line : SplitLines(ReadFile(dir.File(name)))) {
            const size_t at = line.find("T::Same, ");
            if (at != std::string::npos) {
                // "T::Same, " has 9 characters, and %02d put exactly two digits behind it. The set
                // counts a number once, so 40 entries mean that every line survived somewhere.
                seen.insert(std::stoi(line.substr(at + 9, 2)));
            }
        }
    }
    EXPECT_EQ(int(seen.size()), count);  // nothing was overwritten
    EXPECT_TRUE(FileExists(dir.File("same_1.txt")));
    EXPECT_TRUE(FileExists(dir.File("same_2.txt")));
    const std::vector<std::string> first = SplitLines(ReadFile(path));
    EXPECT_TRUE(EndsWith(first.back(), "next file is '" + dir.File("same_1.txt") + "'")) << first.back();
}

TEST(XJLogFileTest, AppendKeepsContentAndSplitCountsOnlyNewBytes)
{
    TempDir dir;
    const std::string path = dir.File("append.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(3000, 'o') << "\r\n";
    }
    XJLogFile file;
    // The file already holds 3002 bytes, far more than the split size of 1 KB. Had they been
    // counted, the first line written would have caused a split.
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, true, 1));
    EXPECT_TRUE(file.Log(1, 32, "T::Append", "short"));
    file.Close(false);
    const std::string content = ReadFile(path);
    EXPECT_EQ(content.compare(0, 3002, std::string(3000, 'o') + "\r\n"), 0);
    EXPECT_EQ(content.find("Splitting"), std::string::npos);
    EXPECT_NE(content.find("T::Append, short\r\n"), std::string::npos);
    EXPECT_EQ(dir.Files().size(), 1u);

    // Without append the file starts empty.
    XJLogFile fresh;
    ASSERT_TRUE(fresh.Open(kAll, kAll, path.c_str(), false, false, 0));
    fresh.Close(false);
    EXPECT_EQ(ReadFile(path).find("ooo"), std::string::npos);
}

TEST(XJLogFileTest, CloseDeleteReopenAndSettings)
{
    TempDir dir;
    const std::string path = dir.File("life.txt");
    XJLogFile file;
    EXPECT_FALSE(file.Close(false));  // nothing open
    // Level mask 32 lets the opening line through, and so does the 96 of the next call, which is
    // 64 and 32 together. That is why two opening lines are expected below.
    ASSERT_TRUE(file.Open(1, 32, path.c_str(), true, false, 4));
    // Same resulting name: the file stays open, only the settings change.
    ASSERT_TRUE(file.Open(3, 96, path.c_str(), false, true, 8));
    int types, levels, split;
    XJStringA pattern, name;
    bool flush, append;
    file.GetSettings(types, levels, pattern, name, flush, append, split);
    EXPECT_EQ(types, 3);
    EXPECT_EQ(levels, 96);
    EXPECT_FALSE(flush);
    EXPECT_TRUE(append);
    EXPECT_EQ(split, 8);
    EXPECT_EQ(std::string(name.c_str()), path);
    EXPECT_TRUE(file.Flush());
    // Two lines also show that the second Open did not empty the file. Flush comes first so that
    // nothing is still waiting when the file is read.
    EXPECT_EQ(SplitLines(ReadFile(path)).size(), 2u);  // two opening lines in one file

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Keeps only permission bits outside 0640 and expects none. Mode 0600 passes, while 0644 would
    // leave 0004. The check allows stricter modes because the umask can remove bits.
    EXPECT_EQ(st.st_mode & 0777 & ~0640u, 0u);  // 0640 or stricter

    // The argument true also deletes the file from disk.
    EXPECT_TRUE(file.CloseFile(true));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(file.Log(1, 32, "T::X", "after close"));
    EXPECT_FALSE(file.WriteRaw("x", 1));

    // Settings persist: a later Open rebuilds the name and reopens.
    ASSERT_TRUE(file.Open(1, 32, path.c_str(), false, false, 0));
    // WriteRaw adds no columns and no line end, so the caller passes CR LF as part of the 5 bytes.
    EXPECT_TRUE(file.WriteRaw("raw\r\n", 5));
    EXPECT_TRUE(file.Close(false));
    // Index 0 is the opening line of the new file and index 1 the raw line. The closing line
    // follows it.
    EXPECT_TRUE(EndsWith(SplitLines(ReadFile(path))[1], "raw"));
}

TEST(XJLogFileTest, EveryLineIsInTheFileWhenLogReturns)
{
    TempDir dir;
    const std::string path = dir.File("direct.txt");
    XJLogFile file;
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));
    EXPECT_TRUE(file.Log(1, 32, "T::Trace", "a trace line"));
    // The file is read through its path while the writer still has it open. The line is found only
    // if it has left the buffers of the process before Log returns, even with the flush flag off.
    EXPECT_NE(ReadFile(path).find("T::Trace, a trace line\r\n"), std::string::npos);
    EXPECT_TRUE(file.LogData(1, 64, "T::Dump", "b <h>", 2, "xy"));
    EXPECT_TRUE(EndsWith(ReadFile(path), "T::Dump, b <h:2>\r\nxy\r\n"));
    EXPECT_TRUE(file.LogText(1, 16, "T::Text", "ready"));
    EXPECT_TRUE(EndsWith(ReadFile(path), "T::Text, ready\r\n"));

    // With the flush flag as well.
    XJLogFile flushing;
    const std::string path2 = dir.File("flushing.txt");
    ASSERT_TRUE(flushing.Open(kAll, kAll, path2.c_str(), true, false, 0));
    EXPECT_TRUE(flushing.Log(1, 32, "T::Trace", "on disk"));
    EXPECT_NE(ReadFile(path2).find("T::Trace, on disk\r\n"), std::string::npos);
}

// A line that cannot be written gives false for that call, not for a later one.
TEST(XJLogFileTest, LogReturnsTheResultOfItsOwnLine)
{
    // On Linux /dev/full can be opened, but every write to it fails for lack of space. Open
    // succeeds all the same, so its result says nothing about whether the opening line was
    // written.
    XJLogFile full;
    ASSERT_TRUE(full.Open(kAll, kAll, "/dev/full", false, false, 0));
    EXPECT_FALSE(full.Log(1, 32, "T::X", "no space"));
    EXPECT_FALSE(full.LogData(1, 64, "T::X", "<h>", 1, "z"));
    EXPECT_FALSE(full.LogText(1, 32, "T::X", "no space"));
    full.CloseFile(false);

    TempDir dir;
    XJLogFile file;
    ASSERT_TRUE(file.Open(kAll, kAll, dir.File("ok.txt").c_str(), false, false, 0));
    // Each of these calls reports its own line. A result delayed by one call would show up in the
    // failing calls above, where even the first one must be false.
    EXPECT_TRUE(file.Log(1, 32, "T::X", "first"));
    EXPECT_TRUE(file.Log(1, 32, "T::X", "second"));
}

// A process that dies right after logging loses none of its lines.
TEST(XJLogFileTest, LinesLoggedBeforeAnAbortAreInTheFile)
{
    TempDir dir;
    const std::string path = dir.File("crash.txt");
    // The lines are logged in a child process, so that its abort does not end the test run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        XJLogFile file;
        if (!file.Open(kAll, kAll, path.c_str(), false, false, 0)) {
            // _exit leaves the child without running the exit handlers copied from the parent. The
            // parent then sees a normal exit instead of a signal and fails with the status.
            _exit(2);
        }
        for (int i = 0; i < 500; ++i) {
            file.Log(1, 32, "T::Crash", "line %d", i);
        }
        file.LogData(1, 64, "T::Crash", "last <h>", 3, "end");
        // abort runs no destructors and flushes no stream buffers, so the file holds just what was
        // handed to the system before.
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    const std::vector<std::string> lines = BodyLines(path);
    // 500 lines, the dump header and the dump bytes. There is no closing line because Close was
    // not called.
    ASSERT_EQ(lines.size(), 502u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_TRUE(EndsWith(lines[size_t(i)], "T::Crash, line " + std::to_string(i))) << lines[size_t(i)];
    }
    EXPECT_TRUE(EndsWith(lines[500], "T::Crash, last <h:3>"));
    EXPECT_EQ(lines[501], "end");
}

TEST(XJLogFileTest, OpenFailsForAFolderThatDoesNotExist)
{
    TempDir dir;
    XJLogFile file;
    // Open creates the file but not its folder.
    EXPECT_FALSE(file.Open(kAll, kAll, dir.File("missing/log.txt").c_str(), false, false, 0));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Log(1, 32, "T::X", "lost"));
    EXPECT_FALSE(file.OpenFile(""));
}

TEST(XJLogFileTest, TimestampHasMicroseconds)
{
    // The time stamp can be had without an open file.
    XJLogFile file;
    const std::string stamp = file.GetTimestamp().c_str();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6})"))) << stamp;
}

TEST(XJLogFileTest, FourThreadsWithSplitLoseNothingAndKeepTheLineForm)
{
    TempDir dir;
    XJLogFile file;
    NameTypes(file);
    // With the limit 9999 the counter does not wrap in this test, and its four digits make the
    // sorted names follow the order of writing.
    ASSERT_TRUE(file.Open(kAll, kAll, dir.File("mt_%[9999].txt").c_str(), false, false, 1));

    const int threads = 4;
    const int perThread = 400;
    const char dump[] = "0123456789ABCDEF";
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // dump is copied into each thread's function object. perThread is a constant and needs no
        // capture.
        workers.emplace_back([&file, t, dump] {
            for (int i = 0; i < perThread; ++i) {
                file.Log(2, 32, "Worker::Run", "thread %d line %d", t, i);
                if (i == perThread / 2) {
                    file.LogData(2, 64, "Worker::Dump", "bytes <h>", 16, dump);
                }
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    ASSERT_TRUE(file.Close(false));

    // Files in the order they were written (the counter does not wrap here).
    std::vector<std::string> files = dir.Files();
    // 1600 lines of some 90 bytes make over 140 KB, so at 1 KB per file there are many more than
    // ten files.
    ASSERT_GT(files.size(), 10u);
    std::set<std::pair<int, int>> seen;
    std::set<std::string> threadIds;
    int dumps = 0;
    // The longest single write: a worker's line or the dump (header, bytes, CR LF).
    size_t longestWrite = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string content = ReadFile(dir.File(files[f]));
        const std::vector<std::string> lines = SplitLines(content);
        ASSERT_FALSE(lines.empty()) << files[f];
        for (size_t i = 0; i < lines.size(); ++i) {
            size_t length = lines[i].size() + 2;
            // Header and bytes of a dump are one write, so together they can carry a file past the
            // split size.
            if (lines[i].find("Worker::Dump") != std::string::npos && i + 1 < lines.size()) {
                length += lines[i + 1].size() + 2;
            }
            if (lines[i].find("Splitting logfile") == std::string::npos) {
                longestWrite = std::max(longestWrite, length);
            }
        }
        // A file is split once a line reaches the split size: it holds less
        // than 1 KB before that line, the line and the splitting note.
        if (f + 1 < files.size()) {
            // For example, 1020 bytes do not split yet. A line of 90 bytes brings the file to
            // 1110, and the note follows. Without the note and the longest write 1020 remain,
            // which is below 1024.
            EXPECT_LT(content.size() - (lines.back().size() + 2) - longestWrite, 1024u) << files[f];
        }
        // The notes form a chain: each file names the one before and the one after it, so a file
        // that was lost or opened out of turn breaks a link.
        if (f > 0) {
            EXPECT_TRUE(EndsWith(lines.front(), "Splitted logfile, last file was '" + dir.File(files[f - 1]) + "'"))
                << lines.front();
        }
        if (f + 1 < files.size()) {
            EXPECT_TRUE(EndsWith(lines.back(), "Splitting logfile, next file is '" + dir.File(files[f + 1]) + "'"))
                << lines.back();
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            Line l;
            ASSERT_TRUE(ParseLine(lines[i], l)) << files[f] << ": " << lines[i];
            if (l.location == "Worker::Run") {
                EXPECT_EQ(l.type, "Middle type");
                EXPECT_EQ(l.level, "Trace    ");
                int t = -1, n = -1;
                ASSERT_EQ(std::sscanf(l.text.c_str(), "thread %d line %d", &t, &n), 2) << l.text;
                // insert reports false for a pair that is already there, which would mean that a
                // line was written twice.
                EXPECT_TRUE(seen.insert({t, n}).second) << "twice: " << l.text;
                threadIds.insert(l.tid);
            } else if (l.location == "Worker::Dump") {
                EXPECT_EQ(l.text, "bytes <h:16>");
                EXPECT_EQ(l.level, "Data     ");
                // The bytes must be in the same file as their header, so a split may not fall
                // between the two.
                ASSERT_LT(i + 1, lines.size());
                EXPECT_EQ(lines[i + 1], dump);  // the raw bytes, then CR LF
                // Skips the raw bytes, which have no columns and would fail in ParseLine.
                ++i;
                ++dumps;
            }
        }
    }
    EXPECT_EQ(int(seen.size()), threads * perThread);
    EXPECT_EQ(dumps, threads);
    EXPECT_EQ(int(threadIds.size()), threads);
}

// Without a split the threads' lines do not take the file's lock; they stay
// whole, each thread's in its order, and a type name registered meanwhile
// only widens the padding.
TEST(XJLogFileTest, FourThreadsWithoutSplitKeepLinesWholeAndInOrder)
{
    TempDir dir;
    XJLogFile file;
    NameTypes(file);
    const std::string path = dir.File("mt.txt");
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));

    const int threads = 4;
    const int perThread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&file, t] {
            for (int i = 0; i < perThread; ++i) {
                file.Log(2, 32, "Worker::Run", "thread %d line %d", t, i);
            }
        });
    }
    // Runs while the workers log. The new name has 23 characters, so "Middle type" may be padded
    // to 11 or to 23, depending on when a line was built. Both forms are accepted below.
    file.SetLogTypeName(8, "A much longer type name");
    for (std::thread& w : workers) {
        w.join();
    }
    ASSERT_TRUE(file.Close(false));

    // next[t] is the line number expected from thread t. After 0 and 1, a 3 would fail because 2
    // is missing.
    std::vector<int> next(threads, 0);
    for (const std::string& text : BodyLines(path)) {
        Line l;
        ASSERT_TRUE(ParseLine(text, l)) << text;
        if (l.location != "Worker::Run") {
            continue;
        }
        EXPECT_TRUE(l.type == "Middle type" || l.type == "Middle type            ") << l.type;
        int t = -1, n = -1;
        ASSERT_EQ(std::sscanf(l.text.c_str(), "thread %d line %d", &t, &n), 2) << l.text;
        ASSERT_TRUE(t >= 0 && t < threads) << l.text;
        EXPECT_EQ(n, next[size_t(t)]) << l.text;
        next[size_t(t)] = n + 1;
    }
    // Catches lines missing at the end of a thread's run, which the check inside the loop cannot
    // notice.
    EXPECT_EQ(next, std::vector<int>(threads, perThread));
}

// Closing while threads log: the file holds exactly the lines whose call
// returned true, none after the closing line.
TEST(XJLogFileTest, CloseWhileThreadsLogKeepsExactlyTheLinesReportedWritten)
{
    TempDir dir;
    XJLogFile file;
    const std::string path = dir.File("closing.txt");
    ASSERT_TRUE(file.Open(kAll, kAll, path.c_str(), false, false, 0));

    const int threads = 4;
    std::atomic<bool> stop{false};
    std::atomic<bool> closed{false};
    std::atomic<int> written{0};
    std::atomic<int> callsAfterClose{0};
    std::atomic<int> writtenAfterClose{0};
    std::vector<std::vector<int>> ok(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                // Read before the call, so late is true only for a call that began after Close had
                // returned. A call running at the same time as Close may still write its line and
                // is not counted as late.
                const bool late = closed;
                if (file.Log(2, 32, "Worker::Run", "thread %d line %d", t, i)) {
                    // Thread t alone touches ok[t], and the outer vector keeps its size, so no
                    // lock is needed. The main thread reads the lists after the join.
                    ok[size_t(t)].push_back(i);
                    ++written;
                    writtenAfterClose += late ? 1 : 0;
                }
                callsAfterClose += late ? 1 : 0;
            }
        });
    }
    // Both waits share this limit, so the test ends even if logging stops succeeding.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits until plenty of lines are written, so that Close meets threads that are busy logging.
    while (written < 4000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(file.Close(false));
    // Set only after Close has returned. Set earlier, it would mark calls as late that were still
    // allowed to write.
    closed = true;
    // Lets the threads make many calls on the closed file, so that the zero below has something to
    // prove.
    while (callsAfterClose < 1000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    for (std::thread& w : workers) {
        w.join();
    }
    EXPECT_EQ(int(writtenAfterClose), 0);

    std::vector<std::vector<int>> inFile(threads);
    const std::vector<std::string> lines = BodyLines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("XJLogFile::Close"), std::string::npos) << lines.back();
    for (const std::string& text : lines) {
        Line l;
        ASSERT_TRUE(ParseLine(text, l)) << text;
        int t = -1, n = -1;
        if (l.location == "Worker::Run" && std::sscanf(l.text.c_str(), "thread %d line %d", &t, &n) == 2) {
            ASSERT_TRUE(t >= 0 && t < threads) << l.text;
            inFile[size_t(t)].push_back(n);
        }
    }
    // Compares numbers and order for each thread. A line reported as written but missing, or found
    // although its call returned false, makes the lists differ.
    EXPECT_EQ(inFile, ok);
}

// Opening the open file again with a split size makes its lines split.
TEST(XJLogFileTest, ReopenWithASplitSizeSplitsTheOpenFile)
{
    TempDir dir;
    XJLogFile file;
    const std::string pattern = dir.File("re_%[99].txt");
    // With split size 0 the 20 lines, more than 1 KB together, stay in one file.
    ASSERT_TRUE(file.Open(kAll, kAll, pattern.c_str(), false, false, 0));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(file.Log(1, 32, "T::Fill", "line %d of the first part", i));
    }
    EXPECT_EQ(dir.Files().size(), 1u);
    XJStringA name;
    int types = 0, levels = 0, split = 0;
    bool flush = false, append = false;
    XJStringA patternBack;
    // Fetches the name of the file now open. Opening that name again keeps the file and only
    // changes its settings.
    file.GetSettings(types, levels, patternBack, name, flush, append, split);
    // The counter in the name advances on every build: open the built name itself.
    ASSERT_TRUE(file.Open(kAll, kAll, name, false, false, 1));
    for (int i = 0; i < 20; ++i) {
        file.Log(1, 32, "T::Fill", "line %d of the second part", i);
    }
    ASSERT_TRUE(file.Close(false));
    EXPECT_GT(dir.Files().size(), 1u);
    // The note is in the first file, so it was neither emptied nor left behind when the split size
    // was set.
    EXPECT_NE(ReadFile(name.c_str()).find("Splitting logfile, next file is"), std::string::npos);
}

// ---------------------------------------------------------------------------
// XJLogFileList

TEST(XJLogFileListTest, EmptyListLogsNothingSuccessfully)
{
    // With no files, no file can refuse a line, so the logging calls return true. IsLogging asks
    // whether some file would take the line and is therefore false.
    XJLogFileList list;
    EXPECT_TRUE(list.Log(1, 32, "T::X", "nothing %d", 1));
    EXPECT_TRUE(list.Log(1, 32, "T::X", XJStringA("text")));
    EXPECT_TRUE(list.LogData(1, 64, "T::X", "d <h>", 1, "x"));
    EXPECT_TRUE(list.SetLogTypeName(8, "Error type"));
    EXPECT_FALSE(list.IsLogging(0, 0));
    EXPECT_FALSE(list.IsAnyOpen());
    EXPECT_EQ(list.GetLogFile(0), nullptr);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(XJLogFileListTest, EntriesCountReferencesAndOwnership)
{
    TempDir dir;
    // Declared before the list, so it outlives it. The list holds only a pointer to it.
    XJLogFile outside;
    ASSERT_TRUE(outside.Open(kAll, kAll, dir.File("outside.txt").c_str(), false, false, 0));
    {
        XJLogFileList list;
        EXPECT_EQ(list.AddLogFile(nullptr), -1);
        EXPECT_EQ(list.AddLogFile(&outside), 0);
        // Both calls return the index 0. Two removals are now needed before the entry goes away.
        EXPECT_EQ(list.AddLogFile(&outside), 0);  // count raised, not listed twice
        EXPECT_EQ(list.GetCount(), 1);
        list.RemoveLogFile(&outside);
        EXPECT_EQ(list.GetLogFile(0), &outside);  // one reference left
        list.RemoveLogFile(&outside);
        EXPECT_EQ(list.GetCount(), 0);

        // Adds the file with one reference, and the second call merely finds it. A single
        // RemoveLogFile is then enough, unlike after two calls of AddLogFile.
        EXPECT_EQ(list.FindOrAddLogFile(&outside), 0);
        EXPECT_EQ(list.FindOrAddLogFile(&outside), 0);  // count unchanged
        // A file made by the list belongs to it: the caller uses the pointer but does not delete
        // it.
        XJLogFile* owned = list.CreateLogFile();
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(list.GetLogFile(1), owned);
        EXPECT_EQ(list.GetLogFile(2), nullptr);
        EXPECT_EQ(list.GetLogFile(-1), nullptr);
        ASSERT_TRUE(owned->Open(kAll, kAll, dir.File("owned.txt").c_str(), false, false, 0));
        EXPECT_TRUE(list.IsAnyOpen());

        // The copy has its own entries for the same two files. Removing from one list does not
        // change the count of the other.
        XJLogFileList copy(list);
        EXPECT_EQ(copy.GetCount(), 2);
        list.RemoveLogFile(&outside);
        EXPECT_EQ(list.GetCount(), 1);  // one reference from FindOrAddLogFile only
        copy.RemoveAll();
        EXPECT_EQ(copy.GetCount(), 0);
        EXPECT_TRUE(owned->IsOpen());  // RemoveAll leaves files alone
        // The destructor closes and deletes the owned file only.
    }
    EXPECT_TRUE(outside.IsOpen());
    // No call above closes this file, so its closing line was written when the list was destroyed.
    EXPECT_TRUE(EndsWith(SplitLines(ReadFile(dir.File("owned.txt"))).back(), "m_RefCnt= 0"));
    outside.Close(false);
}

TEST(XJLogFileListTest, LinesGoToEveryAcceptingFile)
{
    TempDir dir;
    XJLogFileList list;
    XJLogFile* a = list.CreateLogFile();
    XJLogFile* b = list.CreateLogFile();
    // The masks 1 and 2 have no common bit, so the type of a line decides whether one file, both
    // or neither takes it.
    ASSERT_TRUE(a->Open(1, kAll, dir.File("a.txt").c_str(), false, false, 0));
    ASSERT_TRUE(b->Open(2, kAll, dir.File("b.txt").c_str(), false, false, 0));
    EXPECT_TRUE(list.SetLogTypeName(1, "High type"));
    EXPECT_TRUE(list.SetLogTypeName(2, "Middle type"));
    // Type 1 already has the name "High type" in the files, and the first registration wins there.
    EXPECT_FALSE(list.SetLogTypeName(1, "Other"));

    // IsLogging is true if one file accepts, but Log is true only if every file has written the
    // line. Type 1 therefore gives true here and false in the Log call below.
    EXPECT_TRUE(list.IsLogging(1, 32));
    EXPECT_FALSE(list.IsLogging(4, 32));
    EXPECT_TRUE(list.Log(3, 32, "T::Both", "to both %d", 3));  // type 3 has a bit in each mask
    EXPECT_FALSE(list.Log(1, 32, "T::One", "only a"));         // b refuses: counts as false
    // Only b takes type 2, so the result is false although the dump is written there.
    EXPECT_FALSE(list.LogData(2, 64, "T::Dump", "d <h>", 2, "ab"));
    XJLogFileList other;
    other.AddLogFiles(list);
    other.RemoveLogFiles(other);  // itself: nothing
    EXPECT_EQ(other.GetCount(), 2);
    EXPECT_TRUE(list.CloseAll(true));  // deletes both files from disk
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(dir.Files().empty());
}

TEST(XJLogFileListTest, LinesContentPerFile)
{
    TempDir dir;
    XJLogFileList list;
    XJLogFile* a = list.CreateLogFile();
    XJLogFile* b = list.CreateLogFile();
    ASSERT_TRUE(a->Open(1, kAll, dir.File("a.txt").c_str(), false, false, 0));
    ASSERT_TRUE(b->Open(2, kAll, dir.File("b.txt").c_str(), false, false, 0));
    // Type 3 shares bit 1 with a and bit 2 with b. The next two calls each fit one file only, and
    // the refusal by the other must not keep the line from being written.
    list.Log(3, 32, "T::Both", "to both %d", 3);
    list.Log(1, 32, "T::One", "only a");
    list.LogData(2, 64, "T::Dump", "d <h>", 2, "ab");
    list.CloseAll(false);
    const std::string ca = ReadFile(dir.File("a.txt"));
    const std::string cb = ReadFile(dir.File("b.txt"));
    EXPECT_NE(ca.find("T::Both, to both 3\r\n"), std::string::npos);
    EXPECT_NE(cb.find("T::Both, to both 3\r\n"), std::string::npos);
    EXPECT_NE(ca.find("only a"), std::string::npos);
    EXPECT_EQ(cb.find("only a"), std::string::npos);
    EXPECT_NE(cb.find("T::Dump, d <h:2>\r\nab\r\n"), std::string::npos);
    EXPECT_EQ(ca.find("T::Dump"), std::string::npos);
}

TEST(XJLogFileListTest, ParamAppliedLineAndBoolText)
{
    EXPECT_STREQ(BoolToText(true), "true");
    EXPECT_STREQ(BoolToText(false), "false");

    TempDir dir;
    XJLogFileList list;
    // The list owns this file, and CloseAll below closes it before the content is read.
    XJLogFile* file = list.CreateLogFile();
    ASSERT_TRUE(file->Open(kAll, kAll, dir.File("param.txt").c_str(), false, false, 0));
    NameTypes(*file);
    const char* name = "SP_Master";
    // A changeable array, to cover that argument form next to the literal, the pointer and
    // XJStringA.
    char array[] = "SP_Array";
    // The caller fills the prefix and the suffix with the values first.
    LogParamApplied(list, "Sensor::ApplyParams", XJStringA::FormatS("m_IsMastered= %s (from ", BoolToText(true)), name,
                    "), set m_OutputChanged to true");
    LogParamApplied(list, "Sensor::ApplyParams", "m_Value= 5 (from ", XJStringA("SP_Value"), ")");
    LogParamApplied(&list, "Sensor::ApplyParams", "m_X= 6 (from ", array, ")");
    // Written unchanged: a percent sign is no conversion.
    LogParamApplied(list, "Sensor::ApplyParams", "m_Y= 100% (from ", "SP_%s%n", ")");
    // A null name and a null suffix add nothing, so the line consists of the first text alone.
    LogParamApplied(list, "Sensor::ApplyParams", "m_Output.oEdgeB= 0", nullptr, nullptr);
    // A null list is accepted and nothing is logged, so callers need no check of their own.
    LogParamApplied(static_cast<XJLogFileList*>(nullptr), "Sensor::ApplyParams", "lost", name, ")");
    list.CloseAll(false);

    const std::string content = ReadFile(dir.File("param.txt"));
    EXPECT_NE(content.find("Sensor::ApplyParams, m_IsMastered= true (from SP_Master), set m_OutputChanged to true\r\n"),
              std::string::npos);
    EXPECT_NE(content.find("Sensor::ApplyParams, m_Value= 5 (from SP_Value)\r\n"), std::string::npos);
    EXPECT_NE(content.find("Sensor::ApplyParams, m_X= 6 (from SP_Array)\r\n"), std::string::npos);
    EXPECT_NE(content.find("Sensor::ApplyParams, m_Y= 100% (from SP_%s%n)\r\n"), std::string::npos);
    // Shows the fixed columns of these lines: type 2, which NameTypes called "Middle type", and
    // level 32.
    EXPECT_NE(content.find("Middle type, Trace    , Sensor::ApplyParams, m_Output.oEdgeB= 0\r\n"), std::string::npos);
    EXPECT_EQ(content.find("lost"), std::string::npos);
}
