#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366.h"

#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Words.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>
#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(71, SensorPRX3366);

namespace {

const char* const kP3366LocBuild = "SensorPRX3366::BuildCommand";
const char* const kP3366LocAnswer = "SensorPRX3366::InterpretGenericAnswer";

const char* const kP3366LaserPowers[] = {"FULL", "MEDIUM", "REDUCED", "OFF"};
const char* const kP3366StatisticReset[] = {"ALL", "DIST1"};

const PRX3366Traits kPRX3366Traits = {
    false,
    2,
    SensorPRX3366::oAddTimestamp,
    SensorPRX3366::oAddTimestampLo,
    SensorPRX3366::oAddTimestampHi,
    21,
    22,
    23,
    // 2^32 counts of 0.1 µs: the counter wraps after 429496.7296 ms.
    4294967296.0 * SensorPRX3366::kTimestampTick * 1000.0,
    double(int64(65536) << 16) / 10.0 / 1000000.0 * 1000.0,
    65536.0 / 10.0 / 1000000.0 * 1000.0,
    "SA_Video",
    "LaserPower",
    kP3366LaserPowers,
    PRX3366Words::Count(kP3366LaserPowers),
    true,
    1,
};

const PRX3366BaseModel kPRX3366Model = {"SensorPRX3366", "RS422\r\nTCPIP", true, 75000.0, SensorPRX3366::oVideo, 2,
                                        &kPRX3366Traits};

// The output keywords and the stems of their parameters, in the order of
// the output commands, and the interfaces that have them.
struct P3366OutputKeyword {
    const char* keyword;
    const char* stem;
    bool rs422;
    bool ethernet;
};
const P3366OutputKeyword kP3366OutputKeywords[] = {
    {"VIDEO", "OutputVideoRaw", true, true},
    {"SHUTTER", "OutputAdditionalShutterTime", true, true},
    {"MEASRATE", "OutputAdditionalMeasrate", true, true},
    {"TIMESTAMP", "OutputAdditionalTimestamp", false, true},
    {"TIMESTAMP_HI", "OutputAdditionalTimestampHi", true, false},
    {"TIMESTAMP_LO", "OutputAdditionalTimestampLo", true, false},
    {"COUNTER", "OutputAdditionalCounter", true, true},
    {"STATE", "OutputAdditionalState", true, true},
    {"UNLIN", "OutputDistanceUnlinearized", true, true},
    {"INTENSITY", "OutputAdditionalIntensity", true, true},
    {"DIST1", "OutputDistance1", true, true},
    {"TRIGGEREVENTCOUNTER", "OutputTriggerEventCounter", true, true},
    {"TRIGGERVALUECOUNTER", "OutputTriggerValueCounter", true, true},
    {"TEMPERATURE", "OutputAdditionalTemperature", true, true},
};

// The flag table of one interface's output command ("SP" or "SA" names).
struct P3366OutputTable {
    std::vector<XJStringA> names;
    std::vector<MultiParamKeyword> entries;
};
P3366OutputTable P3366MakeOutputTable(const char* prefix, bool ethernet, bool closing)
{
    P3366OutputTable t;
    for (const P3366OutputKeyword& k : kP3366OutputKeywords) {
        if (ethernet ? k.ethernet : k.rs422) {
            t.names.push_back(XJStringA::FormatS("%s_%s_%s", prefix, k.stem, ethernet ? "ETH" : "RS422"));
        }
    }
    size_t n = 0;
    for (const P3366OutputKeyword& k : kP3366OutputKeywords) {
        if (ethernet ? k.ethernet : k.rs422) {
            t.entries.push_back({k.keyword, t.names[n++].c_str()});
        }
    }
    if (closing) {
        t.entries.push_back({"NONE", nullptr});
    }
    return t;
}

const P3366OutputTable& P3366OutputTableOf(bool set, bool ethernet)
{
    static const P3366OutputTable kTables[2][2] = {
        {P3366MakeOutputTable("SA", false, true), P3366MakeOutputTable("SA", true, true)},
        {P3366MakeOutputTable("SP", false, false), P3366MakeOutputTable("SP", true, false)}};
    return kTables[set ? 1 : 0][ethernet ? 1 : 0];
}

}  // namespace

