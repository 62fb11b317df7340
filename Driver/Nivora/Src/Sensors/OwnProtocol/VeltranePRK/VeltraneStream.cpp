/*
 * Converts the byte stream of the rangefinders, text lines or binary frames, into records of one
 * common form, and reads such records back. A record is a tag byte with four value bytes, and a
 * frame is one or more records closed by kFrameEnd. Convert4454 and Convert442x cut the input into
 * lines or frames, determine the kind of each and append either a frame or the unchanged bytes to
 * the output. Nothing is remembered between calls: restStart names the first byte not yet used,
 * and the bytes from there on have to come again in front of the next block. CheckFrameStart and
 * RecordFramesAt find frames in the converted data before ReadRawValue or ConvertRecordFrames
 * takes values from them.
 */
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include "Base/DriverUtil.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace VeltraneStream {

namespace {

// The place in this list is the index that TerminationString takes, so the order must stay. The
// first entry also serves for indices outside the list.
const char* const kTerminators[] = {"\r\n", "\r", "\n", "\x02", "\x03", "\t", " ", ",", ":", ";"};

// Numbers are short: a copy with a terminator keeps the parsers inside the line.
constexpr int32 kNumberChars = 63;

// Copies from position up to the line's end, a zero byte or 63 characters, whichever comes first.
// A position at or behind the end gives an empty text, which the parsers then reject.
int32 CopyNumberText(const XJBinaryBuffer& line, int32 position, char (&text)[kNumberChars + 1])
{
    int32 n = 0;
    while (position + n < line.GetLength() && n < kNumberChars) {
        const char c = line.GetAt(position + n);
        if (c == '\0') {
            break;
        }
        text[n++] = c;
    }
    text[n] = '\0';
    return n;
}

// The four bytes are copied in the machine's own byte order. ReadRawValue and ConvertRecordFrames
// copy them back the same way, so no order is converted on either side.
void PutRecord(XJBinaryBuffer& out, uint8 tag, const void* four)
{
    char bytes[kBytesPerValue];
    bytes[0] = char(tag);
    std::memcpy(bytes + 1, four, 4);
    out.Append(bytes, kBytesPerValue);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    if (IsDigit(c)) {
        return c - '0';
    }
    // Setting bit 20h turns capitals into small letters: 'B' (42h) becomes 'b' (62h) and gives 11.
    // The result means something only for characters that IsHexDigit accepts.
    return (c | 0x20) - 'a' + 10;
}

// strtol: white space, a sign, for base 16 an optional "0x", digits.
bool ParseLong(const char* text, int base, long long& value, int32& used)
{
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The prefix is passed only when a hex digit follows. Otherwise "0x" reads as the number 0 and
    // the cursor stops at the "x".
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) {
        p += 2;
    }
    const char* digits = p;
    long long v = 0;
    while (base == 16 ? IsHexDigit(*p) : IsDigit(*p)) {
        // From 2^40 on further digits are passed but no longer added, so v stays below 2^44 and
        // cannot overflow. The characters still count in used, so the caller steps over the whole
        // number.
        if (v < (1LL << 40)) {
            v = v * base + (base == 16 ? HexValue(*p) : *p - '0');
        }
        ++p;
    }
    // Without a digit, value and used stay as the caller set them, even if a sign or white space
    // was passed.
    if (p == digits) {
        return false;
    }
    value = negative ? -v : v;
    used = int32(p - text);
    return true;
}

// A binary frame's length; 2 for an unknown content.
int32 BinaryFrameLength(int32 content)
{
    // Contents 0 to 3 give 2, 3, 3 and 4 bytes. The result is never 0, which the callers need
    // because they divide by it and step by it.
    const int32 n = BytesPerFrame4454(2, content);
    return n > 0 ? n : 2;
}

bool EndsWithCrLf(const XJBinaryBuffer& line)
{
    const int32 n = line.GetLength();
    return n >= 2 && line.GetAt(n - 2) == '\r' && line.GetAt(n - 1) == '\n';
}

}  // namespace

