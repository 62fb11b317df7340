// SensorVQMirror: the layout, the header check, the video list and the
// command helpers the mirroring ASCII models share.
#include "Src/Sensors/Ascii/SensorVQMirror.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

SensorVQMirror::SensorVQMirror(XJLogFileList& parentLogs, const char* className, std::atomic<int32>* layout,
                               int32 layoutSize, int32 timestampIndex, FlagNameOf flagName, const VideoSignals& video)
    : SensorVQ(parentLogs),
      m_ClassName(className),
      m_Layout(layout),
      m_LayoutSize(layoutSize),
      m_TimestampIndex(timestampIndex),
      m_FlagName(flagName),
      m_VideoSignals(video)
{
}

int32 SensorVQMirror::OutputIndexAt(int32 position) const
{
    return position >= 0 && position < m_LayoutSize ? m_Layout[position].load() : -1;
}

void SensorVQMirror::FillLayout(int32 outputIndex)
{
    for (int32 j = 0; j < m_LayoutSize; ++j) {
        m_Layout[j].store(outputIndex);
    }
}

void SensorVQMirror::CalcTransmittedData()
{
    XJAutoLock lock(DataLock());
    if (!VQModel::BeginLayoutRebuild(*this)) {
        return;
    }
    std::vector<int32> list(size_t(m_LayoutSize), -1);
    const int32 count = BuildLayout(list.data());
    VQModel::StoreLayout(*this, m_Layout, m_LayoutSize, list.data(), count);
}

bool SensorVQMirror::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    (void)skipData;
    (void)fifoOverflow;
    const int32 kind = EthernetHeaderKind();
    const DataHeader h(header, DataHeader::HeaderLength(kind), kind);
    const uint8* flags = h.OutputFlags();
    if (!flags) {
        return false;
    }
    uint32 words[3] = {0, 0, 0};
    for (int32 i = 0; i < h.OutputWordCount() && i < 3; ++i) {
        words[i] = DataHeader::ReadU32(flags + 4 * i);
    }
    // "EDIV", "3DIV": a video packet. The mirror, the modes and the layout
    // change only under the data lock that commands hold while they apply
    // answers.
    const bool video = header[1] == 'D';
    XJAutoLock lock(DataLock());
    return TakeHeader(words, video);
}

double SensorVQMirror::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, OutputIndexAt(valueIndex));
}

void SensorVQMirror::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (OutputIndexAt(valueIndex) == m_TimestampIndex) {
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, m_TimestampIndex) * 1000.0;
    }
}

double SensorVQMirror::SensorTimestampPeriod()
{
    switch (m_DataOutInterface.load()) {
    case 1:
        // The 18 bits of an RS-422 value.
        return RawToScaled(262144, m_TimestampIndex) * 1000.0;
    case 2:
        return 4294967.296;
    default:
        return 0.0;
    }
}

bool SensorVQMirror::VideoSignalsSupported()
{
    return m_DataOutInterface.load() == 2 && RemoteInterfaceType() == 2 && VideoSignalCount() > 0;
}

ERR_CODE SensorVQMirror::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        ResetOutputState();
        m_ValsPerFrameFromSensor.store(0);
    }
    return SensorVQ::Open(params);
}

ERR_CODE SensorVQMirror::SendDone(ParamExchange& params, int32 sendResult)
{
    const ERR_CODE r = SensorVQ::SendDone(params, sendResult);
    if (r != ERR_NOERROR) {
        return r;
    }
    XJStringA command;
    if (!params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true)) {
        return ShowSensorError(
            __FILE__, __LINE__,
            "const XJStringA command= parameters.ExtractParameter (\"S_Command\", m_SensorErrorMsg)");
    }
    const bool change = params.ExtractParameterBool("CP_InterfaceParamsChange", false, m_SensorErrorMsg);
    const int32 local = LocalInterfaceType();
    if ((local == 1 || local == 3) && command == "Set_Default" && change) {
        // The sensor is back at 115200 Bd as soon as it took the line.
        SleepMs(15);
        params.SetParameter("IP_Baudrate", int32_t(115200), true);
        params.RemoveParameter("CP_InterfaceParamsChange");
        return CheckHWParameter(params, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorVQMirror::GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout)
{
    return GetAllParameters(&params, 0, allAnswers, specialTimeout);
}

ERR_CODE SensorVQMirror::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return BuildModelCommandLine(
        *this, params, command,
        [&](const XJStringA& name, XJStringA& text) { return BuildModelCommand(params, name, text); },
        m_CommandFallback);
}

ERR_CODE SensorVQMirror::SetRs422TcpipProperties(ParamExchange& params, double maximumDatarate)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", maximumDatarate, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

int32 SensorVQMirror::ValuesOfActiveInterface()
{
    const int32 iface = m_DataOutInterface.load();
    if (iface != 1 && iface != 2) {
        return 0;
    }
    const int32 count = ValsPerFrameInRingBuffer();
    return count < 0 ? 0 : count;
}