SensorPRX3366::SensorPRX3366(XJLogFileList& parentLogs) : SensorPRX3366Base(parentLogs, kPRX3366Model)
{
    ClearSelection();
    m_CompEntriesPerQueue = kTableEntries;
    m_StatisticSignalSlots = kTableEntries;
}

void SensorPRX3366::ClearSelection()
{
    for (std::atomic<int32>& s : selectedData) {
        s.store(-1);
    }
    for (int32 e = 0; e < kTableEntries; ++e) {
        m_Calculation[e].store(false);
        for (int32 k = 0; k < 3; ++k) {
            m_Statistic[e][k].store(false);
        }
    }
}

double SensorPRX3366::SensorUartClock()
{
    return 1.125e8;
}

double SensorPRX3366::RealSensorBaudrate(int32 nominalBaudrate)
{
    // The sensor's divisors for these two rates are not the rounded ones.
    if (nominalBaudrate == 3000000) {
        return SensorUartClock() / 37.0;
    }
    if (nominalBaudrate == 115200) {
        return SensorUartClock() / 976.0;
    }
    return SensorVQ::RealSensorBaudrate(nominalBaudrate);
}

double SensorPRX3366::CalcSamplerate()
{
    double samplerate = m_MeasRate.load() * 1000.0;
    const int32 role = SyncModeValue();
    if (m_TriggerMode.load() != 0 || role == 3 || role == -1) {
        samplerate = 0.0;
    } else if (role == 2) {
        samplerate /= 2.0;
    } else {
        LogSensorMessage(
            SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX3366::CalcSamplerate",
            "this= %lpPtr, m_MeasRate= %.3f, m_SyncMode= %d, m_TriggerMode= %d, return m_Samplerate (%.3f)",
            static_cast<void*>(this), m_MeasRate.load(), int(m_SyncMode.load()), int(m_TriggerMode.load()), samplerate);
    }
    m_Samplerate.store(samplerate);
    return samplerate;
}

ERR_CODE SensorPRX3366::ErrorValueText(ParamExchange& params)
{
    const ERR_CODE r = SensorVQ::ErrorValueText(params);
    XJStringA text;
    ErrorMsgNoError ignored;
    params.ExtractParameter("SA_SensorErrorValueText", text, ignored, false);
    for (const char* line :
         {"-1: Scaling error RS422 interface underflow\r\n", "-2: Scaling error RS422 interface overflow\r\n",
          "-7: Measuring value cannot be calculated\r\n"}) {
        text.Replace(line, "");
    }
    params.SetParameter("SA_SensorErrorValueText", text, true);
    return r;
}

// ---------------------------------------------------------------------------
// Commands

