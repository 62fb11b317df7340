// The PRX4766 and PRX4536: identity, the two model tables, the command
// lines the models build themselves and the answers they read.
#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766Twin.h"

#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Words.h"

#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>
#include <iterator>

namespace {

const char* const kTwinMeasureModes[] = {"DIFFUSE", "DIRECT"};
// The PRX4536 has no "MEDIUM": it takes the first three words.
const char* const kTwinLaserPowers[] = {"FULL", "OFF", "REDUCED", "MEDIUM"};

// Their time stamps are a low and a high word of µs.
const PRX3366Traits kTwinTraits = {
    true,
    1,
    0,
    SensorPRX4766Twin::oAddTimestampLo,
    SensorPRX4766Twin::oAddTimestampHi,
    -1,
    SensorPRX4766Twin::sTimestampLo,
    SensorPRX4766Twin::sTimestampHi,
    0.0,
    65536.0 * 65536.0 / 1000000.0 * 1000.0,
    65536.0 / 1000000.0 * 1000.0,
    "SA_VideoRaw",
    "MeasureMode",
    kTwinMeasureModes,
    PRX3366Words::Count(kTwinMeasureModes),
    false,
    2,
};

}  // namespace

const PRX4766Model kPRX4766Model = {
    {"SensorPRX4766", "RS422\r\nTCPIP", true, 10000.0, 1u << 11, 1, &kTwinTraits},
    11,
    {2, 4, 5, 6, 3, 7, 8, 1, 0, 9, 10},
    230604,
    40000,
    250,
    10000,
    20.0,
    true,
    true,
    false,
    true,
    true,
    false,
    false,
};

const PRX4766Model kPRX4536Model = {
    {"SensorPRX4536", "RS422", false, 7500.0, 1u << 9, 0, &kTwinTraits},
    9,
    {2, 8, 1, 0, 4, 5, 6, 3, 7, -1, -1},
    262000,
    33333,
    300,
    7500,
    40.0,
    false,
    false,
    true,
    false,
    false,
    true,
    true,
};

namespace {

// The RS-422 output keywords in the order of the output commands, with the
// stem of their parameter names; the trigger counters are the PRX4766's.
struct TwinOutputWord {
    const char* keyword;
    const char* stem;
    bool triggerCounter;
};
const TwinOutputWord kTwinOutputWords[] = {
    {"DIST1", "OutputDistance1", false},
    {"SHUTTER", "OutputAdditionalShutterTime", false},
    {"COUNTER", "OutputAdditionalCounter", false},
    {"MEASRATE", "OutputAdditionalMeasrate", false},
    {"TIMESTAMP_LO", "OutputAdditionalTimestampLo", false},
    {"TIMESTAMP_HI", "OutputAdditionalTimestampHi", false},
    {"INTENSITY", "OutputAdditionalIntensity", false},
    {"STATE", "OutputAdditionalState", false},
    {"UNLIN", "OutputDistanceUnlinearized", false},
    {"TRIGGEREVENTCOUNTER", "OutputTriggerEventCounter", true},
    {"TRIGGERVALUECOUNTER", "OutputTriggerValueCounter", true},
    {"VIDEO", "OutputVideoRaw", false},
};

// A flag table of one model's RS-422 output words: "SP"/"SA" names, the
// output-info form (INTENSITY1 on the PRX4536) and a closing "NONE".
struct TwinOutputTable {
    std::vector<XJStringA> names;
    std::vector<MultiParamKeyword> entries;
};
TwinOutputTable TwinMakeOutputTable(const PRX4766Model& m, const char* prefix, bool info, bool closing)
{
    TwinOutputTable t;
    std::vector<const char*> words;
    for (const TwinOutputWord& w : kTwinOutputWords) {
        if (w.triggerCounter && !m.triggerCounters) {
            continue;
        }
        const bool intensity1 = info && m.intensity1Info && std::strcmp(w.keyword, "INTENSITY") == 0;
        t.names.push_back(XJStringA::FormatS("%s_%s%s_RS422", prefix, w.stem, intensity1 ? "1" : ""));
        words.push_back(intensity1 ? "INTENSITY1" : w.keyword);
    }
    for (size_t i = 0; i < words.size(); ++i) {
        t.entries.push_back({words[i], t.names[i].c_str()});
    }
    if (closing) {
        t.entries.push_back({"NONE", nullptr});
    }
    return t;
}

// 0 Set_Output_RS422, 1 Get_Output_RS422, 2 Get_OutputInfo_RS422.
const TwinOutputTable& TwinOutputTableOf(const PRX4766Model& m, int which)
{
    static const TwinOutputTable k4766[3] = {TwinMakeOutputTable(kPRX4766Model, "SP", false, false),
                                             TwinMakeOutputTable(kPRX4766Model, "SA", false, false),
                                             TwinMakeOutputTable(kPRX4766Model, "SA", true, true)};
    static const TwinOutputTable k4536[3] = {TwinMakeOutputTable(kPRX4536Model, "SP", false, false),
                                             TwinMakeOutputTable(kPRX4536Model, "SA", false, true),
                                             TwinMakeOutputTable(kPRX4536Model, "SA", true, true)};
    return (&m == &kPRX4766Model ? k4766 : k4536)[which];
}

}  // namespace

