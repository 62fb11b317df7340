#include "Base/DriverUtil.h"

#include "Base/XJFormat.h"
#include "Base/XJStringFormat.h"
#include "Base/XJTextUtil.h"
#include "Platform/PlatformDevices.h"
#include "Platform/PlatformLock.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

namespace {

bool IsSpaceChar(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// strtol with a 32-bit long: out-of-range values saturate.
int32 StrToL32(const char* text, char** end, int base)
{
    const long long v = XJFormat::StrToLL(text, end, base);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32>(v);
}

// strtoul with a 32-bit unsigned long: the magnitude saturates, a minus sign
// negates modulo 2^32.
uint32 StrToUL32(const char* text, char** end, int base)
{
    const int savedErrno = errno;
    errno = 0;
    const unsigned long long v = XJFormat::StrToULL(text, end, base);
    const bool overflow = errno == ERANGE;
    errno = savedErrno;
    const char* s = text;
    while (IsSpaceChar(*s))
        ++s;
    const bool negative = *s == '-';
    const unsigned long long magnitude = negative ? 0ULL - v : v;
    if (overflow || magnitude > 0xFFFFFFFFULL)
        return 0xFFFFFFFFu;
    const uint32 m = static_cast<uint32>(magnitude);
    return negative ? 0u - m : m;
}

}  // namespace

double ReadDoubleValue(const double*& cursor)
{
    if (!cursor)
        return 0.0;
    double v;
    std::memcpy(&v, cursor, sizeof(v));
    ++cursor;
    return v;
}

uint32 ReadUInt32Value(const uint32_t*& cursor)
{
    if (!cursor)
        return 0;
    uint32 v;
    std::memcpy(&v, cursor, sizeof(v));
    ++cursor;
    return v;
}

void WriteDoubleValue(double*& cursor, double value)
{
    if (!cursor)
        return;
    std::memcpy(cursor, &value, sizeof(value));
    ++cursor;
}

void WriteInt32Value(int32_t*& cursor, int32 value)
{
    if (!cursor)
        return;
    std::memcpy(cursor, &value, sizeof(value));
    ++cursor;
}

namespace {

char* AppendBytes(XJBinaryBuffer& buffer, const void* data, int count)
{
    const int old = buffer.GetLength();
    char* at = buffer.GetAppendBuffer(count);
    std::memset(at, 0, static_cast<size_t>(count));
    std::memcpy(at, data, static_cast<size_t>(count));
    buffer.SetLength(old + count);
    return at;
}

// Room in the buffer's storage, without its terminator slot.
bool FitsStorage(const XJBinaryBuffer& buffer, int offset, int count)
{
    const long long room = buffer.GetAllocLength() > 0 ? buffer.GetAllocLength() - 1 : 0;
    return offset >= 0 && count >= 0 && static_cast<long long>(offset) + count <= room;
}

}  // namespace

char* AppendDouble(XJBinaryBuffer& buffer, double value)
{
    return AppendBytes(buffer, &value, sizeof(value));
}

char* AppendInt32(XJBinaryBuffer& buffer, int32 value)
{
    return AppendBytes(buffer, &value, sizeof(value));
}

void PutBytes(XJBinaryBuffer& buffer, int& offset, const void* data, int count)
{
    if (count <= 0 || !data || !FitsStorage(buffer, offset, count))
        return;
    std::memcpy(buffer.GetBuffer() + offset, data, static_cast<size_t>(count));
    offset += count;
}

void PutByte(XJBinaryBuffer& buffer, int& offset, uint8 value)
{
    PutBytes(buffer, offset, &value, 1);
}

void PutWord(XJBinaryBuffer& buffer, int& offset, uint16 value, bool bigEndian)
{
    const uint8 hi = static_cast<uint8>(value >> 8), lo = static_cast<uint8>(value & 0xFF);
    const uint8 bytes[2] = {bigEndian ? hi : lo, bigEndian ? lo : hi};
    PutBytes(buffer, offset, bytes, 2);
}

float BitsToFloat(uint32 bits, float* out)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    if (out)
        *out = f;
    return f;
}

size_t TakeEvenBytes(char* buffer, size_t length)
{
    if (!buffer)
        return 0;
    const size_t half = length / 2;
    for (size_t i = 0; i < half; ++i)
        buffer[i] = buffer[2 * i];
    return half;
}

