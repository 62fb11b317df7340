// The PRX3366's copies of its computation and statistic tables, the sorting
// of an output answer's table words into calculation and statistic lists,
// and the mapping of a selection list onto m_Output's table flags.
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366.h"

#include <string>

namespace {

bool P3366EndsWith(const XJStringA& word, const char* tail)
{
    const int n = int(std::char_traits<char>::length(tail));
    return word.GetLength() >= n && word.Right(n) == tail;
}

}  // namespace

void SensorPRX3366::SortOutputList(ParamExchange& answers, const std::vector<XJStringA>& words, const char* suffix)
{
    XJStringA statistic;
    XJStringA calculation;
    int32 statCount = 0;
    int32 calcCount = 0;
    for (const XJStringA& w : words) {
        const bool stat = P3366EndsWith(w, "_MIN") || P3366EndsWith(w, "_PEAK") || P3366EndsWith(w, "_MAX");
        XJStringA& list = stat ? statistic : calculation;
        int32& count = stat ? statCount : calcCount;
        ++count;
        answers.SetParameter(
            XJStringA::FormatS(stat ? "SA_OutputStatistic%d_%s" : "SA_OutputCalculation%d_%s", int(count), suffix)
                .c_str(),
            w, true);
        if (!list.IsEmpty()) {
            list += ' ';
        }
        list += w;
    }
    answers.SetParameter(XJStringA::FormatS("SA_OutputStatistic_%s", suffix).c_str(), statistic, true);
    answers.SetParameter(XJStringA::FormatS("SA_OutputStatisticEntries_%s", suffix).c_str(), statCount, true);
    answers.SetParameter(XJStringA::FormatS("SA_OutputCalculation_%s", suffix).c_str(), calculation, true);
    answers.SetParameter(XJStringA::FormatS("SA_OutputCalculationEntries_%s", suffix).c_str(), calcCount, true);
}

