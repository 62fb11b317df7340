#include "Src/Sensors/ByteFrame/PRXFrames.h"

#include "Base/DriverUtil.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace PRXFrames {

namespace {

const char* const kShortErrorTexts[] = {nullptr, nullptr, "Command error", "Faulty number of parameters", "Timeout"};
const char* const kLongErrorTexts[] = {nullptr,
                                       "Command unknown",
                                       "Incorrect parameter value",
                                       "Invalid parameter",
                                       "Timeout",
                                       "Command failed",
                                       "Warning for averaging type and averaging number"};

const char* ErrorTextOf(const char* const* table, int32 count, int32 number)
{
    return number >= 0 && number < count ? table[number] : nullptr;
}

// C atoi and atof, in the "C" locale whatever the caller's locale.
int32 ToInt(const std::string& text)
{
    return int32(std::strtol(text.c_str(), nullptr, 10));
}

double ToDouble(const std::string& text)
{
    const char* cursor = text.c_str();
    double value = 0.0;
    return ParseDouble(cursor, value) ? value : 0.0;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

struct KeyValue {
    std::string key;
    std::string value;
};

// Lines split at the first separator into trimmed key and value; lines
// without a key are left out.
std::vector<KeyValue> SplitAnswer(const char* text, int32 length, char separator)
{
    std::vector<KeyValue> out;
    if (!text || length <= 0) {
        return out;
    }
    const std::string all(text, size_t(length));
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string line = all.substr(start, end - start);
        const size_t at = line.find(separator);
        KeyValue kv;
        kv.key = Trim(at == std::string::npos ? line : line.substr(0, at));
        kv.value = at == std::string::npos ? std::string() : Trim(line.substr(at + 1));
        if (!kv.key.empty()) {
            out.push_back(kv);
        }
        start = end + 1;
    }
    return out;
}

void SetText(ParamExchange& params, const char* name, const std::string& value)
{
    params.SetParameter(name, XJStringA(value.data(), int(value.size())), true);
}

void SetInt(ParamExchange& params, const char* name, int32 value)
{
    params.SetParameter(name, int32_t(value), true);
}

// The index of value in the texts, -1 when absent.
int32 IndexOf(const std::string& value, std::initializer_list<const char*> texts)
{
    int32 i = 0;
    for (const char* t : texts) {
        if (value == t) {
            return i;
        }
        ++i;
    }
    return -1;
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// A key of an information answer whose value goes straight into one
// parameter: as text, as a number, as a whole number, or as the index of
// one of its words.
struct InfoKey {
    enum Kind { Text, Number, Whole, Choice };
    const char* key;
    const char* name;
    Kind kind;
    const char* words[4];
};

// Sets the parameter of the row that names key; false when none does.
template <size_t N>
bool SetByKey(ParamExchange& params, const InfoKey (&rows)[N], const std::string& key, const std::string& value)
{
    for (const InfoKey& row : rows) {
        if (key != row.key) {
            continue;
        }
        switch (row.kind) {
        case InfoKey::Text:
            SetText(params, row.name, value);
            break;
        case InfoKey::Number:
            params.SetParameter(row.name, ToDouble(value), true);
            break;
        case InfoKey::Whole:
            SetInt(params, row.name, ToInt(value));
            break;
        case InfoKey::Choice:
            for (int32 w = 0; w < 4 && row.words[w]; ++w) {
                if (value == row.words[w]) {
                    SetInt(params, row.name, w);
                    break;
                }
            }
            break;
        }
        return true;
    }
    return false;
}

const InfoKey kTabInfoKeys[] = {
    {"Article", "SA_ArticleNumber", InfoKey::Text, {}},
    {"Option", "SA_Option", InfoKey::Text, {}},
    {"Serie", "SA_SerialNumber", InfoKey::Text, {}},
    {"MR", "SA_Range", InfoKey::Number, {}},
    {"SoftVer", "SA_Softwareversion", InfoKey::Text, {}},
    {"Date", "SA_Date", InfoKey::Text, {}},
    {"Out Channel", "SA_OutputType", InfoKey::Choice, {"analog", "digital"}},
    {"Anlog Error", "SA_ErrorHandler", InfoKey::Choice, {"last value", "error value"}},
    {"Analog Error", "SA_ErrorHandler", InfoKey::Choice, {"last value", "error value"}},
    {"Filter", "SA_Median_OnOff", InfoKey::Choice, {"off", "on"}},
};

const InfoKey kInfoKeys[] = {
    {"A/N", "SA_ArticleNumber", InfoKey::Text, {}},
    {"O/N", "SA_Option", InfoKey::Text, {}},
    {"S/N", "SA_SerialNumber", InfoKey::Text, {}},
    {"MR", "SA_Range", InfoKey::Number, {}},
    {"SoftVer", "SA_Softwareversion", InfoKey::Text, {}},
    {"BootVer", "SA_BootLoaderVer", InfoKey::Text, {}},
    {"Date", "SA_Date", InfoKey::Text, {}},
    {"Out Channel", "SA_OutputType", InfoKey::Choice, {"analog", "digital"}},
    {"type of digital output", "SA_ASCII", InfoKey::Choice, {"binary", "ascii"}},
    {"mode of analog/digital output", "SA_OutputMode", InfoKey::Choice, {"continuous", "time", "trigger"}},
    {"output time [ms]", "SA_OutputTime", InfoKey::Whole, {}},
    {"key status", "SA_Keylock", InfoKey::Choice, {"unlock", "lock", "auto lock"}},
    {"mode of save setting", "SA_SaveSettingsMode", InfoKey::Choice, {"no save", "save at each time"}},
    {"mode of extern input", "SA_ExtInputMode", InfoKey::Choice, {"as teach in", "as output trigger"}},
    {"peak searching", "SA_PeakSearching", InfoKey::Choice, {"global maximum", "first peak", "last peak"}},
    {"threshold", "SA_Threshold", InfoKey::Choice, {"lower as standard", "standard", "higher as standard", "highest"}},
    {"Teach value 1", "SA_TeachValue1", InfoKey::Number, {}},
    {"Teach value 2", "SA_TeachValue2", InfoKey::Number, {}},
};

const InfoKey kInfoKeys4566[] = {
    {"serialnumber", "SA_SerialNumber", InfoKey::Text, {}},
    {"option", "SA_Option", InfoKey::Text, {}},
    {"articlenumber", "SA_ArticleNumber", InfoKey::Text, {}},
    {"date", "SA_Date", InfoKey::Text, {}},
    {"bootloaderversion", "SA_BootLoaderVer", InfoKey::Text, {}},
    {"sw type", "SA_SWType", InfoKey::Text, {}},
    {"speed", "SA_Speed", InfoKey::Choice, {"1", "1/2", "1/4", "1/8"}},
    {"frequency", "SA_Samplerate", InfoKey::Number, {}},
    {"average-type", "SA_AvType", InfoKey::Choice, {"rek.", "moving", "median"}},
    {"hold value", "SA_ErrorHandler", InfoKey::Choice, {"no", "yes"}},
    {"triggermode", "SA_Sync_TrgMode", InfoKey::Choice, {"edge L/H", "edge H/L", "level H", "level L"}},
    {"syncmode", "SA_Sync_TrgMode", InfoKey::Choice, {"M S off", "M S on", "slave", "M alt."}},
    {"ASCII-output", "SA_ASCII", InfoKey::Choice, {"no", "yes"}},
    {"Keylock", "SA_Keylock", InfoKey::Choice, {"no", "yes"}},
    {"Flash enable", "SA_EnableFlash", InfoKey::Choice, {"no", "yes"}},
};

}  // namespace

void BuildShortCommandFrame(XJBinaryBuffer& out, uint8 command, int32 count, const uint8* data)
{
    if (count < 0 || !data) {
        count = 0;
    }
    std::string frame = "+++\rQX";
    frame += char(command);
    frame += char(uint8(count));
    frame.append(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const uint8*>("")), size_t(count));
    out = XJBinaryBuffer(frame.data(), int(frame.size()));
}