// An index outside the list gives CR LF, so the result is never null.
const char* TerminationString(int32 index)
{
    if (index < 0 || index >= int32(sizeof(kTerminators) / sizeof(kTerminators[0]))) {
        return kTerminators[0];
    }
    return kTerminators[index];
}

// The line includes its terminator, and position moves behind it. When no line end is found, line
// and position stay unchanged, so the same bytes can be searched again once more have arrived.
bool ExtractLine(XJBinaryBuffer& line, const uint8* data, int32& position, int32 end, const char* terminator)
{
    const int32 termLength = terminator ? int32(std::strlen(terminator)) : 0;
    static const char kWait[] = "wait...";
    for (int32 i = position; i < end; ++i) {
        int32 lineEnd = -1;
        // CR LF is tested before the given terminator. With "\r" as terminator both bytes
        // therefore stay in one line, unless the LF lies beyond end.
        if (i + 2 <= end && data[i] == '\r' && data[i + 1] == '\n') {
            lineEnd = i + 2;
        } else if (i + 7 <= end && data[i] == 'w' && std::memcmp(data + i, kWait, 7) == 0) {
            // This prompt needs no line end: it takes everything up to end into the line,
            // including any bytes before it.
            lineEnd = end;
        } else if (termLength > 0 && i + termLength <= end &&
                   std::memcmp(data + i, terminator, size_t(termLength)) == 0) {
            lineEnd = i + termLength;
        }
        if (lineEnd >= 0) {
            line.Assign(reinterpret_cast<const char*>(data + position), lineEnd - position);
            position = lineEnd;
            return true;
        }
    }
    return false;
}

void SkipWhiteSpace(const XJBinaryBuffer& line, int32& position)
{
    while (position < line.GetLength() && std::isspace(static_cast<unsigned char>(line.GetAt(position)))) {
        ++position;
    }
}

// Appends a record even when no number can be read, with 0.0 and an unmoved position, so that a
// frame keeps its count of values. A caller that does not want such a frame must cut the output
// back itself.
bool AppendDecimalValue(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position, uint8 tag)
{
    char text[kNumberChars + 1];
    CopyNumberText(line, position, text);
    const char* cursor = text;
    double value = 0.0;
    const bool read = ParseDouble(cursor, value);
    if (read) {
        position += int32(cursor - text);
    } else {
        value = 0.0;
    }
    AppendValue(out, value, tag);
    return read;
}

bool AppendHexValue(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position, int32 bits, uint8 tag)
{
    char text[kNumberChars + 1];
    CopyNumberText(line, position, text);
    long long raw = 0;
    int32 used = 0;
    const bool read = ParseLong(text, 16, raw, used);
    if (!read) {
        raw = 0;
    } else {
        position += used;
    }
    // Two's complement of the given width: with 28 bits, FFFFC18 is 268434456, at least 2^27, and
    // becomes -1000 after 2^28 is taken off. The signal is left unsigned, and the limits on bits
    // keep the shifts valid.
    if (tag != kTagSignal && bits > 0 && bits < 63 && raw >= (1LL << (bits - 1))) {
        raw -= 1LL << bits;
    }
    double value = double(raw);
    // Speed and distance arrive in thousandths and the temperature in tenths, so the -1000 above
    // is stored as -1.0 for a distance.
    if (tag == kTagSpeed || tag == kTagDistance) {
        value /= 1000.0;
    } else if (tag == kTagTemperature) {
        value /= 10.0;
    }
    AppendValue(out, value, tag);
    return read;
}

// Expects position on the character before the number, the "E" in the lines handled here, and
// steps over it: "E203" gives 203. An unreadable number is written as 0 and position stays.
bool AppendErrorNumber(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position)
{
    char text[kNumberChars + 1];
    CopyNumberText(line, position + 1, text);
    long long raw = 0;
    int32 used = 0;
    const bool read = ParseLong(text, 10, raw, used);
    if (read) {
        position += 1 + used;
    } else {
        raw = 0;
    }
    // ParseLong can return more than 32 bits hold, so the number is limited before the cast.
    if (raw > 2147483647LL) {
        raw = 2147483647LL;
    } else if (raw < -2147483647LL - 1) {
        raw = -2147483647LL - 1;
    }
    const int32 number = int32(raw);
    PutRecord(out, kTagError, &number);
    return read;
}

