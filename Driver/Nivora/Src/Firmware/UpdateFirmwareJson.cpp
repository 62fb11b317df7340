// The JSON firmware file: the sensors it is meant for and its content
// entries, each becoming one firmware part (two or more for a generated
// configuration write), with the version texts of the applied entries.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Base/XJBase64.h"
#include "Base/XJDigest.h"
#include "Base/XJJson.h"
#include "Base/XJRegex.h"
#include "Src/Core/ZKSensor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kJsonLocation = "UpdateFirmware::SplitJSONFirmware";
const char* const kJsonMatchLocation = "UpdateFirmware::CheckFileVersionAgaistSensorVersion";

const json::UnknownElement* jfFind(const json::Object& object, const char* name)
{
    const json::Object::const_iterator it = object.FindMember(name);
    return it == object.End() ? nullptr : &it->element;
}

// Value readers: another kind throws json::Exception ("Bad cast").
const std::string& jfString(const json::UnknownElement& element)
{
    return static_cast<const json::String&>(element).Value();
}

double jfNumber(const json::UnknownElement& element)
{
    return static_cast<const json::Number&>(element).Value();
}

// Truncated toward zero; a number outside int32 is a broken file, not a
// value to wrap around.
int32 jfInt32(const json::UnknownElement& element)
{
    const double value = jfNumber(element);
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        throw json::Exception("Number out of int32 range");
    }
    return static_cast<int32>(std::trunc(value));
}

bool jfIsString(const json::UnknownElement& element)
{
    try {
        jfString(element);
        return true;
    } catch (const json::Exception&) {
        return false;
    }
}

XJStringA jfText(const std::string& s)
{
    return XJStringA(s.data(), int(s.size()));
}

// strtol with base 16 after "0x"/"0X", else base 10.
int32 jfBlockNumber(const std::string& text)
{
    const char* p = text.c_str();
    if ((p[0] == '0') && (p[1] == 'x' || p[1] == 'X')) {
        return static_cast<int32>(std::strtol(p + 2, nullptr, 16));
    }
    return static_cast<int32>(std::strtol(p, nullptr, 10));
}

// One pattern (or one per CR LF line) must match the whole value; a pattern
// that does not compile (a count too large for the engine included), or that
// fails while matching, matches nothing and is logged.
bool jfAnyPatternMatches(UpdateFirmware& updater, const json::Array& patterns, const XJStringA& value)
{
    for (const json::UnknownElement& element : patterns) {
        const std::string& text = jfString(element);
        size_t pos = 0;
        for (;;) {
            const size_t end = text.find("\r\n", pos);
            const std::string pattern = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            XJRegex regex;
            if (regex.SetExpression(jfText(pattern), XJRegex_ECMAScript)) {
                regex.SetSearchMode(0);
                if (regex.Execute(value, 0)) {
                    return true;
                }
            } else {
                int code = XJRegexError_None;
                regex.GetLastError(&code);
                updater.Log(SENSORLOG_HIGH, XJLOG_ERROR, kJsonMatchLocation,
                            "Invalid sensor_match pattern '%s' (regex error %d), matches nothing", pattern.c_str(),
                            code);
            }
            if (end == std::string::npos) {
                break;
            }
            pos = end + 2;
        }
    }
    return false;
}

std::string jfMd5Hex(const XJBinaryBuffer& data)
{
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8*>(data.c_str()), static_cast<uint32>(data.GetLength()));
    MD5Final(&context);
    return std::string(context.hex);
}

struct jfCriterion {
    const char* member;
    const char* sensorValue;
    const char* emptyText;
    const char* noMatchText;
};

