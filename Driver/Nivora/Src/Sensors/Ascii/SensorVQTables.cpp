// Answers of the ASCII command set that are lines, tables or lists: the
// sensor-head information and table, the master, master-signal,
// statistic-signal and computation tables, number tables and name lists.
#include "Src/Sensors/Ascii/SensorVQ.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include "Base/DriverUtil.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The lines of a body (CR LF or LF ends a line; the ends are not kept).
std::vector<std::string> VqtLines(const char* text, int32 length)
{
    std::vector<std::string> lines;
    int32 start = 0;
    while (start < length) {
        int32 end = start;
        while (end < length && text[end] != '\n') {
            ++end;
        }
        int32 stop = end;
        if (stop > start && text[stop - 1] == '\r') {
            --stop;
        }
        lines.emplace_back(text + start, size_t(stop - start));
        start = end + 1;
    }
    return lines;
}

std::string VqtTrim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The next space-separated token of a line (empty at its end).
std::string VqtToken(const std::string& line, size_t& pos)
{
    const size_t end = line.find(' ', pos);
    const std::string token = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? line.size() : end + 1;
    return token;
}

// A pattern with one "%s" filled with part (no format string is built from answer text).
XJStringA VqtFill(const char* pattern, const std::string& part)
{
    std::string out(pattern ? pattern : "");
    const size_t at = out.find("%s");
    if (at != std::string::npos) {
        out.replace(at, 2, part);
    }
    return XJStringA(out.c_str());
}

XJStringA VqtName(const char* format, int32 n)
{
    return XJStringA::FormatS(format, int(n));
}

XJStringA VqtText(const std::string& text)
{
    return XJStringA(text.data(), int(text.size()));
}

}  // namespace

int32 SensorVQ::SignalIndex(const char* name) const
{
    return VQText::FindNameIndex(m_SignalNames, m_SignalNameCount, name);
}

