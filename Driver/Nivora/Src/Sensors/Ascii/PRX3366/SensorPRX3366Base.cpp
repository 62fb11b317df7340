#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366Base.h"

#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Words.h"

#include "Src/Finder/UDPSensorBrowser.h"

#include <cstring>

SensorPRX3366Base::SensorPRX3366Base(XJLogFileList& parentLogs, const PRX3366BaseModel& model)
    : SensorVQ(parentLogs), m_Shared(model), m_Traits(*model.traits)
{
    m_SignalNames = PRX3366Words::kSignalNames;
    m_SignalNameCount = 1;
    m_QueueNames = PRX3366Words::kQueueNames;
    m_QueueNameCount = 1;
    m_ComputationQueues = 1;
    m_MasterSignalSlots = 10;
}

int32 SensorPRX3366Base::SyncModeValue()
{
    return PRX3366Family::SyncRole(m_SyncMode.load());
}

ERR_CODE SensorPRX3366Base::GetSensorStateDescription(ParamExchange& params)
{
    PRX3366Family::DescribeState(params, m_Traits.stateWithRoi);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX3366Base::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA(m_Shared.supportedInterfaces), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    if (m_Shared.tcpip) {
        params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    }
    params.SetParameter("CA_MaximumDatarate", m_Shared.maximumDatarate, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

ERR_CODE SensorPRX3366Base::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        ClearSelection();
        m_ValsPerFrameFromSensor.store(0);
        m_Output.store(0);
    }
    return SensorVQ::Open(params);
}

// ---------------------------------------------------------------------------
// Commands

ERR_CODE SensorPRX3366Base::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA name;
    XJStringA keyword;
    {
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", name, ignored, false);
    }
    const SCmd_t index = FindSensorCmd(params, &keyword);
    if (index == 0 || keyword == "___") {
        return SensorVQ::BuildCommand(params, command);
    }
    XJStringA text;
    if (!BuildSharedCommand(params, name, text) && !BuildModelCommand(params, name, text)) {
        return SensorVQ::BuildCommand(params, command);
    }
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    PRX3366Family::CommandLine(command, keyword, text);
    return VerifyNoSensorError();
}

bool SensorPRX3366Base::BuildSharedCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    if (name == XJStringA::FormatS("Set_%s", m_Traits.choiceStem)) {
        const XJStringA param = XJStringA::FormatS("SP_%s", m_Traits.choiceStem);
        ParameterToString(params, text, param.c_str(), m_Traits.choiceTexts, m_Traits.choiceCount);
        return true;
    }
    if (const PRX3366Words::Choice* c = PRX3366Family::FindChoice(name, false)) {
        ParameterToString(params, text, c->param, c->texts, c->count);
        return true;
    }
    if (name == "Set_DataOutInterface" || name == "Set_ResamplingDevice") {
        const PRX3366Family::FlagList list =
            name == "Set_DataOutInterface"
                ? PRX3366Family::DataOutputList(m_Traits.ethernetOutput, m_Traits.errorOutputs, true)
                : PRX3366Family::ResampleList(m_Traits.ethernetOutput, true);
        BuildMultiParamList(text, params, list.entries.data(), list.count());
        return true;
    }
    if (name == "Exec_Master") {
        ParameterToString(params, text, "SP_MasterSignal", PRX3366Words::kMasterSignals,
                          PRX3366Words::Count(PRX3366Words::kMasterSignals));
        if (!m_SensorErrorMsg.HasError()) {
            ParameterToString(params, text, "SP_MasterAction", PRX3366Words::kMasterActions,
                              PRX3366Words::Count(PRX3366Words::kMasterActions));
        }
        return true;
    }
    return false;
}