const jfCriterion kJsonCriteria[] = {
    {"name", "SA_Sensor", "Sensor does not support a name", "Sensor name '%s' not supported by this firmware file"},
    {"version", "SA_Softwareversion", "Sensor does not support a software version",
     "Sensor version '%s' not supported by this firmware file"},
    {"article_number", "SA_ArticleNumber", "Sensor does not support an article number",
     "Sensor article number '%s' not supported by this firmware file"},
    {"board_article_number", "SA_BoardArticleNumber", "Sensor does not support a board article number",
     "Board article number '%s' not supported by this firmware file"},
    {"ethernet_article_number", "SA_EthernetArticleNumber", "Sensor does not support a ethnernet article number",
     "Ethernet article number '%s' not supported by this firmware file"},
    {"firmware_article_number", "SA_FirmwareArticleNumber", "Sensor does not support firmware an article number",
     "Firmware article number '%s' not supported by this firmware file"},
    {"option", "SA_Option", "Sensor does not support an option",
     "Sensor option '%s' not supported by this firmware file"},
    {"serial_number", "SA_SerialNumber", "Sensor does not support a serial number",
     "Sensor serial number '%s' not supported by this firmware file"},
};

// The error line ErrorMsg::SetError would store.
std::string jfErrorLine(ERR_CODE code, const char* location, const XJStringA& text)
{
    ErrorMsg line;
    line.SetError(code, location, text);
    const XJStringA held = line.GetText();
    return std::string(held.c_str(), size_t(held.GetLength()));
}

}  // namespace

void InsertVersionRecord(std::vector<FirmwareVersionRecord>& records, const FirmwareVersionRecord& record)
{
    auto at = std::upper_bound(records.begin(), records.end(), record.index,
                               [](int32 index, const FirmwareVersionRecord& r) { return index < r.index; });
    records.insert(at, record);
}