void BuildLongCommandFrame(XJBinaryBuffer& out, uint8 command, bool page2, int32 count, const int32* values)
{
    if (count < 0 || !values) {
        count = 0;
    }
    std::string frame = page2 ? "+++\rPRX2" : "+++\rPRX1";
    frame += char(page2 ? 0x10 : 0x20);
    frame += char(command);
    frame += char(0);
    frame += char(uint8(count + 2));
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = uint32(values[i]);
        frame += char(uint8(v >> 24));
        frame += char(uint8(v >> 16));
        frame += char(uint8(v >> 8));
        frame += char(uint8(v));
    }
    out = XJBinaryBuffer(frame.data(), int(frame.size()));
}

uint32 WordAt(const uint8* bytes)
{
    return (uint32(bytes[0]) << 24) | (uint32(bytes[1]) << 16) | (uint32(bytes[2]) << 8) | uint32(bytes[3]);
}

AnswerCheck CheckAnswer(const uint8* answer, int32 length, int32 code, bool shortForm)
{
    AnswerCheck r;
    if (!answer) {
        length = 0;
    }
    if (code == kGetCIModeCode) {
        if (length < 8) {
            r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        } else if (std::memcmp(answer, "---49CI", 7) != 0) {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "Answer does not start with '---49CI'";
        }
        r.dataOffset = 7;
        r.dataCount = length > 7 ? length - 7 : 0;
        return r;
    }
    if (shortForm) {
        const int32 c = code & ~kShortFrameBit;
        if (length < 4 || length < int32(answer[3]) + 4) {
            r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
            return r;
        }
        r.dataCount = answer[3];
        r.dataOffset = 4;
        if (answer[0] != 'Q' || answer[1] != 'X') {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "Answer does not start with 'QX'";
        } else if (!(answer[2] & 0x80)) {
            r.code = ERR_UNKNOWN_SENSOR_ANSWER;
            r.text = "Answer bit not set";
        } else if (answer[2] & 0x40) {
            // The error number sits in the first data byte, when there is one.
            r.code = ERR_SENSOR_ANSWER_ERROR;
            if (r.dataCount >= 1) {
                r.errorNumber = answer[4];
                r.errorText = ErrorTextOf(kShortErrorTexts, 5, r.errorNumber);
            }
        } else if (int32(answer[2] & 0x3F) != c) {
            r.code = ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND;
        }
        return r;
    }
    if (length < kLongAnswerMin) {
        r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        return r;
    }
    const int32 w = answer[7];
    if (length < 4 * w + 4) {
        r.code = ERR_SENSOR_ANSWER_TOO_SHORT;
        return r;
    }
    r.dataCount = w >= 2 ? w - 2 : 0;
    r.dataOffset = 8;
    if (answer[0] != 'P' || answer[1] != 'R' || answer[2] != 'X') {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Answer does not start with 'PRX'";
    } else if (!(answer[4] & 0x80)) {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Answer bit not set";
    } else if (w < 2 || WordAt(answer + 4 * w) != 0x20200D0Au) {
        r.code = ERR_UNKNOWN_SENSOR_ANSWER;
        r.text = "Answer does not end with 0x20200d0a";
    } else if (answer[4] & 0x40) {
        r.code = ERR_SENSOR_ANSWER_ERROR;
        // Byte 11 is the error number only inside a data word; with w = 2
        // it belongs to the closing word.
        if (w >= 3) {
            r.errorNumber = answer[11];
            r.errorText = ErrorTextOf(kLongErrorTexts, 7, r.errorNumber);
        }
    } else if (((((int32(answer[3]) - 0x31) & 0xFF) << 8) | int32(answer[5])) != code) {
        r.code = ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND;
    }
    return r;
}

