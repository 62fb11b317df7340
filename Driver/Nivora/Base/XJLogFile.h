// Log files of the driver: one text file per XJLogFile with type and level
// masks, a name pattern with date tokens and a rotating counter, splitting
// after a size, and XJLogFileList, the set of files an object writes to.
#pragma once

#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <cstdarg>
#include <shared_mutex>
#include <string>
#include <vector>

// Level values; the level column shows their names padded to 9 characters.
constexpr unsigned XJLOG_EMERGENCY = 1;
constexpr unsigned XJLOG_CRITICAL = 2;
constexpr unsigned XJLOG_ERROR = 4;
constexpr unsigned XJLOG_WARNING = 8;
constexpr unsigned XJLOG_NOTICE = 16;
constexpr unsigned XJLOG_TRACE = 32;
constexpr unsigned XJLOG_DATA = 64;

// Log type bits as the library's users register them.
constexpr unsigned XJLOGTYPE_HIGH = 1;
constexpr unsigned XJLOGTYPE_MIDDLE = 2;
constexpr unsigned XJLOGTYPE_LOW = 4;
constexpr unsigned XJLOGTYPE_ERROR = 8;
constexpr unsigned XJLOGTYPE_DRIVER = 16;
constexpr unsigned XJLOGTYPE_APPLICATION = 32;

// Name used for a log file whose name is empty or ends in a path separator.
constexpr const char* XJLOGFILE_DEFAULT_NAME = "XJLogFile_%yyyy-%MM-%dd_%hh-%mm-%ss.%Us.txt";

class XJLogFile {
public:
    XJLogFile();
    ~XJLogFile();
    XJLogFile(const XJLogFile&) = delete;
    XJLogFile& operator=(const XJLogFile&) = delete;

    // Every line reaches the file (one write) before the call that logs it
    // returns, so a crash loses none; with logFlush it is on the disk, too.
    bool Open(unsigned logTypes, unsigned logLevels, const XJStringA& fileName, bool logFlush, bool logAppend,
              int splitSizeKB);
    bool Close(bool deleteFile);
    bool CloseFile(bool deleteFile);

    // The format may use "%lpPtr" for a pointer (printed as 0x and 16 hex digits).
    bool Log(unsigned type, unsigned level, const char* location, const char* format, ...);
    bool Log(unsigned type, unsigned level, const char* location, const XJStringA& text);
    bool LogV(unsigned type, unsigned level, const char* location, const char* format, va_list args);
    // Header line with the byte count put into the tag ("<h>" -> "<h:16>"), the raw bytes, CR LF.
    bool LogData(unsigned type, unsigned level, const char* location, const char* tag, int count, const void* data);
    bool LogData(unsigned type, unsigned level, const char* location, const XJStringA& tag, int count,
                 const void* data);
    // A line around a ready text, without escaping.
    bool LogText(unsigned type, unsigned level, const char* location, const char* text);
    bool WriteRaw(const void* bytes, int count);
    // Nothing waits in a buffer: true when the file is open.
    bool Flush();

    bool IsLogging(unsigned type, unsigned level) const;
    bool IsOpen() const;

    bool SetLogTypeName(unsigned typeMask, const char* name);
    void SetLogTypeNames(const char** names, unsigned count);
    const char* GetLogTypeName(unsigned type);
    static const char* GetLevelName(unsigned level);
    XJStringA& GetTimestamp();
    void GetSettings(int& logTypes, int& logLevels, XJStringA& pattern, XJStringA& fileName, bool& flush, bool& append,
                     int& splitSizeKB);

    bool CheckSplitLogFile();
    void BuildFileName(XJStringA& out);
    void FormatLine(XJStringA& out, unsigned type, unsigned level, const char* location, const char* text);
    bool OpenFile(const char* name);
    void PadLogTypeNames();

private:
    bool Accepts(unsigned type, unsigned level) const;
    static void AppendTimestamp(std::string& out);
    static void AppendLineHead(std::string& out);
    static void AppendLineTail(std::string& out, unsigned level, const char* location, const char* text, size_t length,
                               bool escape);
    void AppendLine(std::string& out, unsigned type, unsigned level, const char* location, const char* text,
                    size_t length, bool escape);
    bool AppendAndWrite(unsigned type, unsigned level, const char* location, const char* text, size_t length);
    void EnterLock();
    bool WriteLineLocked();
    bool WriteDirect(unsigned type, unsigned level, std::string& head, const std::string& tail, bool& written);
    void SetHandle(int fd);
    bool WriteBytesLocked(const void* bytes, size_t count);
    bool CloseHandleLocked();
    bool LogInternal(unsigned type, unsigned level, const char* location, const char* format, ...);