void BuildVersionTexts(const std::vector<FirmwareVersionRecord>& records, XJStringA& description, XJStringA& shortText)
{
    int width = 25;
    for (const FirmwareVersionRecord& r : records) {
        width = std::max(width, r.description.Find(": "));
    }
    std::string text, shortVersion;
    for (const FirmwareVersionRecord& r : records) {
        if (r.description.IsEmpty()) {
            continue;
        }
        const std::string d(r.description.c_str(), size_t(r.description.GetLength()));
        const int p = int(d.find(": "));
        const std::string gap = ":" + std::string(size_t(std::max(1, width - p)), ' ') + "\t";
        std::string line;
        size_t pos = 0;
        for (size_t hit = d.find(": "); hit != std::string::npos; hit = d.find(": ", pos)) {
            line += d.substr(pos, hit - pos) + gap;
            pos = hit + 2;
        }
        line += d.substr(pos);
        text += line + "\r\n";
    }
    for (const FirmwareVersionRecord& r : records) {
        if (!r.shortVersion.IsEmpty()) {
            shortVersion.append(r.shortVersion.c_str(), size_t(r.shortVersion.GetLength()));
            shortVersion += "_";
        }
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    while (!shortVersion.empty() && shortVersion.back() == '_') {
        shortVersion.pop_back();
    }
    description = jfText(text);
    shortText = jfText(shortVersion);
}

ERR_CODE UpdateFirmware::CheckFileVersionAgaistSensorVersion(const ParamExchange& sensorInfo,
                                                             const json::Object& object)
{
    UpdateFirmware& updater = *this;
    ErrorMsg& err = m_UpdateFirmwareErrorMsg;
    ParamExchange info(sensorInfo);
    XJStringA values[8];
    for (size_t i = 0; i < 8; ++i) {
        values[i] = info.ExtractParameterStr(kJsonCriteria[i].sensorValue, err);
        if (err.HasError()) {
            return updater.ShowUpdateError(__FILE__, __LINE__, "sensorInfo.ExtractParameterStr (...)");
        }
    }
    const json::Array& alternatives = object["sensor_match"];
    if (alternatives.Empty()) {
        return updater.VerifyNoUpdateError();
    }
    std::vector<std::string> lines;
    for (const json::UnknownElement& element : alternatives) {
        const json::Object& alternative = element;
        bool passed = true;
        for (size_t i = 0; i < 8 && passed; ++i) {
            const jfCriterion& c = kJsonCriteria[i];
            const json::UnknownElement* member = jfFind(alternative, c.member);
            if (!member) {
                continue;
            }
            const XJStringA& value = values[i];
            bool ok = false;
            if (value.IsEmpty()) {
                lines.push_back(jfErrorLine(ERR_FUNCTION_NOT_SUPPORTED, kJsonMatchLocation, c.emptyText));
                passed = false;
                break;
            }
            if (std::strcmp(c.member, "serial_number") == 0) {
                const json::Object& range = *member;
                const int32 min = jfInt32(range["min"]);
                const int32 max = jfInt32(range["max"]);
                const long long serial = std::strtoll(value.c_str(), nullptr, 10);
                ok = min <= serial && serial <= max;
            } else if (std::strcmp(c.member, "version") == 0 && !jfIsString(*member)) {
                bool isArray = true;
                try {
                    static_cast<const json::Array&>(*member);
                } catch (const json::Exception&) {
                    isArray = false;
                }
                if (isArray) {
                    ok = jfAnyPatternMatches(updater, *member, value);
                } else {
                    const json::Object& bounds = *member;
                    const json::UnknownElement* min = jfFind(bounds, "min");
                    const json::UnknownElement* max = jfFind(bounds, "max");
                    const std::string v(value.c_str(), size_t(value.GetLength()));
                    ok = !(min && !jfString(*min).empty() && v < jfString(*min)) &&
                         !(max && !jfString(*max).empty() && v > jfString(*max));
                }
            } else {
                ok = jfAnyPatternMatches(updater, *member, value);
            }
            if (!ok) {
                XJStringA text;
                text.Format(c.noMatchText, value.c_str());
                lines.push_back(jfErrorLine(ERR_FUNCTION_NOT_SUPPORTED, kJsonMatchLocation, text));
                passed = false;
            }
        }
        if (passed) {
            return updater.VerifyNoUpdateError();
        }
    }
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string joined;
    for (const std::string& line : lines) {
        joined += (joined.empty() ? "" : "\r\n") + line;
    }
    return err.Error_SetText(jfText(joined));
}

ERR_CODE UpdateFirmware::SplitJSONFirmware(ParamExchange& params, const ParamExchange& sensorInfo,
                                           bool bootLoaderActive)
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kJsonLocation, "Enter, this= %lpPtr, bootLoaderActive= %s",
        static_cast<void*>(this), BoolToText(bootLoaderActive));
    m_FirmwareParts.clear();
    XJStringA fileText;
    CHECK_UPDATE_ERROR(params.ExtractParameter("XP_JSONFirmware", fileText, m_UpdateFirmwareErrorMsg, true));
    auto fail = [this](const char* text, ERR_CODE code = ERR_WRONG_PARAMETER) {
        return m_UpdateFirmwareErrorMsg.SetError(code, kJsonLocation, text);
    };
    const int32 sensorType = m_Sensor.SensorType();
    std::vector<FirmwareVersionRecord> versions;

    try {
        json::UnknownElement document;
        // An empty text is an empty document (refused for its file type).
        if (!fileText.IsEmpty()) {
            json::Reader::Read(document, fileText.c_str(), size_t(fileText.GetLength()));
        }
        json::Object emptyRoot;
        const json::Object* rootPointer = &emptyRoot;
        try {
            rootPointer = &static_cast<const json::Object&>(static_cast<const json::UnknownElement&>(document));
        } catch (const json::Exception&) {
            rootPointer = &emptyRoot;
        }
        const json::Object& root = *rootPointer;

        const json::UnknownElement* fileType = jfFind(root, "file_type");
        if (!fileType || jfString(*fileType) != "Nivora Firmware File") {
            return fail("Firmware file type is not \"Nivora Firmware File\"");
        }
        const json::UnknownElement* fileVersion = jfFind(root, "file_version");
        if (!fileVersion) {
            return fail("Firmware file version not set");
        }
        const int32 version = jfInt32(*fileVersion);
        if (version == 1) {
            return fail("File version 1 of firmware file no longer supported (please use older update program)");
        }
        if (version > 2) {
            return fail("File version of firmware file to high (please use newer update program)");
        }
        params.SetParameter("CA_FileVersion", version, true);
        for (const auto& header : {std::make_pair("filename", "CA_FileName"), std::make_pair("date", "CA_Date"),
                                   std::make_pair("sensor_type", "CA_SensorType")}) {
            if (const json::UnknownElement* member = jfFind(root, header.first)) {
                params.SetParameter(header.second, jfText(jfString(*member)), true);
            }
        }
        if (!jfFind(root, "sensor_match")) {
            return fail("Sensor match section in firmware file is missing");
        }
        if (CheckFileVersionAgaistSensorVersion(sensorInfo, root) != ERR_NOERROR) {
            return ShowUpdateError(__FILE__, __LINE__, "CheckFileVersionAgaistSensorVersion (sensorInfo, objRoot)");
        }

        const json::Array& content = root["content"];
        for (const json::UnknownElement& element : content) {
            const json::Object& entry = element;
            if (jfFind(entry, "sensor_match")) {
                const ERR_CODE r = CheckFileVersionAgaistSensorVersion(sensorInfo, entry);
                if (r == ERR_FUNCTION_NOT_SUPPORTED) {
                    m_UpdateFirmwareErrorMsg.Clear();
                    continue;
                }
                if (r != ERR_NOERROR) {
                    return r;
                }
            }
            const json::UnknownElement* typeMember = jfFind(entry, "type");
            if (!typeMember) {
                return fail("Type of content is missing in firmware file");
            }
            const std::string& typeName = jfString(*typeMember);
            const json::UnknownElement* lengthMember = jfFind(entry, "length");
            const int32 length = lengthMember ? jfInt32(*lengthMember) : 0;
            const json::UnknownElement* md5Member = jfFind(entry, "md5_hash");
            const std::string md5 = md5Member ? jfString(*md5Member) : std::string();

            XJBinaryBuffer data;
            if (typeName != "Capa_Eth_EraseFlash") {
                const json::UnknownElement* encoding = jfFind(entry, "encoding");
                if (!encoding) {
                    return fail("Encoding of content is missing in firmware file");
                }
                const std::string& encodingName = jfString(*encoding);
                if (encodingName != "ascii" && encodingName != "base64") {
                    return fail("Invalid encoding of content in firmware file");
                }
                const json::UnknownElement* dataMember = jfFind(entry, "data");
                if (!dataMember) {
                    return fail("Content data is missing in firmware file");
                }
                const std::string& dataText = jfString(*dataMember);
                if (encodingName == "base64") {
                    if (!Base64Decode(dataText.data(), int32(dataText.size()), data)) {
                        return fail("Content data cannot be decoded in firmware file");
                    }
                } else {
                    data.Assign(dataText.data(), int(dataText.size()));
                }
            }
            if (length != 0 && length != data.GetLength()) {
                return fail("Length in content does not match content data length in firmware file");
            }
            if (!md5.empty() && jfMd5Hex(data) != md5) {
                return fail("MD5 hash in content does not match data in firmware file");
            }
            if (!md5Member || md5.empty()) {
                Log(SENSORLOG_MIDDLE, XJLOG_WARNING, kJsonLocation,
                    "Content %s of firmware file has no md5_hash: its data are not checked", typeName.c_str());
            }

            ParamExchange partParams;
            const json::UnknownElement* erase = jfFind(entry, "erase_flash");
            const XJStringA eraseText = erase ? jfText(jfString(*erase)) : XJStringA();
            if (const json::UnknownElement* comment = jfFind(entry, "$comment")) {
                partParams.SetParameter("FP_Comment", jfText(jfString(*comment)), true);
            }
            uint32 startAddress = 0, endAddress = 0;
            if (const json::UnknownElement* address = jfFind(entry, "address")) {
                const json::Object& range = *address;
                const json::UnknownElement* start = jfFind(range, "start");
                const json::UnknownElement* end = jfFind(range, "end");
                if (!start || !end) {
                    return fail("Address of content is missing in firmware file");
                }
                startAddress = uint32(std::strtoul(jfString(*start).c_str(), nullptr, 16));
                endAddress = uint32(std::strtoul(jfString(*end).c_str(), nullptr, 16));
            }

            FirmwareVersionRecord record;
            if (const json::UnknownElement* index = jfFind(entry, "filename_version_index")) {
                record.index = jfInt32(*index);
            }
            if (const json::UnknownElement* d = jfFind(entry, "description_version")) {
                record.description = jfText(jfString(*d));
            }
            if (const json::UnknownElement* s = jfFind(entry, "short_version")) {
                std::string shortVersion = jfString(*s);
                const size_t open = shortVersion.find('(');
                const size_t close = shortVersion.find(')');
                if (open != std::string::npos && close != std::string::npos && close == shortVersion.size() - 1) {
                    shortVersion = shortVersion.substr(0, open);
                }
                record.shortVersion = jfText(shortVersion);
            }
            InsertVersionRecord(versions, record);

            const FirmwarePart::Type type = FirmwarePart::TypeFromName(jfText(typeName));
            auto number = [&](const char* member, const char* parameter, bool asInt) {
                if (const json::UnknownElement* m = jfFind(entry, member)) {
                    if (asInt) {
                        partParams.SetParameter(parameter, jfInt32(*m), true);
                    } else {
                        partParams.SetParameter(parameter, jfNumber(*m), true);
                    }
                }
            };
            auto sleepAndRetry = [&]() {
                number("sleep_time", "FP_SleepTime", false);
                number("retry_count", "FP_RetryCount", true);
            };
            const XJStringA dataText(data.c_str(), data.GetLength());
            size_t partsBefore = m_FirmwareParts.size();
            bool appended = false;

            switch (sensorType) {
            case 38:
            case 52:
            case 60:
            case 61:
            case 68:
            case 72:
                partParams.SetParameter("FP_EraseFlash", eraseText, true);
                partParams.SetParameter("FP_StartAddress", int32_t(startAddress), true);
                partParams.SetParameter("FP_EndAddress", int32_t(endAddress), true);
                partParams.SetParameter("FP_Data", dataText, true);
                break;
            case 15:
            case 33:
            case 34:
            case 45:
                if (type < FirmwarePart::Capa_Eth_EraseFlash || type > FirmwarePart::Capa_Eth_Command) {
                    XJStringA text;
                    text.Format("Firmware part %d currently not supported at sensor %d", int(type), int(sensorType));
                    return fail(text, ERR_FUNCTION_NOT_SUPPORTED);
                }
                if (type == FirmwarePart::Capa_Eth_EraseFlash) {
                    sleepAndRetry();
                    partParams.SetParameter("FP_EraseDuration", 14300.0, true);
                    break;
                }
                {
                    const json::UnknownElement* start = jfFind(entry, "start_address");
                    if (!start) {
                        return fail("start_address of content Capa_Eth_... is missing in firmware file");
                    }
                    if (!jfFind(entry, "block_length")) {
                        return fail("block_length of content Capa_Eth_... is missing in firmware file");
                    }
                    if (!jfFind(entry, "large_address")) {
                        return fail("large_address of content Capa_Eth_... is missing in firmware file");
                    }
                    partParams.SetParameter("FP_StartAddressName", jfText(jfString(*start)), true);
                    number("block_length", "FP_BlockLength", true);
                    number("large_address", "FP_LargeAddress", true);
                    sleepAndRetry();
                    number("block_duration", "FP_BlockDuration", false);
                    partParams.SetParameter("FP_Data", dataText, true);
                }
                break;
            case 40:
            case 43:
                if (type < FirmwarePart::ZKBUS_READ_CONFIG_PARAMETER || type > FirmwarePart::ZKBUS_FDL_STATUS) {
                    XJStringA text;
                    text.Format("Firmware part %d currently not supported at sensor %d", int(type), int(sensorType));
                    return fail(text, ERR_FUNCTION_NOT_SUPPORTED);
                }
                partParams.SetParameter("FP_Data", dataText, true);
                switch (type) {
                case FirmwarePart::ZKBUS_READ_CONFIG_PARAMETER:
                case FirmwarePart::ZKBUS_WRITE_CONFIG_PARAMETER: {
                    const json::UnknownElement* name = jfFind(entry, "parameter_name");
                    const json::UnknownElement* id = jfFind(entry, "parameter_id");
                    if (!name && !id) {
                        return fail("Either parameter_name or parameter_id of content ZKBUS_WRITE_CONFIG_PARAMETER "
                                    "must be specified in firmware file");
                    }
                    if (name) {
                        partParams.SetParameter("FP_ParameterName", jfText(jfString(*name)), true);
                    }
                    number("parameter_id", "FP_ParameterID", true);
                    if (type == FirmwarePart::ZKBUS_READ_CONFIG_PARAMETER) {
                        break;
                    }
                    if (const json::UnknownElement* hide = jfFind(entry, "hide_at_logging")) {
                        const bool hidden = static_cast<const json::Boolean&>(*hide).Value();
                        partParams.SetParameter("FP_HideAtLogging", int32_t(hidden ? 1 : 0), true);
                    }
                    const json::UnknownElement* generate = jfFind(entry, "generate");
                    if (!generate && data.GetLength() == 0) {
                        return fail("Either data or generate of content ZKBUS_WRITE_CONFIG_PARAMETER must be "
                                    "specified in firmware file");
                    }
                    if (generate && data.GetLength() != 0) {
                        return fail("data must be empty if generate of content ZKBUS_WRITE_CONFIG_PARAMETER is "
                                    "specified in firmware file");
                    }
                    if (generate) {
                        const json::Array& elements = *generate;
                        for (const json::UnknownElement& g : elements) {
                            const json::Object& rule = g;
                            const json::UnknownElement* source = jfFind(rule, "source");
                            const json::UnknownElement* parameter = jfFind(rule, "parameter");
                            const json::UnknownElement* operation = jfFind(rule, "operation");
                            const json::UnknownElement* operand = jfFind(rule, "operand");
                            if (!source || !parameter || !operation || !operand) {
                                return fail("source, parameter, operation or operand of generate in "
                                            "ZKBUS_WRITE_CONFIG_PARAMETER is missing in firmware file");
                            }
                            if (jfString(*source) != "config_parameter") {
                                return fail("source within generate is not config_parameter in "
                                            "ZKBUS_WRITE_CONFIG_PARAMETER in firmware file");
                            }
                            if (jfString(*operation) != "OR") {
                                return fail("Invalid operation within generate in ZKBUS_WRITE_CONFIG_PARAMETER in "
                                            "firmware file");
                            }
                            partParams.SetParameter("FP_ParameterName", jfText(jfString(*parameter)), true);
                            partParams.SetParameter("FP_Operation", jfText(jfString(*operation)), true);
                            partParams.SetParameter("FP_Operand", jfText(jfString(*operand)), true);
                            m_FirmwareParts.emplace_back(sensorType, type, partParams);
                        }
                        appended = true;
                    }
                    break;
                }
                case FirmwarePart::ZKBUS_DPV1_READ:
                case FirmwarePart::ZKBUS_DPV1_WRITE: {
                    const json::UnknownElement* block = jfFind(entry, "block_number");
                    if (!block) {
                        return fail("block_number of content ZKBUS_DPV1_READ/WRITE is missing in firmware file");
                    }
                    if (!jfFind(entry, "block_index")) {
                        return fail("block_index of content ZKBUS_DPV1_READ/WRITE is missing in firmware file");
                    }
                    if (!jfFind(entry, "block_length")) {
                        return fail("block_length of content ZKBUS_DPV1_READ/WRITE is missing in firmware file");
                    }
                    partParams.SetParameter("FP_BlockNumber", jfBlockNumber(jfString(*block)), true);
                    number("block_index", "FP_BlockIndex", true);
                    number("block_length", "FP_BlockLength", true);
                    sleepAndRetry();
                    break;
                }
                case FirmwarePart::ZKBUS_CODE_BURN: {
                    const json::UnknownElement* start = jfFind(entry, "start_address");
                    if (!start) {
                        return fail("start_address of content ZKBUS_CODE_BURN is missing in firmware file");
                    }
                    if (!jfFind(entry, "block_length")) {
                        return fail("block_length of content ZKBUS_CODE_BURN is missing in firmware file");
                    }
                    partParams.SetParameter("FP_StartAddressName", jfText(jfString(*start)), true);
                    number("block_length", "FP_BlockLength", true);
                    number("block_count", "FP_BlockCount", true);
                    number("block_duration", "FP_BlockDuration", false);
                    number("sleep_after_block", "FP_SleepAfterBlock", false);
                    sleepAndRetry();
                    break;
                }
                case FirmwarePart::ZKBUS_CODE_READ: {
                    const json::UnknownElement* start = jfFind(entry, "start_address");
                    if (!start) {
                        return fail("start_address of content ZKBUS_CODE_READ is missing in firmware file");
                    }
                    if (!jfFind(entry, "block_length")) {
                        return fail("block_length of content ZKBUS_CODE_READ is missing in firmware file");
                    }
                    const json::UnknownElement* readLength = jfFind(entry, "read_length");
                    if (!readLength) {
                        return fail("read_length of content ZKBUS_CODE_READ is missing in firmware file");
                    }
                    partParams.SetParameter("FP_StartAddressName", jfText(jfString(*start)), true);
                    number("block_length", "FP_BlockLength", true);
                    if (jfIsString(*readLength)) {
                        partParams.SetParameter("FP_ReadLengthName", jfText(jfString(*readLength)), true);
                    } else {
                        partParams.SetParameter("FP_ReadLength", jfInt32(*readLength), true);
                    }
                    number("block_duration", "FP_BlockDuration", false);
                    number("retry_count", "FP_RetryCount", true);
                    break;
                }
                case FirmwarePart::ZKBUS_WRITE_CONFIG_DESCRIPTION:
                    number("block_count", "FP_BlockCount", true);
                    number("block_duration", "FP_BlockDuration", false);
                    break;
                case FirmwarePart::GUI_PROMPT:
                    number("sleep_time", "FP_SleepTime", false);
                    if (const json::UnknownElement* state = jfFind(entry, "sensor_state_after_action")) {
                        const XJStringA stateText = jfText(jfString(*state));
                        if (stateText.CompareNoCase("firmware") != 0 && stateText.CompareNoCase("bootloader") != 0) {
                            return fail("Invalid sensor_state_after_action at GUI_PROMPT in firmware file");
                        }
                        partParams.SetParameter("FP_SensorStateAfterAction", stateText, true);
                    }
                    break;
                case FirmwarePart::ZKBUS_READ_CONFIG_DESCRIPTION:
                case FirmwarePart::APPLY_LOCAL_BAUDRATE:
                    break;
                default:
                    sleepAndRetry();
                    break;
                }
                break;
            default: {
                XJStringA text;
                text.Format("Sensor type %d currently not supported", int(sensorType));
                return fail(text, ERR_FUNCTION_NOT_SUPPORTED);
            }
            }
            if (!appended) {
                m_FirmwareParts.emplace_back(sensorType, type, partParams);
            }
            if (m_FirmwareParts.size() == partsBefore) {
                continue;  // a generate array without elements
            }
            XJStringA message;
            if (!m_FirmwareParts.back().PrepareBlocks(message)) {
                return m_UpdateFirmwareErrorMsg.SetError(ERR_WRONG_PARAMETER, kJsonLocation, message);
            }
            XJAutoLock lock(m_ProgressCS);
            m_UpdateDuration += m_FirmwareParts.back().GetExpectedDuration();
        }
    } catch (const json::Exception&) {
        return fail("Invalid json file format of firmware file");
    }

    XJStringA description, shortText;
    BuildVersionTexts(versions, description, shortText);
    params.SetParameter("CA_VersionDescription", description, true);
    params.SetParameter("CA_ShortVersion", shortText, true);
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kJsonLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}
