#include "Base/XJLogFile.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJTimePattern.h"
#include "Platform/PlatformFile.h"
#include "Platform/PlatformThread.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

const char* const kUnknownLocation = "Unknown location";

// Thread ids do not change for the life of a thread; asking the kernel per line costs a system call.
uint32 CachedThreadId()
{
    thread_local uint32 t_id = Platform::CurrentThreadId();
    return t_id;
}

// Formatting buffers each thread keeps for its lines. At exit the main
// thread's are destroyed before the static objects, whose destructors may
// still log (the instance registry closes what a program did not release);
// from then on a line gets buffers of its own.
thread_local bool t_LineBuffersGone = false;

struct LineBuffers {
    XJStringA format;
    XJStringA text;
    std::string escaped;
    // A line's columns before and after the type name, put together outside
    // the file's lock.
    std::string head;
    std::string tail;
    ~LineBuffers() { t_LineBuffersGone = true; }
};

LineBuffers* ThreadLineBuffers(std::unique_ptr<LineBuffers>& late)
{
    if (!t_LineBuffersGone) {
        thread_local LineBuffers t_Buffers;
        return &t_Buffers;
    }
    late.reset(new LineBuffers);
    return late.get();
}

unsigned HighestBit(unsigned value)
{
    return 31u - unsigned(__builtin_clz(value));
}

void AppendPaddedDecimal(std::string& out, uint32 value, int width, char fill)
{
    char digits[16];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) {
        out += fill;
    }
    while (n > 0) {
        out += digits[--n];
    }
}

// Type names padded to the longest, so that the columns after them align.
void PadTypeNames(XJStringA (&names)[32], XJStringA& name0)
{
    int width = 0;
    for (const XJStringA& name : names) {
        if (name.GetLength() > width) {
            width = name.GetLength();
        }
    }
    for (XJStringA& name : names) {
        if (!name.IsEmpty() && name.GetLength() < width) {
            name += XJStringA(' ', width - name.GetLength());
        }
    }
    if (name0.GetLength() < width) {
        name0 += XJStringA(' ', width - name0.GetLength());
    }
}

// Control characters made visible, so that one call always gives one line.
void AppendEscaped(std::string& out, const char* text, size_t length)
{
    static const char kEscapes[] = "abtnvfr";  // bytes 7 ... 13
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* run = p;
        while (p < end && static_cast<unsigned char>(*p) >= 32 && *p != '\\') {
            ++p;
        }
        out.append(run, size_t(p - run));
        if (p == end) {
            break;
        }
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (c == '\\') {
            out.append("\\\\", 2);
        } else if (c >= 7 && c <= 13) {
            out += '\\';
            out += kEscapes[c - 7];
        } else {
            static const char kHex[] = "0123456789abcdef";
            out.append("\\x", 2);
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// Lexical form of an absolute path: "." and ".." segments and doubled separators resolved.
std::string NormalizeAbsolute(const std::string& path)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) {
            next = path.size();
        }
        std::string part = path.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty()) {
        result = "/";
    }
    return result;
}

// The name made absolute against the current folder; unchanged when that fails.
void MakeAbsolute(XJStringA& name)
{
    std::string path(name.c_str());
    if (path.empty()) {
        return;
    }
    if (path[0] != '/') {
        std::string cwd;
        if (!Platform::CurrentFolder(cwd)) {
            return;
        }
        path = cwd + "/" + path;
    }
    const std::string normal = NormalizeAbsolute(path);
    if (normal.size() >= PATH_MAX) {
        return;
    }
    name = normal.c_str();
}