void ParseTabInfoAnswer(const char* text, int32 length, ParamExchange& params)
{
    for (const KeyValue& kv : SplitAnswer(text, length, '\t')) {
        SetByKey(params, kTabInfoKeys, kv.key, kv.value);
    }
}

void ParseInfoAnswer(const char* text, int32 length, ParamExchange& params, int32 typeCode)
{
    int32 filterType = -1;
    for (const KeyValue& kv : SplitAnswer(text, length, ':')) {
        const std::string& k = kv.key;
        const std::string& v = kv.value;
        if (k.compare(0, 3, "PRX") == 0) {
            SetText(params, "SA_Sensor", k);
            SetText(params, "SA_SensorType", v);
        } else if (k == "Analog Error") {
            static const char kAfterCycles[] = "error value after cycles";
            if (v == "last value") {
                SetInt(params, "SA_ErrorHandler", 0);
            } else if (v == "error value") {
                SetInt(params, "SA_ErrorHandler", 1);
            } else if (v.compare(0, sizeof(kAfterCycles) - 1, kAfterCycles) == 0) {
                const size_t at = v.find("cycles");
                SetInt(params, "SA_ErrorHandler", ToInt(v.substr(at + 6)));
            }
        } else if (k == "Filter Type") {
            const int32 type = IndexOf(v, {"moving average", "median"});
            if (type >= 0) {
                filterType = type;
            }
            if (filterType >= 0) {
                SetInt(params, "SA_AvType", filterType);
            }
        } else if (k == "Filter Number") {
            if (filterType == 0) {
                SetInt(params, "SA_MovingCount", ToInt(v));
            } else if (filterType == 1) {
                SetInt(params, "SA_MedianIndex", ToInt(v));
            }
        } else if (k == "Scanrate") {
            if (typeCode == 24) {
                params.SetParameter("SA_Samplerate", ToDouble(v), true);
            } else if (typeCode == 23) {
                const int32 rate = ToInt(v);
                const int32 speed = rate == 1500   ? 0
                                    : rate == 1000 ? 1
                                    : rate == 750  ? 2
                                    : rate == 375  ? 3
                                    : rate == 50   ? 4
                                                   : -1;
                SetInt(params, "SA_Speed", speed);
            }
        } else {
            SetByKey(params, kInfoKeys, k, v);
        }
    }
}

