// The output selection of the active data output interface (m_Output), the
// calculation and statistic signal entries, and the frame layout that
// follows from them.
#include "Src/Sensors/Ascii/OTR/SensorOTR.h"

#include "Base/DriverUtil.h"

#include <string>
#include <vector>

namespace {

// Fields of the additional-value block, in the order of the output sequence.
struct OtrAdditionalFlag {
    uint32 bit;
    const char* param;   // after "P_Output", before "_X"
    const char* format;  // log format
    const char* clearText;
};
const OtrAdditionalFlag kOtrAdditional[] = {
    {SensorOTR::oAddShutter_Ch1, "AdditionalShutterTime_Ch1", "m_Output.oAddShutter_Ch1= %d (from ",
     "m_Output.oAddShutter_Ch1= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddEncoder1_Ch1, "AdditionalEncoder1_Ch1", "m_Output.oAddEncoder1_Ch1= %d (from ",
     "m_Output.oAddEncoder1_Ch1= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddEncoder2_Ch1, "AdditionalEncoder2_Ch1", "m_Output.oAddEncoder2_Ch1= %d (from ",
     "m_Output.oAddEncoder2_Ch1= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddEncoder3_Ch1, "AdditionalEncoder3_Ch1", "m_Output.oAddEncoder3_Ch1= %d (from ",
     "m_Output.oAddEncoder3_Ch1= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddMeasrate, "AdditionalMeasrate", "m_Output.oAddMeasrate= %d (from ",
     "m_Output.oAddMeasrate= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddTimestamp, "AdditionalTimestamp", "m_Output.oAddTimestamp= %d (from ",
     "m_Output.oAddTimestamp= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddCounter, "AdditionalCounter", "m_Output.oAddCounter= %d (from ",
     "m_Output.oAddCounter= %d, set m_OutputChanged to true"},
    {SensorOTR::oAddState, "AdditionalState", "m_Output.oAddState= %d (from ",
     "m_Output.oAddState= %d, set m_OutputChanged to true"},
};

int OtrBit(uint32 word, uint32 mask)
{
    return (word & mask) != 0 ? 1 : 0;
}

}  // namespace

int SensorOTR::ApplyOutputBit(ParamExchange& parameters, const XJStringA& classFuncParam, const char* name,
                              uint32& word, uint32 mask, const char* prefixFormat)
{
    int32 v = 0;
    if (!parameters.ExtractParameter(name, v, 0, 1, m_SensorErrorMsg, false)) {
        return m_SensorErrorMsg.HasError() ? -1 : 0;
    }
    if (OtrBit(word, mask) == v) {
        return 0;
    }
    word = v ? (word | mask) : (word & ~mask);
    ApplyParam::NoteChange(*this, classFuncParam, XJStringA::FormatS(prefixFormat, int(v)), name, ApplyParam::Output);
    return 1;
}

ERR_CODE SensorOTR::ApplyOutputSelection(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                                         const char* x, bool singleAmount, bool perPeakAmounts)
{
    auto name = [&](const char* middle) { return XJStringA::FormatS("%s_Output%s_%s", prefix, middle, x); };
    auto bit = [&](const XJStringA& param, uint32& word, uint32 mask, const char* format) -> bool {
        if (ApplyOutputBit(parameters, classFuncParam, param.c_str(), word, mask, format) < 0) {
            ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", param.c_str());
            return false;
        }
        return true;
    };
    if (!bit(name("VideoAbs_Ch1"), m_Output.video, oVideoAbs_Ch1, "m_Output.oVideoAbs_Ch1= %d (from ")) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    for (int32 p = 0; p < MajorSignalSize; ++p) {
        const XJStringA middle = XJStringA::FormatS("Peak%d_Ch1", int(p + 1));
        const XJStringA format = XJStringA::FormatS("m_Output.oPeak%02d_Ch1= %%d (from ", int(p + 1));
        if (!bit(name(middle.c_str()), m_Output.flags, oPeak01_Ch1 << p, format.c_str())) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    if (singleAmount &&
        !bit(name("AdditionalAmount_Ch1"), m_Output.flags, oAmount_Ch1, "m_Output.oAmount_Ch1= %d (from ")) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    for (const OtrAdditionalFlag& f : kOtrAdditional) {
        if (!bit(name(f.param), m_Output.flags, f.bit, f.format)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    if (perPeakAmounts) {
        // Bit i of iVal stands for iVal[i]; all start from the current amount flag.
        uint32 iVal = (m_Output.flags & oAmount_Ch1) ? 0xFFFFu : 0u;
        for (int32 p = 0; p < MajorSignalSize; ++p) {
            const XJStringA param = XJStringA::FormatS("SA_OutputAmount%d_Ch1_%s", int(p + 1), x);
            const XJStringA format = XJStringA::FormatS("iVal[%d]= %%d (from ", int(p));
            if (!bit(param, iVal, 1u << p, format.c_str())) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        }
        m_Output.flags = iVal != 0 ? (m_Output.flags | oAmount_Ch1) : (m_Output.flags & ~oAmount_Ch1);
    }
    const XJStringA calcName = XJStringA::FormatS("%s_OutputCalculation_%s", prefix, x);
    const XJStringA statName = XJStringA::FormatS("%s_OutputStatistic_%s", prefix, x);
    if (ApplyOutputSignal(parameters, classFuncParam, calcName.c_str(), statName.c_str()) != ERR_NOERROR) {
        const XJStringA statement = XJStringA::FormatS("ApplyOutputSignal (parameters, classFuncParam, \"%s\", \"%s\")",
                                                       calcName.c_str(), statName.c_str());
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    CalcTransmittedData();
    return ERR_NOERROR;
}

ERR_CODE SensorOTR::ApplyOutputSignal(ParamExchange& parameters, const XJStringA& classFuncParam,
                                      const char* paramName1, const char* paramName2)
{
    XJStringA paramValues;
    parameters.ExtractParameter(paramName1, paramValues, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("XJStringA paramValues= parameters.ExtractParameterStr (paramName1, m_SensorErrorMsg)");
    if (!paramValues.IsEmpty()) {
        paramValues += " ";
    }
    XJStringA second;
    parameters.ExtractParameter(paramName2, second, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("paramValues+= parameters.ExtractParameterStr (paramName2, m_SensorErrorMsg)");
    paramValues += second;

    // Split at every blank: a trailing blank gives no last name, a leading
    // blank or two in a row give an empty one.
    std::vector<std::string> names;
    const std::string all(paramValues.c_str(), size_t(paramValues.GetLength()));
    size_t start = 0;
    while (start < all.size()) {
        const size_t blank = all.find(' ', start);
        if (blank == std::string::npos) {
            names.push_back(all.substr(start));
            break;
        }
        names.push_back(all.substr(start, blank - start));
        start = blank + 1;
    }

    bool calc[MaxID] = {};
    bool stat[MaxStatisticSignals][3] = {};
    for (const std::string& n : names) {
        bool found = false;
        for (int32 id = 0; id < MaxID; ++id) {
            const OutputSignal& e = m_CalculationSignal[Ch1][id];
            if ((e.m_Used ? std::string(e.m_Name.c_str()) : std::string()) == n) {
                calc[id] = true;
                found = true;
            }
        }
        for (int32 s = 0; s < MaxStatisticSignals; ++s) {
            for (int32 t = 0; t < 3; ++t) {
                const OutputSignal& e = m_StatisticSignal[s][t];
                if ((e.m_Used ? std::string(e.m_Name.c_str()) : std::string()) == n) {
                    stat[s][t] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            // m_OutputChanged stays as it is: an earlier step of this command
            // may have changed m_Output, and the layout must follow it.
            return m_SensorErrorMsg.SetError(
                ERR_APPLYING_PARAMS, classFuncParam.c_str(),
                XJStringA::FormatS("Parameter value %s is not found in calculation or statistic list", n.c_str()));
        }
    }
    for (int32 id = 0; id < MaxID; ++id) {
        if (calc[id] != m_Output.oCalculation[Ch1][id]) {
            m_Output.oCalculation[Ch1][id] = calc[id];
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_Output.oCalculation[%d][%d]= %s, set m_OutputChanged to true", 0, int(id),
                             calc[id] ? "true" : "false");
            ApplyParam::MarkOutputChanged(*this);
            m_SettingsChanged.store(true);
        }
    }
    for (int32 s = 0; s < MaxStatisticSignals; ++s) {
        for (int32 t = 0; t < 3; ++t) {
            if (stat[s][t] != m_Output.oStatistic[s][t]) {
                m_Output.oStatistic[s][t] = stat[s][t];
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                                 "m_Output.oStatistic[%d][%d]= %s, set m_OutputChanged to true", int(s), int(t),
                                 stat[s][t] ? "true" : "false");
                ApplyParam::MarkOutputChanged(*this);
                m_SettingsChanged.store(true);
            }
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorOTR::ApplyComputationTable(ParamExchange& parameters, int32 mode)
{
    if (mode != 1 && !parameters.FindParameter("SA_ComputationTable", ParamExchange::STRING)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    if (mode == 0) {
        for (OutputSignal& e : m_CalculationSignal[Ch1]) {
            e.Reset();
        }
    }
    const char* prefix = mode == 1 ? "SP" : "SA";
    int32 cnt = 1;
    if (mode != 1) {
        cnt = parameters.ExtractParameterInt("SA_ComputationEntries", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("cnt= parameters.ExtractParameterInt (\"SA_ComputationEntries\", m_SensorErrorMsg)");
    }
    for (int32 n = 1; n <= cnt; ++n) {
        const std::string index = mode == 1 ? std::string() : std::to_string(n);
        int32 queue = 0;
        parameters.ExtractParameter(XJStringA::FormatS("%s_ComputationQueue%s", prefix, index.c_str()).c_str(), queue,
                                    Ch1, MaxQueue - 1, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("Queue queue= static_cast<Queue>(parameters.ExtractParameter (XJStringA::FormatS "
                               "(\"%s_ComputationQueue%s\", "
                               "prefix, index.c_str()), Ch1, MaxQueue-1, m_SensorErrorMsg))");
        int32 id = 0;
        parameters.ExtractParameter(XJStringA::FormatS("%s_ComputationID%s", prefix, index.c_str()).c_str(), id, 1,
                                    MaxID, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT(
            "int32_t id= parameters.ExtractParameter (XJStringA::FormatS (\"%s_ComputationID%s\", prefix, "
            "index.c_str()), 1, MaxID, m_SensorErrorMsg)-1");
        id -= 1;
        int32 operation = 0;
        parameters.ExtractParameter(XJStringA::FormatS("%s_ComputationOperation%s", prefix, index.c_str()).c_str(),
                                    operation, 0, 6, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT(
            "int32_t operation= parameters.ExtractParameter (XJStringA::FormatS (\"%s_ComputationOperation%s\", "
            "prefix, index.c_str()), 0, 6, m_SensorErrorMsg)");
        XJStringA name;
        parameters.ExtractParameter(XJStringA::FormatS("%s_ComputationName%s", prefix, index.c_str()).c_str(), name,
                                    m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT(
            "XJStringA name= parameters.ExtractParameterStr (XJStringA::FormatS (\"%s_ComputationName%s\", prefix, "
            "index.c_str()), m_SensorErrorMsg)");
        OutputSignal& e = m_CalculationSignal[queue][id];
        if (operation <= 3) {
            e.Reset();
        } else {
            e.m_Used = true;
            e.m_Name = name;
            e.m_Queue = queue;
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorOTR::ApplyStatisticSignalTable(ParamExchange& parameters, int32 mode)
{
    if (mode == 1) {
        int32 index = -1;
        parameters.ExtractParameter("SP_StatisticSignal", index, -1, MajorSignalSize - 1, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameter (\"SP_StatisticSignal\", index, -1, MajorSignalSize-1)");
        XJStringA name;
        parameters.ExtractParameter("SP_StatisticSignalName", name, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"SP_StatisticSignalName\", m_SensorErrorMsg)");
        if (index != -1 || !name.IsEmpty()) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    if (!parameters.FindParameter("SA_StatisticSignalTable", ParamExchange::STRING)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    for (auto& signal : m_StatisticSignal) {
        for (OutputSignal& e : signal) {
            e.Reset();
        }
    }
    const int32 entries = parameters.ExtractParameterInt("SA_StatisticSignalEntries", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterInt (\"SA_StatisticSignalEntries\", m_SensorErrorMsg)");
    static const char* const kTypes[3] = {"%s_MIN", "%s_PEAK", "%s_MAX"};
    // The table has room for ten signals; further ones are logged, not taken.
    for (int32 d = MaxStatisticSignals + 1; d <= entries; ++d) {
        XJStringA name;
        ErrorMsgNoError ignored;
        parameters.ExtractParameter(XJStringA::FormatS("SA_StatisticSignalName%d", int(d)).c_str(), name, ignored,
                                    false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorOTR::ApplyStatisticSignalTable",
                         "Statistic signal %d (%s) is beyond the %d rows of the table and is not used", int(d),
                         name.c_str(), int(MaxStatisticSignals));
    }
    for (int32 d = 1; d <= entries && d <= MaxStatisticSignals; ++d) {
        XJStringA name;
        parameters.ExtractParameter(XJStringA::FormatS("SA_StatisticSignalName%d", int(d)).c_str(), name,
                                    m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"SA_StatisticSignalName%d\", m_SensorErrorMsg)");
        int32 index = 0;
        parameters.ExtractParameter(XJStringA::FormatS("SA_StatisticSignalIndex%d", int(d)).c_str(), index,
                                    m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterInt (\"SA_StatisticSignalIndex%d\", m_SensorErrorMsg)");
        int32 queue = -1;
        bool used = false;
        if (index == -1) {
            used = true;
            for (const OutputSignal& c : m_CalculationSignal[Ch1]) {
                if (c.m_Used && c.m_Name == name) {
                    queue = c.m_Queue;
                    break;
                }
            }
        } else if (index >= 0 && index < MajorSignalSize) {
            used = true;
            queue = 0;
        }
        for (int32 t = 0; t < 3; ++t) {
            OutputSignal& e = m_StatisticSignal[d - 1][t];
            e.m_Used = used;
            e.m_Name = XJStringA::FormatS(kTypes[t], name.c_str());
            e.m_Queue = used ? queue : -1;
        }
    }
    return m_SensorErrorMsg.GetErrorCode();
}

void SensorOTR::CalcTransmittedData()
{
    if (!m_OutputChanged.load()) {
        return;
    }
    // A selection seen in the data stream is reported by the caller's
    // warning about the cleared ring buffer: the first-packet state stays.
    m_FirstData.store(-1);
    m_DescriptionLogPending.store(true);
    m_ValsPerFrameForTransfer.store(-1);
    m_OutputChanged.store(false);
    const uint32 f = m_Output.flags;
    std::string peaks;
    for (int32 p = 0; p < MajorSignalSize; ++p) {
        peaks += OtrBit(f, oPeak01_Ch1 << p) ? '1' : '0';
    }
    std::string calc;
    for (int32 id = 0; id < MaxID; ++id) {
        calc += m_Output.oCalculation[Ch1][id] ? '1' : '0';
    }
    std::string stat;
    for (int32 s = 0; s < MaxStatisticSignals; ++s) {
        for (int32 t = 0; t < 3; ++t) {
            stat += m_Output.oStatistic[s][t] ? '1' : '0';
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorOTR::CalcTransmittedData",
                     "Enter, m_Output.oPeak01..16_Ch1= %s, oAmount_Ch1= %d, oAddShutter_Ch1= %d, oAddEncoder1_Ch1= %d, "
                     "oAddEncoder2_Ch1= %d, oAddEncoder3_Ch1= %d, oAddMeasrate= %d, oAddTimestamp= %d, "
                     "oAddCounter= %d, oAddState= %d, oCalculation[0][0..9]= %s, oStatistic[0..9][0..2]= %s, "
                     "oVideoAbs_Ch1= %d",
                     peaks.c_str(), OtrBit(f, oAmount_Ch1), OtrBit(f, oAddShutter_Ch1), OtrBit(f, oAddEncoder1_Ch1),
                     OtrBit(f, oAddEncoder2_Ch1), OtrBit(f, oAddEncoder3_Ch1), OtrBit(f, oAddMeasrate),
                     OtrBit(f, oAddTimestamp), OtrBit(f, oAddCounter), OtrBit(f, oAddState), calc.c_str(), stat.c_str(),
                     OtrBit(m_Output.video, oVideoAbs_Ch1));
    int32 list[kMaxTransmittedValues];
    int32 n = 0;
    auto add = [&](int32 kind) {
        if (n < kMaxTransmittedValues) {
            list[n++] = kind;
        }
    };
    if (f & oAddShutter_Ch1)
        add(32);
    if (f & oAddEncoder1_Ch1)
        add(33);
    if (f & oAddEncoder2_Ch1)
        add(34);
    if (f & oAddEncoder3_Ch1)
        add(35);
    if (f & oAmount_Ch1) {
        for (int32 p = 0; p < MajorSignalSize; ++p) {
            if (f & (oPeak01_Ch1 << p))
                add(16 + p);
        }
    }
    if (f & oAddMeasrate)
        add(36);
    if (f & oAddTimestamp)
        add(37);
    if (f & oAddCounter)
        add(38);
    if (f & oAddState)
        add(39);
    for (int32 p = 0; p < MajorSignalSize; ++p) {
        if (f & (oPeak01_Ch1 << p))
            add(p);
    }
    for (int32 id = 0; id < MaxID; ++id) {
        if (m_Output.oCalculation[Ch1][id])
            add(40 + id);
    }
    for (int32 s = 0; s < MaxStatisticSignals; ++s) {
        for (int32 t = 0; t < 3; ++t) {
            if (m_Output.oStatistic[s][t])
                add(50 + 3 * s + t);
        }
    }
    for (int32 i = 0; i < kMaxTransmittedValues; ++i) {
        m_TransmittedValues[i].store(i < n ? list[i] : -1);
    }
    m_TimestampInFrame.store((f & oAddTimestamp) != 0);
    m_VideoInFrame.store((m_Output.video & oVideoAbs_Ch1) != 0);
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
    SensorVQ::CalcTransmittedData();
}

void SensorOTR::ClearOutputInfo()
{
    static const char* const kLocation = "SensorOTR::ClearOutputInfo";
    bool cleared = false;
    auto clearBit = [&](uint32& word, uint32 mask, const char* text) {
        if (word & mask) {
            word &= ~mask;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, text, 0);
            cleared = true;
        }
    };
    for (int32 p = 0; p < MajorSignalSize; ++p) {
        const XJStringA text =
            XJStringA::FormatS("m_Output.oPeak%02d_Ch1= %%d, set m_OutputChanged to true", int(p + 1));
        clearBit(m_Output.flags, oPeak01_Ch1 << p, text.c_str());
    }
    clearBit(m_Output.flags, oAmount_Ch1, "m_Output.oAmount_Ch1= %d, set m_OutputChanged to true");
    for (const OtrAdditionalFlag& a : kOtrAdditional) {
        clearBit(m_Output.flags, a.bit, a.clearText);
    }
    clearBit(m_Output.video, oVideoAbs_Ch1, "m_Output.oVideoAbs_Ch1= %d, set m_OutputChanged to true");
    for (int32 j = 0; j < MaxID; ++j) {
        if (m_Output.oCalculation[Ch1][j]) {
            m_Output.oCalculation[Ch1][j] = false;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "m_Output.oCalculation[queue][id]= %d, set m_OutputChanged to true", 0);
            cleared = true;
        }
        for (int32 t = 0; t < 3; ++t) {
            if (m_Output.oStatistic[j][t]) {
                m_Output.oStatistic[j][t] = false;
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                                 "m_Output.oStatistic[id][statType]= %d, set m_OutputChanged to true", 0);
                cleared = true;
            }
        }
    }
    if (cleared) {
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    }
    CalcTransmittedData();
}