bool ParseDecimalInt(const char*& cursor, int32& value)
{
    if (!cursor)
        return false;
    char* end = nullptr;
    const int32 v = StrToL32(cursor, &end, 10);
    if (end == cursor)
        return false;
    value = v;
    cursor = end;
    return true;
}

bool ParseHexInt(const char*& cursor, int32& value)
{
    if (!cursor)
        return false;
    char* end = nullptr;
    const int32 v = StrToL32(cursor, &end, 16);
    if (end == cursor)
        return false;
    value = v;
    cursor = end;
    return true;
}

bool ParseHexUInt(const char*& cursor, uint32& value)
{
    if (!cursor)
        return false;
    char* end = nullptr;
    const uint32 v = StrToUL32(cursor, &end, 16);
    if (end == cursor)
        return false;
    value = v;
    cursor = end;
    return true;
}

bool ParseBinaryInt(const char*& cursor, uint32& value)
{
    if (!cursor)
        return false;
    char* end = nullptr;
    // All 32 bits are readable; a 32-bit strtol would stop at 0x7FFFFFFF.
    long long v = XJFormat::StrToLL(cursor, &end, 2);
    if (end == cursor)
        return false;
    if (v > static_cast<long long>(UINT32_MAX))
        v = UINT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    value = static_cast<uint32>(v);
    cursor = end;
    return true;
}

bool ParseHexField(const char*& cursor, int width, uint32& value)
{
    if (!cursor || width < 1 || width > 8)
        return false;
    // The field may be cut short by the end of the text.
    char field[9];
    int n = 0;
    while (n < width && cursor[n]) {
        field[n] = cursor[n];
        ++n;
    }
    field[n] = 0;
    char* end = nullptr;
    const uint32 v = StrToUL32(field, &end, 16);
    if (end == field)
        return false;
    value = v;
    cursor += end - field;
    return true;
}

bool ParseNextDecimalInt(const char*& cursor, int32& value)
{
    if (!cursor)
        return false;
    while (*cursor && !std::isdigit(static_cast<unsigned char>(*cursor)))
        ++cursor;
    if (!*cursor)
        return false;
    return ParseDecimalInt(cursor, value);
}

bool ParseDouble(const char*& cursor, double& value)
{
    if (!cursor)
        return false;
    const char* p = cursor;
    while (IsSpaceChar(*p))
        ++p;
    if (std::strncmp(p, "inf", 3) == 0) {
        value = std::numeric_limits<double>::infinity();
        cursor = p + 3;
        return true;
    }
    char* end = nullptr;
    const double v = XJFormat::StrToD(p, &end);
    if (end == p)
        return false;
    value = v;
    cursor = end;
    return true;
}

void SkipWhitespace(const char*& cursor)
{
    if (!cursor)
        return;
    while (IsSpaceChar(*cursor))
        ++cursor;
}

bool GetNextLine(const char* text, int length, const char*& cursor)
{
    if (!text)
        return false;
    const char* end = text + (length > 0 ? length : 0);
    if (!cursor) {
        cursor = text;
    } else if (cursor < text || cursor >= end) {
        cursor = nullptr;
    } else {
        // Only within the given length: the text need not be terminated.
        const void* nl = std::memchr(cursor, '\n', static_cast<size_t>(end - cursor));
        cursor = nl ? static_cast<const char*>(nl) + 1 : nullptr;
    }
    return cursor && cursor >= text && cursor < end;
}

bool GetNextLine(const XJStringA& text, const char*& cursor)
{
    return GetNextLine(text.c_str(), text.GetLength(), cursor);
}

bool GetNextLine(const XJBinaryBuffer& text, const char*& cursor)
{
    return GetNextLine(text.c_str(), text.GetLength(), cursor);
}

const char* NextLineStart(const char* text)
{
    if (!text)
        return nullptr;
    const char* nl = std::strchr(text, '\n');
    return nl ? nl + 1 : text + std::strlen(text);
}

XJStringA ExtractToken(const char*& cursor, const char* delimiter)
{
    if (!cursor || !delimiter)
        return XJStringA();
    const char* hit = *delimiter ? std::strstr(cursor, delimiter) : nullptr;
    if (!hit) {
        XJStringA token(cursor);
        cursor += std::strlen(cursor);
        return token;
    }
    XJStringA token(cursor, static_cast<int>(hit - cursor));
    cursor = hit + std::strlen(delimiter);
    return token;
}