SensorPRX4766Twin::SensorPRX4766Twin(XJLogFileList& parentLogs, const PRX4766Model& model)
    : SensorPRX3366Base(parentLogs, model), m_Model(model)
{
    for (std::atomic<int32>& s : selectedData) {
        s.store(0);
    }
}

void SensorPRX4766Twin::ClearSelection()
{
    for (std::atomic<int32>& s : selectedData) {
        s.store(-1);
    }
}

bool SensorPRX4766Twin::IsInterfaceSupported(int32 interfaceType)
{
    switch (interfaceType == 0 ? m_InterfaceType : interfaceType) {
    case 1:   // RS232
    case 2:   // QJ8669
    case 6:   // QJ8662
    case 8:   // QJ8669_USB
    case 10:  // QJ8662_ETH
    case 11:  // R-Pak
    case 12:  // WYE
        return true;
    case 3:  // TCP/IP: found on the network, never opened there (PRX4766 only)
        return m_Model.tcpip;
    default:
        return false;
    }
}

double SensorPRX4766Twin::RealSensorBaudrate(int32 nominalBaudrate)
{
    // 9e7 / 4e6 + 0.5 truncates to 23; the sensor divides by 22.
    return SensorVQ::RealSensorBaudrate(nominalBaudrate == 4000000 ? 4000001 : nominalBaudrate);
}