double SensorVQMirror::ScaleRangeEnd(double raw, int32 outputIndex)
{
    return RawToScaled(int32(uint32(int64(raw))), outputIndex);
}

void SensorVQMirror::ScaleRange(double rawMin, double rawMax, int32 outputIndex, double& scaledMin, double& scaledMax)
{
    const double a = ScaleRangeEnd(rawMin, outputIndex);
    const double b = ScaleRangeEnd(rawMax, outputIndex);
    scaledMin = a < b ? a : b;
    scaledMax = a < b ? b : a;
}

void SensorVQMirror::AddValueInfo(ParamExchange& params, int32 n, int32 outputIndex, int32 major, const char* name,
                                  bool plain, const char* rawUnit, const char* unit, double rawMin, double rawMax,
                                  double view, double scaledMin, double scaledMax)
{
    if (plain) {
        AddTransmittedValueInfo(params, n, outputIndex, major, name, int32(65535), rawUnit, unit, "", rawMin, rawMax,
                                view, scaledMin, scaledMax);
    } else {
        AddTransmittedValueInfo(params, n, outputIndex, major, name, "", rawUnit, unit, "", rawMin, rawMax, view,
                                scaledMin, scaledMax);
    }
}

int32 SensorVQMirror::SyncValueOf(std::initializer_list<int32> values) const
{
    const int32 mode = m_SyncMode.load();
    return mode >= 0 && size_t(mode) < values.size() ? values.begin()[mode] : -1;
}

ERR_CODE SensorVQMirror::EditErrorValueText(ParamExchange& params, const std::function<void(std::string&)>& edit)
{
    if (SensorVQ::ErrorValueText(params) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "SensorVQ::ErrorValueText (paramOut)");
    }
    XJStringA text = params.ExtractParameterStr("SA_SensorErrorValueText", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT(
        "XJString errorValueText= paramOut.ExtractParameterStr (\"SA_SensorErrorValueText\", m_SensorErrorMsg)");
    std::string t(text.c_str(), size_t(text.GetLength()));
    edit(t);
    params.SetParameter("SA_SensorErrorValueText", XJStringA(t.c_str(), int(t.size())), true);
    return VerifyNoSensorError();
}

bool SensorVQMirror::ClearOutputBit(std::atomic<uint64>& word, int32 flag, const char* flagName, const char* location)
{
    const uint64 bit = uint64(1) << flag;
    const uint64 old = word.load();
    if (!(old & bit)) {
        return false;
    }
    word.store(old & ~bit);
    VQModel::LogFlagCleared(*this, location, flagName);
    ApplyParam::MarkOutputChanged(*this);
    return true;
}

bool SensorVQMirror::ApplyOutputBit(ParamExchange& params, const XJStringA& location, const char* param,
                                    std::atomic<uint64>& word, int32 flag, const char* flagName)
{
    int32 v = 0;
    if (!params.ExtractParameter(param, v, 0, 1, m_SensorErrorMsg, false)) {
        if (m_SensorErrorMsg.HasError()) {
            ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", param);
            return false;
        }
        return true;
    }
    const uint64 bit = uint64(1) << flag;
    const uint64 old = word.load();
    if (((old & bit) != 0) == (v != 0)) {
        return true;
    }
    word.store(v ? (old | bit) : (old & ~bit));
    ApplyParam::NoteChange(*this, location, XJStringA::FormatS("m_Output.%s= %d (from ", flagName, int(v)), param,
                           ApplyParam::Output);
    return true;
}

const SensorVQMirror::HeaderBitRun* SensorVQMirror::FindHeaderBit(const HeaderBitRun* runs, int32 count, int32 flag)
{
    for (int32 i = 0; i < count; ++i) {
        if (flag >= runs[i].first && flag <= runs[i].last) {
            return &runs[i];
        }
    }
    return nullptr;
}

bool SensorVQMirror::TakeHeaderFlags(uint64& out, const uint32* words, const HeaderBitRun* runs, int32 runCount,
                                     int32 first, int32 last, FlagNameOf flagName)
{
    bool changed = false;
    for (int32 flag = first; flag <= last; ++flag) {
        const HeaderBitRun* run = FindHeaderBit(runs, runCount, flag);
        if (!run) {
            continue;
        }
        const uint64 bit = uint64(1) << flag;
        const bool want = (words[run->word] >> (run->bit + flag - run->first)) & 1u;
        const bool have = (out & bit) != 0;
        if (want != have) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "CheckBit macro", "Change m_Output.%s from %d to %d",
                             flagName(flag), int(have), int(want));
            out = want ? (out | bit) : (out & ~bit);
            changed = true;
        }
    }
    return changed;
}

void SensorVQMirror::ModeCountsChanged(const char*) {}

