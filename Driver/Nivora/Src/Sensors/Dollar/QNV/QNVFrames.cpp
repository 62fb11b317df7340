/*
 * Checks controller answers, finds measured-value frames in a byte stream and builds the
 * calibration uploads, without a device and without stored state. CheckAnswer tests in a fixed
 * order: length, "$", echoed keyword, complete binary block, then the closing word. A frame search
 * moves the caller's position to the next start, from where BinaryFramesAt counts the frames that
 * follow without a gap. The upload builders take the plain table bytes and close their packets
 * with a checksum or a complement.
 */
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include "Base/XJErrorCodes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The words are put together from single bytes, so the table needs no alignment and the host's
// byte order does not matter. One word of value 1 gives ~1, that is -2. Words that sum to 0 also
// give -1, so the result alone does not tell a bad call.
int32 CalibTableChecksum(const void* words, int32 count)
{
    if (!words || count <= 0) {
        return -1;
    }
    const uint8* b = static_cast<const uint8*>(words);
    uint32 sum = 0;
    for (int32 i = 0; i < count; ++i, b += 4) {
        sum += uint32(b[0]) | (uint32(b[1]) << 8) | (uint32(b[2]) << 16) | (uint32(b[3]) << 24);
    }
    return int32(~sum);
}

namespace QNVFrames {

const char* const kClosingWords[kClosingWordCount] = {
    "ready",           "error",
    "not valid",       "invalid parameter",
    "invalid command", "download lookup table !!!erasing Flash sectorsprogramming Flash",
    "invalid cde",
};

namespace {

// The first occurrence of word at or after from; -1 when absent.
int32 qnvFind(const char* text, int32 length, int32 from, const char* word)
{
    // Compares bytes, not strings, so a zero byte inside a binary answer does not end the search.
    const int32 n = int32(std::strlen(word));
    for (int32 i = from < 0 ? 0 : from; i + n <= length; ++i) {
        if (std::memcmp(text + i, word, size_t(n)) == 0) {
            return i;
        }
    }
    return -1;
}

// A decimal number at position (leading blanks and a sign allowed), within
// length; false when no digit stands there.
bool qnvParseNumber(const char* text, int32 length, int32& position, int64& value)
{
    int32 p = position;
    while (p < length && (text[p] == ' ' || text[p] == '\t')) {
        ++p;
    }
    bool negative = false;
    if (p < length && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    if (p >= length || text[p] < '0' || text[p] > '9') {
        return false;
    }
    int64 v = 0;
    while (p < length && text[p] >= '0' && text[p] <= '9') {
        // Digits past this bound are passed over but no longer counted in, so the value stays
        // below 11 * 10^12 and a caller can double it in 64 bits.
        if (v < (int64(1) << 40)) {
            v = v * 10 + (text[p] - '0');
        }
        ++p;
    }
    value = negative ? -v : v;
    position = p;
    return true;
}

void qnvPutWord(XJBinaryBuffer& out, uint32 word)
{
    const char b[2] = {char((word >> 8) & 0xFF), char(word & 0xFF)};
    out.Append(b, 2);
}

void qnvPutLE32(XJBinaryBuffer& out, uint32 word)
{
    const char b[4] = {char(word & 0xFF), char((word >> 8) & 0xFF), char((word >> 16) & 0xFF),
                       char((word >> 24) & 0xFF)};
    out.Append(b, 4);
}

}  // namespace

AnswerCheck CheckAnswer(const char* answer, int32 length, const char* keyword, int32 index, int32 pixelCount,
                        int32 ccdFrameBytes)
{
    AnswerCheck check;
    if (!answer || length < 4) {
        check.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        check.text = "Answer len < 4 byte";
        return check;
    }
    if (answer[0] != '$') {
        check.code = ERR_UNKNOWN_SENSOR_ANSWER;
        check.text = "Missing '$' at start";
        return check;
    }
    const char* kw = keyword ? keyword : "";
    int32 compared = int32(std::strlen(kw));
    const int32 whole = compared;
    // The trailing "?" is left out of the comparison but counts for dataStart: "SEN?" compares
    // "SEN" and puts the data at 1 + 4 = 5.
    while (compared > 0 && kw[compared - 1] == '?') {
        --compared;
    }
    if (compared > length - 1 || std::memcmp(answer + 1, kw, size_t(compared)) != 0) {
        check.code = ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND;
        return check;
    }
    check.dataStart = 1 + whole;
    // Text answers may carry their closing word anywhere; binary ones only
    // behind their block.
    int32 closingFrom = 0;
    if (index == kGetCCD) {
        if (length < ccdFrameBytes) {
            check.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            check.text = "CCD data is missing";
        }
        return check;
    }
    if (index == kGetMemory) {
        int32 p = check.dataStart;
        int64 value = 0;
        if (!qnvParseNumber(answer, length, p, value)) {
            check.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            check.text = "Temp value is missing";
            return check;
        }
        ++p;
        int64 words = 0;
        if (!qnvParseNumber(answer, length, p, words) || words < 0) {
            check.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            check.text = "Length is missing";
            return check;
        }
        ++p;
        // The 7 bytes are "ready" and its line end: 4 words need at least 8 + 7 = 15 bytes from p
        // on. Passing this test also bounds 2 * words by length, so the cast to int32 below fits.
        if (int64(length) - int64(p) - 7 < 2 * words) {
            check.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            check.text = "Binary data is missing";
            return check;
        }
        check.blockStart = p;
        check.blockWords = words;
        closingFrom = p + int32(2 * words);
    } else if (index >= kFirstSignalRead && index <= kLastSignalRead) {
        // With a three-letter keyword and 100 pixels the block ends at 4 + 3 + 200 = 207, and the
        // answer needs 214 bytes.
        const int64 blockEnd = int64(check.dataStart) + kSignalReadSkip + 2 * int64(pixelCount);
        // The block and a closing word with its line end behind it.
        if (length < 2 * pixelCount + 3 || blockEnd + 7 > length) {
            check.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            check.text = "Binary data is missing";
            return check;
        }
        closingFrom = int32(blockEnd);
    }
    if (qnvFind(answer, length, closingFrom, "ready") >= 0) {
        return check;
    }
    static const char* const kRefusals[] = {"error", "not valid", "invalid cde"};
    // Without a known refusal the whole rest of the answer becomes the error text; a known one
    // replaces it by the bare word.
    check.errorText = XJStringA(answer + closingFrom, length - closingFrom);
    for (const char* word : kRefusals) {
        if (qnvFind(answer, length, closingFrom, word) >= 0) {
            check.errorText = word;
            break;
        }
    }
    check.code = ERR_SENSOR_ANSWER_ERROR;
    return check;
}

// Example: "9,0,9" with selector 9 gives outputIndex 0, 2 and valsPerFrame 2. The end of the text
// ends the list without an error, so fewer than maxOutputs numbers are accepted. On failure cursor
// stays where the number is missing.
bool ParseOutputSelection(const char*& cursor, int32 maxOutputs, int32 selector, OutputSelection& out)
{
    out = OutputSelection();
    if (maxOutputs > OutputSelection::kMaxOutputs) {
        maxOutputs = OutputSelection::kMaxOutputs;
    }
    for (int32 i = 0; i < maxOutputs; ++i) {
        while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n') {
            ++cursor;
        }
        if (*cursor == '\0') {
            break;
        }
        const char* p = cursor;
        if (*p == '-' || *p == '+') {
            ++p;
        }
        if (*p < '0' || *p > '9') {
            return false;
        }
        char* end = nullptr;
        const long v = std::strtol(cursor, &end, 10);
        cursor = end;
        out.numbers[i] = int32(v);
        out.count = i + 1;
        if (!out.text.IsEmpty()) {
            out.text += ",";
        }
        out.text.FormatAppend("%d", int(v));
        if (int32(v) == selector) {
            out.outputIndex[out.valsPerFrame++] = uint8(i);
        }
        if (*cursor == ',') {
            ++cursor;
        }
    }
    return true;
}

int32 SelectorOfLink(int32 remoteInterfaceType)
{
    if (remoteInterfaceType == 1) {
        return 1;
    }
    if (remoteInterfaceType == 2 || remoteInterfaceType == 4) {
        return 9;
    }
    return -1;
}

// The third byte must differ from FF to find the right pair in a run: in FF FF FF 12 position 0
// fails and position 1 matches. Without a match position stops where fewer than three bytes are
// left, so a search with more data can go on from there.
bool FindBinaryFrameStart(const uint8* data, int32 length, int32& position)
{
    if (!data) {
        return false;
    }
    while (position + 2 < length) {
        if (data[position] == 0xFF && data[position + 1] == 0xFF && data[position + 2] != 0xFF) {
            return true;
        }
        ++position;
    }
    return false;
}

int32 BinaryFramesAt(const uint8* data, int32 length, int32 position, int32 frameBytes)
{
    if (!data || position < 0 || frameBytes < 3) {
        return 0;
    }
    int32 frames = 0;
    for (int32 at = position; at <= length - frameBytes; at += frameBytes) {
        if (data[at] != 0xFF || data[at + 1] != 0xFF || data[at + 2] == 0xFF) {
            break;
        }
        ++frames;
    }
    return frames;
}

// A text frame has no start mark, so a position counts as a start when the two bytes that would
// end the frame are a line end. The binary start is tested first, with its own bound because
// frameBytes can be 2.
bool FindAsciiFrameStart(const uint8* data, int32 length, int32 frameBytes, int32& position, bool& binaryStart)
{
    binaryStart = false;
    if (!data || frameBytes < 2) {
        return false;
    }
    while (position + frameBytes - 1 < length) {
        if (position + 2 < length && data[position] == 0xFF && data[position + 1] == 0xFF &&
            data[position + 2] != 0xFF) {
            binaryStart = true;
            return true;
        }
        const uint8 a = data[position + frameBytes - 2];
        const uint8 b = data[position + frameBytes - 1];
        if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) {
            return true;
        }
        ++position;
    }
    return false;
}

