/*
 * Builds dollar command lines and takes their answers apart, without keeping any state between
 * calls. CheckAnswer comes first for an answer: it verifies the echo, decides between success and
 * an error reply, and leaves a cursor where the content behind the keyword begins. The other
 * parsers work on plain text and cut it into version parts, controller items or a single line.
 * Small lookups translate a rate index into a pause or a frequency, and a command index into a
 * block size.
 */
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <cctype>
#include <cstring>
#include <string>

namespace DollarFrames {

// A new reply also needs a higher kTerminatorCount; a count larger than the list would leave null
// pointers at its end. The last entry differs from the fifth only in spelling, but as bytes they
// are two separate terminators.
const char* const kTerminators[kTerminatorCount] = {
    "OK\r\n",
    "$UNKNOWN COMMAND\r\n",
    "$PARAMETER OUT OF RANGE\r\n",
    "$WRONG PARAMETER\r\n",
    "$SETTING NOT AVAILABLE\r\n",
    "$NO SENSOR\r\n",
    "$NO CABLE\r\n",
    "$ONLY ONE CABLE\r\n",
    "$WRONG STATE\r\n",
    "$TIMEOUT\r\n",
    "$ERROR NO CH1\r\n",
    "$ERROR DATARATE TO HIGH\r\n",
    "$NO TEMPERATURE\r\n",
    "$TOO MUCH DS2431\r\n",
    "$EEPROM ERROR\r\n",
    "$WRONG TARGET\r\n",
    "$WRONG PASSWORD\r\n",
    "$OVERRUN\r\n",
    "$SETTING NOT AVALIABLE\r\n",
};

// These do not begin with "$", and "FLASHOK" has no line end, so CheckAnswer would not accept them
// as a good answer.
const char* const kFlashTerminators[kFlashTerminatorCount] = {"FLASHOK", "WRONG ADDRESS\r\n", "WRONG LENGTH\r\n",
                                                              "WRONG SETTINGS\r\n"};

void BuildDollarCommand(XJStringA& out, const char* keyword, const char* parameters, const char* terminator)
{
    out = "$";
    // Null keyword or parameters count as empty. A null terminator means CR LF, while an empty
    // string sends no line end at all.
    out += keyword ? keyword : "";
    out += parameters ? parameters : "";
    out += terminator ? terminator : "\r\n";
}

// 2.5 is first "2.500000000" and becomes "2.5"; 100 is first "100.000000000" and becomes "100".
// The stripping stops at the point, so zeros of the whole part stay, and text without a point,
// such as "inf", is left alone.
XJStringA FormatSampleTime(double microseconds)
{
    XJStringA text;
    text.Format("%.9f", microseconds);
    int end = text.GetLength();
    if (text.Find('.') >= 0) {
        while (end > 0 && text.GetAt(end - 1) == '0') {
            --end;
        }
        if (end > 0 && text.GetAt(end - 1) == '.') {
            --end;
        }
    }
    return text.Left(end);
}

double SleepForSRIndex(int32 index)
{
    static const double kSleep[] = {1900.0, 950.0, 480.0, 320.0, 190.0, 160.0, 90.0, 80.0};
    // The slower the rate, the longer the pause; indexes from 8 up, and negative ones, get 50 ms.
    return index >= 0 && index < 8 ? kSleep[index] : 50.0;
}

double SamplerateOfSRIndex(int32 index)
{
    static const double kRates[] = {1, 2, 4, 6, 10, 12, 20, 24, 40, 200, 400, 800, 1500, 3000};
    // Index 0 gives 1000 / 384, about 2.6 Hz, and index 13 gives 3000000 / 384 = 7812.5 Hz.
    return index >= 0 && index < 14 ? kRates[index] * 1000.0 / 384.0 : 0.0;
}

int32 BinaryBlockSize(int32 index)
{
    if (index < 160 || index > 173) {
        return 0;
    }
    // The exceptions have to be tested before the general 128 at the end; 168 and 169 lie inside
    // the range but carry no block.
    if (index == 164 || index == 165) {
        return 78;
    }
    if (index == 170 || index == 171) {
        return 20;
    }
    if (index == 168 || index == 169) {
        return 0;
    }
    return 128;
}

// The tests run from the outside in, and each relies on the one before: length, "$", keyword, then
// the end of the answer. With keyword "ABC", "$ABC1,2OK\r\n" gives code 0 and cursor 4. The cursor
// is also set for a device error, but stays 0 when the echo is wrong.
AnswerCheck CheckAnswer(const char* answer, int32 length, const char* keyword)
{
    AnswerCheck r;
    if (!answer || length < 4) {
        r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        r.text = "Answer len < 4 byte";
        return r;
    }
    if (answer[0] != '$') {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Missing '$' at start";
        return r;
    }
    const int32 n = keyword ? int32(std::strlen(keyword)) : 0;
    if (length < 1 + n || std::memcmp(answer + 1, keyword, size_t(n)) != 0) {
        r.code = ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND;
        r.text = "";
        return r;
    }
    r.cursor = 1 + n;
    // Only the terminator that ends the answer counts: an "OK" among the
    // values or in a binary block is no success.
    if (length >= r.cursor + 4 && std::memcmp(answer + length - 4, "OK\r\n", 4) == 0) {
        return r;
    }
    const std::string behind(answer + r.cursor, size_t(length - r.cursor));
    // The last "$" is taken, since values or binary bytes before the reply may contain one too.
    // Without any "$" the reply is empty and the code is still an error.
    const size_t dollar = behind.rfind('$');
    std::string reply = dollar == std::string::npos ? std::string() : behind.substr(dollar + 1);
    while (!reply.empty() && std::isspace(static_cast<unsigned char>(reply.back()))) {
        reply.pop_back();
    }
    r.errorReply = XJStringA(reply.data(), int(reply.size()));
    // This one reply is reported as a warning; the comparison works because the line end was
    // stripped above.
    r.code = reply == "ERROR DATARATE TO HIGH" ? ERR_SENSOR_ANSWER_WARNING : ERR_SENSOR_ANSWER_ERROR;
    return r;
}

// "A;1;B;9" gives "A", "1;B" and "9"; with a single ";" as in "A;9" the software part is empty.
// The input is copied first, so an output may be the same object as version.
void SplitVersion(const XJStringA& version, XJStringA& name, XJStringA& software, XJStringA& article)
{
    const std::string v(version.c_str(), size_t(version.GetLength()));
    const size_t first = v.find(';');
    const size_t last = v.rfind(';');
    if (first == std::string::npos) {
        name.Empty();
        software.Empty();
        article.Empty();
        return;
    }
    const std::string n = v.substr(0, first);
    const std::string s = last > first ? v.substr(first + 1, last - first - 1) : std::string();
    const std::string a = v.substr(last + 1);
    name = XJStringA(n.data(), int(n.size()));
    software = XJStringA(s.data(), int(s.size()));
    article = XJStringA(a.data(), int(a.size()));
}

// "ANO12,XYZ5" sets SA_ArticleNumber to "12" and, for the unknown key, SA_XYZ to "5". White space
// is skipped only in front of a key, so the last value keeps everything up to the end of the text,
// a line end included.
void ParseControllerInfo(const char* text, int32 length, ParamExchange& params)
{
    static const struct {
        const char* key;
        const char* name;
    } kKeys[] = {{"ANO", "SA_ArticleNumber"},
                 {"NAM", "SA_ControllerName"},
                 {"SNO", "SA_SerialNumber"},
                 {"OPT", "SA_Option"},
                 {"VER", "SA_Softwareversion"}};
    const std::string all = text && length > 0 ? std::string(text, size_t(length)) : std::string();
    size_t i = 0;
    for (;;) {
        while (i < all.size() && std::isspace(static_cast<unsigned char>(all[i]))) {
            ++i;
        }
        // Fewer than three characters cannot hold a key; this also ends the loop behind a trailing
        // comma.
        if (i + 3 > all.size()) {
            return;
        }
        const std::string key = all.substr(i, 3);
        i += 3;
        const size_t comma = all.find(',', i);
        const std::string value = all.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
        std::string name = "SA_" + key;
        for (const auto& k : kKeys) {
            if (key == k.key) {
                name = k.name;
                break;
            }
        }
        params.SetParameter(name.c_str(), XJStringA(value.data(), int(value.size())), true);
        if (comma == std::string::npos) {
            return;
        }
        i = comma + 1;
    }
}

XJStringA TextToLineEnd(const char* text, int32 length)
{
    const std::string all = text && length > 0 ? std::string(text, size_t(length)) : std::string();
    const size_t end = all.find("\r\n");
    // Without a line end, end is npos and substr returns the whole text.
    const std::string line = all.substr(0, end);
    return XJStringA(line.data(), int(line.size()));
}

}  // namespace DollarFrames