void AppendValue(XJBinaryBuffer& out, double value, uint8 tag)
{
    // Records carry a float, so about seven significant digits of the double remain.
    const float f = float(value);
    PutRecord(out, tag, &f);
}

void AppendFrameEnd(XJBinaryBuffer& out)
{
    const char end = char(kFrameEnd);
    out.Append(&end, 1);
}

void AppendUnconverted(XJBinaryBuffer& out, const XJBinaryBuffer& line)
{
    out.Append(line.c_str(), line.GetLength());
}

// Moves position to the first place where a tag byte and, frameLength - 1 bytes later, kFrameEnd
// fit together. The tags in between are not looked at; RecordFramesAt does that. When nothing is
// found, position stops at the first place where a whole frame no longer fits, so a later search
// can go on from there.
bool CheckFrameStart(const uint8* data, int32 length, int32& position, int32 frameLength)
{
    if (!data || length <= 0 || frameLength <= 0) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    while (position + frameLength - 1 < length) {
        const uint8 b = data[position];
        if (b >= kTagSpeed && b <= kTagError && data[position + frameLength - 1] == kFrameEnd) {
            return true;
        }
        ++position;
    }
    return false;
}

// Returns the error number of an error record, with value set to 0.0, and 0 for a measured value.
// An unknown tag also returns 0 but leaves value and position alone, so a loop over records must
// not rely on progress. There is no length check: a whole record must lie at position.
int32 ReadRawValue(const uint8* data, int32& position, double& value)
{
    if (!data) {
        return 0;
    }
    const uint8 tag = data[position];
    if (tag >= kTagSpeed && tag <= kTagTemperature) {
        float f = 0.0f;
        // Copied and not cast, because a record can start at any address.
        std::memcpy(&f, data + position + 1, 4);
        value = double(f);
        position += kBytesPerValue;
        return 0;
    }
    if (tag == kTagError) {
        int32 number = 0;
        std::memcpy(&number, data + position + 1, 4);
        value = 0.0;
        position += kBytesPerValue;
        return number;
    }
    return 0;
}

// Counts the complete frames that follow each other without a gap from position on. Here every tag
// of a frame is checked, and the first misfit ends the count.
int32 RecordFramesAt(const uint8* data, int32 length, int32 position, int32 frameLength)
{
    // A frame is one end byte plus whole records of five bytes, so 6, 11 and 16 are possible
    // lengths while 12 is refused.
    if (!data || position < 0 || frameLength < 1 + kBytesPerValue || (frameLength - 1) % kBytesPerValue != 0) {
        return 0;
    }
    const int32 values = (frameLength - 1) / kBytesPerValue;
    int32 frames = 0;
    for (int32 at = position; at <= length - frameLength; at += frameLength) {
        const uint8* f = data + at;
        if (f[frameLength - 1] != kFrameEnd) {
            break;
        }
        int32 j = 0;
        while (j < values && f[j * kBytesPerValue] >= kTagSpeed && f[j * kBytesPerValue] <= kTagError) {
            ++j;
        }
        if (j < values) {
            break;
        }
        ++frames;
    }
    return frames;
}