bool SensorPRX3366Base::InterpretWordAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                            ERR_CODE& result)
{
    if (name == XJStringA::FormatS("Get_%s", m_Traits.choiceStem)) {
        const XJStringA param = XJStringA::FormatS("SA_%s", m_Traits.choiceStem);
        PRX3366Family::SkipBlanks(cursor);
        InterpretNormalAnswer(params, cursor, m_Traits.choiceTexts, m_Traits.choiceCount, param.c_str(), true);
        result = VerifyNoSensorError();
        return true;
    }
    if (const PRX3366Words::Choice* c = PRX3366Family::FindChoice(name, true)) {
        PRX3366Family::SkipBlanks(cursor);
        InterpretNormalAnswer(params, cursor, c->texts, c->count, c->param, true);
        result = VerifyNoSensorError();
        return true;
    }
    const PRX3366Family::FlagList dataOut =
        PRX3366Family::DataOutputList(m_Traits.ethernetOutput, m_Traits.errorOutputs, false);
    const PRX3366Family::FlagList resample = PRX3366Family::ResampleList(m_Traits.ethernetOutput, false);
    const PRX3366Family::KeywordList list = PRX3366Family::MultiParamAnswerList(
        name, {dataOut.entries.data(), dataOut.count()}, {resample.entries.data(), resample.count()});
    if (list.entries) {
        InterpretMultiParamAnswer(params, cursor, list.entries, list.count, nullptr);
        result = VerifyNoSensorError();
        return true;
    }
    return false;
}

ERR_CODE SensorPRX3366Base::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    const XJStringA location = XJStringA::FormatS("%s::AutomaticSetup", m_Shared.className);
    return PRX3366Family::AutomaticSetup(*this, location.c_str(), params, mode, answer, specialTimeout,
                                         m_Traits.fullPowerFrom);
}

// ---------------------------------------------------------------------------
// Output flags

void SensorPRX3366Base::MarkSelectionChanged()
{
    m_SettingsChanged.store(true);
    m_OutputChanged.store(true);
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
}

void SensorPRX3366Base::TakeOutputFlag(const XJStringA& location, uint32 bit, int32 v, const char* member,
                                       const char* name)
{
    const uint32 old = m_Output.load();
    if ((v != 0) == ((old & bit) != 0)) {
        return;
    }
    m_Output.store(v != 0 ? (old | bit) : (old & ~bit));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "m_Output.%s= %d (from %s), set m_OutputChanged to true", member, int(v), name);
    MarkSelectionChanged();
}

void SensorPRX3366Base::ClearOutputFlag(const char* location, uint32 bit, const char* member, bool plainLineFirst)
{
    const uint32 old = m_Output.load();
    if (!(old & bit)) {
        return;
    }
    m_Output.store(old & ~bit);
    if (plainLineFirst) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_Output.%s= %d", member, 0);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_Output.%s= %d, set m_OutputChanged to true", member,
                     0);
    MarkSelectionChanged();
}

// ---------------------------------------------------------------------------
// Time stamps and positions

int32 SensorPRX3366Base::SensorTimestampKind()
{
    const uint32 out = m_Output.load();
    if (out & m_Traits.stampBit) {
        return 1;
    }
    const bool lo = (out & m_Traits.stampLoBit) != 0;
    const bool hi = (out & m_Traits.stampHiBit) != 0;
    if (lo && hi) {
        return 2;
    }
    return hi ? 4 : (lo ? 3 : 0);
}

void SensorPRX3366Base::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    // Called for every value of a frame: only the time-stamp outputs count.
    const int32 t = ValueOutputIndex(valueIndex);
    if (t < 0 || (t != m_Traits.stampSignal && t != m_Traits.stampLoSignal && t != m_Traits.stampHiSignal)) {
        return;
    }
    double& time = m_TimestampHelper.m_FrameSensorTimestamp;
    switch (SensorTimestampKind()) {
    case 1:
        if (t == m_Traits.stampSignal) {
            time = RawToScaled(rawValue, t) * 1000.0;
        }
        break;
    case 2:
        // The low and the high word add up.
        if (t == m_Traits.stampLoSignal || t == m_Traits.stampHiSignal) {
            time += RawToScaled(rawValue, t) * 1000.0;
        }
        break;
    case 3:
        if (t == m_Traits.stampLoSignal) {
            time = RawToScaled(rawValue, t) * 1000.0;
        }
        break;
    case 4:
        if (t == m_Traits.stampHiSignal) {
            time = RawToScaled(rawValue, t) * 1000.0;
        }
        break;
    default:
        break;
    }
}