    // Guards everything below; a line is written with one write, under it or
    // (see m_HandleLock) under the kernel's lock of the file, so lines of
    // several threads never interleave.
    mutable XJCriticalSection m_Lock;
    // Lines into a regular file that is never split skip m_Lock: the kernel
    // writes each write() of threads sharing a descriptor whole and one after
    // the other, so they do not wait for each other's lines in user space.
    // Taken shared while such a line is written, exclusive (inside m_Lock)
    // while m_hFile, the flags those lines read or the type names change.
    mutable std::shared_mutex m_HandleLock;
    bool m_Regular;
    bool m_Direct;

    int m_hFile;
    std::atomic<unsigned> m_LogTypes;
    std::atomic<unsigned> m_LogLevels;
    std::atomic<bool> m_IsOpen;
    bool m_Flush;
    bool m_Append;
    std::atomic<bool> m_Valid;

    XJStringA m_Pattern;
    XJStringA m_FileName;
    XJStringA m_Timestamp;
    XJStringA m_TypeNames[32];
    XJStringA m_TypeName0;

    int64 m_SplitSize;
    std::atomic<int64> m_BytesWritten;
    uint32 m_NameCounter;
    uint32 m_RefCnt;

    // Name the pattern gave for the current file, and how often a split has
    // counted on because the pattern gave that same name again.
    XJStringA m_BuiltName;
    uint32 m_SameNameCount;

    // The line being written, reused for every line.
    std::string m_Line;
};

class XJLogFileList {
public:
    XJLogFileList();
    explicit XJLogFileList(XJLogFile* file);
    XJLogFileList(const XJLogFileList& other);
    // Closes and deletes the files this list owns, then takes the other's files (not owned).
    XJLogFileList& operator=(const XJLogFileList& other);
    ~XJLogFileList();

    int AddLogFile(XJLogFile* file);
    void AddLogFiles(const XJLogFileList& other);
    int FindOrAddLogFile(XJLogFile* file);
    void RemoveLogFile(XJLogFile* file);
    void RemoveLogFiles(const XJLogFileList& other);
    void RemoveAll();
    XJLogFile* CreateLogFile();
    bool CloseAll(bool deleteFiles);
    XJLogFile* GetLogFile(int index) const;
    int GetCount() const;

    bool IsLogging(unsigned type, unsigned level) const;
    bool IsAnyOpen() const;

    bool Log(unsigned type, unsigned level, const char* location, const char* format, ...);
    bool Log(unsigned type, unsigned level, const char* location, const XJStringA& text);
    bool LogV(unsigned type, unsigned level, const char* location, const char* format, va_list args);
    bool LogData(unsigned type, unsigned level, const char* location, const char* tag, int count, const void* data);
    bool LogData(unsigned type, unsigned level, const char* location, const XJStringA& tag, int count,
                 const void* data);

    bool SetLogTypeName(unsigned typeMask, const char* name);
    void SetLogTypeNames(const char** names, unsigned count);
    // Flush of every file; true when every file succeeded.
    bool Flush();

private:
    struct Entry {
        XJLogFile* file;
        int32 refCount;
        bool owned;
    };

    std::vector<XJLogFile*> Snapshot() const;
    int AddLogFileLocked(XJLogFile* file);
    void RemoveLogFileLocked(XJLogFile* file);
    bool CloseAllLocked(bool deleteFiles);

    // Taken before any file's locks: shared while lines are written through
    // the list, exclusive while its entries change.
    mutable std::shared_mutex m_Lock;
    std::vector<Entry> m_Entries;
    bool m_Valid;
};

// "true" or "false", for flags in log texts.
const char* BoolToText(bool value);

// Changed-parameter line: prefix + name + suffix, written unchanged (a '%'
// in it is no conversion) with type 2, level 32. The caller has filled the
// prefix with the new value already; a null name or suffix adds nothing.
// One form for C strings and character arrays, one for XJStringA; both alike.
void LogParamApplied(XJLogFileList& list, const XJStringA& location, const XJStringA& prefix, const char* name,
                     const char* suffix);
void LogParamApplied(XJLogFileList& list, const XJStringA& location, const XJStringA& prefix, const XJStringA& name,
                     const char* suffix);
// The same through a pointer; a null list writes nothing.
void LogParamApplied(XJLogFileList* list, const XJStringA& location, const XJStringA& prefix, const char* name,
                     const char* suffix);
void LogParamApplied(XJLogFileList* list, const XJStringA& location, const XJStringA& prefix, const XJStringA& name,
                     const char* suffix);