// "dir/name.ext" -> "dir/name_<n>.ext"; the counter goes before the extension of the last path element.
XJStringA CountedName(const XJStringA& name, uint32 n)
{
    const std::string text(name.c_str());
    const size_t slash = text.find_last_of("/\\");
    const size_t dot = text.rfind('.');
    const size_t cut =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) ? dot : text.size();
    const std::string counted = text.substr(0, cut) + "_" + std::to_string(n) + text.substr(cut);
    return XJStringA(counted.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// XJLogFile

XJLogFile::XJLogFile()
    : m_Regular(false),
      m_Direct(false),
      m_hFile(-1),
      m_LogTypes(0),
      m_LogLevels(0),
      m_IsOpen(false),
      m_Flush(false),
      m_Append(false),
      m_Valid(true),
      m_TypeName0("Logging"),
      m_SplitSize(0),
      m_BytesWritten(0),
      m_NameCounter(0),
      m_RefCnt(0),
      m_SameNameCount(0)
{
}

XJLogFile::~XJLogFile()
{
    Close(false);
    m_Valid = false;
}

bool XJLogFile::Accepts(unsigned type, unsigned level) const
{
    if (!m_Valid.load(std::memory_order_relaxed) || !m_IsOpen.load(std::memory_order_relaxed)) {
        return false;
    }
    if (type != 0 && (m_LogTypes.load(std::memory_order_relaxed) & type) == 0) {
        return false;
    }
    if (level != 0 && (m_LogLevels.load(std::memory_order_relaxed) & level) == 0) {
        return false;
    }
    return true;
}

bool XJLogFile::IsLogging(unsigned type, unsigned level) const
{
    return Accepts(type, level);
}

bool XJLogFile::IsOpen() const
{
    return m_IsOpen.load(std::memory_order_relaxed);
}

bool XJLogFile::Open(unsigned logTypes, unsigned logLevels, const XJStringA& fileName, bool logFlush, bool logAppend,
                     int splitSizeKB)
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);

    m_Pattern = fileName.c_str();
    const int length = m_Pattern.GetLength();
    if (length == 0 || m_Pattern[length - 1] == '\\' || m_Pattern[length - 1] == '/') {
        m_Pattern += XJLOGFILE_DEFAULT_NAME;
    }

    XJStringA name;
    BuildFileName(name);
    if (name != m_FileName && m_hFile >= 0) {
        Close(false);
    }
    m_FileName = name;
    m_BuiltName = name;
    m_SameNameCount = 0;
    m_LogTypes = logTypes;
    m_LogLevels = logLevels;
    m_Append = logAppend;
    {
        std::unique_lock<std::shared_mutex> handle(m_HandleLock);
        m_Flush = logFlush;
        m_SplitSize = int64(splitSizeKB) * 1024;
        m_Direct = m_Regular && m_hFile >= 0 && m_SplitSize < 1;
    }

    if (m_hFile < 0 && !m_FileName.IsEmpty()) {
        if (!OpenFile(m_FileName.c_str())) {
            return false;
        }
    }

    XJStringA converted;
    if (m_FileName != m_Pattern) {
        converted.Format(", converted to '%s'", m_FileName.c_str());
    }
    LogInternal(0, XJLOG_TRACE, "XJLogFile::Open",
                "logTypes= %u, logLevels= %u, logFlush= %d, logAppend= %d, logFileName is '%s'%s", logTypes, logLevels,
                int(logFlush), int(logAppend), m_Pattern.c_str(), converted.c_str());
    return true;
}

bool XJLogFile::Close(bool deleteFile)
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    {
        // Lines wait for m_Lock from here on, so that the closing line is the last.
        std::unique_lock<std::shared_mutex> handle(m_HandleLock);
        m_Direct = false;
    }
    if (Accepts(0, XJLOG_TRACE)) {
        LogInternal(0, XJLOG_TRACE, "XJLogFile::Close", "m_RefCnt= %d", int(m_RefCnt));
    }
    return CloseFile(deleteFile);
}

bool XJLogFile::CloseFile(bool deleteFile)
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    if (!CloseHandleLocked()) {
        return false;
    }
    if (deleteFile && !m_FileName.IsEmpty()) {
        Platform::DeleteFile(m_FileName.c_str());
    }
    return true;
}

bool XJLogFile::CloseHandleLocked()
{
    if (m_hFile < 0) {
        return false;
    }
    const int fd = m_hFile;
    SetHandle(-1);
    m_IsOpen = false;
    return Platform::CloseFile(fd);
}

// m_Lock held. The descriptor lines go to, and whether they may skip m_Lock.
void XJLogFile::SetHandle(int fd)
{
    const bool regular = fd >= 0 && Platform::IsRegularFile(fd);
    std::unique_lock<std::shared_mutex> handle(m_HandleLock);
    m_hFile = fd;
    m_Regular = regular;
    m_Direct = regular && m_SplitSize < 1;
}

