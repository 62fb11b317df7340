// Request building: one HTTP request per command (request line, headers and
// a JSON body), or the serial command line.
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"

#include "Base/XJTextUtil.h"
#include "Src/Interfaces/HWInterface.h"

#include <climits>
#include <cstring>
#include <sstream>

namespace {

const char* const kBuildLocation = "SensorLPA::BuildCommandHTTP";
// Fixed, as the sensor's own web pages send it; replaced only when the
// uploaded text holds it (see BuildMultipart).
const char* const kMultipartBoundary = "NivoraLPA7b3e91c05d2";

const char* const kColorSpaceKeywords[] = {"Lab", "Luv", "uvL", "xyY", "XYZ", "LCh"};
const char* const kTriggerEventKeywords[] = {"level_high", "level_low", "edge_rising", "edge_falling"};
const char* const kProtocolKeywords[] = {"none", "eliza", "modbus"};
const char* const kFrameFormatKeywords[] = {"rtu", "ascii"};
const char* const kTransportKeywords[] = {"__INVALID__", "udp", "rs232", "usb"};

std::string LpaStd(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

std::vector<std::string> LpaSplitLines(const XJStringA& text)
{
    std::vector<std::string> lines;
    if (text.IsEmpty()) {
        return lines;
    }
    std::string all = LpaStd(text);
    size_t start = 0;
    for (;;) {
        const size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
        if (start >= all.size()) {
            break;
        }
    }
    return lines;
}

// A 20-character boundary that does not occur in the body.
std::string LpaBoundaryFor(const std::string& content)
{
    std::string boundary = kMultipartBoundary;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned seed = 0x9e3779b9u;
    for (int attempt = 0; content.find(boundary) != std::string::npos && attempt < 1000; ++attempt) {
        for (char& c : boundary) {
            seed = seed * 1103515245u + 12345u;
            c = kChars[(seed >> 16) % 62];
        }
    }
    return boundary;
}

}  // namespace

std::string PercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string JsonToText(const json::UnknownElement& element)
{
    std::ostringstream out;
    json::Writer::Write(element, out, false);
    return out.str();
}

bool BitsToBoolArray(json::Array& array, uint32 count, int32 bits)
{
    if (count > 32) {
        return false;
    }
    if (array.Size() < count) {
        array.Resize(count);
    }
    for (uint32 i = 0; i < count; ++i) {
        array[i] = json::UnknownElement(((uint32(bits) >> i) & 1u) != 0);
    }
    return count == 32 || (uint32(bits) >> count) == 0;
}

int32 SensorLPA::ParametersToNumberArray(ParamExchange& params, json::Array& array, int32 count, const char* prefix)
{
    for (int32 i = 1; i <= count; ++i) {
        XJStringA name;
        name.Format("%s%d", prefix, int(i));
        const double value = params.ExtractParameterDbl(name.c_str(), m_SensorErrorMsg);
        if (array.Size() < size_t(i)) {
            array.Resize(size_t(i));
        }
        array[size_t(i - 1)] = json::UnknownElement(value);
    }
    return m_SensorErrorMsg.GetErrorCode();
}

int32 SensorLPA::LinesToStringArray(json::Array& array, const XJStringA& text)
{
    const std::vector<std::string> lines = LpaSplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (array.Size() <= i) {
            array.Resize(i + 1);
        }
        array[i] = json::UnknownElement(lines[i]);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorLPA::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const int32 local = LocalInterfaceType();
    if (local == 2) {
        return BuildCommandHTTP(params, command);
    }
    if (local == 1) {
        return BuildCommandRS232(params, command);
    }
    XJStringA text;
    const char* name = InterfaceNameFromIndex(m_InterfaceType);
    text.Format("Sensor interface %s is not supported for sensor commands!", name ? name : "None");
    return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, "SensorLPA::BuildCommand", text);
}