double DatarateOfBaudrate(double desired, double baudrate, double bitsPerCharacter, int32 bytesPerFrame)
{
    if (!(desired > 0.0) || !(baudrate > 0.0) || !(bitsPerCharacter > 0.0) || bytesPerFrame <= 0) {
        return desired;
    }
    const double div = std::floor(bitsPerCharacter / baudrate * double(bytesPerFrame) * desired + 1.0);
    return div <= 1.0 ? desired : desired / div;
}

// firstWord and wordCount count 32-bit words and must lie inside the table; no table length is
// passed to check them. The checksum covers this block alone.
XJBinaryBuffer CalibBlockCommand(const uint8* table, int32 firstWord, int32 wordCount)
{
    XJStringA header;
    header.Format("$LDC %04d,%03d", int(firstWord), int(wordCount));
    XJBinaryBuffer out(header.c_str(), header.GetLength());
    const uint8* words = table + size_t(firstWord) * 4;
    out.Append(reinterpret_cast<const char*>(words), wordCount * 4);
    qnvPutLE32(out, uint32(CalibTableChecksum(words, wordCount)));
    return out;
}

// For 1.0 the bits are 0x3F800000, sent as 00 00 80 3F and followed by the complement FF FF 7F C0.
XJBinaryBuffer CalibClosingCommand(float fullRange)
{
    uint32 bits = 0;
    std::memcpy(&bits, &fullRange, 4);
    XJBinaryBuffer out("$LDC 9999,001", 13);
    qnvPutLE32(out, bits);
    qnvPutLE32(out, ~bits);
    return out;
}