double SensorPRX3366Base::SensorTimestampPeriod()
{
    switch (SensorTimestampKind()) {
    case 1:
        return m_Traits.stampPeriod;
    case 2:
    case 4:
        return m_Traits.stampHiPeriod;
    case 3:
        return m_Traits.stampLoPeriod;
    default:
        return 0.0;
    }
}

int32 SensorPRX3366Base::FirstPositionOf(bool (*pred)(ValueKind))
{
    // Positions past the selection have no signal.
    const int32 count = m_ValsPerFrameFromSensor.load();
    for (int32 j = 0; j < count; ++j) {
        const int32 t = ValueOutputIndex(j);
        if (t >= 0 && pred(KindOfSignal(t))) {
            return j;
        }
    }
    return -1;
}

int32 SensorPRX3366Base::FirstOutputOfKind0()
{
    return FirstPositionOf([](ValueKind k) { return k == kDistanceKind; });
}

int32 SensorPRX3366Base::FirstOutputNotOfKind0()
{
    return FirstPositionOf([](ValueKind k) { return k != kDistanceKind; });
}

int32 SensorPRX3366Base::FirstOutputOfKind1()
{
    return FirstPositionOf([](ValueKind k) { return k == kIntensityKind; });
}

int32 SensorPRX3366Base::FirstOutputOfKind2()
{
    return FirstPositionOf([](ValueKind k) { return k == kShutterKind; });
}

// ---------------------------------------------------------------------------
// Video

int32 SensorPRX3366Base::VideoSignalCount()
{
    return (m_Output.load() & m_Shared.videoBit) ? 1 : 0;
}

const char* SensorPRX3366Base::VideoSignalAnswerName(int32 signal)
{
    return signal == 0 && VideoSignalCount() > 0 ? m_Traits.videoAnswerName : nullptr;
}

bool SensorPRX3366Base::VideoSignalsSupported()
{
    return VideoSignalCount() > 0;
}

// ---------------------------------------------------------------------------
// The finder

int32 SensorPRX3366Base::StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser)
{
    if (m_Shared.discovery == 0) {
        return SensorVQ::StartBrowseSensor(params, browser);
    }
    const XJStringA location = XJStringA::FormatS("%s::StartBrowseSensor", m_Shared.className);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location.c_str(), "Enter, this= %lpPtr", static_cast<void*>(this));
    return PRX3366Family::StartDiscovery(browser, m_Shared.discovery == 2);
}

ERR_CODE SensorPRX3366Base::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    const ERR_CODE r = SensorVQ::BrowseSensor(browser, results, step);
    if (m_Shared.discovery != 0) {
        // Found devices are configured through the finder, never opened from it.
        PRX3366Family::MarkNotAccessible(results);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Setup records

bool SensorPRX3366Base::AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout)
{
    return GenInitialMeasureSettingLine(text, specialTimeout);
}

int32 SensorPRX3366Base::GetStoredSetupCount(XJStringA& text, double* specialTimeout)
{
    return StoredSettingsCount(text, specialTimeout);
}

bool SensorPRX3366Base::LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                                  double* specialTimeout)
{
    const XJStringA location = XJStringA::FormatS("%s::LoadSetup", m_Shared.className);
    return LoadStoredSettings(location.c_str(), text, setupIndex, header, withInterface, specialTimeout);
}

bool SensorPRX3366Base::AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    return AddStoredSettingsSaveLine(text, setupIndex, specialTimeout);
}