ERR_CODE SensorLPA::BuildCommandRS232(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorLPA::BuildCommandRS232";
    ErrorMsg& err = m_SensorErrorMsg;
    XJStringA requestText;
    const SCmd_t code = FindSensorCmd(params, &requestText);
    if (code == 0) {
        XJStringA name;
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", name, ignored, false);
        return err.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
    }
    std::string line = LpaStd(requestText);
    std::string arguments;
    auto has = [&](const char* name) { return params.FindParameter(name) != nullptr; };
    auto sleepUnlessGiven = [&](double ms) {
        if (!has("CP_SleepBeforeSensorAnswer")) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", ms, true);
        }
    };
    auto timeout = [&](double ms) { SetInternalAnswerTimeout(params, ms, 0); };
    // One blank between words and values, unless the text ends in one.
    auto add = [&](const std::string& piece) {
        if (!arguments.empty() && arguments.back() != ' ') {
            arguments += ' ';
        }
        arguments += piece;
    };
    // A text value: a control byte would end the line early or start
    // another command, so such a value is refused.
    auto checked = [&](const char* name, const XJStringA& value) -> std::string {
        for (int i = 0; i < value.GetLength(); ++i) {
            const unsigned char c = (unsigned char)value.GetAt(i);
            if (c < 0x20 || c == 0x7F) {
                XJStringA text;
                text.Format("Parameter '%s' holds the control byte 0x%02x, which the serial line does not allow!", name,
                            unsigned(c));
                err.SetError(ERR_WRONG_PARAMETER, kLocation, text);
                return std::string();
            }
        }
        return LpaStd(value);
    };
    auto text = [&](const char* name) { return checked(name, params.ExtractParameter(name, err)); };
    auto number = [&](double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%.15g", value);
        return std::string(buffer);
    };
    auto decimal = [&](const char* name) { return std::to_string(params.ExtractParameterInt(name, err)); };
    // Keyword by a required index.
    auto keyword = [&](const char* name, const char* const* words, int32 count) {
        int32 index = 0;
        if (params.ExtractParameter(name, index, 0, count - 1, err, true)) {
            add(words[index]);
        }
    };
    // Keyword by an optional index whose 0 writes nothing.
    auto property = [&](const char* name, const char* const* words, int32 count) {
        int32 index = 0;
        if (has(name) && params.ExtractParameter(name, index, 0, count - 1, err, true) && index > 0) {
            add(words[index]);
        }
    };
    auto trimRight = [&]() {
        while (!arguments.empty() && arguments.back() == ' ') {
            arguments.pop_back();
        }
    };
    auto colors = [&]() {
        const double c1 = params.ExtractParameterDbl("SP_SensorDetectableColor1", err);
        const double c2 = params.ExtractParameterDbl("SP_SensorDetectableColor2", err);
        const double c3 = params.ExtractParameterDbl("SP_SensorDetectableColor3", err);
        add(number(c1) + "," + number(c2) + "," + number(c3));
    };
    // The limits behind a shape keyword, read from prefix + "SphereLimitRadius" ...
    auto shapeLimits = [&](int32 shape, const std::string& prefix) {
        auto limit = [&](const char* suffix) {
            return number(params.ExtractParameterDbl((prefix + suffix).c_str(), err));
        };
        switch (shape) {
        case 1:
            // The radius gets its blank as the other shapes' limits do.
            arguments += " " + limit("SphereLimitRadius") + "r";
            break;
        case 2: {
            const std::string h = limit("CylinderLimitHalfHeight");
            const std::string r = limit("CylinderLimitRadius");
            arguments += " " + h + "h/" + r + "r";
            break;
        }
        case 3: {
            const std::string e1 = limit("BoxLimitHalfEdge1");
            const std::string e2 = limit("BoxLimitHalfEdge2");
            const std::string e3 = limit("BoxLimitHalfEdge3");
            arguments += " " + e1 + "/" + e2 + "/" + e3;
            break;
        }
        case 4: {
            const std::string d = limit("SegmentLimitHalfDistance");
            const std::string a = limit("SegmentLimitHalfAngle");
            const std::string h = limit("SegmentLimitHalfHeight");
            arguments += " " + d + "d/" + a + "a/" + h + "h";
            break;
        }
        default:
            break;
        }
    };
    static const char* const kShapes[] = {"infinite", "sphere", "cylinder", "box", "segment"};
    static const char* const kOffOn[] = {"off", "on"};
    static const char* const kFalseTrue[] = {"false", "true"};

    switch (code) {
    case cAbortStreamSerial:
        // One byte, no line end.
        if (!has("CP_SensorAnswerTimeout")) {
            SetInternalAnswerTimeout(params, 50.0, 2);
        }
        sleepUnlessGiven(100.0);
        command.Assign("\x03", 1);
        return err.GetErrorCode();
    case cEmptyCommandSerial:
        sleepUnlessGiven(100.0);
        command.Assign("\n", 1);
        return err.GetErrorCode();
    case cLogin + cSerialOffset: {
        XJStringA user = params.ExtractParameter("SP_UserName", err);
        XJStringA password = params.ExtractParameter("SP_UserPassword", err);
        user.TrimLeft();
        user.TrimRight();
        password.TrimLeft();
        password.TrimRight();
        add(checked("SP_UserName", user));
        add(checked("SP_UserPassword", password));
        params.SetParameter("CP_HideAtLogging", int32_t(1), true);
        break;
    }
    case 4114: {  // Set_Defaults
        int32 which = 0;
        params.ExtractParameter("SP_DefaultsProperty", which, err, true);
        if (err.HasError()) {
            return err.GetErrorCode();
        }
        if (which != 1 && which != 2) {
            XJStringA message;
            message.Format("Parameter 'SP_DefaultsProperty' (%d) is out of range (1 - 2)!", int(which));
            return err.SetError(ERR_WRONG_PARAMETER, kLocation, message);
        }
        if (which == 1) {
            add("hold_time");
            add(number(params.ExtractParameterDbl("SP_DefaultsHoldTime", err)));
            break;
        }
        add("tolerance");
        int32 shape = 0;
        params.ExtractParameter("SP_DefaultsToleranceShape", shape, err, true);
        if (err.HasError()) {
            return err.GetErrorCode();
        }
        if (shape < 0 || shape > 4) {
            XJStringA message;
            message.Format("Parameter 'SP_DefaultsToleranceShape' (%d) is out of range (0 - 4)!", int(shape));
            return err.SetError(ERR_WRONG_PARAMETER, kLocation, message);
        }
        add(kShapes[shape]);
        shapeLimits(shape, "SP_DefaultsToleranceShape");
        break;
    }
    case 4115: {  // Get_Defaults
        static const char* const kProperties[] = {"", "hold_time", "tolerance"};
        property("SP_DefaultsProperty", kProperties, 3);
        break;
    }
    case cGetDevice + cSerialOffset: {
        static const char* const kProperties[] = {"",        "id",         "model_key",  "model_name",
                                                  "variant", "vendor_key", "vendor_name"};
        property("SP_DeviceProperty", kProperties, 7);
        break;
    }
    case cGetInfoSerial:
        timeout(6000.0);
        break;
    case 4144: {  // Get_RecoveryFirmware
        static const char* const kProperties[] = {"", "channel", "created_on", "id", "name", "version"};
        property("SP_RecoveryFirmwareProperty", kProperties, 6);
        break;
    }
    case 4145:  // Set_FirmwareAsRecovery
        timeout(600000.0);
        break;
    case 4162: {  // Set_NetworkInterface
        timeout(10000.0);
        static const char* const kFamilies[] = {"ipv4", "ipv6"};
        static const char* const kMethods[] = {"disabled", "static", "dhcp", "auto"};
        add(text("SP_NetworkInterfaceName"));
        add("set");
        int32 family = 0;
        if (params.ExtractParameter("SP_NetworkInterfaceFamily", family, 0, 1, err, true)) {
            add(kFamilies[family]);
        }
        int32 method = 0;
        if (params.ExtractParameter("SP_NetworkInterfaceMethod", method, 0, family == 1 ? 3 : 2, err, true)) {
            add(kMethods[method]);
            if (method == 1) {
                add(text("SP_NetworkInterfaceAddress"));
                if (has("SP_NetworkInterfaceGateway")) {
                    add(text("SP_NetworkInterfaceGateway"));
                }
            }
        }
        sleepUnlessGiven(5000.0);
        break;
    }
    case 4163: {  // Get_NetworkInterface
        static const char* const kProperties[] = {
            "", "ipv4_addresses", "ipv4_config", "ipv6_addresses", "ipv6_config", "link", "mac", "name"};
        add(text("SP_NetworkInterfaceName"));
        add("show");
        property("SP_NetworkInterfaceProperty", kProperties, 8);
        trimRight();
        break;
    }
    case cSetKeypad + cSerialOffset:
        keyword("SP_KeypadLocked", kFalseTrue, 2);
        break;
    case cGetBinaryEmitter + cSerialOffset:
        timeout(6400.0);
        break;
    case 4256:  // Get_SensorDetectableList
        add(text("SP_SensorDetectableMatcherUUID"));
        add("detectable list");
        break;
    case 4257:  // Delete_SensorDetectableList
        add(text("SP_SensorDetectableMatcherID"));
        add("detectable remove all");
        break;
    case 4258:  // Set_SensorDetectable
        add(text("SP_SensorDetectableMatcherID"));
        add("detectable select");
        add(text("SP_SensorDetectableUUID"));
        add("set position");
        colors();
        break;
    case 4259: {  // Get_SensorDetectable
        static const char* const kProperties[] = {"", "matcher", "position", "rgb", "uuid"};
        add(text("SP_SensorDetectableMatcherID"));
        add("detectable select");
        add(text("SP_SensorDetectableUUID"));
        add("show");
        property("SP_SensorDetectableProperty", kProperties, 5);
        trimRight();
        break;
    }
    case 4260:  // Learn_SensorDetectable
        add(text("SP_SensorDetectableMatcherID"));
        add("detectable add");
        break;
    case 4261:  // Add_SensorDetectable
        add(text("SP_SensorDetectableMatcherID"));
        add("detectable add");
        colors();
        break;
    case 4262:  // Delete_SensorDetectable
        add(text("SP_SensorDetectableMatcherID"));
        add("detectable select");
        add(text("SP_SensorDetectableUUID"));
        add("remove");
        break;
    case 4275:  // Set_DetectionProfile
        keyword("SP_DetectionProfileColorSpaceID", kColorSpaceKeywords, 6);
        break;
    case 4278: {  // Exec_DetectionProfileAutoGain
        timeout(100000.0);
        double value = 0.0;
        if (params.ExtractParameter("SP_DetectionProfileMinimumSamplingRate", value, err, false)) {
            add(number(value));
            if (params.ExtractParameter("SP_DetectionProfileLevel", value, err, false)) {
                add(number(value));
            }
        }
        break;
    }
    case cGetSensorMatcherList + cSerialOffset:
        timeout(15000.0);
        break;
    case 4290: {  // Set_SensorMatcher
        static const char* const kProperties[] = {"", "name", "hold_time", "output_pattern", "tolerance"};
        add(text("SP_MatcherUUID"));
        add("set");
        int32 which = 0;
        if (!params.ExtractParameter("SP_MatcherProperty", which, 0, 4, err, true)) {
            break;
        }
        if (which > 0) {
            add(kProperties[which]);
        }
        if (which == 1) {
            add(text("SP_MatcherName"));
        } else if (which == 2) {
            add(number(params.ExtractParameterDbl("SP_MatcherHoldTime", err)));
        } else if (which == 3) {
            add(decimal("SP_MatcherOutputPattern"));
        } else if (which == 4) {
            const int32 shape = params.ExtractParameterInt("SP_MatcherToleranceShape", 0, 0, 4, err);
            add(kShapes[shape]);
            shapeLimits(shape, "SP_MatcherToleranceShape");
        }
        break;
    }
    case 4291: {  // Get_SensorMatcher
        static const char* const kProperties[] = {"",
                                                  "name",
                                                  "hold_time",
                                                  "output_pattern",
                                                  "tolerance",
                                                  "num_detectables",
                                                  "reset_output_after_hold_time_expired",
                                                  "uuid"};
        add(text("SP_MatcherUUID"));
        add("show");
        property("SP_MatcherProperty", kProperties, 8);
        trimRight();
        break;
    }
    case 4292:  // Add_SensorMatcher
        add(decimal("SP_MatcherOutputPattern"));
        break;
    case 4293:  // Delete_SensorMatcher
        add(text("SP_MatcherUUID"));
        add("remove");
        break;
    case cGetSensorSample + cSerialOffset: {
        static const char* const kProperties[] = {"", "color", "detection", "output_pattern", "timestamp", "trigger"};
        // The property follows a blank of its own: two blanks on the line.
        arguments = " ";
        int32 index = 0;
        if (has("SP_SampleProperty") && params.ExtractParameter("SP_SampleProperty", index, 0, 5, err, true)) {
            arguments += kProperties[index];
        }
        trimRight();
        break;
    }
    case cStartStreamSerial: {
        int32 count = 0;
        if (params.ExtractParameter("SP_SensorSampleCount", count, err, false)) {
            add(std::to_string(count));
            double frequency = 0.0;
            if (params.ExtractParameter("SP_SensorSampleFrequency", frequency, err, false)) {
                add(number(frequency));
            }
        }
        break;
    }
    case 4336:  // Set_System
        add(text("SP_Hostname"));
        break;
    case 4340:  // Set_Time
        add(text("SP_Now"));
        break;
    case 4341: {  // Get_Time
        static const char* const kProperties[] = {"", "now", "timezone"};
        arguments = " ";
        int32 index = 0;
        if (has("SP_TimeProperty") && params.ExtractParameter("SP_TimeProperty", index, 0, 2, err, true)) {
            arguments += kProperties[index];
        }
        trimRight();
        break;
    }
    case 4345:  // Set_Timezone
        add(text("SP_Timezone"));
        break;
    case 4343: {  // Set_RS232OutputFormat
        static const char* const kFormats[] = {"human", "json"};
        keyword("SP_RS232OutputFormat", kFormats, 2);
        break;
    }
    case 4344:  // Set_RS232Echo
        keyword("SP_RS232Echo", kOffOn, 2);
        break;
    case 4102:
    case 4104:
    case 4148:
    case 4160:
    case 4161:
    case 4177:
    case 4196:
    case 4198:
    case 4240:
    case 4241:
    case 4280:
    case 4281:
    case 4289:
    case 4322:
    case 4337:
    case 4338:
    case 4339:
    case 4342:
        // Commands without arguments.
        break;
    default: {
        const ERR_CODE r = ZKSensor::BuildCommand(params, command);
        if (r != ERR_FUNCTION_NOT_SUPPORTED || err.HasError()) {
            return err.GetErrorCode();
        }
        break;
    }
    }
    if (err.HasError()) {
        return err.GetErrorCode();
    }
    if (!arguments.empty()) {
        line += " " + arguments;
    }
    line += "\n";
    command.Assign(line.data(), int(line.size()));
    return err.GetErrorCode();
}