ERR_CODE SensorPRX3366::ApplyComputationTable(ParamExchange& params, int32 mode)
{
    if (mode != 1 && !params.FindParameter("SA_ComputationTable", ParamExchange::STRING)) {
        return VerifyNoSensorError();
    }
    if (mode == 0) {
        for (TableEntry& e : m_ComputationTable) {
            e.Reset();
        }
    }
    const char* prefix = mode == 1 ? "SP" : "SA";
    int32 count = 1;
    if (mode != 1) {
        count = params.ExtractParameterInt("SA_ComputationEntries", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("count= parameters.ExtractParameterInt (\"SA_ComputationEntries\", m_SensorErrorMsg)");
    }
    for (int32 k = 1; k <= count; ++k) {
        const std::string number = mode == 1 ? std::string() : std::to_string(k);
        int32 id = 0;
        params.ExtractParameter(XJStringA::FormatS("%s_ComputationID%s", prefix, number.c_str()).c_str(), id, 1,
                                kTableEntries, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameter (\"%s_ComputationID%s\", 1, 10)");
        int32 operation = 0;
        params.ExtractParameter(XJStringA::FormatS("%s_ComputationOperation%s", prefix, number.c_str()).c_str(),
                                operation, 0, 6, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameter (\"%s_ComputationOperation%s\", 0, 6)");
        XJStringA name;
        params.ExtractParameter(XJStringA::FormatS("%s_ComputationName%s", prefix, number.c_str()).c_str(), name,
                                m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"%s_ComputationName%s\")");
        // The model computes no calculation signals: its operations only
        // filter, so every entry they touch holds no selectable value.
        if (operation <= 3) {
            m_ComputationTable[id - 1].Reset();
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX3366::ApplyStatisticSignalTable(ParamExchange& params, int32 mode)
{
    static const char* const kLocation = "SensorPRX3366::ApplyStatisticSignalTable";
    if (mode == 1) {
        int32 index = -1;
        params.ExtractParameter("SP_StatisticSignal", index, -1, m_SignalNameCount - 1, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameter (\"SP_StatisticSignal\", -1, MajorSignalSize-1)");
        XJStringA name;
        params.ExtractParameter("SP_StatisticSignalName", name, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"SP_StatisticSignalName\")");
        // A read of one signal says nothing about the others.
        if (index != -1 || !name.IsEmpty()) {
            return VerifyNoSensorError();
        }
    }
    if (!params.FindParameter("SA_StatisticSignalTable", ParamExchange::STRING)) {
        return VerifyNoSensorError();
    }
    for (auto& entry : m_StatisticTable) {
        for (TableEntry& e : entry) {
            e.Reset();
        }
    }
    const int32 count = params.ExtractParameterInt("SA_StatisticSignalEntries", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("count= parameters.ExtractParameterInt (\"SA_StatisticSignalEntries\", m_SensorErrorMsg)");
    if (count > kTableEntries) {
        // The table has room for ten signals.
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "SA_StatisticSignalEntries= %d, only the first %d statistic signals are kept", int(count),
                         int(kTableEntries));
    }
    static const char* const kKinds[3] = {"%s_MIN", "%s_PEAK", "%s_MAX"};
    for (int32 k = 1; k <= count && k <= kTableEntries; ++k) {
        XJStringA name;
        params.ExtractParameter(XJStringA::FormatS("SA_StatisticSignalName%d", int(k)).c_str(), name, m_SensorErrorMsg,
                                false);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"SA_StatisticSignalName%d\")");
        int32 index = 0;
        params.ExtractParameter(XJStringA::FormatS("SA_StatisticSignalIndex%d", int(k)).c_str(), index,
                                m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterInt (\"SA_StatisticSignalIndex%d\")");
        for (int32 t = 0; t < 3; ++t) {
            TableEntry& e = m_StatisticTable[k - 1][t];
            e.valid = true;
            e.index = 0;
            e.name = XJStringA::FormatS(kKinds[t], name.c_str());
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX3366::ApplyOutputSignal(ParamExchange& params, const XJStringA& location, const char* calcListName,
                                          const char* statListName)
{
    XJStringA selection;
    params.ExtractParameter(calcListName, selection, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("XJStringA paramValues= parameters.ExtractParameterStr (paramName1, m_SensorErrorMsg)");
    XJStringA second;
    params.ExtractParameter(statListName, second, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("paramValues+= parameters.ExtractParameterStr (paramName2, m_SensorErrorMsg)");
    if (!selection.IsEmpty()) {
        selection += ' ';
    }
    selection += second;

    std::vector<std::string> names;
    const std::string all(selection.c_str(), size_t(selection.GetLength()));
    for (size_t start = 0; start < all.size();) {
        const size_t blank = all.find(' ', start);
        if (blank == std::string::npos) {
            names.push_back(all.substr(start));
            break;
        }
        names.push_back(all.substr(start, blank - start));
        start = blank + 1;
    }

    bool calc[kTableEntries] = {};
    bool stat[kTableEntries][3] = {};
    for (const std::string& n : names) {
        bool found = false;
        for (int32 e = 0; e < kTableEntries; ++e) {
            const TableEntry& c = m_ComputationTable[e];
            if ((c.valid ? std::string(c.name.c_str()) : std::string()) == n) {
                calc[e] = true;
                found = true;
            }
            for (int32 t = 0; t < 3; ++t) {
                const TableEntry& s = m_StatisticTable[e][t];
                if ((s.valid ? std::string(s.name.c_str()) : std::string()) == n) {
                    stat[e][t] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            m_OutputChanged.store(false);
            return m_SensorErrorMsg.SetError(
                ERR_UNKNOWN_SENSOR_ANSWER, "SensorPRX3366::ApplyOutputSignal",
                XJStringA::FormatS("Parameter value %s is not found in calculation or statistic list", n.c_str()));
        }
    }
    for (int32 e = 0; e < kTableEntries; ++e) {
        if (calc[e] != m_Calculation[e].load()) {
            m_Calculation[e].store(calc[e]);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                             "m_Output.oCalculation[%d]= %s, set m_OutputChanged to true", int(e),
                             calc[e] ? "true" : "false");
            MarkSelectionChanged();
        }
    }
    for (int32 e = 0; e < kTableEntries; ++e) {
        for (int32 t = 0; t < 3; ++t) {
            if (stat[e][t] != m_Statistic[e][t].load()) {
                m_Statistic[e][t].store(stat[e][t]);
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                                 "m_Output.oStatistic[%d][%d]= %s, set m_OutputChanged to true", int(e), int(t),
                                 stat[e][t] ? "true" : "false");
                MarkSelectionChanged();
            }
        }
    }
    return VerifyNoSensorError();
}