bool XJLogFile::OpenFile(const char* name)
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    m_BytesWritten = 0;
    if (!name || !*name || m_hFile >= 0) {
        return false;
    }
    const int fd = Platform::OpenFileForWriting(name, m_Append);
    if (fd < 0) {
        return false;
    }
    SetHandle(fd);
    m_IsOpen = true;
    return true;
}

bool XJLogFile::Log(unsigned type, unsigned level, const char* location, const char* format, ...)
{
    if (!Accepts(type, level)) {
        return false;
    }
    va_list args;
    va_start(args, format);
    const bool ok = LogV(type, level, location, format, args);
    va_end(args);
    return ok;
}

bool XJLogFile::LogInternal(unsigned type, unsigned level, const char* location, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = LogV(type, level, location, format, args);
    va_end(args);
    return ok;
}

// Formatting and escaping happen outside the lock, in buffers each thread
// keeps for its lines; under the lock the columns are put together and the
// line written.
bool XJLogFile::LogV(unsigned type, unsigned level, const char* location, const char* format, va_list args)
{
    if (!Accepts(type, level)) {
        return false;
    }
    std::unique_ptr<LineBuffers> late;
    LineBuffers& b = *ThreadLineBuffers(late);
    const char* fmt = format ? format : "";
    if (std::strstr(fmt, "%lpPtr")) {
        b.format = fmt;
        b.format.Replace("%lpPtr", "0x%016I64x");
        fmt = b.format.c_str();
    }
    b.text.FormatV(fmt, args);
    b.escaped.clear();
    AppendEscaped(b.escaped, b.text.c_str(), size_t(b.text.GetLength()));
    return AppendAndWrite(type, level, location, b.escaped.data(), b.escaped.size());
}

bool XJLogFile::Log(unsigned type, unsigned level, const char* location, const XJStringA& text)
{
    if (!Accepts(type, level)) {
        return false;
    }
    std::unique_ptr<LineBuffers> late;
    std::string& escaped = ThreadLineBuffers(late)->escaped;
    // As the format "%s" would print it: up to the first zero.
    const char* p = text.c_str();
    escaped.clear();
    AppendEscaped(escaped, p, std::strlen(p));
    return AppendAndWrite(type, level, location, escaped.data(), escaped.size());
}

// The line is put together outside the lock; under it (or under the shared
// m_HandleLock) only the type name, which SetLogTypeName may change, joins it
// before the one write.
bool XJLogFile::AppendAndWrite(unsigned type, unsigned level, const char* location, const char* text, size_t length)
{
    std::unique_ptr<LineBuffers> late;
    LineBuffers* b = ThreadLineBuffers(late);
    b->head.clear();
    AppendLineHead(b->head);
    b->tail.clear();
    AppendLineTail(b->tail, level, location, text, length, false);
    bool written = false;
    if (WriteDirect(type, level, b->head, b->tail, written)) {
        return written;
    }
    EnterLock();
    if (!Accepts(type, level)) {
        m_Lock.Leave();
        return false;
    }
    const XJStringA& name = type == 0 ? m_TypeName0 : m_TypeNames[HighestBit(type)];
    m_Line.clear();
    m_Line += b->head;
    m_Line += name.c_str();
    m_Line += b->tail;
    const bool ok = WriteLineLocked();
    m_Lock.Leave();
    return ok;
}

// A line that skips m_Lock (see m_HandleLock): head becomes the whole line.
// False when the file needs its lock for lines; else written tells the result.
bool XJLogFile::WriteDirect(unsigned type, unsigned level, std::string& head, const std::string& tail, bool& written)
{
    std::shared_lock<std::shared_mutex> handle(m_HandleLock);
    if (!m_Direct) {
        return false;
    }
    written = false;
    if (!Accepts(type, level)) {
        return true;
    }
    const XJStringA& name = type == 0 ? m_TypeName0 : m_TypeNames[HighestBit(type)];
    head += name.c_str();
    head += tail;
    m_BytesWritten.fetch_add(int64(head.size()), std::memory_order_relaxed);
    written = Platform::WriteFileAll(m_hFile, head.data(), head.size()) && (!m_Flush || Platform::SyncFile(m_hFile));
    return true;
}