ERR_CODE SensorVQMirror::ApplyModeAnswers(ParamExchange& params, const XJStringA& location)
{
    for (const ModeRow& m : m_ModeRows) {
        const ERR_CODE r = VQModel::ApplyModeAnswer(*this, params, location, m);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return ERR_NOERROR;
}

ERR_CODE SensorVQMirror::ApplySensorParams(ParamExchange& parameters)
{
    // The reader's header check changes the mirror under the same lock
    // (recursive: the core usually holds it already).
    XJAutoLock lock(DataLock());
    XJStringA classFuncParam;
    XJStringA command;
    const ERR_CODE begun = VQModel::BeginApply(*this, parameters, m_ClassName, classFuncParam, command);
    if (begun != ERR_NOERROR) {
        return begun;
    }
    const ModeRow* mode = nullptr;
    const ERR_CODE applied = VQModel::ApplyModeRow(*this, parameters, classFuncParam, command, m_ModeRows.data(),
                                                   int32(m_ModeRows.size()), mode);
    if (applied != ERR_NOERROR) {
        return applied;
    }
    bool handled = mode != nullptr;
    if (mode && (mode->follow & FollowArriving)) {
        UpdateDataArrivingMode(classFuncParam);
    }
    if (mode && (mode->follow & FollowCounts)) {
        ModeCountsChanged(classFuncParam.c_str());
    }
    if (mode && (mode->follow & FollowDataChanged) && command.Left(4) == "Set_") {
        SetSensorDataChanged(parameters);
    }
    if (!handled && command == "Get_AllParameters") {
        handled = true;
        ERR_CODE r = ApplyModeAnswers(parameters, classFuncParam);
        if (r == ERR_NOERROR) {
            r = ApplyAllParameters(parameters, classFuncParam);
        }
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    if (!handled) {
        const ERR_CODE r = ApplyOutputCommand(parameters, command, classFuncParam, handled);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return BaseParamsApplied(SensorVQ::ApplySensorParams(parameters));
}

ERR_CODE SensorVQMirror::BaseParamsApplied(ERR_CODE result)
{
    return result;
}

ERR_CODE SensorVQMirror::OutputApplied(ParamExchange& params, bool isSet)
{
    CalcTransmittedData();
    if (isSet) {
        SetSensorDataChanged(params);
    }
    return ERR_NOERROR;
}

int32 SensorVQMirror::VideoSignalCount()
{
    const uint64 out = m_Output.load();
    int32 n = 0;
    for (int32 i = 0; i < m_VideoSignals.count; ++i) {
        n += int32((out >> (m_VideoSignals.firstFlag + i)) & 1u);
    }
    return n;
}

const char* SensorVQMirror::VideoSignalAnswerName(int32 signal)
{
    if (signal < 0) {
        return nullptr;
    }
    const uint64 out = m_Output.load();
    int32 position = 0;
    for (int32 i = 0; i < m_VideoSignals.count; ++i) {
        if ((out >> (m_VideoSignals.firstFlag + i)) & 1u) {
            if (position == signal) {
                return m_VideoSignals.rows[i].read;
            }
            ++position;
        }
    }
    return nullptr;
}

void SensorVQMirror::AddVideoSignalRows(ParamExchange& params, int32 pixels, int32 pixelMax, const char* readCommand)
{
    const VideoSignalRow* rows = m_VideoSignals.rows;
    const int32 count = m_VideoSignals.count;
    params.SetParameter("SA_PossibleVideoSignalsCnt", count, true);
    for (int32 i = 0; i < count; ++i) {
        const XJStringA n = XJStringA::FormatS("#%d", int(i + 1));
        params.SetParameter((XJStringA("SA_PossibleVideoSignalName") + n).c_str(), XJStringA(rows[i].name), true);
        params.SetParameter((XJStringA("SA_ActivateSignalParameter") + n).c_str(), XJStringA(rows[i].activate), true);
        params.SetParameter((XJStringA("SA_ReadSignalParameter") + n).c_str(), XJStringA(rows[i].read), true);
        params.SetParameter((XJStringA("SA_PixelCount") + n).c_str(), pixels, true);
        params.SetParameter((XJStringA("SA_PixelValueMax") + n).c_str(), pixelMax, true);
    }
    params.SetParameter("SA_ActivateSignalCmd", XJStringA("S_Command=Update_OutputVideo_ETH"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA(readCommand), true);
}

void SensorVQMirror::LogMajorSignalEnter(const char* location)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location,
                     "Enter, this= %lpPtr, m_MeasureMode= %d, m_DataOutInterface= %d", static_cast<void*>(this),
                     int(m_MeasureMode.load()), int(m_DataOutInterface.load()));
}

ERR_CODE SensorVQMirror::CallOutputCommand(const char* location, ParamExchange& params, const XJStringA& command,
                                           const XJStringA& flag, XJStringA& answer, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, location, "Call sensor command %s", command.c_str());
    ParamExchange local{command};
    local.SetParameter(flag.c_str(), int32_t(1), true);
    return CallSensorCmdToText(location, params, local, answer, specialTimeout);
}