double SensorPRX4766Twin::CalcSamplerate()
{
    const int32 sync = m_SyncMode.load();
    const int32 trigger = m_TriggerMode.load();
    double samplerate = 0.0;
    if (trigger == 0 && sync != -1 && sync != 1 && sync != 2 && sync != 3 && VideoSignalCount() == 0) {
        samplerate = m_MeasRate.load() * 1000.0;
        if (sync == 5) {
            samplerate /= 2.0;
        }
    }
    m_Samplerate.store(samplerate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, XJStringA::FormatS("%s::CalcSamplerate", m_Model.className).c_str(),
                     "this= %lpPtr, m_MeasRate= %.3f, m_TriggerMode= %d, m_SyncMode= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), m_MeasRate.load(), int(trigger), int(sync), samplerate);
    return samplerate;
}

ERR_CODE SensorPRX4766Twin::ErrorValueText(ParamExchange& params)
{
    if (SensorVQ::ErrorValueText(params) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "SensorVQ::ErrorValueText (paramOut)");
    }
    XJStringA text;
    ErrorMsgNoError ignored;
    params.ExtractParameter("SA_SensorErrorValueText", text, ignored, false);
    text.Replace("-1: Scaling error RS422 interface underflow\r\n-2: Scaling error RS422 interface overflow\r\n", "");
    text.Replace("-7: Measuring value cannot be calculated\r\n", "");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Commands

bool SensorPRX4766Twin::BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    auto failed = [this]() { return m_SensorErrorMsg.HasError(); };
    auto emptyRefused = [&](const char* command) {
        if (!failed() && text.IsEmpty()) {
            m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, XJStringA::FormatS("%s::BuildCommand", m_Model.className).c_str(),
                XJStringA::FormatS("At least one parameter must be specified for command %s", command));
        }
    };

    if (name == "Reset_Boot") {
        params.SetParameter("CP_SleepBeforeSensorAnswer", 300.0, false);
        return true;
    }
    if (name == "Reset_Counter") {
        if (!m_Model.ownCounterAndPossibleOutput) {
            return false;
        }
        params.SetParameter("CP_MultiParamOptional",
                            XJStringA("SP_ResetTriggerEventCounter SP_ResetTriggerValueCounter"), true);
        BuildMultiParamList(text, params, PRX3366Family::kResetCounter.entries, PRX3366Family::kResetCounter.count);
        emptyRefused("Reset_Counter");
        return true;
    }
    if (name == "Set_TriggerCount") {
        int32 v = 0;
        if (params.ExtractParameter("SP_TriggerCount", v, m_SensorErrorMsg, true)) {
            if (v == 16383) {
                text = "INFINITE";
            } else {
                text.Format("%d", int(v));
            }
        }
        return true;
    }
    if (name == "Set_Default") {
        const int32 index = ParameterToString(params, text, "SP_DefaultType", PRX3366Words::kDefaultTypes,
                                              PRX3366Words::Count(PRX3366Words::kDefaultTypes));
        if (index >= 0) {
            params.SetParameter("CP_InterfaceParamsChange", int32_t(index == 1 ? 0 : 1), true);
        }
        return true;
    }
    if (name == "Set_Samplerate") {
        AddDoubleParameter(params, text, "SP_Measrate", "%.3f", m_Model.trimNumbers);
        return true;
    }
    if (name == "Set_ShutterTime") {
        AddDoubleParameter(params, text, "SP_ShutterTime", "%.1f", m_Model.trimNumbers);
        return true;
    }
    if (name == "Set_LaserPower") {
        ParameterToString(params, text, "SP_LaserPower", kTwinLaserPowers, m_Model.mediumLaserPower ? 4 : 3);
        return true;
    }
    // The master signal by its index, else (as the base's setup writer
    // resets the table) by its quoted name.
    auto masterSignal = [&](bool obligatory) {
        if (!AddSignalNameParam(text, params, "SP_MasterSignal") && !failed()) {
            AddQuotedStringParam(text, params, "SP_MasterSignalName", obligatory);
        }
    };
    if (name == "Reset_MasterSignal") {
        masterSignal(true);
        if (!failed()) {
            text += " NONE";
        }
        return true;
    }
    if (name == "Set_MasterSignal") {
        masterSignal(true);
        if (!failed()) {
            AddDoubleParameter(params, text, "SP_MasterValue", "%.3f", false);
        }
        return true;
    }
    if (name == "Get_MasterSignal") {
        masterSignal(false);
        return true;
    }
    if (name == "Get_Master") {
        if (m_Model.masterRequired || params.FindParameter("SP_Master")) {
            ParameterToString(params, text, "SP_Master", PRX3366Words::kMasterSignals,
                              PRX3366Words::Count(PRX3366Words::kMasterSignals));
        }
        return true;
    }
    if (name == "Set_Output_RS422") {
        if (m_Model.triggerCounters) {
            params.SetParameter("CP_MultiParamOptional",
                                XJStringA("SP_OutputTriggerEventCounter_RS422 SP_OutputTriggerValueCounter_RS422"),
                                true);
        }
        const TwinOutputTable& t = TwinOutputTableOf(m_Model, 0);
        BuildMultiParamList(text, params, t.entries.data(), int32(t.entries.size()));
        emptyRefused("Set_Output_RS422");
        return true;
    }
    if (name == "Get_PossibleOutput_RS422") {
        if (!m_Model.ownCounterAndPossibleOutput) {
            return false;
        }
        int32 which = -1;
        params.ExtractParameter("SP_PossibleOutput_RS422", which, -1, 1, m_SensorErrorMsg, false);
        if (which == 0) {
            text = "MEAS";
        } else if (which == 1) {
            text = "VIDEO";
        }
        return true;
    }
    if (PRX3366Family::BuildComputation(*this, params, name, text, 1000.0)) {
        return true;
    }
    if (name == "Set_ExposureGain") {
        AddDoubleParameter(params, text, "SP_ExposureGain", "%.3f", false);
        return true;
    }
    if (name == "Set_ExposureLimit" || name == "Set_ExposureMinimum") {
        AddDoubleParameter(params, text, name == "Set_ExposureLimit" ? "SP_ExposureLimit" : "SP_ExposureMinimum",
                           "%.1f", false);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Answers

ERR_CODE SensorPRX4766Twin::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    static const char* const kEmpty = "";
    const char* none = kEmpty;
    const char** c = cursor && *cursor ? cursor : &none;
    ERR_CODE result = ERR_NOERROR;
    if (InterpretWordAnswer(params, c, name, result)) {
        return result;
    }
    if (name == "Get_LaserPower") {
        PRX3366Family::SkipBlanks(c);
        InterpretNormalAnswer(params, c, kTwinLaserPowers, m_Model.mediumLaserPower ? 4 : 3, "SA_LaserPower", true);
        return VerifyNoSensorError();
    }
    if (name == "Get_ShutterTime" || name == "Get_ExposureGain" || name == "Get_ExposureLimit" ||
        name == "Get_ExposureMinimum") {
        const XJStringA param = XJStringA::FormatS("SA_%s", name.c_str() + 4);
        PRX3366Family::SkipBlanks(c);
        if (!**c || !ReadAnswerDouble(params, c, param.c_str())) {
            return MissingAnswerValue(param.c_str());
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_MasterSignal") {
        return InterpretGetMasterSignal(c, int32(std::strlen(*c)), params);
    }
    if (name == "Get_Master") {
        return InterpretGetMaster(c, int32(std::strlen(*c)), params);
    }
    if (name == "Get_Computation") {
        return InterpretComputation(c, int32(std::strlen(*c)), params, 4);
    }
    if (name == "Get_OutputInfo_RS422" || name == "Get_Output_RS422") {
        const TwinOutputTable& t = TwinOutputTableOf(m_Model, name == "Get_Output_RS422" ? 1 : 2);
        InterpretMultiParamAnswer(params, c, t.entries.data(), int32(t.entries.size()), nullptr);
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}