// Spins briefly before blocking, as a critical section with a spin count
// does: the lock is held only while a line is written. The holder is in a
// write call then, so a long spin only burns a core the others need.
void XJLogFile::EnterLock()
{
    for (int i = 0; i < 10; ++i) {
        if (m_Lock.TryEnter()) {
            return;
        }
        Platform::SpinPause();
    }
    m_Lock.Enter();
}

bool XJLogFile::LogText(unsigned type, unsigned level, const char* location, const char* text)
{
    if (!Accepts(type, level)) {
        return false;
    }
    EnterLock();
    if (!Accepts(type, level)) {
        m_Lock.Leave();
        return false;
    }
    const char* p = text ? text : "";
    m_Line.clear();
    AppendLine(m_Line, type, level, location, p, std::strlen(p), false);
    const bool ok = WriteLineLocked();
    m_Lock.Leave();
    return ok;
}

bool XJLogFile::LogData(unsigned type, unsigned level, const char* location, const char* tag, int count,
                        const void* data)
{
    if (!Accepts(type, level)) {
        return false;
    }
    const size_t tagLength = tag ? std::strlen(tag) : 0;
    if (tagLength == 0 || tag[tagLength - 1] != '>') {
        return false;
    }
    if (count < 0 || !data) {
        count = 0;
    }
    EnterLock();
    if (!Accepts(type, level)) {
        m_Lock.Leave();
        return false;
    }
    std::string header(tag, tagLength - 1);
    header += ':';
    header += std::to_string(count);
    header += '>';
    // Header, bytes and line end in one write, so that a dump is whole or missing.
    m_Line.clear();
    AppendLine(m_Line, type, level, location, header.data(), header.size(), false);
    if (count > 0) {
        m_Line.append(static_cast<const char*>(data), size_t(count));
    }
    m_Line.append("\r\n", 2);
    const bool ok = WriteLineLocked();
    m_Lock.Leave();
    return ok;
}

bool XJLogFile::LogData(unsigned type, unsigned level, const char* location, const XJStringA& tag, int count,
                        const void* data)
{
    return LogData(type, level, location, tag.c_str(), count, data);
}

bool XJLogFile::WriteRaw(const void* bytes, int count)
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    if (count < 0 || (count > 0 && !bytes)) {
        return false;
    }
    return WriteBytesLocked(bytes, size_t(count));
}

bool XJLogFile::WriteBytesLocked(const void* bytes, size_t count)
{
    m_BytesWritten += int64(count);
    if (m_hFile < 0) {
        return false;
    }
    if (!Platform::WriteFileAll(m_hFile, bytes, count)) {
        return false;
    }
    return !m_Flush || Platform::SyncFile(m_hFile);
}

// m_Lock held. The line in m_Line goes to the file with one write, then a
// split follows when the line reached the split size; the result is that of
// this line (and of the split it caused).
bool XJLogFile::WriteLineLocked()
{
    const bool written = WriteBytesLocked(m_Line.data(), m_Line.size());
    const bool split = CheckSplitLogFile();
    return written && split;
}

bool XJLogFile::Flush()
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    return m_hFile >= 0;
}

