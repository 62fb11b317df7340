#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"

#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Words.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <iterator>
#include <utility>

namespace PRX3366Family {

namespace {

const MultiParamKeyword kResetCounterWords[] = {{"TIMESTAMP", "SP_ResetTimestamp"},
                                                {"MEASCNT", "SP_ResetMeasCounter"},
                                                {"TRIGGEREVENT", "SP_ResetTriggerEventCounter"},
                                                {"TRIGGERVALUE", "SP_ResetTriggerValueCounter"}};
const MultiParamKeyword kMeasHttp[] = {{"DIST1", "SA_OutputDistance1_HTTP"},
                                       {"SHUTTER", "SA_OutputAdditionalShutterTime_HTTP"},
                                       {"MEASRATE", "SA_OutputAdditionalMeasrate_HTTP"},
                                       {"TIMESTAMP", "SA_OutputAdditionalTimestamp_HTTP"},
                                       {"INTENSITY", "SA_OutputAdditionalIntensity_HTTP"},
                                       {"STATE", "SA_OutputAdditionalState_HTTP"},
                                       {"NONE", nullptr}};
const MultiParamKeyword kVideoHttp[] = {{"VIDEO", "SA_OutputVideo_HTTP"}, {"NONE", nullptr}};

const PRX3366Words::Choice kSharedBuildChoices[] = {
    PRX3366_CHOICE("Set_SyncMode", "SP_SyncMode", PRX3366Words::kSyncModes),
    PRX3366_CHOICE("Set_SoftwareTrigger", "SP_SoftwareTriggerMode", PRX3366Words::kSoftwareTrigger),
    PRX3366_CHOICE("Set_ShutterMode", "SP_ShutterMode", PRX3366Words::kShutterModes),
    PRX3366_CHOICE("Set_MeasurePeak", "SP_MeasurePeak", PRX3366Words::kMeasurePeaks),
    PRX3366_CHOICE("Set_MasterSource", "SP_MasterSource", PRX3366Words::kMasterSources),
    PRX3366_CHOICE("Set_ErrorOutput1", "SP_ErrorOutput1", PRX3366Words::kErrorOutBuild),
    PRX3366_CHOICE("Set_ErrorOutput2", "SP_ErrorOutput2", PRX3366Words::kErrorOutBuild),
    PRX3366_CHOICE("Set_AnalogRange", "SP_AnalogRange", PRX3366Words::kAnalogBuild),
    PRX3366_CHOICE("Set_MeasurePresetMode", "SP_PresetMode", PRX3366Words::kPresetModes),
    PRX3366_CHOICE("Set_TriggerSource", "SP_TriggerSource", PRX3366Words::kTriggerSources),
    PRX3366_CHOICE("Set_MultiFunctionInputLevel", "SP_MultiFunctionInputLevel", PRX3366Words::kMfiLevels),
};
const PRX3366Words::Choice kSharedAnswerChoices[] = {
    PRX3366_CHOICE("Get_SyncMode", "SA_SyncMode", PRX3366Words::kSyncModes),
    PRX3366_CHOICE("Get_SoftwareTrigger", "SA_SoftwareTriggerMode", PRX3366Words::kSoftwareTrigger),
    PRX3366_CHOICE("Get_ShutterMode", "SA_ShutterMode", PRX3366Words::kShutterModes),
    PRX3366_CHOICE("Get_MeasurePeak", "SA_MeasurePeak", PRX3366Words::kMeasurePeaks),
    PRX3366_CHOICE("Get_MasterSource", "SA_MasterSource", PRX3366Words::kMasterSources),
    PRX3366_CHOICE("Get_ErrorOutput1", "SA_ErrorOutput1", PRX3366Words::kErrorOutAnswer),
    PRX3366_CHOICE("Get_ErrorOutput2", "SA_ErrorOutput2", PRX3366Words::kErrorOutAnswer),
    PRX3366_CHOICE("Get_AnalogRange", "SA_AnalogRange", PRX3366Words::kAnalogAnswer),
    PRX3366_CHOICE("Get_MeasurePresetMode", "SA_PresetMode", PRX3366Words::kPresetModes),
    PRX3366_CHOICE("Get_TriggerSource", "SA_TriggerSource", PRX3366Words::kTriggerSources),
    PRX3366_CHOICE("Get_MultiFunctionInputLevel", "SA_MultiFunctionInputLevel", PRX3366Words::kMfiLevels),
};

const PRX3366Words::Choice* FindIn(const XJStringA& name, const PRX3366Words::Choice* choices, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (name == choices[i].command) {
            return &choices[i];
        }
    }
    return nullptr;
}

}  // namespace

