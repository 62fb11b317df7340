#include "Base/ErrorMsg.h"

#include "Platform/PlatformError.h"
#include "XJLogFileTestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <thread>

using logtest::EndsWith;
using logtest::ReadFile;
using logtest::SplitLines;
using logtest::TempDir;

namespace {

// An ErrorMsg whose own lines go to a real log file.
class ErrorMsgLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Path = m_Dir.File("error.txt");
        XJLogFile* file = m_Owner.CreateLogFile();
        ASSERT_TRUE(file->Open(0xFFFFFFFFu, 0xFFFFFFFFu, m_Path.c_str(), false, false, 0));
        m_Error.AddErrLogFile(&m_Owner);
    }

    // Lines written by the error object, in order.
    std::vector<std::string> ErrorLines()
    {
        m_Owner.Flush();
        std::vector<std::string> result;
        for (const std::string& line : SplitLines(ReadFile(m_Path))) {
            if (line.find(", Error type, ") != std::string::npos) {
                result.push_back(line);
            }
        }
        return result;
    }

    TempDir m_Dir;
    std::string m_Path;
    XJLogFileList m_Owner;
    ErrorMsg m_Error;
};

}  // namespace

TEST(ErrorCodesTest, NamesOfAllCodes)
{
    const struct {
        ERR_CODE code;
        const char* name;
    } cases[] = {
        {0, "ERR_NOERROR"},
        {-1, "ERR_FUNCTION_NOT_SUPPORTED"},
        {-2, "ERR_CANNOT_OPEN"},
        {-7, "ERR_HW_COMMUNICATION"},
        {-14, "ERR_UNKNOWN_SENSOR_COMMAND"},
        {-18, "ERR_WRONG_PARAMETER"},
        {-21, "ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND"},
        {-23, "ERR_OVERFLOW"},
        {-24, "ERR_INSTANCE_NOT_EXIST"},
        {-25, "ERR_NOT_FOUND"},
        {-26, "ERR_WARNING"},
        {-27, "ERR_SENSOR_ANSWER_WARNING"},
        {-28, "ERR_UNKNOWN_ERROR"},
        {1, "ERR_UNKNOWN_ERROR"},
        {INT32_MIN, "ERR_UNKNOWN_ERROR"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GetErrorCodeName(c.code), c.name) << c.code;
    }
}

TEST(ErrorMsgTest, LineFormWithAndWithoutText)
{
    ErrorMsg err;
    EXPECT_EQ(err.SetError(-2, "X::Y", ""), -2);
    EXPECT_STREQ(err.m_ErrorText.c_str(), "-2 (ERR_CANNOT_OPEN): X::Y");
    err.Clear();
    EXPECT_FALSE(err.HasError());
    EXPECT_EQ(err.GetErrorCode(), 0);

    err.SetError(-25, "ParamExchange::ExtractParameter", XJStringA("Parameter 'IP_Port' is missing!"));
    EXPECT_STREQ(err.GetText().c_str(),
                 "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameter, Parameter 'IP_Port' is missing!");
    err.Clear();
    err.SetError(-26, "A::B", static_cast<const char*>(nullptr));
    EXPECT_STREQ(err.m_ErrorText.c_str(), "-26 (ERR_WARNING): A::B");
    EXPECT_TRUE(err.HasError());  // warnings count
    err.Clear();
    // A text with a percent sign is data, not a format.
    err.SetError(-18, "A::B", "100%s done");
    EXPECT_STREQ(err.m_ErrorText.c_str(), "-18 (ERR_WRONG_PARAMETER): A::B, 100%s done");
}

TEST_F(ErrorMsgLogTest, KeepFirstKeepsTheFirstMessageAndLogsTheRefusal)
{
    EXPECT_EQ(m_Error.SetError(-2, "X::Y", ""), -2);
    EXPECT_EQ(m_Error.SetError(-7, "A::B", "later"), -2);  // the code of the text held
    EXPECT_STREQ(m_Error.m_ErrorText.c_str(), "-2 (ERR_CANNOT_OPEN): X::Y");
    m_Owner.CloseAll(false);

    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[0], ", Error type, Error    , ErrorMsg::Error_SetText, set message: -2 "
                                   "(ERR_CANNOT_OPEN): X::Y"))
        << lines[0];
    EXPECT_TRUE(EndsWith(lines[1], ", Error type, Error    , ErrorMsg::Error_SetText, cannot set further message: -7 "
                                   "(ERR_HW_COMMUNICATION): A::B, later"))
        << lines[1];
}