bool XJLogFile::CheckSplitLogFile()
{
    if (!m_Valid) {
        return false;
    }
    XJAutoLock lock(m_Lock);
    if (m_SplitSize < 1 || m_BytesWritten < m_SplitSize) {
        return true;
    }
    if (m_hFile < 0) {
        return false;
    }

    XJStringA built;
    BuildFileName(built);
    XJStringA next = built;
    if (built == m_BuiltName && !m_Append) {
        // The pattern gives the name of the file being closed: opening it again
        // would empty it, so count on in the name instead.
        next = CountedName(built, ++m_SameNameCount);
    } else if (built != m_BuiltName) {
        m_SameNameCount = 0;
    }

    XJStringA text;
    text.Format("Splitting logfile, next file is '%s'", next.c_str());
    XJStringA line;
    FormatLine(line, 0, XJLOG_TRACE, "XJLogFile::CheckSplitLogFile", text.c_str());
    if (!WriteBytesLocked(line.c_str(), size_t(line.GetLength()))) {
        return false;
    }
    const int fd = m_hFile;
    SetHandle(-1);
    if (!Platform::CloseFile(fd) || !OpenFile(next.c_str())) {
        m_IsOpen = false;
        return false;
    }
    const XJStringA previous = m_FileName;
    m_FileName = next;
    m_BuiltName = built;
    text.Format("Splitted logfile, last file was '%s'", previous.c_str());
    FormatLine(line, 0, XJLOG_TRACE, "XJLogFile::CheckSplitLogFile", text.c_str());
    return WriteBytesLocked(line.c_str(), size_t(line.GetLength()));
}

void XJLogFile::BuildFileName(XJStringA& out)
{
    XJAutoLock lock(m_Lock);
    FormatDateTime(out, m_Pattern.c_str(), GetSystemTimeMs(true), 0.0);

    const int open = out.Find("%[", 0);
    if (open < 0) {
        return;
    }
    const int close = out.Find(']', open + 2);
    if (close < 0) {
        return;
    }
    const long max = std::strtol(out.c_str() + open + 2, nullptr, 10);
    ++m_NameCounter;
    if (long(m_NameCounter) > max || m_NameCounter == 0) {
        m_NameCounter = 1;
    }
    const int width = close - open - 2;
    XJStringA counted = out.Left(open);
    counted.FormatAppend("%0*d", width, int(m_NameCounter));
    counted += out.Mid(close + 1);
    out = counted;
    MakeAbsolute(out);
}

void XJLogFile::AppendTimestamp(std::string& out)
{
    const double ms = GetSystemTimeMs(true);
    const double seconds = ms / 1000.0;
    const double whole = std::trunc(seconds);
    int micro = int(std::floor((seconds - std::floor(seconds)) * 1000000.0 + 0.5));
    if (micro >= 1000000) {
        micro = 999999;
    }
    if (micro < 0) {
        micro = 0;
    }
    const int64 second = int64(whole);
    // Date and time up to the seconds, kept by each thread while the second
    // is the same, so that lines are stamped without the file's lock.
    thread_local int64 t_StampSecond = -1;
    thread_local char t_StampPrefix[32] = "";
    thread_local int t_StampPrefixLength = 0;
    if (second != t_StampSecond) {
        const time_t t = time_t(second);
        struct tm parts;
        if (localtime_r(&t, &parts)) {
            t_StampPrefixLength = std::snprintf(t_StampPrefix, sizeof(t_StampPrefix), "%04d-%02d-%02d %02d:%02d:%02d.",
                                                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                                parts.tm_min, parts.tm_sec);
            if (t_StampPrefixLength < 0 || t_StampPrefixLength >= int(sizeof(t_StampPrefix))) {
                t_StampPrefixLength = int(std::strlen(t_StampPrefix));
            }
            t_StampSecond = second;
        } else {
            t_StampPrefixLength = std::snprintf(t_StampPrefix, sizeof(t_StampPrefix), "0000-00-00 00:00:00.");
            t_StampSecond = -1;
        }
    }
    out.append(t_StampPrefix, size_t(t_StampPrefixLength));
    AppendPaddedDecimal(out, uint32(micro), 6, '0');
}

XJStringA& XJLogFile::GetTimestamp()
{
    XJAutoLock lock(m_Lock);
    std::string stamp;
    AppendTimestamp(stamp);
    m_Timestamp = stamp.c_str();
    return m_Timestamp;
}

// "%s, %5d, " of the line: time stamp and thread.
void XJLogFile::AppendLineHead(std::string& out)
{
    AppendTimestamp(out);
    out.append(", ", 2);
    const int32 tid = int32(CachedThreadId());
    if (tid >= 0) {
        AppendPaddedDecimal(out, uint32(tid), 5, ' ');
    } else {
        char buf[16];
        const int n = std::snprintf(buf, sizeof(buf), "%5d", tid);
        out.append(buf, size_t(n));
    }
    out.append(", ", 2);
}