// Checks nothing itself: frames must be a count that RecordFramesAt found for the same start and
// length. Values whose keep entry is 0 are left out, and the others are packed without gaps into
// raw and scaled, either of which may be null. When scaled is given, lastValid is needed too, with
// room for up to four values.
int32 ConvertRecordFrames(const uint8* data, int32 frames, int32 frameLength, const char* keep, int32* raw,
                          double* scaled, double* lastValid, ErrorScale errorScale, void* context)
{
    const int32 values = (frameLength - 1) / kBytesPerValue;
    int32 i = 0;
    for (int32 f = 0; f < frames; ++f) {
        const uint8* record = data + f * frameLength;
        for (int32 j = 0; j < values; ++j, record += kBytesPerValue) {
            if (keep && !keep[j]) {
                continue;
            }
            int32 number = 0;
            double value = 0.0;
            if (record[0] == kTagError) {
                std::memcpy(&number, record + 1, 4);
            } else {
                float v = 0.0f;
                std::memcpy(&v, record + 1, 4);
                value = double(v);
            }
            if (raw) {
                raw[i] = number;
            }
            if (scaled) {
                // An error record with number 0 is treated like a value of 0.0. Any other number
                // goes through errorScale, and lastValid keeps the last good value.
                if (number != 0) {
                    scaled[i] = errorScale(context, number, j, value);
                } else {
                    // The index is the place in the frame, not the packed place in scaled, so keep
                    // does not shift it.
                    if (j < 4) {
                        lastValid[j] = value;
                    }
                    scaled[i] = value;
                }
            }
            ++i;
        }
    }
    // Each frame keeps the same values, so the division has no remainder: three frames with one of
    // two values kept give 3 / 3 = 1.
    return frames > 0 ? i / frames : 0;
}