ERR_CODE BuildDltPacket(const uint8* table, int32 points, int32 activeSensor, double fullRange, XJBinaryBuffer& packet,
                        int32* badPoint)
{
    packet = XJBinaryBuffer("$DLT", 4);
    const float f = float(fullRange);
    qnvPutWord(packet, uint32((activeSensor + 24) * 2048) & 0xFFFF);
    qnvPutWord(packet, uint32(points) & 0xFFFF);
    // The last table point is not sent: the range word below takes its place. A point at half the
    // range becomes 0.5 * 32768 = 16384.
    for (int32 i = 0; i + 1 < points; ++i) {
        float value = 0.0f;
        std::memcpy(&value, table + size_t(i) * 4, 4);
        const float q = value / f;
        const double w = std::trunc(double(q) * 32768.0 + 0.5);
        // A word that would wrap uploads another table than the one given.
        if (!(w >= 0.0 && w <= 65535.0)) {
            if (badPoint) {
                *badPoint = i;
            }
            return ERR_WRONG_PARAMETER;
        }
        qnvPutWord(packet, uint32(w));
    }
    const double range = std::trunc(double(f));
    if (!(range >= 0.0 && range <= 65535.0)) {
        if (badPoint) {
            *badPoint = points - 1;
        }
        return ERR_WRONG_PARAMETER;
    }
    qnvPutWord(packet, uint32(range));
    uint32 sum = 0;
    // The check byte leaves out the four bytes "$DLT"; it is the low byte of the complement of the
    // sum.
    for (int32 i = 4; i < packet.GetLength(); ++i) {
        sum += uint8(packet.GetAt(i));
    }
    const char check = char(~sum & 0xFF);
    packet.Append(&check, 1);
    return 0;
}

}  // namespace QNVFrames