TEST_F(ErrorMsgLogTest, DuplicateModes)
{
    const char* first = "-18 (ERR_WRONG_PARAMETER): P::Q, bad";
    const char* second = "-7 (ERR_HW_COMMUNICATION): H::W, lost";
    const struct {
        int32 mode;
        const char* third;  // after first and second
        const char* expected;
        const char* logStart;
        const char* level;
    } cases[] = {
        {ERRMSG_APPEND, second, "-18 (ERR_WRONG_PARAMETER): P::Q, bad\r\n-7 (ERR_HW_COMMUNICATION): H::W, lost",
         "append further message: ", "Error    "},
        {ERRMSG_IGNORE, second, "-18 (ERR_WRONG_PARAMETER): P::Q, bad", "ignoring further message: ", "Notice   "},
        {ERRMSG_APPEND_DIFFERENT, second,
         "-18 (ERR_WRONG_PARAMETER): P::Q, bad\r\n-7 (ERR_HW_COMMUNICATION): H::W, lost",
         "append different message: ", "Error    "},
        // A part of the held text counts as a duplicate.
        {ERRMSG_APPEND_DIFFERENT, "P::Q", "-18 (ERR_WRONG_PARAMETER): P::Q, bad",
         "ignoring duplicate message: ", "Notice   "},
        {7, second, "-18 (ERR_WRONG_PARAMETER): P::Q, bad", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        m_Error.Clear();
        m_Error.m_DuplicateMode = c.mode;
        const size_t before = ErrorLines().size();
        m_Error.Error_SetText(first);
        EXPECT_EQ(m_Error.Error_SetText(c.third), -18) << c.mode;
        EXPECT_STREQ(m_Error.m_ErrorText.c_str(), c.expected) << c.mode;
        const std::vector<std::string> lines = ErrorLines();
        if (!c.logStart) {
            EXPECT_EQ(lines.size(), before + 1) << "no line for mode " << c.mode;
            continue;
        }
        ASSERT_EQ(lines.size(), before + 2) << c.mode;
        EXPECT_NE(lines.back().find(std::string(", ") + c.level + ", ErrorMsg::Error_SetText, " + c.logStart),
                  std::string::npos)
            << lines.back();
    }
}

TEST(ErrorMsgTest, CodeComesFromTheFirstLine)
{
    ErrorMsg err;
    err.m_DuplicateMode = ERRMSG_APPEND;
    err.SetError(-18, "A::B", "first");
    err.SetError(-7, "C::D", "second");
    EXPECT_EQ(err.GetErrorCode(), -18);
    EXPECT_EQ(err.SetError(-3, "E::F", ""), -18);
}

TEST_F(ErrorMsgLogTest, MoveTakesOverTheSourceByTheDestinationMode)
{
    ErrorMsg empty;
    ErrorMsg alsoEmpty;
    EXPECT_EQ(empty.Move(alsoEmpty), 0);
    EXPECT_FALSE(empty.HasError());
    EXPECT_FALSE(alsoEmpty.HasError());

    ErrorMsg source;
    source.SetError(-9, "HW::Read", "timeout");
    EXPECT_EQ(m_Error.Move(source), -9);
    EXPECT_FALSE(source.HasError());
    EXPECT_STREQ(m_Error.m_ErrorText.c_str(), "-9 (ERR_READING_SENSOR_DATA): HW::Read, timeout");

    // Mode 0 keeps its text, logs the refusal and still empties the source.
    source.SetError(-8, "HW::Wait", "");
    EXPECT_EQ(m_Error.Move(source), -9);
    EXPECT_FALSE(source.HasError());
    EXPECT_NE(ErrorLines().back().find("ErrorMsg::Move, cannot move further message: -8 "), std::string::npos);

    m_Error.m_DuplicateMode = ERRMSG_APPEND;
    source.SetError(-8, "HW::Wait", "");
    const size_t before = ErrorLines().size();
    m_Error.Move(source);
    EXPECT_STREQ(m_Error.m_ErrorText.c_str(),
                 "-9 (ERR_READING_SENSOR_DATA): HW::Read, timeout\r\n-8 (ERR_TIMEOUT_READING_FROM_SENSOR): HW::Wait");
    EXPECT_EQ(ErrorLines().size(), before);  // appending by Move writes no line

    m_Error.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
    source.SetError(-8, "HW::Wait", "");
    m_Error.Move(source);
    EXPECT_NE(ErrorLines().back().find("Notice   , ErrorMsg::Move, ignoring duplicate message: "), std::string::npos);

    m_Error.m_DuplicateMode = ERRMSG_IGNORE;
    source.SetError(-1, "X::Y", "");
    m_Error.Move(source);
    EXPECT_NE(ErrorLines().back().find("Notice   , ErrorMsg::Move, ignoring further message: -1 "), std::string::npos);
    EXPECT_FALSE(source.HasError());

    // Moving into itself keeps the message.
    EXPECT_EQ(m_Error.Move(m_Error), -9);
    EXPECT_TRUE(m_Error.HasError());
}

TEST(ErrorMsgTest, RemoveDuplicateLinesSortsAndLetsTheModeDecide)
{
    ErrorMsg err;
    err.m_DuplicateMode = ERRMSG_APPEND;
    err.Error_SetText("-7 b");
    err.Error_SetText("-18 a");
    err.Error_SetText("-7 b");
    err.Error_SetText("-2 c");
    err.RemoveDuplicateLines();
    EXPECT_STREQ(err.m_ErrorText.c_str(), "-18 a\r\n-2 c\r\n-7 b");
    EXPECT_EQ(err.GetErrorCode(), -18);

    err.m_DuplicateMode = ERRMSG_KEEP_FIRST;
    err.RemoveDuplicateLines();
    EXPECT_STREQ(err.m_ErrorText.c_str(), "-18 a");

    ErrorMsg none;
    none.RemoveDuplicateLines();
    EXPECT_FALSE(none.HasError());
}

TEST(ErrorMsgTest, OwnerLockSerialisesThreads)
{
    XJCriticalSection ownerLock;
    ErrorMsg err;
    err.m_pOwnerLock = &ownerLock;
    err.m_DuplicateMode = ERRMSG_APPEND;
    ErrorMsg source;
    source.m_pOwnerLock = &ownerLock;  // the same section twice is allowed
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&err, t] {
            for (int i = 0; i < 50; ++i) {
                err.SetError(-(t + 1), "T::Run", "x");
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    source.SetError(-5, "S::T", "");
    err.Move(source);
    const std::string text = err.m_ErrorText.c_str();
    size_t lines = 1;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) {
        ++lines;
    }
    EXPECT_EQ(lines, 201u);
}

TEST(ErrorMsgTest, NoErrorSinkCollectsWithoutLogFiles)
{
    ErrorMsgNoError sink;
    EXPECT_EQ(sink.SetError(-25, "P::E", "missing"), -25);
    EXPECT_EQ(sink.m_LogFiles.GetCount(), 0);
    ErrorMsg* base = &sink;
    EXPECT_TRUE(base->HasError());
}

TEST(ErrorMsgTest, LogFilesAreSharedNotClosed)
{
    TempDir dir;
    XJLogFileList owner;
    XJLogFile* file = owner.CreateLogFile();
    ASSERT_TRUE(file->Open(0xFFFFFFFFu, 0xFFFFFFFFu, dir.File("shared.txt").c_str(), false, false, 0));
    {
        ErrorMsg err(&owner);
        EXPECT_EQ(err.m_LogFiles.GetLogFile(0), file);
        EXPECT_STREQ(file->GetLogTypeName(8), "Error type");
        ErrorMsg again;
        again.AddErrLogFile(&owner);
        again.RemoveErrLogFile(&owner);
        EXPECT_EQ(again.m_LogFiles.GetCount(), 0);
    }
    EXPECT_TRUE(file->IsOpen());  // the error objects only dropped their entries
}

// ---------------------------------------------------------------------------
// Windows error texts

TEST(WinErrorTest, NamesFromTheTable)
{
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0, "ERROR_SUCCESS"},
        {2, "ERROR_FILE_NOT_FOUND"},
        {5, "ERROR_ACCESS_DENIED"},
        {87, "ERROR_INVALID_PARAMETER"},
        {1460, "ERROR_TIMEOUT"},
        {10004, "WSAEINTR"},
        {10035, "WSAEWOULDBLOCK"},
        {10061, "WSAECONNREFUSED"},
        {11001, "WSAHOST_NOT_FOUND"},
        {11031, "WSA_QOS_RESERVED_PETYPE"},
        {15299, "ERROR_SYSTEM_DEVICE_NOT_FOUND"},
        {35, "Unknown error"},           // between two entries
        {15300, "Unknown error"},        // above the table
        {0x80004005u, "Unknown error"},  // an HRESULT
        {0xFFFFFFFFu, "Unknown error"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GetWinErrorName(c.code), c.name) << c.code;
    }
}