// ", %s, %s, %s\r\n" after the type name: level, location and text.
void XJLogFile::AppendLineTail(std::string& out, unsigned level, const char* location, const char* text, size_t length,
                               bool escape)
{
    out.append(", ", 2);
    out += GetLevelName(level);
    out.append(", ", 2);
    out += (location && *location) ? location : kUnknownLocation;
    if (length > 0) {
        out.append(", ", 2);
        if (escape) {
            AppendEscaped(out, text, length);
        } else {
            out.append(text, length);
        }
    }
    out.append("\r\n", 2);
}

// "%s, %5d, %s, %s, %s, %s\r\n", the last field dropped for an empty text.
void XJLogFile::AppendLine(std::string& out, unsigned type, unsigned level, const char* location, const char* text,
                           size_t length, bool escape)
{
    AppendLineHead(out);
    out += GetLogTypeName(type);
    AppendLineTail(out, level, location, text, length, escape);
}

void XJLogFile::FormatLine(XJStringA& out, unsigned type, unsigned level, const char* location, const char* text)
{
    XJAutoLock lock(m_Lock);
    std::string line;
    const char* p = text ? text : "";
    AppendLine(line, type, level, location, p, std::strlen(p), false);
    out.Assign(line.data(), int(line.size()));
}

bool XJLogFile::SetLogTypeName(unsigned typeMask, const char* name)
{
    if (!m_Valid || typeMask == 0) {
        return false;
    }
    const char* given = name ? name : "";
    XJAutoLock lock(m_Lock);
    XJStringA& stored = m_TypeNames[HighestBit(typeMask)];
    if (stored.IsEmpty()) {
        std::unique_lock<std::shared_mutex> handle(m_HandleLock);
        stored = given;
        PadTypeNames(m_TypeNames, m_TypeName0);
        return true;
    }
    const char* s = stored.c_str();
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) {
        ++s;
    }
    size_t n = std::strlen(given);
    const size_t storedLength = std::strlen(s);
    if (n > storedLength) {
        n = storedLength;
    }
    return std::strncmp(s, given, n) == 0;
}

void XJLogFile::SetLogTypeNames(const char** names, unsigned count)
{
    if (!m_Valid || !names || count < 1 || count > 32) {
        return;
    }
    XJAutoLock lock(m_Lock);
    std::unique_lock<std::shared_mutex> handle(m_HandleLock);
    for (unsigned i = 0; i < count; ++i) {
        m_TypeNames[i] = names[i] ? names[i] : "";
    }
    PadTypeNames(m_TypeNames, m_TypeName0);
}

void XJLogFile::PadLogTypeNames()
{
    XJAutoLock lock(m_Lock);
    std::unique_lock<std::shared_mutex> handle(m_HandleLock);
    PadTypeNames(m_TypeNames, m_TypeName0);
}

const char* XJLogFile::GetLogTypeName(unsigned type)
{
    XJAutoLock lock(m_Lock);
    if (type == 0) {
        return m_TypeName0.c_str();
    }
    return m_TypeNames[HighestBit(type)].c_str();
}

const char* XJLogFile::GetLevelName(unsigned level)
{
    switch (level) {
    case XJLOG_EMERGENCY:
        return "Emergency";
    case XJLOG_CRITICAL:
        return "Critical ";
    case XJLOG_ERROR:
        return "Error    ";
    case XJLOG_WARNING:
        return "Warning  ";
    case XJLOG_NOTICE:
        return "Notice   ";
    case XJLOG_TRACE:
        return "Trace    ";
    case XJLOG_DATA:
        return "Data     ";
    default:
        return "         ";
    }
}

void XJLogFile::GetSettings(int& logTypes, int& logLevels, XJStringA& pattern, XJStringA& fileName, bool& flush,
                            bool& append, int& splitSizeKB)
{
    XJAutoLock lock(m_Lock);
    logTypes = int(m_LogTypes.load());
    logLevels = int(m_LogLevels.load());
    pattern = m_Pattern;
    fileName = m_FileName;
    flush = m_Flush;
    append = m_Append;
    splitSizeKB = int(m_SplitSize / 1024);
}

