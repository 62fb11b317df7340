/*
 * Converts a configuration parameter between the little-endian bytes held in Value and the text a
 * user reads or types. FormatValue and ParseValue are the two directions: both pick the element
 * width from Datatype, walk the bytes element by element and go through the same little-endian
 * helpers, so a change to one type's form has to be made on both sides. SetTypeAndLimits has to
 * come first, since it sets the Datatype and NoOfBytes that the other methods work from.
 */
#include "Src/Sensors/Bus/ConfigParameter.h"

#include "Base/XJStringFormat.h"
#include "Src/Sensors/Bus/Blocks/Block.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>

namespace {

// The order matters beyond the names: the first six codes index kRanges in ParseValue, and kBusBit
// is the upper bound every method tests for a known type.
enum BusTypeCode : uint8 {
    kBusUint8 = 0,
    kBusInt8 = 1,
    kBusUint16 = 2,
    kBusInt16 = 3,
    kBusUint32 = 4,
    kBusInt32 = 5,
    kBusUint64 = 6,
    kBusInt64 = 7,
    kBusFloat = 8,
    kBusDouble = 9,
    kBusChar = 10,
    kBusBit = 11,
};

// The first byte is the lowest: 34h 12h gives 1234h. Each byte is widened before the shift, as a
// shift by 32 or more would overflow an int. The width may be 8 at most.
uint64 ConfigReadLittleEndian(const uint8* p, size_t width)
{
    uint64 v = 0;
    for (size_t k = 0; k < width; ++k) {
        v |= uint64(p[k]) << (8 * k);
    }
    return v;
}

void ConfigWriteLittleEndian(uint8* p, size_t width, uint64 v)
{
    for (size_t k = 0; k < width; ++k) {
        p[k] = uint8(v >> (8 * k));
    }
}

// Expects the bits above the width to be zero and a width of at least 1. For one byte, FFh ^ 80h =
// 7Fh, less 80h gives -1; 7Fh ^ 80h = FFh, less 80h gives 127 again.
int64 ConfigSignExtend(uint64 v, size_t width)
{
    const unsigned bits = unsigned(width * 8);
    if (bits >= 64) {
        return int64(v);
    }
    const uint64 sign = uint64(1) << (bits - 1);
    return int64((v ^ sign) - sign);
}

// One part of a value text, converted whole.
bool ConfigParseSigned(const std::string& part, int64& out)
{
    if (part.empty()) {
        return false;
    }
    char* end = nullptr;
    // The conversion sets errno on overflow but does not clear it on success, so an ERANGE left
    // from earlier would refuse a good number.
    errno = 0;
    out = XJFormat::StrToLL(part.c_str(), &end, 10);
    // The end pointer must have moved and must stand on the terminator: "12a" stops at the a and
    // is refused.
    return end && *end == '\0' && end != part.c_str() && errno != ERANGE;
}

bool ConfigParseUnsigned64(const std::string& part, uint64& out)
{
    // strtoull would take "-1" as the largest number.
    if (part.empty() || part.find('-') != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    out = XJFormat::StrToULL(part.c_str(), &end, 10);
    return end && *end == '\0' && end != part.c_str() && errno != ERANGE;
}

// The whole part must be a number: "1.5x" stops at the x and is refused. The range of a float is
// checked by the caller.
bool ConfigParseDouble(const std::string& part, double& out)
{
    if (part.empty()) {
        return false;
    }
    char* end = nullptr;
    out = XJFormat::StrToD(part.c_str(), &end);
    return end && *end == '\0' && end != part.c_str();
}

// Takes a byte as decimal or as 0x hex, the form FormatValue writes: "0x1f" and "31" both give 31,
// "256" is refused.
bool ConfigParseBit(const std::string& part, uint64& out)
{
    // A bare "0x" is too short to count as hex; it is then read as decimal, stops at the x and
    // fails.
    const bool hex = part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X');
    const std::string digits = hex ? part.substr(2) : part;
    if (digits.empty() || digits[0] == '-' || digits[0] == '+') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = XJFormat::StrToULL(digits.c_str(), &end, hex ? 16 : 10);
    if (!end || *end != '\0' || end == digits.c_str() || errno == ERANGE || v > 255) {
        return false;
    }
    out = v;
    return true;
}

// Every blank separates, so two in a row yield an empty part, which the parsers refuse. An empty
// text yields one empty part, not none.
std::vector<std::string> ConfigSplitAtBlanks(const XJStringA& text)
{
    std::vector<std::string> parts;
    std::string current;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetAt(i);
        if (c == ' ') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

}  // namespace

int32 ConfigParameter::ValueCount() const
{
    return NoOfBytes / Block::DataTypeSize(Datatype);
}

XJStringA ConfigParameter::FormatValue() const
{
    // Value may hold fewer bytes than NoOfBytes announces, none at all before a value was stored;
    // the smaller size keeps the reads inside the vector.
    const size_t available = std::min(Value.size(), size_t(NoOfBytes));
    if (Datatype == kBusChar) {
        size_t n = 0;
        while (n < available && Value[n] != 0) {
            ++n;
        }
        return XJStringA(reinterpret_cast<const char*>(Value.data()), int(n));
    }
    if (Datatype > kBusBit) {
        return XJStringA();
    }
    const size_t width = Block::DataTypeSize(Datatype);
    XJStringA text;
    // Only whole elements are shown: with 5 bytes available and a width of 2, the loop stops after
    // two values.
    for (size_t at = 0; at + width <= available; at += width) {
        if (at > 0) {
            text += " ";
        }
        const uint64 raw = ConfigReadLittleEndian(Value.data() + at, width);
        switch (Datatype) {
        case kBusUint8:
        case kBusUint16:
        case kBusUint32:
            text.FormatAppend("%u", unsigned(raw));
            break;
        case kBusInt8:
        case kBusInt16:
        case kBusInt32:
            text.FormatAppend("%d", int(ConfigSignExtend(raw, width)));
            break;
        case kBusUint64:
            text.FormatAppend("%" PRIu64, uint64_t(raw));
            break;
        case kBusInt64:
            text.FormatAppend("%" PRId64, int64_t(raw));
            break;
        case kBusFloat: {
            float f = 0.0f;
            const uint32 bits = uint32(raw);
            std::memcpy(&f, &bits, sizeof f);
            text.FormatAppend("%.7g", double(f));
            break;
        }
        case kBusDouble: {
            double d = 0.0;
            std::memcpy(&d, &raw, sizeof d);
            text.FormatAppend("%.15g", d);
            break;
        }
        default:
            text.FormatAppend("0x%02x", unsigned(raw));
            break;
        }
    }
    return text;
}

bool ConfigParameter::ParseValue(const XJStringA& text)
{
    if (Datatype == kBusChar) {
        // A text of exactly NoOfBytes characters fits and leaves no terminating zero; FormatValue
        // therefore ends at the size as well as at a zero byte.
        if (text.GetLength() > NoOfBytes) {
            return false;
        }
        Value.assign(NoOfBytes, uint8(0));
        // A parameter of no bytes has no storage to copy to (nor anything to copy).
        if (!text.IsEmpty()) {
            std::memcpy(Value.data(), text.c_str(), size_t(text.GetLength()));
        }
        return true;
    }
    if (Datatype > kBusBit) {
        return false;
    }
    const size_t width = Block::DataTypeSize(Datatype);
    const std::vector<std::string> parts = ConfigSplitAtBlanks(text);
    // The number of values must match exactly; missing ones are not filled up and surplus ones not
    // ignored.
    if (parts.size() != size_t(NoOfBytes) / width) {
        return false;
    }
    struct ConfigIntegerRange {
        int64 min;
        int64 max;
    };
    // Collected apart from Value, so that a bad part in the middle leaves the old value whole.
    std::vector<uint8> parsed(parts.size() * width, uint8(0));
    for (size_t k = 0; k < parts.size(); ++k) {
        uint8* dest = parsed.data() + k * width;
        const std::string& part = parts[k];
        switch (Datatype) {
        case kBusUint8:
        case kBusInt8:
        case kBusUint16:
        case kBusInt16:
        case kBusUint32:
        case kBusInt32: {
            static const ConfigIntegerRange kRanges[] = {
                {0, 255}, {-128, 127}, {0, 65535}, {-32768, 32767}, {0, 4294967295LL}, {-2147483648LL, 2147483647LL},
            };
            int64 v = 0;
            // Datatype serves as the index here, which holds only for the codes 0 to 5 that these
            // case labels let in.
            if (!ConfigParseSigned(part, v) || v < kRanges[Datatype].min || v > kRanges[Datatype].max) {
                return false;
            }
            // Negative numbers are stored as two's complement cut to the width: -2 as a two-byte
            // value becomes FEh FFh.
            ConfigWriteLittleEndian(dest, width, uint64(v));
            break;
        }
        case kBusInt64: {
            int64 v = 0;
            if (!ConfigParseSigned(part, v)) {
                return false;
            }
            ConfigWriteLittleEndian(dest, width, uint64(v));
            break;
        }
        case kBusUint64: {
            uint64 v = 0;
            if (!ConfigParseUnsigned64(part, v)) {
                return false;
            }
            ConfigWriteLittleEndian(dest, width, v);
            break;
        }
        case kBusFloat: {
            double v = 0.0;
            // Written as a negated range test so that NaN, which fails every comparison, is
            // refused too. The limits are those of a finite float and keep the narrowing below
            // defined.
            if (!ConfigParseDouble(part, v) || !(v >= -3.4028234663852886e38 && v <= 3.4028234663852886e38)) {
                return false;
            }
            const float f = float(v);
            uint32 bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            ConfigWriteLittleEndian(dest, width, bits);
            break;
        }
        case kBusDouble: {
            double v = 0.0;
            if (!ConfigParseDouble(part, v)) {
                return false;
            }
            uint64 bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            ConfigWriteLittleEndian(dest, width, bits);
            break;
        }
        default: {
            uint64 v = 0;
            if (!ConfigParseBit(part, v)) {
                return false;
            }
            dest[0] = uint8(v);
            break;
        }
        }
    }
    Value = parsed;
    return true;
}

void ConfigParameter::SetTypeAndLimits(uint8 datatype, const XJStringA& min, const XJStringA& max, int32 count)
{
    Datatype = datatype;
    Min = min;
    Max = max;
    // A type beyond kBusBit has no known element size, so count is taken as the number of bytes.
    const int32 bytes = datatype <= kBusBit ? count * Block::DataTypeSize(datatype) : count;
    // Clamped before the narrowing: 300 bytes become 255, where a plain cast would leave 44.
    NoOfBytes = uint8(std::max(0, std::min(bytes, 255)));
}

XJStringA ConfigParameter::DescriptionLine(int32 nameWidth) const
{
    // Units are UTF-8 ("\xC2\xB5m"): their column is padded by characters, not bytes.
    XJStringA unit = Unit;
    int32 characters = 0;
    for (int i = 0; i < unit.GetLength(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. The unit
        // "\xC2\xB5m" has three bytes but two characters and gets four blanks; a unit of six or
        // more characters stays as it is.
        characters += (static_cast<unsigned char>(unit.GetAt(i)) & 0xC0) != 0x80 ? 1 : 0;
    }
    for (; characters < 6; ++characters) {
        unit += " ";
    }
    return XJStringA::FormatS("%5d\t%-*s\t%s\t%-7s\t%15s\t%15s\t%d", int(ParameterID), int(nameWidth),
                              ParameterName.c_str(), unit.c_str(), Block::DataTypeName(Datatype), Min.c_str(),
                              Max.c_str(), int(ValueCount()));
}