bool SensorPRX3366::BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    auto failed = [this]() { return m_SensorErrorMsg.HasError(); };
    auto blank = [&text]() {
        if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
            text += ' ';
        }
    };
    // A signal by index, else by its quoted name.
    auto signal = [&](const char* indexName, const char* nameName, bool nameObligatory) {
        if (!AddSignalNameParam(text, params, indexName) && !failed()) {
            AddQuotedStringParam(text, params, nameName, nameObligatory);
        }
    };
    auto emptyRefused = [&](const char* command) {
        if (!failed() && text.IsEmpty()) {
            m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kP3366LocBuild,
                XJStringA::FormatS("At least one parameter must be specified for command %s", command));
        }
    };
    auto intWord = [&](const char* param, int32 special, const char* word, int32 zeroSpecial, const char* zeroWord) {
        int32 v = 0;
        if (!params.ExtractParameter(param, v, m_SensorErrorMsg, true)) {
            return;
        }
        blank();
        if (v == special) {
            text += word;
        } else if (zeroWord && v == zeroSpecial) {
            text += zeroWord;
        } else {
            text.FormatAppend("%d", int(v));
        }
    };

    if (name == "Reset_Boot") {
        if (!params.FindParameter("CP_SleepBeforeSensorAnswer")) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", 1000.0, true);
        }
        return true;
    }
    if (name == "Reset_Counter") {
        BuildMultiParamList(text, params, PRX3366Family::kResetCounter.entries, PRX3366Family::kResetCounter.count);
        emptyRefused("Reset_Counter");
        return true;
    }
    if (name == "Set_TriggerCount") {
        intWord("SP_TriggerCount", 16383, "INFINITE", 0, nullptr);
        return true;
    }
    if (name == "Set_Default") {
        const int32 index = ParameterToString(params, text, "SP_DefaultType", PRX3366Words::kDefaultTypes,
                                              PRX3366Words::Count(PRX3366Words::kDefaultTypes));
        if (index >= 0) {
            params.SetParameter("CP_InterfaceParamsChange", int32_t(index == 0 || index == 2 ? 1 : 0), true);
        }
        return true;
    }
    if (name == "Set_Samplerate") {
        AddDoubleParameter(params, text, "SP_Measrate", "%.3f", true);
        return true;
    }
    if (name == "Set_ShutterTime") {
        AddDoubleParameter(params, text, "SP_ShutterTime", "%.1f", true);
        return true;
    }
    if (name == "Reset_MasterSignal") {
        signal("SP_MasterSignal", "SP_MasterSignalName", true);
        if (!failed()) {
            blank();
            text += "NONE";
        }
        return true;
    }
    if (name == "Set_StatisticSignal") {
        signal("SP_StatisticSignal", "SP_StatisticSignalName", true);
        if (!failed()) {
            intWord("SP_StatisticDepth", 16385, "INFINITE", 0, "NONE");
        }
        return true;
    }
    if (name == "Get_StatisticSignal" || name == "Get_MasterSignal") {
        const bool stat = name == "Get_StatisticSignal";
        signal(stat ? "SP_StatisticSignal" : "SP_MasterSignal", stat ? "SP_StatisticSignalName" : "SP_MasterSignalName",
               false);
        return true;
    }
    if (name == "Set_MasterSignal") {
        signal("SP_MasterSignal", "SP_MasterSignalName", true);
        if (!failed()) {
            AddDoubleParameter(params, text, "SP_MasterValue", "%.3f", true);
        }
        return true;
    }
    if (name == "Reset_StatisticSignal") {
        int32 index = -1;
        params.ExtractParameter("SP_StatisticSignal", index, -1, 1, m_SensorErrorMsg, false);
        if (failed()) {
            return true;
        }
        if (index >= 0) {
            text += kP3366StatisticReset[index];
        } else {
            AddQuotedStringParam(text, params, "SP_StatisticSignalName", true);
        }
        if (!failed()) {
            blank();
            text += "RESET";
        }
        return true;
    }
    if (name == "Get_Master") {
        if (params.FindParameter("SP_Master")) {
            ParameterToString(params, text, "SP_Master", PRX3366Words::kMasterSignals,
                              PRX3366Words::Count(PRX3366Words::kMasterSignals));
        }
        return true;
    }
    if (name == "Set_Output_RS422" || name == "Set_Output_ETH") {
        const bool eth = name == "Set_Output_ETH";
        const P3366OutputTable& t = P3366OutputTableOf(true, eth);
        BuildMultiParamList(text, params, t.entries.data(), int32(t.entries.size()));
        if (!failed()) {
            BuildOutputSignal(text, params, eth ? "SP_OutputCalculation_ETH" : "SP_OutputCalculation_RS422");
        }
        if (!failed()) {
            BuildOutputSignal(text, params, eth ? "SP_OutputStatistic_ETH" : "SP_OutputStatistic_RS422");
        }
        emptyRefused(eth ? "Set_Output_ETH" : "Set_Output_RS422");
        return true;
    }
    if (PRX3366Family::BuildComputation(*this, params, name, text, 500.0)) {
        return true;
    }
    if (name == "Set_ErrorHysteresis1" || name == "Set_ErrorHysteresis2") {
        AddDoubleParameter(params, text, name == "Set_ErrorHysteresis1" ? "SP_ErrorHysteresis1" : "SP_ErrorHysteresis2",
                           "%.4f", true);
        return true;
    }
    if (name == "Set_MasterSignalSelect") {
        static const MultiParamKeyword kSelect[] = {{"DIST1", "SP_MasterDistance1"}};
        BuildMultiParamList(text, params, kSelect, 1);
        if (!failed()) {
            BuildOutputSignal(text, params, "SP_MasterSignalSelectNames");
        }
        if (!failed() && text.IsEmpty()) {
            text = "NONE";
        }
        return true;
    }
    if (name == "Set_DetectionRange") {
        AddIntParameter(params, text, "SP_DetectionStart");
        if (!failed()) {
            AddIntParameter(params, text, "SP_DetectionEnd");
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Answers

ERR_CODE SensorPRX3366::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    auto missing = [&](const char* param) {
        if (!m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kP3366LocAnswer,
                                      XJStringA::FormatS("Missing parameter %s in sensor answer", param));
        }
        return m_SensorErrorMsg.GetErrorCode();
    };
    auto rest = [&](const char** c) -> int32 { return c && *c ? int32(std::strlen(*c)) : 0; };
    ERR_CODE result = ERR_NOERROR;
    if (InterpretWordAnswer(params, cursor, name, result)) {
        return result;
    }
    if (name == "Get_ShutterTime") {
        PRX3366Family::SkipBlanks(cursor);
        if (!cursor || !*cursor || !ReadAnswerDouble(params, cursor, "SA_ShutterTime")) {
            return missing("SA_ShutterTime");
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_StatisticSignal" || name == "Get_MasterSignal" || name == "Get_Master" ||
        name == "Get_Computation") {
        static const char* const kEmpty = "";
        const char* none = kEmpty;
        const char** c = cursor && *cursor ? cursor : &none;
        const int32 length = rest(c);
        if (name == "Get_StatisticSignal") {
            return InterpretGetStatisticSignal(c, length, params);
        }
        if (name == "Get_MasterSignal") {
            return InterpretGetMasterSignal(c, length, params);
        }
        if (name == "Get_Master") {
            return InterpretGetMaster(c, length, params);
        }
        return InterpretComputation(c, length, params, 4);
    }
    if (name == "Get_OutputInfo_RS422" || name == "Get_Output_RS422" || name == "Get_OutputInfo_ETH" ||
        name == "Get_Output_ETH") {
        const bool eth = name.Right(4) == "_ETH";
        const P3366OutputTable& t = P3366OutputTableOf(false, eth);
        std::vector<XJStringA> words;
        InterpretMultiParamAnswer(params, cursor, t.entries.data(), int32(t.entries.size()), &words);
        SortOutputList(params, words, eth ? "ETH" : "RS422");
        return VerifyNoSensorError();
    }
    if (name == "Get_MasterSignalSelect") {
        static const MultiParamKeyword kSelect[] = {{"01DIST1", "SA_MasterDistance1"}};
        std::vector<XJStringA> words;
        InterpretMultiParamAnswer(params, cursor, kSelect, 1, &words);
        // "NONE" names no signal.
        std::vector<XJStringA> names;
        for (const XJStringA& w : words) {
            if (w != "NONE") {
                names.push_back(w);
            }
        }
        SetMasterSignalSelectParams(params, names);
        return VerifyNoSensorError();
    }
    if (name == "Get_DetectionRange") {
        for (const char* param : {"SA_DetectionStart", "SA_DetectionEnd"}) {
            PRX3366Family::SkipBlanks(cursor);
            if (!cursor || !*cursor || !ReadAnswerInt(params, cursor, param)) {
                return missing(param);
            }
        }
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}