const KeywordList kResetCounter = {kResetCounterWords, int32(std::size(kResetCounterWords))};

int32 SyncRole(int32 syncMode)
{
    switch (syncMode) {
    case 0:
        return 0;
    case 1:
    case 2:
    case 3:
        return 3;
    case 4:
        return 1;
    case 5:
        return 2;
    default:
        return -1;
    }
}

void DescribeState(ParamExchange& params, bool withRoi, bool lineEnds)
{
    static const struct {
        uint32 mask;
        const char* text;
    } kFields[] = {
        {0x00000001, "Peak starts before ROI:|active"},
        {0x00000002, "Peak ends after ROI:|active"},
        {0x00000004, "No peak found:|active"},
        {0x00000020, "Distance before SMR (extended):|active"},
        {0x00000040, "Distance after EMR (extended):|active"},
        {0x00008000, "Measuring value is triggered:|active"},
        {0x00030000, "LED Status:off|green|red|yellow"},
    };
    XJStringA text;
    int32 lines = 0;
    for (int bit = 0; bit < 32; ++bit) {
        uint32 mask = 1u << bit;
        if (mask == 0x00020000u) {
            continue;  // part of the LED field
        }
        if (mask == 0x00010000u) {
            mask = 0x00030000u;
        }
        const char* line = "Reserved";
        for (const auto& f : kFields) {
            if (f.mask == mask && (withRoi || mask > 0x00000002u)) {
                line = f.text;
            }
        }
        if (lineEnds) {
            text.FormatAppend("0x%08X: %s\r\n", mask, line);
        } else {
            text.FormatAppend(lines == 0 ? "0x%08X: %s" : "\r\n0x%08X: %s", mask, line);
        }
        ++lines;
    }
    params.SetParameter("SA_StateSignalName", XJStringA("Additional State"), true);
    params.SetParameter("SA_SensorStateDescription", text, false);
}

KeywordList MultiParamAnswerList(const XJStringA& name, KeywordList dataOut, KeywordList resample)
{
    if (name == "Get_DataOutInterface") {
        return dataOut;
    }
    if (name == "Get_ResamplingDevice") {
        return resample;
    }
    if (name == "Get_OutputMeas_HTTP") {
        return {kMeasHttp, int32(std::size(kMeasHttp))};
    }
    if (name == "Get_OutputVideo_HTTP") {
        return {kVideoHttp, int32(std::size(kVideoHttp))};
    }
    return {nullptr, 0};
}

namespace {

// Keywords and the parts of their parameter names after the list's stem.
FlagList MakeFlagList(const std::vector<std::pair<XJStringA, XJStringA>>& flags, const char* stem, bool set)
{
    FlagList list;
    for (const auto& f : flags) {
        list.keywords.push_back(f.first);
        list.names.push_back(XJStringA::FormatS("%s_%s%s", set ? "SP" : "SA", stem, f.second.c_str()));
    }
    for (size_t i = 0; i < flags.size(); ++i) {
        list.entries.push_back({list.keywords[i].c_str(), list.names[i].c_str()});
    }
    list.entries.push_back({"NONE", set ? "" : nullptr});
    return list;
}

}  // namespace

FlagList DataOutputList(bool ethernet, int32 errorOutputs, bool set)
{
    std::vector<std::pair<XJStringA, XJStringA>> flags = {{"RS422", "RS422"}, {"ANALOG", "Analog"}};
    if (ethernet) {
        flags.push_back({"ETHERNET", "Ethernet"});
    }
    if (errorOutputs == 1) {
        flags.push_back({"ERROROUT", "ErrorOut"});
    }
    for (int32 n = 1; errorOutputs > 1 && n <= errorOutputs; ++n) {
        flags.push_back({XJStringA::FormatS("ERROROUT%d", int(n)), XJStringA::FormatS("ErrorOut%d", int(n))});
    }
    return MakeFlagList(flags, "Output", set);
}

FlagList ResampleList(bool ethernet, bool set)
{
    std::vector<std::pair<XJStringA, XJStringA>> flags = {{"RS422", "RS422"}, {"ANALOG", "Analog"}};
    if (ethernet) {
        flags.push_back({"ETHERNET", "Ethernet"});
    }
    flags.push_back({"CHART", "Chart"});
    return MakeFlagList(flags, "Resample", set);
}

void SkipBlanks(const char** cursor)
{
    while (cursor && *cursor && **cursor == ' ') {
        ++*cursor;
    }
}

void CommandLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text)
{
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
}

}  // namespace PRX3366Family