// ---------------------------------------------------------------------------
// XJLogFileList
//
// Lines are written under the shared lock, so that threads logging through
// one list reach its files side by side; changing the list takes the lock
// exclusively and so waits until no line is being written through it.

XJLogFileList::XJLogFileList() : m_Valid(true) {}

XJLogFileList::XJLogFileList(XJLogFile* file) : m_Valid(true)
{
    AddLogFile(file);
}

XJLogFileList::XJLogFileList(const XJLogFileList& other) : m_Valid(true)
{
    const std::vector<XJLogFile*> files = other.Snapshot();
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    for (XJLogFile* file : files) {
        AddLogFileLocked(file);
    }
}

XJLogFileList& XJLogFileList::operator=(const XJLogFileList& other)
{
    if (this == &other) {
        return *this;
    }
    const std::vector<XJLogFile*> files = other.Snapshot();
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return *this;
    }
    CloseAllLocked(false);
    for (XJLogFile* file : files) {
        AddLogFileLocked(file);
    }
    return *this;
}

XJLogFileList::~XJLogFileList()
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    CloseAllLocked(false);
    m_Valid = false;
}

// The list's files, read under its own lock only, so that two lists never
// hold each other's locks.
std::vector<XJLogFile*> XJLogFileList::Snapshot() const
{
    std::vector<XJLogFile*> files;
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return files;
    }
    files.reserve(m_Entries.size());
    for (const Entry& entry : m_Entries) {
        files.push_back(entry.file);
    }
    return files;
}

int XJLogFileList::AddLogFileLocked(XJLogFile* file)
{
    if (!file) {
        return -1;
    }
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i].file == file) {
            ++m_Entries[i].refCount;
            return int(i);
        }
    }
    m_Entries.push_back(Entry{file, 1, false});
    return int(m_Entries.size() - 1);
}

void XJLogFileList::RemoveLogFileLocked(XJLogFile* file)
{
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i].file == file) {
            if (--m_Entries[i].refCount <= 0) {
                m_Entries.erase(m_Entries.begin() + long(i));
            }
            return;
        }
    }
}

bool XJLogFileList::CloseAllLocked(bool deleteFiles)
{
    bool ok = true;
    while (!m_Entries.empty()) {
        const Entry entry = m_Entries.back();
        m_Entries.pop_back();
        if (entry.owned) {
            if (!entry.file->Close(deleteFiles)) {
                ok = false;
            }
            delete entry.file;
        }
    }
    return ok;
}

int XJLogFileList::AddLogFile(XJLogFile* file)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    return m_Valid ? AddLogFileLocked(file) : -1;
}

void XJLogFileList::AddLogFiles(const XJLogFileList& other)
{
    const std::vector<XJLogFile*> files = other.Snapshot();
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return;
    }
    for (XJLogFile* file : files) {
        AddLogFileLocked(file);
    }
}

int XJLogFileList::FindOrAddLogFile(XJLogFile* file)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid || !file) {
        return -1;
    }
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i].file == file) {
            return int(i);
        }
    }
    return AddLogFileLocked(file);
}

void XJLogFileList::RemoveLogFile(XJLogFile* file)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (m_Valid) {
        RemoveLogFileLocked(file);
    }
}

void XJLogFileList::RemoveLogFiles(const XJLogFileList& other)
{
    if (&other == this) {
        return;
    }
    const std::vector<XJLogFile*> files = other.Snapshot();
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return;
    }
    for (XJLogFile* file : files) {
        RemoveLogFileLocked(file);
    }
}

void XJLogFileList::RemoveAll()
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return;
    }
    while (!m_Entries.empty()) {
        RemoveLogFileLocked(m_Entries.back().file);
    }
}

XJLogFile* XJLogFileList::CreateLogFile()
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return nullptr;
    }
    XJLogFile* file = new XJLogFile();
    m_Entries.push_back(Entry{file, 1, true});
    return file;
}

bool XJLogFileList::CloseAll(bool deleteFiles)
{
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    return CloseAllLocked(deleteFiles);
}