void SkipToken(const char*& cursor, const char* delimiter)
{
    if (!cursor || !delimiter)
        return;
    const char* hit = *delimiter ? std::strstr(cursor, delimiter) : nullptr;
    cursor = hit ? hit + std::strlen(delimiter) : cursor + std::strlen(cursor);
}

bool SplitKeyValue(const char* text, XJStringA& key, XJStringA& value, const char* separator)
{
    if (!text) {
        key.Empty();
        value.TrimLeft();
        value.TrimRight();
        return false;
    }
    const char* nl = std::strchr(text, '\n');
    const XJStringA line(text, nl ? static_cast<int>(nl - text) + 1 : static_cast<int>(std::strlen(text)));
    const int at = (separator && *separator) ? line.Find(separator) : -1;
    if (at >= 0) {
        key = line.Left(at);
        value = line.Mid(at + static_cast<int>(std::strlen(separator)));
    } else {
        key = line;
    }
    key.TrimLeft();
    key.TrimRight();
    value.TrimLeft();
    value.TrimRight();
    return !key.IsEmpty();
}

std::vector<XJStringA> SplitLines(const char* text)
{
    std::vector<XJStringA> lines;
    SplitString(text, lines, "\n");
    for (XJStringA& line : lines) {
        if (line.GetLength() > 0 && line[line.GetLength() - 1] == '\r')
            line.SetLength(line.GetLength() - 1);
    }
    return lines;
}

XJStringA& AppendLine(XJStringA& text, const XJStringA& line)
{
    if (!text.IsEmpty() && !line.IsEmpty())
        text += "\r\n";
    text += line;
    return text;
}

XJStringA& IndentLines(XJStringA& text, const XJStringA& prefix)
{
    XJStringA result(prefix);
    const int n = text.GetLength();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            result.Append(text.c_str() + start, i + 1 - start);
            result += prefix;
            start = i + 1;
        }
    }
    result.Append(text.c_str() + start, n - start);
    const int p = prefix.GetLength();
    if (p > 0 && result.GetLength() > p && result[result.GetLength() - p - 1] == '\n' &&
        std::memcmp(result.c_str() + result.GetLength() - p, prefix.c_str(), static_cast<size_t>(p)) == 0)
        result.SetLength(result.GetLength() - p);
    text = std::move(result);
    return text;
}

int GetComPorts(std::vector<XJStringA>* names, std::vector<XJStringA>* descriptions)
{
    if (names)
        names->clear();
    if (descriptions)
        descriptions->clear();
    const std::vector<Platform::SerialPortInfo> ports = Platform::ListSerialPorts();
    for (const Platform::SerialPortInfo& port : ports) {
        if (names)
            names->emplace_back(port.devicePath.c_str(), static_cast<int>(port.devicePath.size()));
        if (descriptions)
            descriptions->emplace_back(port.description.c_str(), static_cast<int>(port.description.size()));
    }
    return static_cast<int>(ports.size());
}

namespace {

struct DeviceClassEntry {
    GUID guid;
    XJStringA devicePrefix;  // empty for USB
    uint16 vendorId;
    uint16 productId;
    int interfaceNumber;
};

XJCriticalSection& DeviceClassLock()
{
    static XJCriticalSection lock;
    return lock;
}

std::vector<DeviceClassEntry>& DeviceClasses()
{
    static std::vector<DeviceClassEntry> classes;
    return classes;
}

}  // namespace

bool RegisterCharDeviceClass(const GUID& interfaceClass, const char* devicePrefix)
{
    if (!devicePrefix || !*devicePrefix || std::strchr(devicePrefix, '/'))
        return false;
    std::lock_guard<XJCriticalSection> lock(DeviceClassLock());
    DeviceClasses().push_back({interfaceClass, XJStringA(devicePrefix), 0, 0, -1});
    return true;
}

bool RegisterUsbInterfaceClass(const GUID& interfaceClass, uint16 vendorId, uint16 productId, int interfaceNumber)
{
    std::lock_guard<XJCriticalSection> lock(DeviceClassLock());
    DeviceClasses().push_back(
        {interfaceClass, XJStringA(), vendorId, productId, interfaceNumber < 0 ? -1 : interfaceNumber});
    return true;
}