void ParseSettingsAnswer(const uint8* words, int32 count, ParamExchange& params, int32 typeCode)
{
    if (!words || (count != 20 && count != 21)) {
        return;
    }
    auto word = [words](int32 i) { return WordAt(words + 4 * i); };
    auto floatWord = [&word](int32 i) {
        float f = 0.0f;
        BitsToFloat(word(i), &f);
        return double(f);
    };
    SetInt(params, "SA_OutputType", int32(word(0)));
    params.SetParameter("SA_TeachValue1", floatWord(1), true);
    params.SetParameter("SA_TeachValue2", floatWord(2), true);
    SetInt(params, "SA_ErrorHandler", int32(word(3)));
    SetInt(params, "SA_AvType", int32(word(4)));
    SetInt(params, word(4) != 0 ? "SA_MedianIndex" : "SA_MovingCount", int32(word(5)));
    int32 k = 6;
    if (typeCode == 23 || typeCode == 24) {
        if (typeCode == 23) {
            SetInt(params, "SA_Speed", int32(word(6)));
        }
        k = 7;
    }
    SetInt(params, "SA_SensorBaudrate", int32(word(k)));
    static const char* const kFollowing[] = {"SA_ASCII",         "SA_OutputMode",       "SA_OutputTime",
                                             "SA_Keylock",       "SA_SaveSettingsMode", "SA_ExtInputMode",
                                             "SA_PeakSearching", "SA_Threshold"};
    int32 i = k + 1;
    for (const char* name : kFollowing) {
        SetInt(params, name, int32(word(i++)));
    }
    if (count == 21) {
        params.SetParameter("SA_Range", double(word(i++)), true);
    }
    static const char* const kReserved[] = {"SA_Reserved1", "SA_Reserved2", "SA_Reserved3", "SA_Reserved4"};
    for (const char* name : kReserved) {
        if (i < count) {
            SetInt(params, name, int32(word(i)));
        }
        ++i;
    }
}