namespace PRX3366Family {

const PRX3366Words::Choice* FindChoice(const XJStringA& name, bool answer)
{
    return answer ? FindIn(name, kSharedAnswerChoices, std::size(kSharedAnswerChoices))
                  : FindIn(name, kSharedBuildChoices, std::size(kSharedBuildChoices));
}

}  // namespace PRX3366Family

namespace PRX3366Family {

int32 StartDiscovery(UDPSensorBrowser* browser, bool upnp)
{
    if (!browser) {
        return 0;
    }
    bool sent = false;
    const auto take = [&](ERR_CODE r) {
        if (r == ERR_NOERROR) {
            sent = true;
        } else {
            browser->m_BrowserErrorMsg.Clear();
        }
    };
    if (upnp) {
        take(browser->SendUPnPRequest());
    }
    take(browser->SendENETIPListIdentityRequest());
    take(browser->SendProfinetDCPIndentityRequest());
    return sent ? 40 : 0;
}

void MarkNotAccessible(std::vector<ParamExchange>& results)
{
    for (ParamExchange& entry : results) {
        entry.SetParameter("SA_SensorAccessible", int32_t(0), true);
    }
}

}  // namespace PRX3366Family

namespace PRX3366Family {

bool BuildComputation(SensorVQ& sensor, ParamExchange& params, const XJStringA& name, XJStringA& text,
                      double getTimeoutMs)
{
    ErrorMsg& error = sensor.m_SensorErrorMsg;
    auto failed = [&error]() { return error.HasError(); };
    if (name == "Set_Computation") {
        sensor.AddQueueNameParam(text, params, "SP_ComputationQueue", true);
        if (!failed()) {
            sensor.AddIntParameter(params, text, "SP_ComputationID");
        }
        int32 op = -1;
        if (!failed()) {
            op = sensor.ParameterToString(params, text, "SP_ComputationOperation", PRX3366Words::kCompOperations,
                                          PRX3366Words::Count(PRX3366Words::kCompOperations));
        }
        if (!failed() && op >= 1 && op <= 3) {
            if (!sensor.AddSignalNameParam(text, params, "SP_ComputationSignalIndex") && !failed()) {
                sensor.AddQuotedStringParam(text, params, "SP_ComputationSignalName", true);
            }
            static const char* const kCounts[] = {"", "SP_ComputationMedianCount", "SP_ComputationMovingCount",
                                                  "SP_ComputationRecursiveCount"};
            if (!failed()) {
                sensor.AddIntParameter(params, text, kCounts[op]);
            }
        }
        return true;
    }
    if (name == "Get_Computation") {
        sensor.SetInternalAnswerTimeout(params, getTimeoutMs, 0);
        if (sensor.AddQueueNameParam(text, params, "SP_ComputationQueue", false) && !failed()) {
            int32 id = 0;
            if (params.ExtractParameter("SP_ComputationID", id, error, false) && id != 0) {
                text.FormatAppend(" %d", int(id));
            }
        }
        return true;
    }
    return false;
}

ERR_CODE AutomaticSetup(SensorVQ& sensor, const char* location, ParamExchange& params, int32 mode, XJStringA& answer,
                        double* specialTimeout, int32 fullFrom)
{
    sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                            "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                            static_cast<void*>(&sensor), int(mode), static_cast<void*>(specialTimeout),
                            specialTimeout ? *specialTimeout : -1.0);
    if (sensor.SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout) != ERR_NOERROR) {
        return sensor.ShowSensorError(__FILE__, __LINE__,
                                      "SensorVQ::AutomaticSetup (errorOut, automaticMode, allAnswerParameters, "
                                      "specialTimeout)");
    }
    if (mode & AUTO_SETUP_SENSOR) {
        int32 power = -1;
        if (sensor.GetLaserPower(&power, &answer, specialTimeout, -1) && power == fullFrom) {
            sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Call sensor command Set_LaserPower (0)");
            if (sensor.SetLaserPower(&params, 0, &answer, specialTimeout, -1) != ERR_NOERROR) {
                return sensor.ShowSensorError(__FILE__, __LINE__,
                                              "SetLaserPower (errorOut, 0 , allAnswerParameters, specialTimeout)");
            }
        }
    }
    sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return sensor.VerifyNoSensorError();
}

bool TakeOutputChange(ZKSensor& sensor)
{
    if (!sensor.m_OutputChanged.load()) {
        return false;
    }
    sensor.m_FirstData.store(-1);
    sensor.m_FirstDataPacket.store(true);
    sensor.m_DescriptionLogPending.store(true);
    sensor.m_ValsPerFrameForTransfer.store(-1);
    sensor.m_OutputChanged.store(false);
    return true;
}

}  // namespace PRX3366Family