XJLogFile* XJLogFileList::GetLogFile(int index) const
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid || index < 0 || index >= int(m_Entries.size())) {
        return nullptr;
    }
    return m_Entries[size_t(index)].file;
}

int XJLogFileList::GetCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return m_Valid ? int(m_Entries.size()) : 0;
}

bool XJLogFileList::IsLogging(unsigned type, unsigned level) const
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    for (const Entry& entry : m_Entries) {
        if (entry.file->IsLogging(type, level)) {
            return true;
        }
    }
    return false;
}

bool XJLogFileList::IsAnyOpen() const
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    for (const Entry& entry : m_Entries) {
        if (entry.file->IsOpen()) {
            return true;
        }
    }
    return false;
}

bool XJLogFileList::Log(unsigned type, unsigned level, const char* location, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = LogV(type, level, location, format, args);
    va_end(args);
    return ok;
}

bool XJLogFileList::LogV(unsigned type, unsigned level, const char* location, const char* format, va_list args)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    bool ok = true;
    for (const Entry& entry : m_Entries) {
        if (!entry.file->IsLogging(type, level)) {
            ok = false;
            continue;
        }
        va_list copy;
        va_copy(copy, args);
        if (!entry.file->LogV(type, level, location, format, copy)) {
            ok = false;
        }
        va_end(copy);
    }
    return ok;
}

bool XJLogFileList::Log(unsigned type, unsigned level, const char* location, const XJStringA& text)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    bool ok = true;
    for (const Entry& entry : m_Entries) {
        if (!entry.file->Log(type, level, location, text)) {
            ok = false;
        }
    }
    return ok;
}

bool XJLogFileList::LogData(unsigned type, unsigned level, const char* location, const char* tag, int count,
                            const void* data)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    bool ok = true;
    for (const Entry& entry : m_Entries) {
        if (!entry.file->LogData(type, level, location, tag, count, data)) {
            ok = false;
        }
    }
    return ok;
}

bool XJLogFileList::LogData(unsigned type, unsigned level, const char* location, const XJStringA& tag, int count,
                            const void* data)
{
    return LogData(type, level, location, tag.c_str(), count, data);
}

bool XJLogFileList::SetLogTypeName(unsigned typeMask, const char* name)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    bool ok = true;
    for (const Entry& entry : m_Entries) {
        if (!entry.file->SetLogTypeName(typeMask, name)) {
            ok = false;
        }
    }
    return ok;
}

bool XJLogFileList::Flush()
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return false;
    }
    bool ok = true;
    for (const Entry& entry : m_Entries) {
        if (!entry.file->Flush()) {
            ok = false;
        }
    }
    return ok;
}

void XJLogFileList::SetLogTypeNames(const char** names, unsigned count)
{
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    if (!m_Valid) {
        return;
    }
    for (const Entry& entry : m_Entries) {
        entry.file->SetLogTypeNames(names, count);
    }
}

// ---------------------------------------------------------------------------

const char* BoolToText(bool value)
{
    return value ? "true" : "false";
}

void LogParamApplied(XJLogFileList& list, const XJStringA& location, const XJStringA& prefix, const char* name,
                     const char* suffix)
{
    if (!list.IsLogging(XJLOGTYPE_MIDDLE, XJLOG_TRACE)) {
        return;
    }
    XJStringA text = prefix;
    text += name;  // null appends nothing
    text += suffix;
    list.Log(XJLOGTYPE_MIDDLE, XJLOG_TRACE, location.c_str(), text);
}

void LogParamApplied(XJLogFileList& list, const XJStringA& location, const XJStringA& prefix, const XJStringA& name,
                     const char* suffix)
{
    LogParamApplied(list, location, prefix, name.c_str(), suffix);
}

void LogParamApplied(XJLogFileList* list, const XJStringA& location, const XJStringA& prefix, const char* name,
                     const char* suffix)
{
    if (list) {
        LogParamApplied(*list, location, prefix, name, suffix);
    }
}

void LogParamApplied(XJLogFileList* list, const XJStringA& location, const XJStringA& prefix, const XJStringA& name,
                     const char* suffix)
{
    if (list) {
        LogParamApplied(*list, location, prefix, name.c_str(), suffix);
    }
}