ERR_CODE SensorVQ::InterpretGetSensorInfo(const char* suffix, const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretGetSensorInfo";
    const std::string sfx(suffix ? suffix : "");
    auto name = [&sfx](const char* base) { return XJStringA((std::string(base) + sfx).c_str()); };
    for (const std::string& line : VqtLines(*cursor, length)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = VqtTrim(line.substr(0, colon));
        const std::string value = VqtTrim(line.substr(colon + 1));
        if (key == "Position") {
            const char* v = value.c_str();
            int32 position = 0;
            if (!ParseDecimalInt(v, position)) {
                return m_SensorErrorMsg.SetError(
                    ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                    XJStringA::FormatS("Missing parameter %s in sensor answer", name("SA_Pos").c_str()));
            }
            params.SetParameter(name("SA_Pos").c_str(), int32_t(position), true);
        } else if (key == "Name" || key == "Sensor name") {
            params.SetParameter(name("SA_Name").c_str(), VqtText(value), true);
        } else if (key == "Measurement range") {
            const char* v = value.c_str();
            double range = 0.0;
            if (!ParseDouble(v, range)) {
                return m_SensorErrorMsg.SetError(
                    ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                    XJStringA::FormatS("Missing parameter %s in sensor answer", name("SA_Range").c_str()));
            }
            params.SetParameter(name("SA_Range").c_str(), range, true);
            SkipWhitespace(v);
            params.SetParameter(name("SA_Unit").c_str(), XJStringA(v), true);
        } else if (key == "Serial" || key == "Serial number") {
            params.SetParameter(name("SA_Serial").c_str(), VqtText(value), true);
        } else if (key == "Sensor Type") {
            params.SetParameter(name("SA_SensorType").c_str(), VqtText(value), true);
        } else {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Ignore unknown parameter: %s", key.c_str());
        }
    }
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretGetSensorTable(int32 channel, const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretGetSensorTable";
    const std::string sfx = channel > 0 ? std::string(XJStringA::FormatS("_Ch%d", int(channel)).c_str()) : "";
    const char* text = *cursor;
    const bool channelColumn = length >= 7 && std::strncmp(text, "Channel", 7) == 0;
    const char* firstLineEnd = static_cast<const char*>(std::memchr(text, '\n', size_t(length)));
    const int32 bodyStart = firstLineEnd ? int32(firstLineEnd - text) + 1 : length;
    params.SetParameter(("SA_SensorTable" + sfx).c_str(), XJStringA(text + bodyStart, length - bodyStart), true);
    auto missing = [&](const std::string& name) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                         XJStringA::FormatS("Missing parameter %s in sensor answer", name.c_str()));
    };
    int32 n = 0;
    for (const std::string& raw : VqtLines(text + bodyStart, length - bodyStart)) {
        const std::string line = VqtTrim(raw);
        if (line.empty()) {
            continue;
        }
        if (line == "->") {
            break;
        }
        ++n;
        const std::string num = std::to_string(n) + sfx;
        const char* p = line.c_str();
        const char* end = p + line.size();
        auto skip = [&](int count) {
            for (int i = 0; i < count && p < end; ++i) {
                ++p;
            }
        };
        int32 value = 0;
        if (channelColumn) {
            if (!ParseDecimalInt(p, value)) {
                return missing("SA_Channel" + num);
            }
            skip(2);
        } else {
            value = channel > 0 ? channel : 1;
        }
        params.SetParameter(("SA_Channel" + num).c_str(), int32_t(value), true);
        if (!ParseDecimalInt(p, value)) {
            return missing("SA_Pos" + num);
        }
        skip(2);
        params.SetParameter(("SA_Pos" + num).c_str(), int32_t(value), true);
        SkipWhitespace(p);
        std::string sensorName;
        if (*p == '"') {
            const char* close = std::strchr(p + 1, '"');
            const char* stop = close ? close : end;
            sensorName.assign(p + 1, stop);
            p = close ? close + 1 : end;
            const char* comma = std::strchr(p, ',');
            p = comma ? comma + 1 : end;
        } else {
            const char* comma = std::strchr(p, ',');
            const char* stop = comma ? comma : end;
            sensorName.assign(p, stop);
            p = comma ? comma + 1 : end;
        }
        params.SetParameter(("SA_Name" + num).c_str(), VqtText(sensorName), true);
        double range = 0.0;
        if (!ParseDouble(p, range)) {
            return missing("SA_Range" + num);
        }
        skip(1);
        params.SetParameter(("SA_Range" + num).c_str(), range, true);
        const char* comma = std::strchr(p, ',');
        params.SetParameter(("SA_Unit" + num).c_str(), XJStringA(p, int((comma ? comma : end) - p)), true);
        p = comma ? comma + 1 : end;
        SkipWhitespace(p);
        params.SetParameter(("SA_Serial" + num).c_str(), XJStringA(p), true);
    }
    params.SetParameter(("SA_SensorTableCount" + sfx).c_str(), int32_t(n), true);
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretGetMaster(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretGetMaster";
    params.SetParameter("SA_MasterTable", XJStringA(*cursor, length) + "\r\n", true);
    int32 n = 0;
    for (const std::string& line : VqtLines(*cursor, length)) {
        if (VqtTrim(line).empty()) {
            continue;
        }
        size_t pos = 0;
        if (VqtToken(line, pos) != "MASTER") {
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                             "Error parsing master table: MASTER expected");
        }
        const std::string name = VqtToken(line, pos);
        if (name == "NONE") {
            continue;
        }
        ++n;
        const std::string action = VqtToken(line, pos);
        params.SetParameter(VqtName("SA_MasterEntry%d", n).c_str(), VqtText(line), true);
        params.SetParameter(VqtName("SA_MasterName%d", n).c_str(), VqtText(name), true);
        params.SetParameter(VqtName("SA_MasterIndex%d", n).c_str(),
                            int32_t(name == "ALL" ? m_SignalNameCount : SignalIndex(name.c_str())), true);
        params.SetParameter(VqtName("SA_MasterAction%d", n).c_str(),
                            int32_t(action == "INACTIVE" ? 0
                                    : action == "ACTIVE" ? 1
                                                         : -1),
                            true);
    }
    params.SetParameter("SA_MasterEntries", int32_t(n), true);
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretGetMasterSignal(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretGetMasterSignal";
    params.SetParameter("SA_MasterSignalTable", XJStringA(*cursor, length) + "\r\n", true);
    int32 n = 0;
    for (const std::string& line : VqtLines(*cursor, length)) {
        if (VqtTrim(line).empty()) {
            continue;
        }
        size_t pos = 0;
        if (VqtToken(line, pos) != "MASTERSIGNAL") {
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                             "Error parsing mastersignal table: MASTERSIGNAL expected");
        }
        const std::string name = VqtToken(line, pos);
        if (name == "NONE") {
            continue;
        }
        ++n;
        params.SetParameter(VqtName("SA_MasterSignalEntry%d", n).c_str(), VqtText(line), true);
        params.SetParameter(VqtName("SA_MasterSignalName%d", n).c_str(), VqtText(name), true);
        params.SetParameter(VqtName("SA_MasterSignalIndex%d", n).c_str(), int32_t(SignalIndex(name.c_str())), true);
        const char* v = line.c_str() + pos;
        double value = 0.0;
        if (pos >= line.size() || !ParseDouble(v, value)) {
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                             "Error parsing mastersignal table: MasterValue expected");
        }
        params.SetParameter(VqtName("SA_MasterValue%d", n).c_str(), value, true);
    }
    params.SetParameter("SA_MasterSignalTableEntries", int32_t(n), true);
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretGetStatisticSignal(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretGetStatisticSignal";
    params.SetParameter("SA_StatisticSignalTable", XJStringA(*cursor, length) + "\r\n", true);
    int32 n = 0;
    for (const std::string& line : VqtLines(*cursor, length)) {
        if (VqtTrim(line).empty()) {
            continue;
        }
        size_t pos = 0;
        if (VqtToken(line, pos) != "STATISTICSIGNAL") {
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                             "Error parsing statisticsignal table: STATISTICSIGNAL expected");
        }
        const std::string name = VqtToken(line, pos);
        if (name == "NONE") {
            continue;
        }
        ++n;
        const std::string depth = VqtToken(line, pos);
        params.SetParameter(VqtName("SA_StatisticSignalEntry%d", n).c_str(), VqtText(line), true);
        params.SetParameter(VqtName("SA_StatisticSignalName%d", n).c_str(), VqtText(name), true);
        params.SetParameter(VqtName("SA_StatisticSignalIndex%d", n).c_str(), int32_t(SignalIndex(name.c_str())), true);
        const int32 value = depth == "INFINITE" ? 16385 : depth == "NONE" ? 0 : int32(std::atoi(depth.c_str()));
        params.SetParameter(VqtName("SA_StatisticDepth%d", n).c_str(), int32_t(value), true);
    }
    params.SetParameter("SA_StatisticSignalEntries", int32_t(n), true);
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretComputation(const char** cursor, int32 length, ParamExchange& params, int32 operationCount)
{
    static const char* const kLocation = "SensorVQ::InterpretComputation";
    static const char* const kOperations[] = {"NONE", "MEDIAN", "MOVING", "RECURSIVE", "CALC", "THICKNESS", "COPY"};
    XJStringA table(*cursor, length);
    if (table.IsEmpty() || table.GetAt(table.GetLength() - 1) != '\n') {
        table += "\r\n";
    }
    params.SetParameter("SA_ComputationTable", table, true);
    auto fail = [&](const char* what) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                         XJStringA::FormatS("Error parsing computation table: %s", what));
    };
    const bool queues = m_QueueNameCount > 0;
    int32 n = 0;
    for (const std::string& line : VqtLines(*cursor, length)) {
        if (VqtTrim(line).empty()) {
            continue;
        }
        size_t pos = 0;
        if (VqtToken(line, pos) != "COMP") {
            return fail("COMP expected");
        }
        const std::string queue = queues ? VqtToken(line, pos) : std::string();
        const char* p = line.c_str() + pos;
        int32 id = 0;
        if (pos >= line.size() || !ParseDecimalInt(p, id)) {
            return fail("ComputationID expected");
        }
        if (*p) {
            ++p;
        }
        pos = size_t(p - line.c_str());
        const std::string operation = VqtToken(line, pos);
        int32 op = -1;
        for (int32 i = 0; i < operationCount && i < 7; ++i) {
            if (operation == kOperations[i]) {
                op = i;
                break;
            }
        }
        if (op < 0) {
            return fail("Unknown operation");
        }
        if (op == 0) {
            continue;
        }
        ++n;
        params.SetParameter(VqtName("SA_ComputationEntry%d", n).c_str(), VqtText(line), true);
        if (queues) {
            params.SetParameter(VqtName("SA_ComputationQueue%d", n).c_str(),
                                int32_t(VQText::FindNameIndex(m_QueueNames, m_QueueNameCount, queue.c_str())), true);
        }
        params.SetParameter(VqtName("SA_ComputationID%d", n).c_str(), int32_t(id), true);
        params.SetParameter(VqtName("SA_ComputationOperation%d", n).c_str(), int32_t(op), true);
        auto signal = [&](const char* nameFormat, const char* indexFormat) {
            const std::string token = VqtToken(line, pos);
            params.SetParameter(VqtName(nameFormat, n).c_str(), VqtText(token), true);
            params.SetParameter(VqtName(indexFormat, n).c_str(), int32_t(SignalIndex(token.c_str())), true);
        };
        auto number = [&](const char* format, const char* missingText) -> bool {
            const char* q = line.c_str() + pos;
            double value = 0.0;
            if (pos >= line.size() || !ParseDouble(q, value)) {
                fail(missingText);
                return false;
            }
            if (*q) {
                ++q;
            }
            pos = size_t(q - line.c_str());
            params.SetParameter(VqtName(format, n).c_str(), value, true);
            return true;
        };
        switch (op) {
        case 1:
        case 2:
        case 3: {
            signal("SA_ComputationSignalName%d", "SA_ComputationSignalIndex%d");
            const char* q = line.c_str() + pos;
            int32 count = 0;
            if (pos >= line.size() || !ParseDecimalInt(q, count)) {
                return fail("AveragingNumber expected");
            }
            pos = size_t(q - line.c_str());
            static const char* const kCounts[] = {"", "SA_ComputationMedianCount%d", "SA_ComputationMovingCount%d",
                                                  "SA_ComputationRecursiveCount%d"};
            params.SetParameter(VqtName(kCounts[op], n).c_str(), int32_t(count), true);
            break;
        }
        case 4:
            if (!number("SA_ComputationFactor1_%d", "ComputationFactor1 expected")) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            signal("SA_ComputationSignalName1_%d", "SA_ComputationSignalIndex1_%d");
            if (!number("SA_ComputationFactor2_%d", "ComputationFactor2 expected")) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            signal("SA_ComputationSignalName2_%d", "SA_ComputationSignalIndex2_%d");
            if (!number("SA_ComputationOffset%d", "ComputationOffset expected")) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            params.SetParameter(VqtName("SA_ComputationName%d", n).c_str(), VqtText(VqtToken(line, pos)), true);
            break;
        case 5:
            signal("SA_ComputationSignalName1_%d", "SA_ComputationSignalIndex1_%d");
            signal("SA_ComputationSignalName2_%d", "SA_ComputationSignalIndex2_%d");
            params.SetParameter(VqtName("SA_ComputationName%d", n).c_str(), VqtText(VqtToken(line, pos)), true);
            break;
        default:
            signal("SA_ComputationSignalName%d", "SA_ComputationSignalIndex%d");
            params.SetParameter(VqtName("SA_ComputationName%d", n).c_str(), VqtText(VqtToken(line, pos)), true);
            break;
        }
    }
    params.SetParameter("SA_ComputationEntries", int32_t(n), true);
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretASCIITable(const char* name, const char** cursor, int32 length, ParamExchange& params)
{
    if (!cursor || !*cursor) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "SensorVQ::InterpretASCIITable", "");
    }
    const char* p = *cursor;
    const char* end = p + length;
    std::string bytes;
    // Room for the pixels of a video signal of the default length.
    bytes.reserve(2 * 512);
    while (p < end) {
        int32 value = 0;
        if (!ParseDecimalInt(p, value)) {
            break;
        }
        bytes += char(value & 0xFF);
        bytes += char((value >> 8) & 0xFF);
        if (p < end) {
            ++p;
        }
        if (p < end && *p == ' ') {
            ++p;
        }
    }
    params.SetParameter(name, XJBinaryBuffer(bytes.data(), int(bytes.size())), true);
    *cursor = p < end ? p : end;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretNameList(const char* pattern, const char** cursor, int32 length, ParamExchange& params)
{
    const std::string rest(*cursor, size_t(length));
    params.SetParameter(VqtFill(pattern, "").c_str(), VqtText(rest), true);
    int32 count = 0;
    size_t pos = 0;
    while (!rest.empty() && pos <= rest.size()) {
        const size_t blank = rest.find(' ', pos);
        std::string item = rest.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
        if (!item.empty() && item.front() == '"') {
            item.erase(0, 1);
        }
        if (!item.empty() && item.back() == '"') {
            item.pop_back();
        }
        params.SetParameter(VqtFill(pattern, "Name" + std::to_string(count)).c_str(), VqtText(item), true);
        params.SetParameter(VqtFill(pattern, std::to_string(count)).c_str(), int32_t(SignalIndex(item.c_str())), true);
        ++count;
        if (blank == std::string::npos) {
            break;
        }
        pos = blank + 1;
    }
    params.SetParameter(VqtFill(pattern, "Count").c_str(), int32_t(count), true);
    *cursor += length;
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretSignalNameAnswer(ParamExchange& params, const char** cursor, const char* nameParam,
                                             const char* indexParam)
{
    const XJStringA name = ExtractToken(*cursor, " ");
    params.SetParameter(nameParam, name, true);
    params.SetParameter(indexParam, int32_t(SignalIndex(name.c_str())), true);
    return VerifyNoSensorError();
}