void ParseInfoAnswer4566(const char* text, int32 length, ParamExchange& params)
{
    const std::string all = text && length > 0 ? std::string(text, size_t(length)) : std::string();
    const int32 errorBase =
        all.find("triggermode") != std::string::npos && all.find("syncmode") == std::string::npos ? 2 : 0;
    for (const KeyValue& kv : SplitAnswer(text, length, ':')) {
        const std::string& k = kv.key;
        const std::string& v = kv.value;
        if (k.compare(0, 3, "PRX") == 0) {
            SetText(params, "SA_Sensor", k);
            SetText(params, "SA_SensorType", v);
        } else if (k == "Softwareversion") {
            std::string compact;
            for (char c : v) {
                if (c != ' ') {
                    compact += c;
                }
            }
            SetText(params, "SA_Softwareversion", compact);
        } else if (k == "output") {
            if (v.compare(0, 1, "I") == 0) {
                SetInt(params, "SA_OutputType", 0);
            } else if (v.compare(0, 1, "U") == 0) {
                SetInt(params, "SA_OutputType", 1);
            } else if (v.compare(0, 5, "RS422") == 0) {
                SetInt(params, "SA_OutputType", 2);
            }
            if (EndsWith(v, "err")) {
                SetInt(params, "SA_ErrorOutput", errorBase);
            } else if (EndsWith(v, "sw")) {
                SetInt(params, "SA_ErrorOutput", errorBase + 1);
            }
        } else if (k == "average-number") {
            const ParamExchange::Entry* type = params.FindParameter("SA_AvType", ParamExchange::INT32);
            const double n = ToDouble(v);
            if (type && type->GetInt() >= 0) {
                if (type->GetInt() <= 1 && n > 0.0) {
                    SetInt(params, "SA_AvIndex", int32(std::log2(n) + 0.5));
                } else if (type->GetInt() == 2) {
                    SetInt(params, "SA_AvIndex", int32((n - 3.0) * 0.5));
                }
            }
        } else if (k == "range") {
            params.SetParameter("SA_Range", double(ToInt(v)), true);
        } else {
            SetByKey(params, kInfoKeys4566, k, v);
        }
    }
}

bool ParseSettingsAnswer4566(const uint8* words, int32 count, ParamExchange& params)
{
    if (!words || count < 20) {
        return false;
    }
    static const char* const kNames[] = {"SA_OutputType",
                                         "SA_Speed",
                                         "SA_AvIndex",
                                         "SA_ErrorHandler",
                                         "SA_Sync_TrgMode",
                                         "SA_AvType",
                                         "SA_ErrorOutput",
                                         "SA_SensorBaudrate",
                                         "SA_ASCII",
                                         "SA_Upper_limit",
                                         "SA_Lower_limit",
                                         "SA_Upper_hysteresis",
                                         "SA_Lower_hysteresis",
                                         "SA_Master_value",
                                         "SA_Master_MidPoint_Setup",
                                         nullptr,
                                         "SA_AssignLimits_ErrorOutput",
                                         "SA_Keylock",
                                         "SA_DatOut",
                                         "SA_LaserState"};
    for (int32 i = 0; i < 20; ++i) {
        const uint32 w = WordAt(words + 4 * i);
        if (kNames[i]) {
            SetInt(params, kNames[i], int32(w));
        } else {
            params.SetParameter("SA_Range", double(w), true);
        }
    }
    if (count >= 21) {
        SetInt(params, "SA_EnableFlash", int32(WordAt(words + 80)));
    }
    return true;
}

bool FindFrameStart2Byte(const uint8* data, int32 count, int32& position)
{
    if (!data) {
        return false;
    }
    if (position < 0) {
        position = 0;
    }
    while (position + 1 < count) {
        if ((data[position] & 0x80) && !(data[position + 1] & 0x80)) {
            return true;
        }
        ++position;
    }
    return false;
}

int32 Decode2ByteValue(const uint8* data, int32& position)
{
    if (!data) {
        return 0;
    }
    const int32 value = (int32(data[position] & 0x7F) << 7) | int32(data[position + 1] & 0x7F);
    position += 2;
    return value;
}

double FamilyScale(int32 raw, int32 rawMax, double range)
{
    return (double(raw) * 1.02 / (double(rawMax) + 1.0) - 0.01) * range;
}

std::string Word(const char* text, int n)
{
    const char* c = text;
    for (int i = 1;; ++i) {
        while (*c == ' ') {
            ++c;
        }
        const char* start = c;
        while (*c && *c != ' ') {
            ++c;
        }
        if (i == n) {
            return std::string(start, size_t(c - start));
        }
        if (!*c) {
            return std::string();
        }
    }
}

void ParseNameLine(const char* line, ParamExchange& params)
{
    params.SetParameter("SA_Sensor", XJStringA(Word(line, 1).c_str()), true);
    params.SetParameter("SA_SensorType", XJStringA(Word(line, 2).c_str()), true);
    const double rate = std::strtod(Word(line, 4).c_str(), nullptr) * 1000.0;
    if (rate > 0.0) {
        params.SetParameter("SA_Samplerate", rate, true);
    }
}

}  // namespace PRXFrames