// Contents 1 and 2 add one value to the distance, signal or temperature, and 3 adds both. An
// unknown content gives 0.
int32 ValuesOfContent(int32 content)
{
    switch (content) {
    case 0:
        return 1;
    case 1:
    case 2:
        return 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// PRK4454.

int32 BytesPerFrame4454(int32 format, int32 content)
{
    // start, distance, signal, temperature, separator, terminator
    static const int32 kCounts[3][6] = {{1, 9, 4, 5, 1, 2}, {0, 0, 0, 0, 0, 0}, {0, 2, 1, 1, 0, 0}};
    // Format 1 passes this check, but its row holds only zeros, so its length is 0 for every
    // content.
    if (format < 0 || format > 2) {
        return 0;
    }
    const int32* c = kCounts[format];
    switch (content) {
    case 0:
        return c[0] + c[1] + c[5];
    case 1:
        return c[0] + c[1] + c[2] + c[4] + c[5];
    case 2:
        return c[0] + c[1] + c[3] + c[4] + c[5];
    case 3:
        // Three values have two separators between them: format 0 gives 1 + 9 + 4 + 5 + 2 + 2 = 23
        // bytes, format 2 gives 0 + 2 + 1 + 1 = 4.
        return c[0] + c[1] + c[2] + c[3] + 2 * c[4] + c[5];
    default:
        return 0;
    }
}

// Decides by the first bytes alone: in format 0 "D" opens a measurement and "DE" an error, in
// format 2 a set top bit marks a binary frame. Format 1 has no frames here, so its lines stay
// text.
int GetFrameType4454(int32 format, const XJBinaryBuffer& line)
{
    if (line.IsEmpty()) {
        return KindOther;
    }
    const uint8 first = uint8(line.GetAt(0));
    if (format == 0) {
        if (first != 'D') {
            return KindOther;
        }
        return line.GetAt(1) == 'E' ? KindDecimalError : KindDecimal;
    }
    if (format == 2) {
        return (first & 0x80) ? KindBinary : KindOther;
    }
    return KindOther;
}

// Has three outcomes. True means that frame holds a checked frame and position is behind it. False
// with need set means that the frame is not complete yet and position has not moved. False without
// need means that position has passed a bad frame or a stretch of text, which the caller has to
// sort out from its own copy of the old position.
bool ExtractBinaryFrame(XJBinaryBuffer& frame, const uint8* data, int32 length, int32& position,
                        const Format4454& format, bool& need)
{
    need = false;
    if (position >= length) {
        return false;
    }
    if (data[position] & 0x80) {
        const int32 frameLength = BinaryFrameLength(format.content);
        if (length - position < frameLength) {
            need = true;
            return false;
        }
        const uint8* f = data + position;
        // Only the first byte of a frame has its top bit set. A set bit in a later byte shows that
        // bytes are missing or that another frame starts there.
        bool valid = (f[1] & 0x80) == 0;
        if (format.content >= 1 && format.content <= 3 && frameLength > 2) {
            valid = valid && (f[2] & 0x80) == 0;
        }
        if (format.content == 3 && frameLength > 3 && (f[3] & 0x80)) {
            valid = false;
        }
        if (valid) {
            frame.Assign(reinterpret_cast<const char*>(f), frameLength);
        }
        position += frameLength;
        return valid;
    }
    // Text: the degree sign of "°C" (B0h 43h) belongs to it.
    while (position < length) {
        const uint8 b = data[position];
        if (b == 0xB0 && position + 1 >= length) {
            // Its "C" may come with the next block.
            position = length;
            break;
        }
        if (b == 0xB0 && data[position + 1] == 0x43) {
            position += 2;
            continue;
        }
        // Any other byte with the top bit set can open a frame, so the text ends in front of it.
        if (b & 0x80) {
            break;
        }
        ++position;
    }
    return false;
}

// Does in one pass what ExtractBinaryFrame and AppendBinaryValue do for a single frame, so the
// checks and the arithmetic must be kept alike in both places. It returns the number of frames
// converted and stops at the first that fails a check; 0 sends the caller to the slower way.
int32 ConvertBinaryRun4454(const Format4454& format, const uint8* data, int32 length, XJBinaryBuffer& out)
{
    const int32 content = format.content;
    const int32 frameLength = BinaryFrameLength(content);
    // The checks of ExtractBinaryFrame, the values of the frame's conversion.
    const bool checkSecond = content >= 1 && content <= 3 && frameLength > 2;
    const bool checkThird = content == 3 && frameLength > 3;
    const bool signal = content == 1 || content == 3;
    const bool temperature = content == 2 || content == 3;
    const int32 recordLength = kBytesPerValue * (1 + (signal ? 1 : 0) + (temperature ? 1 : 0)) + 1;
    // A piece at a time: the records' room stays far below the 32-bit limit.
    const int32 most = length > 0 ? std::min(length / frameLength, int32(1) << 16) : 0;
    if (!data || most == 0) {
        return 0;
    }
    // Room is taken for the largest possible run: at most 65536 frames of 16 bytes, which is 1 MB.
    // A longer run is continued by the caller's next round.
    uint8* const begin = reinterpret_cast<uint8*>(out.GetAppendBuffer(most * recordLength));
    uint8* to = begin;
    auto put = [&to](uint8 tag, double value) {
        const float v = float(value);
        to[0] = tag;
        std::memcpy(to + 1, &v, 4);
        to += kBytesPerValue;
    };
    const double scaling = format.scaling;
    int32 frames = 0;
    for (const uint8* f = data; frames < most; ++frames, f += frameLength) {
        if ((f[0] & 0x80) == 0 || (f[1] & 0x80) != 0 || (checkSecond && (f[2] & 0x80) != 0) ||
            (checkThird && (f[3] & 0x80) != 0)) {
            break;
        }
        // Each byte carries seven bits, the high ones first: 81h 02h gives 1 * 128 + 2 = 130,
        // which is 0.130 before scaling.
        int32 v = (int32(f[0] & 0x7F) << 7) | int32(f[1] & 0x7F);
        if (v & 0x2000) {
            v -= 0x4000;
        }
        put(kTagDistance, double(v) / 1000.0 * scaling);
        int32 at = 2;
        if (signal) {
            put(kTagSignal, double(f[at++] & 0x7F));
        }
        if (temperature) {
            put(kTagTemperature, double(f[at] & 0x7F) + 40.0);
        }
        *to++ = kFrameEnd;
    }
    // The run may have ended early, so the length is set to what was really written and the unused
    // room is dropped.
    out.SetLength(out.GetLength() + int32(to - begin));
    return frames;
}

// Decodes one value of a single frame and moves position over the bytes it used, so distance,
// signal and temperature must be asked for in that order. An unknown tag stores the largest float
// and leaves position alone.
void AppendBinaryValue(XJBinaryBuffer& out, const uint8* bytes, int32& position, uint8 tag, double scaling)
{
    switch (tag) {
    case kTagDistance: {
        int32 v = (int32(bytes[position] & 0x7F) << 7) | int32(bytes[position + 1] & 0x7F);
        // Bit 13 is the sign of the 14-bit number: FFh 7Fh gives 16383, less 16384 is -1, stored
        // as -0.001 with a scaling of 1. The range is -8192 to 8191.
        if (v & 0x2000) {
            v -= 0x4000;
        }
        AppendValue(out, double(v) / 1000.0 * scaling, tag);
        position += 2;
        break;
    }
    case kTagSignal:
        AppendValue(out, double(bytes[position] & 0x7F), tag);
        position += 1;
        break;
    case kTagTemperature:
        AppendValue(out, double(bytes[position] & 0x7F) + 40.0, tag);
        position += 1;
        break;
    default:
        AppendValue(out, 3.4028234663852886e38, tag);
        break;
    }
}

namespace {

// Signal and temperature of a decimal line, by content.
bool AppendFurtherDecimals(XJBinaryBuffer& out, const XJBinaryBuffer& line, int32& position, int32 content)
{
    bool read = true;
    if (content == 1 || content == 3) {
        // The call stands before "&& read" so that it also runs after an earlier failure.
        // Otherwise a record would be missing and the frame would be too short.
        read = AppendDecimalValue(out, line, position, kTagSignal) && read;
    }
    if (content == 2 || content == 3) {
        read = AppendDecimalValue(out, line, position, kTagTemperature) && read;
    }
    return read;
}

// Appends exactly one frame or the unchanged line for each kind. Every frame of one content has
// the same number of records, which the search by fixed frame length depends on.
void ConvertLine4454(const Format4454& format, const XJBinaryBuffer& line, XJBinaryBuffer& out)
{
    const int kind = GetFrameType4454(format.format, line);
    switch (kind) {
    case KindOther:
        AppendUnconverted(out, line);
        break;
    case KindDecimal: {
        // A line whose announced values cannot be read is no measurement:
        // it stays text instead of becoming a valid 0.0 m.
        const int32 frameStart = out.GetLength();
        int32 position = 1;
        bool read = AppendDecimalValue(out, line, position, kTagDistance);
        read = AppendFurtherDecimals(out, line, position, format.content) && read;
        if (!read) {
            // Removes the records already appended, including the 0.0 written for an unreadable
            // value, before the text goes out.
            out.SetLength(frameStart);
            AppendUnconverted(out, line);
            break;
        }
        AppendFrameEnd(out);
        break;
    }
    case KindDecimalError: {
        int32 position = 1;
        SkipWhiteSpace(line, position);
        AppendErrorNumber(out, line, position);
        // The result is ignored on purpose: an error line need not carry further values, and those
        // that are missing are filled with 0.0 to keep the frame length.
        AppendFurtherDecimals(out, line, position, format.content);
        AppendFrameEnd(out);
        break;
    }
    case KindBinary: {
        const uint8* bytes = line.c_buf();
        int32 position = 0;
        // The bytes are read without a length check; ExtractBinaryFrame has already made sure that
        // the line holds a whole frame.
        AppendBinaryValue(out, bytes, position, kTagDistance, format.scaling);
        if (format.content == 1 || format.content == 3) {
            AppendBinaryValue(out, bytes, position, kTagSignal, format.scaling);
        }
        if (format.content == 2 || format.content == 3) {
            AppendBinaryValue(out, bytes, position, kTagTemperature, format.scaling);
        }
        AppendFrameEnd(out);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// Appends to out and leaves what it already holds. A frame or line cut off by the end of the block
// is not converted but left from restStart on, so it must be given again together with the bytes
// that follow.
ConvertResult Convert4454(const Format4454& format, const uint8* data, int32 length, XJBinaryBuffer& out)
{
    ConvertResult result;
    const char* terminator = TerminationString(format.terminator);
    XJBinaryBuffer line;
    int32 position = 0;
    if (format.format < 0 || format.format > 2) {
        // Nothing is converted before the format is known: the bytes pass
        // at once, so that a waiting command sees the stream start.
        line.Assign(reinterpret_cast<const char*>(data), length);
        AppendUnconverted(out, line);
        result.restStart = length;
        return result;
    }
    while (position < length) {
        if (format.format == 2) {
            // Runs of valid frames, the stream's usual bytes, go straight into records.
            const int32 run = ConvertBinaryRun4454(format, data + position, length - position, out);
            if (run > 0) {
                position += run * BinaryFrameLength(format.content);
                continue;
            }
            const int32 old = position;
            bool need = false;
            if (ExtractBinaryFrame(line, data, length, position, format, need)) {
                ConvertLine4454(format, line, out);
                continue;
            }
            // Position still stands on the start of the incomplete frame, so restStart keeps all
            // of it for the next block.
            if (need) {
                break;
            }
            // ExtractBinaryFrame has moved position to the end of the text or bad frame. The line
            // search starts again at the old place and stops at that end, so a line cannot reach
            // into the frame behind it.
            int32 cut = old;
            if (ExtractLine(line, data, cut, position, terminator)) {
                position = cut;
                // A bad binary frame that holds a line end is no frame either.
                if (uint8(line.GetAt(0)) & 0x80) {
                    AppendUnconverted(out, line);
                } else {
                    ConvertLine4454(format, line, out);
                }
                // One FFh right after this echo is skipped. Its top bit is set, so it would
                // otherwise be taken for the start of a frame.
                if (line == XJBinaryBuffer("reset parameter\r\n", -1) && position < length && data[position] == 0xFF) {
                    ++position;
                }
                continue;
            }
            if (position >= length) {
                // Text without a line end is normally kept for the next block. Beyond this limit
                // it is passed on unconverted, so the rest cannot grow without bound.
                if (position - old > kMaxPendingLine) {
                    line.Assign(reinterpret_cast<const char*>(data + old), position - old);
                    AppendUnconverted(out, line);
                    continue;
                }
                // Goes back to the start of the unfinished text, so the next block can complete
                // the line.
                position = old;
                break;
            }
            // Bytes of no frame and of no whole line: dropped, and the
            // conversion goes on with the frame behind them.
            result.syncLost += position - old;
            continue;
        }
        if (!ExtractLine(line, data, position, length, terminator)) {
            // The same limit as for text between binary frames: a longer rest goes out as it is, a
            // shorter one waits for its line end.
            if (length - position > kMaxPendingLine) {
                line.Assign(reinterpret_cast<const char*>(data + position), length - position);
                AppendUnconverted(out, line);
                position = length;
            }
            break;
        }
        ConvertLine4454(format, line, out);
    }
    result.restStart = position;
    return result;
}

// ---------------------------------------------------------------------------
// PRK442x.

int GetFrameType442x(const XJBinaryBuffer& line, bool commandRunning)
{
    // While a command runs every line counts as text, so an answer that looks like a number does
    // not become a measurement.
    if (commandRunning || !EndsWithCrLf(line)) {
        return KindOther;
    }
    const char* p = line.c_str();
    const char* end = p + line.GetLength() - 2;
    bool minus = false;
    if (p < end && *p == '-') {
        minus = true;
        ++p;
    }
    // Passes the longest run of fitting characters and tells whether there was at least one. It
    // moves the shared p, so the tests below depend on their order.
    auto runOf = [&](bool (*pred)(char)) {
        const char* start = p;
        while (p < end && pred(*p)) {
            ++p;
        }
        return p > start;
    };
    if (p < end && *p == 'E') {
        ++p;
        return runOf(IsDigit) && p == end ? KindError : KindOther;
    }
    // A leading blank marks a hex value: " 3E8" is one, while "3E8" without the blank is not.
    if (p < end && *p == ' ') {
        ++p;
        return runOf(IsHexDigit) && p == end ? KindHex : KindOther;
    }
    const XJBinaryBuffer body(p, int(end - p));
    // Looked for before the decimal point. Zeros may stand in front, so "000inf" is accepted, but
    // anything else around the word makes the line text.
    if (body.Find(XJBinaryBuffer("inf", 3)) >= 0) {
        while (p < end && *p == '0') {
            ++p;
        }
        if (end - p == 3 && std::memcmp(p, "inf", 3) == 0) {
            return minus ? KindMinusInfinity : KindInfinity;
        }
        return KindOther;
    }
    // The point is required: "12.345" and "12.345 87" are measurements, while a plain "12" stays
    // text. Digits must stand on both sides of the point, and a blank must be followed by the
    // second number.
    if (std::memchr(p, '.', size_t(end - p))) {
        if (!runOf(IsDigit) || p >= end || *p != '.') {
            return KindOther;
        }
        ++p;
        if (!runOf(IsDigit)) {
            return KindOther;
        }
        if (p < end && *p == ' ') {
            ++p;
            if (!runOf(IsDigit)) {
                return KindOther;
            }
        }
        return p == end ? KindDecimal : KindOther;
    }
    return KindOther;
}

namespace {

// With the signal strength announced every frame carries two values, so
// that the frame search of the ring buffer finds the one-value lines too.
void PadSignal(XJBinaryBuffer& out, int32 content)
{
    if (content == 1) {
        AppendValue(out, 0.0, kTagSignal);
    }
}

}  // namespace

// Works like Convert4454 with regard to restStart and the output, but for text lines only. Lines
// also end at a single CR, so a value goes out without waiting for its LF.
ConvertResult Convert442x(int32 content, bool commandRunning, const uint8* data, int32 length, XJBinaryBuffer& out)
{
    ConvertResult result;
    XJBinaryBuffer line;
    int32 position = 0;
    while (position < length) {
        if (!ExtractLine(line, data, position, length, "\r")) {
            if (length - position > kMaxPendingLine) {
                line.Assign(reinterpret_cast<const char*>(data + position), length - position);
                AppendUnconverted(out, line);
                position = length;
            }
            break;
        }
        // Every value line ends in CR LF, also when its LF comes with the next block.
        if (line.GetAt(0) == '\n') {
            line.Delete(0, 1);
        }
        // Supplies the LF that has not arrived yet, since GetFrameType442x accepts only lines that
        // end in CR LF.
        if (!line.IsEmpty() && line.GetAt(line.GetLength() - 1) == '\r') {
            line += '\n';
        }
        if (line.IsEmpty()) {
            continue;
        }
        switch (GetFrameType442x(line, commandRunning)) {
        case KindDecimal: {
            const int32 frameStart = out.GetLength();
            int32 p = 0;
            bool read = AppendDecimalValue(out, line, p, kTagDistance);
            // With the signal announced, a line that lacks the second number is rejected as a
            // whole and stays text. With any other content a second number in the line is left
            // out.
            if (content == 1) {
                read = AppendDecimalValue(out, line, p, kTagSignal) && read;
            }
            if (!read) {
                out.SetLength(frameStart);
                AppendUnconverted(out, line);
                break;
            }
            AppendFrameEnd(out);
            break;
        }
        case KindHex: {
            int32 p = 0;
            // The width of 28 bits is seven hex digits, so " FFFFC18" is stored as -1.0. ParseLong
            // passes the leading blank.
            AppendHexValue(out, line, p, 28, kTagDistance);
            PadSignal(out, content);
            AppendFrameEnd(out);
            break;
        }
        case KindMinusInfinity:
            // Infinity is stored as kFloatMax with the matching sign, so the line becomes a normal
            // frame and not text.
            AppendValue(out, -kFloatMax, kTagDistance);
            PadSignal(out, content);
            AppendFrameEnd(out);
            break;
        case KindInfinity:
            AppendValue(out, kFloatMax, kTagDistance);
            PadSignal(out, content);
            AppendFrameEnd(out);
            break;
        case KindError: {
            // Places p on the "E", also in "-E203", because AppendErrorNumber steps over exactly
            // one character. The minus is not part of the number.
            int32 p = line.GetAt(0) == '-' ? 1 : 0;
            AppendErrorNumber(out, line, p);
            PadSignal(out, content);
            AppendFrameEnd(out);
            break;
        }
        default:
            AppendUnconverted(out, line);
            break;
        }
    }
    // Everything before position has been converted or passed on; an unfinished line starts
    // exactly here.
    result.restStart = position;
    return result;
}

}  // namespace VeltraneStream