bool RegisterUsbInterfaceClassOnce(const char* guidText, uint16 vendorId, uint16 productId)
{
    GUID guid{};
    if (!guidText || !StringToGuid(guidText, guid)) {
        return false;
    }
    static std::mutex lock;
    static std::set<std::tuple<std::string, uint16, uint16>> registered;
    std::lock_guard<std::mutex> guard(lock);
    if (registered.insert(std::make_tuple(std::string(guidText), vendorId, productId)).second) {
        RegisterUsbInterfaceClass(guid, vendorId, productId, 0);
    }
    return true;
}

bool UnregisterDeviceInterfaceClass(const GUID& interfaceClass)
{
    std::lock_guard<XJCriticalSection> lock(DeviceClassLock());
    std::vector<DeviceClassEntry>& classes = DeviceClasses();
    const size_t before = classes.size();
    for (size_t i = classes.size(); i-- > 0;) {
        if (classes[i].guid == interfaceClass)
            classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return classes.size() != before;
}

int GetDeviceInterfacePaths(std::vector<XJStringA>* paths, const GUID* interfaceClass)
{
    if (paths)
        paths->clear();
    if (!interfaceClass)
        return 0;
    std::vector<DeviceClassEntry> matches;
    {
        std::lock_guard<XJCriticalSection> lock(DeviceClassLock());
        for (const DeviceClassEntry& e : DeviceClasses()) {
            if (e.guid == *interfaceClass)
                matches.push_back(e);
        }
    }
    std::vector<std::string> found;
    for (const DeviceClassEntry& e : matches) {
        if (!e.devicePrefix.IsEmpty()) {
            for (std::string& p : Platform::ListNumberedCharDevices(e.devicePrefix.c_str()))
                found.push_back(std::move(p));
        } else {
            for (Platform::UsbInterfaceInfo& u :
                 Platform::ListUsbInterfaces(e.vendorId, e.productId, e.interfaceNumber))
                found.push_back(std::move(u.path));
        }
    }
    if (paths) {
        for (const std::string& p : found)
            paths->emplace_back(p.c_str(), static_cast<int>(p.size()));
    }
    return static_cast<int>(found.size());
}

int GetMinTimerPeriod()
{
    uint32 minMs = 0, maxMs = 0;
    if (!Platform::GetTimerPeriodRange(minMs, maxMs))
        return -1;
    return static_cast<int>(minMs);
}

int GetStopBitCount(int stopBitsCode)
{
    switch (stopBitsCode) {
    case 0:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

int RoundUpToEven(int value)
{
    return value + (value & 1);
}

uint32 NextPowerOfTwo(uint32 value)
{
    if (value == 0 || value > 0x80000000u)
        return 0;
    uint32 p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

uint32 SetMaskBit(uint32& mask, unsigned bit, bool set)
{
    const uint32 b = 1u << (bit % 32);
    mask = set ? (mask | b) : (mask & ~b);
    return mask;
}

double ShiftToDouble(uint64 raw, int8 shift)
{
    if (shift < 0) {
        const unsigned n = static_cast<unsigned>(-static_cast<int>(shift)) % 64;
        return static_cast<double>(raw >> n);
    }
    return static_cast<double>(raw << (static_cast<unsigned>(shift) % 64));
}

uint16 MakeNameIndex(uint32 value, uint32 first)
{
    return static_cast<uint16>(value - first + 1);
}

uint16 NoNameIndex()
{
    return 0xFFFF;
}

void ByteToHex(char* out, uint8 value)
{
    if (!out)
        return;
    static const char digits[] = "0123456789ABCDEF";
    out[0] = digits[value >> 4];
    out[1] = digits[value & 0x0F];
}

XJStringA FormatSignedHex(double value)
{
    const double magnitude = std::fabs(value);
    // NaN has no integer value to print.
    if (std::isnan(value) || magnitude > 4294967295.0)
        return XJStringA();
    XJStringA text;
    text.Format("%c%06X", value < 0 ? '-' : '+', static_cast<unsigned>(static_cast<uint32>(magnitude)));
    return text;
}

XJStringA DoubleToString(double value)
{
    char buffer[512];
    const int n = DoubleToText(value, buffer, XJDoubleText_Auto, false, nullptr, 0, 0);
    return XJStringA(buffer, n);
}