TEST(WinErrorTest, ErrnoMappedCodesAllHaveNames)
{
    const int errnos[] = {ENOENT,    ENOTDIR,   EMFILE, EACCES, EBADF, ENOMEM,       ENODEV,    EROFS,  ENXIO,  EIO,
                          EBUSY,     ENOSPC,    EEXIST, EINVAL, EPIPE, ENAMETOOLONG, ENOTTY,    ENOSYS, EAGAIN, EINTR,
                          ETIMEDOUT, ENOTEMPTY, EXDEV,  ESPIPE, EFBIG, EDEADLK,      ECANCELED, 9999};
    for (int e : errnos) {
        EXPECT_STRNE(GetWinErrorName(Platform::Win32ErrorFromErrno(e)), "Unknown error") << e;
        EXPECT_STRNE(GetWinErrorName(Platform::WsaErrorFromErrno(e)), "Unknown error") << e;
    }
}

TEST(WinErrorTest, BuildCombinesTheGivenParts)
{
    const struct {
        uint32_t code;
        const char* name;
        const char* text;
        const char* system;
        const char* format;
        const char* expected;
    } cases[] = {
        {5, nullptr, "opening", "Access is denied.", "%d", "5 (ERROR_ACCESS_DENIED): opening (Access is denied.)"},
        {5, nullptr, "", "Access is denied.", "%d", "5 (ERROR_ACCESS_DENIED): (Access is denied.)"},
        {5, nullptr, nullptr, nullptr, "%d", "5 (ERROR_ACCESS_DENIED)"},
        {5, "", "text", "", "%u", "5: text"},
        {5, "", "", "", "%u", "5"},
        {7, "MY_NAME", "ends with colon::", "", "%d", "7 (MY_NAME): ends with colon"},
        {0xFFFFFFFFu, "", "", "", "%d", "-1"},
        {0xFFFFFFFFu, "", "", "", "%u", "4294967295"},
        {3, "", "", "", "%s", "3"},  // never used as a format
    };
    for (const auto& c : cases) {
        XJStringA out("old");
        BuildWinErrorText(out, c.code, c.name, c.text, c.system, c.format);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

TEST(WinErrorTest, FormatWinErrorAndLastWinError)
{
    XJStringA out;
    FormatWinError(out, 12345, "");
    EXPECT_STREQ(out.c_str(), "12345 (Unknown error)");

    const std::string denied = Platform::SystemErrorText(5);
    ASSERT_FALSE(denied.empty());
    FormatWinError(out, 5, "open '%s' #%d", "a.txt", 2);
    EXPECT_EQ(std::string(out.c_str()), "5 (ERROR_ACCESS_DENIED): open 'a.txt' #2 (" + denied + ")");

    Platform::SetLastError(10061);
    FormatLastWinError(out, "connect");
    EXPECT_EQ(std::string(out.c_str()), "10061 (WSAECONNREFUSED): connect (" + Platform::SystemErrorText(10061) + ")");
    Platform::SetLastError(0xFFFFFFFFu);
    FormatLastWinError(out, "");
    EXPECT_STREQ(out.c_str(), "4294967295 (Unknown error)");  // printed unsigned
    FormatWinError(out, 0xFFFFFFFFu, "");
    EXPECT_STREQ(out.c_str(), "-1 (Unknown error)");  // printed signed
}

TEST(WinErrorTest, SystemTexts)
{
    EXPECT_STREQ(GetSystemErrorText(12345).c_str(), "");
    EXPECT_EQ(std::string(GetSystemErrorText(2).c_str()), Platform::SystemErrorText(2));
    const uint32_t code = 2;
    EXPECT_EQ(std::string(GetWinErrorText(&code).c_str()), Platform::SystemErrorText(2));
    Platform::SetLastError(5);
    EXPECT_EQ(std::string(GetWinErrorText(nullptr).c_str()), Platform::SystemErrorText(5));
}

TEST(WinErrorTest, SetWinErrorLines)
{
    ErrorMsg err;
    err.SetWinError(-2, 2, "HWRS232::Open", "CreateFile failed");
    EXPECT_EQ(std::string(err.m_ErrorText.c_str()),
              "-2 (ERR_CANNOT_OPEN): HWRS232::Open, 2 (ERROR_FILE_NOT_FOUND): CreateFile failed (" +
                  Platform::SystemErrorText(2) + ")");
    err.Clear();
    Platform::SetLastError(6);
    err.SetLastWinError(-7, "HW::Write", XJStringA("WriteFile failed"));
    EXPECT_EQ(std::string(err.m_ErrorText.c_str()),
              "-7 (ERR_HW_COMMUNICATION): HW::Write, 6 (ERROR_INVALID_HANDLE): WriteFile failed (" +
                  Platform::SystemErrorText(6) + ")");
}