void SensorLPA::BuildHTTPHeaders(std::string& tail, const std::string& body, const char* boundary)
{
    tail = " HTTP/1.1\r\nHost: ";
    tail += LpaStd(m_RemoteAddr);
    tail += "\r\n";
    if (!m_SessionCookie.IsEmpty()) {
        tail += "Cookie: api-session-authentication=\"";
        tail += LpaStd(m_SessionCookie);
        tail += "\"\r\n";
    }
    if (body.empty()) {
        tail += "Connection: keep-alive\r\n\r\n";
        return;
    }
    if (boundary) {
        tail += "Content-Type: multipart/form-data; boundary=";
        tail += boundary;
        tail += "\r\n";
    }
    tail += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    tail += "Connection: keep-alive\r\n\r\n";
    tail += body;
}

ERR_CODE SensorLPA::BuildCommandHTTP(ParamExchange& params, XJBinaryBuffer& command)
{
    ErrorMsg& err = m_SensorErrorMsg;
    try {
        json::Object body;
        std::string suffix;
        std::string bodyText;
        std::string tail;

        XJStringA requestText;
        const SCmd_t code = FindSensorCmd(params, &requestText);
        if (code == 0) {
            XJStringA name;
            ErrorMsgNoError ignored;
            params.ExtractParameter("S_Command", name, ignored, false);
            return err.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kBuildLocation, name);
        }
        auto timeout = [&](double ms) { SetInternalAnswerTimeout(params, ms, 0); };
        // A value that goes into the path: one percent-encoded segment.
        auto segment = [&](const char* name) { suffix += PercentEncode(LpaStd(params.ExtractParameter(name, err))); };
        auto optionalText = [&](const char* name) -> std::string {
            return LpaStd(params.ExtractParameterStr(name, err));
        };
        auto has = [&](const char* name) { return (params.FindParameter(name) != nullptr); };
        // An optional int in its range: true with value set when present and valid.
        auto optionalInt = [&](const char* name, int32 min, int32 max, int32& value) {
            return params.ExtractParameter(name, value, min, max, err, false);
        };
        auto keywordIndex = [&](const char* name, int32 count, bool required, int32& index) -> bool {
            if (!required && !has(name)) {
                return false;
            }
            index = 0;
            return params.ExtractParameter(name, index, 0, count - 1, err, true);
        };
        auto matcherReference = [&]() {
            std::string reference = optionalText("SP_MatcherUUID");
            if (reference.empty() && has("SP_MatcherAlias")) {
                const int32 alias = params.ExtractParameterInt("SP_MatcherAlias", err);
                if (alias != 0) {
                    reference = std::to_string(alias);
                }
            }
            if (reference.empty()) {
                reference = LpaStd(params.ExtractParameter("SP_MatcherUUID", err));
            }
            suffix += PercentEncode(reference);
        };
        auto protocolObject = [&](const char* protocolName, const char* slaveName, const char* formatName) {
            int32 protocol = -1;
            if (optionalInt(protocolName, 0, 2, protocol)) {
                json::Object& object = body["protocol"];
                object["type"] = json::UnknownElement(kProtocolKeywords[protocol]);
                if (protocol == 2) {
                    if (has(slaveName)) {
                        const int32 slave = params.ExtractParameterInt(slaveName, err);
                        if (slave == 0) {
                            object["slave_id"] = json::UnknownElement(json::Null());
                        } else {
                            object["slave_id"] = json::UnknownElement(double(slave));
                        }
                    }
                    int32 format = -1;
                    if (optionalInt(formatName, 0, 1, format)) {
                        object["frame_format"] = json::UnknownElement(kFrameFormatKeywords[format]);
                    }
                }
            }
        };
        auto triggerEvent = [&]() -> std::string {
            const int32 source = params.ExtractParameterInt("SP_ActionTriggerSource", err);
            int32 event = -1;
            if (!keywordIndex("SP_ActionTriggerEvent", 4, true, event)) {
                return std::string();
            }
            return "trigger_" + std::to_string(source) + "_" + kTriggerEventKeywords[event];
        };
        auto defaultValue = [&]() {
            const std::string text = "{\"value\":" + LpaStd(params.ExtractParameter("SP_DefaultValue", err)) + "}";
            try {
                const json::UnknownElement parsed = ParseJsonText(text.c_str(), int(text.size()));
                const json::Object& object = parsed;
                body["value"] = object["value"];
            } catch (const json::Exception&) {
                err.SetError(ERR_WRONG_PARAMETER, kBuildLocation, "Parameter 'SP_DefaultValue' is not valid JSON!");
            }
        };

        switch (code) {
        case 2:  // Get_User
        case 4:  // Delete_User
            segment("SP_UserName");
            break;
        case 9:  // Set_User
            segment("SP_UserName");
            BuildUser(*this, params, body);
            break;
        case 3:  // Add_User
            timeout(6000.0);
            body["name"] = json::UnknownElement(LpaStd(params.ExtractParameter("SP_UserName", err)));
            BuildUser(*this, params, body);
            break;
        case cLogin: {
            const std::string user = LpaStd(params.ExtractParameter("SP_UserName", err));
            const std::string password = LpaStd(params.ExtractParameter("SP_UserPassword", err));
            body["username"] = json::UnknownElement(user);
            body["password"] = json::UnknownElement(password);
            if (has("SP_UserSessionTimeout")) {
                body["session_timeout"] =
                    json::UnknownElement(double(params.ExtractParameterInt("SP_UserSessionTimeout", err)));
            }
            break;
        }
        case 18:  // Set_Defaults
            segment("SP_DefaultUUID");
            defaultValue();
            break;
        case 19:  // Get_Defaults
        case 21:  // Delete_Defaults
            timeout(7000.0);
            segment("SP_DefaultUUID");
            break;
        case 20:  // Add_Defaults
            body["object_type"] = json::UnknownElement(LpaStd(params.ExtractParameter("SP_DefaultObjectType", err)));
            body["key"] = json::UnknownElement(LpaStd(params.ExtractParameter("SP_DefaultKey", err)));
            defaultValue();
            break;
        case 49:  // Set_FirmwareAsRecovery
            timeout(600000.0);
            break;
        case 54:  // Get_FirmwareList
            timeout(6000.0);
            break;
        case 55:  // Delete_Firmware
        case 56:  // Get_Firmware
            segment("SP_FirmwareUUID");
            break;
        case 57:  // Activate_Firmware
            segment("SP_FirmwareUUID");
            suffix += "/apply";
            break;
        case 59:  // Set_FirmwareSettings
            if (has("SP_FirmwareReleaseChannel")) {
                body["release_channel"] = json::UnknownElement(optionalText("SP_FirmwareReleaseChannel"));
            }
            break;
        case 66: {  // Set_NetworkInterface
            segment("SP_NetworkInterfaceName");
            json::Object& ipv4 = body["ipv4"];
            BuildNetworkAddressConfigurations(*this, params, ipv4, "SP_NetworkInterfaceIPv4Config");
            json::Object& ipv6 = body["ipv6"];
            BuildNetworkAddressConfigurations(*this, params, ipv6, "SP_NetworkInterfaceIPv6Config");
            if (!has("CP_SleepBeforeSensorAnswer")) {
                params.SetParameter("CP_SleepBeforeSensorAnswer", 5000.0, true);
            }
            break;
        }
        case 67:  // Get_NetworkInterface
            segment("SP_NetworkInterfaceName");
            break;
        case cSetKeypad:
            if (has("SP_KeypadLocked")) {
                body["locked"] = json::UnknownElement(params.ExtractParameterBool("SP_KeypadLocked", err));
            }
            break;
        case 84:  // Exec_KeyPress
            segment("SP_KeyName");
            suffix += "/";
            segment("SP_KeyAction");
            break;
        case 96:  // Set_Outputs
            if (has("SP_OutputDriver")) {
                body["output_driver"] = json::UnknownElement(optionalText("SP_OutputDriver"));
            }
            break;
        case 99:  // Set_RS232Settings
            timeout(8000.0);
            protocolObject("SP_RS232Protocol", "SP_RS232SlaveID", "SP_RS232FrameFormat");
            if (has("SP_RS232Baudrate")) {
                body["baud_rate"] = json::UnknownElement(double(params.ExtractParameterInt("SP_RS232Baudrate", err)));
            }
            break;
        case 100:  // Get_RS232Settings
            timeout(18000.0);
            break;
        case 101:  // Set_USBSettings
            timeout(8000.0);
            protocolObject("SP_USBProtocol", "SP_USBSlaveID", "SP_USBFrameFormat");
            break;
        case 102:  // Get_USBSettings
            timeout(8000.0);
            break;
        case cSetBinaryEmitter: {
            timeout(9000.0);
            int32 medium = -1;
            if (optionalInt("SP_TransportMedium", 0, 3, medium)) {
                if (medium == 0) {
                    body["transport"] = json::UnknownElement(json::Null());
                } else {
                    body["transport"] = json::UnknownElement(kTransportKeywords[medium]);
                }
            }
            if (medium == 1) {
                int32 port = 0;
                if (optionalInt("SP_UDPPort", 1024, 65535, port)) {
                    json::Object& details = body["transport_details"];
                    details["port"] = json::UnknownElement(double(port));
                }
                if (has("SP_UDPPeerAddress")) {
                    json::Object& details = body["transport_details"];
                    details["host"] = json::UnknownElement(optionalText("SP_UDPPeerAddress"));
                }
            } else if (medium == 2 && has("SP_Baudrate")) {
                int32 baudrate = 0;
                params.ExtractParameter("SP_Baudrate", baudrate, err, false);
                if (baudrate != 9600 && baudrate != 19200 && baudrate != 115200) {
                    XJStringA text;
                    text.Format("Parameter 'SP_Baudrate' (%d) is out of range (9600, 19200, 115200)!", int(baudrate));
                    return err.SetError(ERR_WRONG_PARAMETER, kBuildLocation, text);
                }
                json::Object& details = body["transport_details"];
                details["baud_rate"] = json::UnknownElement(double(baudrate));
            }
            double period = 0.0;
            if (params.ExtractParameter("SP_PeriodTime", period, err, false)) {
                body["period"] = json::UnknownElement(period);
            }
            static const char* const kTriggerNames[][2] = {
                {"SP_TriggerLevelHigh", "while_trigger_levels_high"},
                {"SP_TriggerLevelLow", "while_trigger_levels_low"},
                {"SP_TriggerRisingEdge", "on_trigger_edges_rising"},
                {"SP_TriggerFallingEdge", "on_trigger_edges_falling"},
            };
            for (const auto& names : kTriggerNames) {
                int32 value = 0;
                if (params.ExtractParameter(names[0], value, err, false)) {
                    body[names[1]] = json::UnknownElement(double(value));
                }
            }
            int32 count = 0;
            if (optionalInt("SP_TriggerValueCount", 1, INT_MAX, count)) {
                body["wanted_edge_based_emission_count"] = json::UnknownElement(double(count));
            }
            break;
        }
        case 113:  // Get_KeypadOutput
            segment("SP_KeypadOutputName");
            break;
        case cGetSensorColorSpace: {
            int32 index = 0;
            if (keywordIndex("SP_ColorSpaceID", 6, true, index)) {
                suffix += kColorSpaceKeywords[index];
            }
            break;
        }
        case 160:    // Get_SensorDetectableList
        case 161: {  // Delete_SensorDetectableList
            std::string query;
            if (has("SP_SensorDetectableProfileUUID")) {
                query += "&profile_id=" + PercentEncode(optionalText("SP_SensorDetectableProfileUUID"));
            }
            if (has("SP_SensorDetectableMatcherUUID")) {
                query += "&matcher_id=" + PercentEncode(optionalText("SP_SensorDetectableMatcherUUID"));
            }
            if (!query.empty()) {
                query[0] = '?';
            }
            suffix += query;
            break;
        }
        case 162:  // Set_SensorDetectable
            segment("SP_SensorDetectableUUID");
            BuildSensorDetectable(*this, params, body);
            break;
        case 163:  // Get_SensorDetectable
        case 166:  // Delete_SensorDetectable
            segment("SP_SensorDetectableUUID");
            break;
        case 165:  // Add_SensorDetectable
            BuildSensorDetectable(*this, params, body);
            break;
        case 164:  // Learn_SensorDetectable
            body["matcher_id"] =
                json::UnknownElement(LpaStd(params.ExtractParameter("SP_SensorDetectableMatcherID", err)));
            break;
        case cGetDetectionProfileList:
            timeout(10000.0);
            break;
        case 178:    // Add_DetectionProfile
        case 179: {  // Set_DetectionProfile
            timeout(30000.0);
            if (code == 179) {
                segment("SP_DetectionProfileUUID");
            }
            if (has("SP_DetectionProfileName")) {
                body["name"] = json::UnknownElement(optionalText("SP_DetectionProfileName"));
            }
            int32 space = -1;
            if (optionalInt("SP_DetectionProfileColorSpaceID", 0, 5, space)) {
                json::Object& colorspace = body["colorspace"];
                colorspace["space_id"] = json::UnknownElement(kColorSpaceKeywords[space]);
            }
            double hold = 0.0;
            if (params.ExtractParameter("SP_DetectionProfileNonMatchingHoldTime", hold, err, false)) {
                body["non_matching_hold_time"] = json::UnknownElement(hold);
            }
            if (has("SP_DetectionProfileNonMatchingOutputState")) {
                // Without the pin count the pattern's length is unknown:
                // refused rather than sent as an empty list.
                if (m_PinCount < 0) {
                    XJStringA text;
                    text.Format("Parameter 'SP_DetectionProfileNonMatchingOutputState' cannot be set while the "
                                "output pin count is unknown (read Get_SensorCapabilities first)!");
                    err.SetError(ERR_WRONG_PARAMETER, kBuildLocation, text);
                } else {
                    const int32 max = m_PinCount >= 31 ? INT_MAX : int32((1u << m_PinCount) - 1u);
                    const int32 state =
                        params.ExtractParameter("SP_DetectionProfileNonMatchingOutputState", int32_t(0), max, err);
                    json::Object& output = body["non_matching_output"];
                    json::Array& states = output["states"];
                    BitsToBoolArray(states, uint32(m_PinCount), state);
                }
            }
            if (has("SP_DetectionProfileSamplingAverageCount")) {
                json::Object& sampling = body["sampling_settings"];
                sampling["averages"] = json::UnknownElement(
                    double(params.ExtractParameterInt("SP_DetectionProfileSamplingAverageCount", err)));
            }
            break;
        }
        case 180:  // Get_DetectionProfile
        case cDeleteDetectionProfile:
            segment("SP_DetectionProfileUUID");
            break;
        case 182: {  // Exec_DetectionProfileAutoGain
            timeout(100000.0);
            segment("SP_DetectionProfileUUID");
            suffix += "/autogain";
            double value = 0.0;
            if (params.ExtractParameter("SP_DetectionProfileLevel", value, err, false)) {
                body["level"] = json::UnknownElement(value);
            }
            if (params.ExtractParameter("SP_DetectionProfileMinimumSamplingRate", value, err, false)) {
                body["minimum_sample_rate"] = json::UnknownElement(value);
            }
            if (has("SP_DetectionProfileEnableInternalEmitter")) {
                body["enable_internal_emitter"] =
                    json::UnknownElement(params.ExtractParameterBool("SP_DetectionProfileEnableInternalEmitter", err));
            }
            if (has("SP_DetectionProfileEnableAmbientLightCompensation")) {
                body["enable_ambient_light_compensation"] = json::UnknownElement(
                    params.ExtractParameterBool("SP_DetectionProfileEnableAmbientLightCompensation", err));
            }
            break;
        }
        case 183:
        case 184:
        case 185:  // the white reference of a profile
            timeout(15000.0);
            segment("SP_DetectionProfileUUID");
            suffix += "/white-reference";
            break;
        case cSelectDetectionProfile:
            timeout(100000.0);
            if (has("SP_CurrentProfileUUID")) {
                body["current_profile_id"] = json::UnknownElement(optionalText("SP_CurrentProfileUUID"));
            }
            break;
        case cGetSensorMatcherList:
            timeout(6100.0);
            if (has("SP_MatcherDetectionProfileUUID")) {
                suffix += "?profile_id=" + PercentEncode(optionalText("SP_MatcherDetectionProfileUUID"));
            }
            break;
        case 194:  // Set_SensorMatcher
            timeout(9000.0);
            matcherReference();
            BuildMatcher(*this, params, body);
            break;
        case 195:  // Get_SensorMatcher
        case 197:  // Delete_SensorMatcher
            matcherReference();
            break;
        case 196:  // Add_SensorMatcher
            timeout(7800.0);
            BuildMatcher(*this, params, body);
            break;
        case 224: {  // Update_Settings
            timeout(9000.0);
            const std::string settings = LpaStd(params.ExtractParameter("SP_Settings", err));
            const std::vector<std::string> categories =
                LpaSplitLines(params.ExtractParameterStr("SP_ImportCategories", err));
            std::string all = settings;
            for (const std::string& c : categories) {
                all += c;
            }
            const std::string boundary = LpaBoundaryFor(all);
            bodyText = "--" + boundary + "\r\n";
            bodyText += "Content-Disposition: form-data; name=\"settings_file\"; filename=\"blob\"\r\n";
            bodyText += "Content-Type: text/plain\r\n\r\n";
            bodyText += settings + "\r\n";
            for (std::string line : categories) {
                static const char kPrefix[] = "import_category_";
                if (line.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0) {
                    line.erase(0, sizeof(kPrefix) - 1);
                }
                bodyText += "--" + boundary + "\r\n";
                bodyText += "Content-Disposition: form-data; name=\"import_category_" + line + "\"\r\n\r\n1\r\n";
            }
            bodyText += "--" + boundary + "--\r\n";
            BuildHTTPHeaders(tail, bodyText, boundary.c_str());
            break;
        }
        case 226:  // Delete_Settings
            timeout(12500.0);
            break;
        case 227:  // Set_Settings
            bodyText = LpaStd(params.ExtractParameter("SP_Settings", err));
            break;
        case 240:  // Set_System
            body["hostname"] = json::UnknownElement(LpaStd(params.ExtractParameter("SP_Hostname", err)));
            break;
        case 244: {  // Set_Time
            if (has("SP_Now")) {
                body["now"] = json::UnknownElement(optionalText("SP_Now"));
            }
            if (has("SP_Timezone")) {
                body["timezone"] = json::UnknownElement(optionalText("SP_Timezone"));
            }
            if (has("SP_NTPServers")) {
                json::Array& servers = body["ntp_servers"];
                LinesToStringArray(servers, params.ExtractParameterStr("SP_NTPServers", err));
            }
            const int32 entries = params.ExtractParameterInt("SP_NTPServerEntries", 0, 0, INT_MAX, err);
            for (int32 i = 1; i <= entries; ++i) {
                XJStringA name;
                name.Format("SP_NTPServer%d", int(i));
                // The first missing entry ends the list: no empty names are sent.
                if (!params.FindParameter(name.c_str())) {
                    params.ExtractParameter(name.c_str(), err);
                    break;
                }
                json::Array& servers = body["ntp_servers"];
                if (servers.Size() < size_t(i)) {
                    servers.Resize(size_t(i));
                }
                servers[size_t(i - 1)] = json::UnknownElement(LpaStd(params.ExtractParameter(name.c_str(), err)));
            }
            break;
        }
        case 256:    // Get_ActionTriggerList
        case 261: {  // Delete_ActionTriggerList
            const std::string event = triggerEvent();
            if (!event.empty()) {
                suffix += "?event=" + event;
            }
            break;
        }
        case 257: {  // Add_ActionTrigger
            timeout(11000.0);
            const std::string event = triggerEvent();
            if (event.empty()) {
                return err.GetErrorCode();
            }
            body["event"] = json::UnknownElement(event);
            json::Array& actions = body["actions"];
            actions = json::Array();
            BuildActionTriggerActions(*this, params, actions);
            break;
        }
        case 258:
        case 260:  // Delete_ActionTrigger, Get_ActionTrigger
            segment("SP_ActionTriggerUUID");
            break;
        case 259: {  // Set_ActionTrigger
            segment("SP_ActionTriggerUUID");
            int32 event = -1;
            if (optionalInt("SP_ActionTriggerEvent", 0, 3, event)) {
                const int32 source = params.ExtractParameterInt("SP_ActionTriggerSource", err);
                body["event"] =
                    json::UnknownElement("trigger_" + std::to_string(source) + "_" + kTriggerEventKeywords[event]);
            }
            json::Array& actions = body["actions"];
            actions = json::Array();
            BuildActionTriggerActions(*this, params, actions);
            break;
        }
        case 263:  // Get_Action
            timeout(6500.0);
            segment("SP_ActionName");
            break;
        case 264: {  // Exec_Action
            timeout(19000.0);
            const std::string action = LpaStd(params.ExtractParameter("SP_ActionName", err));
            suffix += PercentEncode(action) + "/execute";
            if (action == "enable_switching_output" || action == "run_autogain" || action == "remove_all_detectables" ||
                action == "remove_all_matchers") {
            } else if (action == "teach_single") {
                if (has("SP_ActionMatcherID")) {
                    body["matcher_id"] = json::UnknownElement(optionalText("SP_ActionMatcherID"));
                }
                if (has("SP_ActionRemoveMatcherDetectablesBefore")) {
                    body["remove_matcher_detectables_before"] = json::UnknownElement(
                        params.ExtractParameterBool("SP_ActionRemoveMatcherDetectablesBefore", false, err));
                }
            } else if (action == "keylock") {
                body["locked"] = json::UnknownElement(params.ExtractParameterBool("SP_ActionLockState", false, err));
            } else if (action == "api_view_lock") {
                body["locked"] =
                    json::UnknownElement(params.ExtractParameterBool("SP_ActionAPIViewLockState", false, err));
            } else if (action == "api_edit_lock") {
                body["locked"] =
                    json::UnknownElement(params.ExtractParameterBool("SP_ActionAPIEditLockState", false, err));
            } else if (action == "select_detection_profile") {
                body["profile_id"] = json::UnknownElement(optionalText("SP_DetectionProfileUUID"));
            } else if (!err.HasError()) {
                XJStringA text;
                text.Format("Value=%s not supported for parameter 'SP_ActionName'!", action.c_str());
                err.SetError(ERR_WRONG_PARAMETER, kBuildLocation, text);
            }
            break;
        }
        default:
            break;
        }

        if (bodyText.empty() && !body.Empty()) {
            bodyText = JsonToText(json::UnknownElement(body));
        }
        if (tail.empty()) {
            BuildHTTPHeaders(tail, bodyText, nullptr);
        }
        std::string all = LpaStd(requestText) + suffix + tail;
        command.Assign(all.data(), int(all.size()));
        // The request carries the session cookie or a password: the
        // parameter and data logs of this command stay hidden.
        if (!m_SessionCookie.IsEmpty() || has("SP_UserPassword")) {
            params.SetParameter("CP_HideAtLogging", int32_t(1), true);
        }
        return err.GetErrorCode();
    } catch (const json::Exception& e) {
        XJStringA text;
        text.Format("At %s caught json::Exception: %s", kBuildLocation, e.what());
        return err.SetError(ERR_SEND_CMD_TO_SENSOR, kBuildLocation, text);
    }
}
