/*
 * Adapts the shared Ethernet controller base to five models: each class handles the few commands,
 * answers and settings that are its own and hands everything else to EthQJ4618 or a class above
 * it. A model command becomes text in BuildCommand, its answer is cut and parsed into SA_
 * parameters in InterpretAnswer, and ApplySensorParams and InitAfterSensorCommand then update the
 * stored state or read values back. ControllerKH0366 differs most. Its Open settles
 * m_InterfaceMode first, and that mode later decides which interface delivers data, whether a data
 * socket may be opened and which automatic setup runs. It also finds, decodes and scales its own
 * value groups instead of taking packets.
 */
#include "Src/Sensors/Dollar/ControllerZK/EthControllers.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Finder/EthernetBrowsing.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

// The setup writers in ControllerZK test SensorType() against these same numbers: 45 and 50, for
// instance, get no linearisation modes. A changed number has to be changed there as well.
NIVORA_REGISTER_SENSOR_CLASS(33, ControllerKH0866);
NIVORA_REGISTER_SENSOR_CLASS(15, ControllerKH0366);
NIVORA_REGISTER_SENSOR_CLASS(54, ControllerKH0310);
NIVORA_REGISTER_SENSOR_CLASS(45, ControllerRVM09xx);
NIVORA_REGISTER_SENSOR_CLASS(50, SensorKH1606);

namespace {

namespace ModelCmd {
// Compared with the index that FindSensorCmd returns for the command in the parameters. Each
// constant is tested only inside one model class, so an index listed here has no effect on the
// other models.
constexpr SCmd_t GetMeasure1 = 35;
constexpr SCmd_t GetMeasure2 = 45;
constexpr SCmd_t SetAnalogLowPass = 52;
constexpr SCmd_t GetAnalogLowPass = 53;
constexpr SCmd_t SetTemperatureComp = 54;
constexpr SCmd_t GetTemperatureComp = 55;
constexpr SCmd_t SetDisplay = 67;
constexpr SCmd_t GetDisplay = 68;
constexpr SCmd_t SetThicknessMeasure = 88;
constexpr SCmd_t GetThicknessMeasure = 89;
constexpr SCmd_t SetParameter = 190;
constexpr SCmd_t GetParameter = 191;
}  // namespace ModelCmd

// The values of an answer between the echo and "OK\r\n".
struct ModelAnswer {
    // Stays empty when nothing stands between the echo and the ending.
    XJStringA values;
    // Filled by CheckValidAnswer; the callers below branch on the index they got from
    // FindSensorCmd before.
    SCmd_t index = 0;
};

// Takes the complete answer out of the parameters, lets CheckValidAnswer verify it and find the
// end of the echo, and copies what follows. Any non-zero code, from a missing answer or from the
// check, is returned with out.values untouched, so callers must not parse after it.
ERR_CODE modelValues(SensorZK& s, ParamExchange& params, ModelAnswer& out)
{
    XJStringA answer;
    if (!params.ExtractParameter("SA_CompleteAnswer", answer, s.m_SensorErrorMsg, true)) {
        return s.m_SensorErrorMsg.GetErrorCode();
    }
    const char* cursor = nullptr;
    const ERR_CODE r = s.CheckValidAnswer(answer, params, &out.index, &cursor);
    if (r != 0) {
        return r;
    }
    // cursor points into the buffer of answer, so answer must not be modified between the check
    // and this subtraction.
    const int32 begin = int32(cursor - answer.c_str());
    // The last four characters are "OK\r\n". With 12 characters and the echo ending at 6, end is 8
    // and two characters are kept. If fewer than four characters follow the echo, max() makes the
    // length zero instead of negative.
    const int32 end = std::max(begin, answer.GetLength() - 4);
    out.values = answer.Mid(begin, end - begin);
    return 0;
}

// Looks up the keyword of the command in params and joins it with the already formatted parameter
// text. The command buffer is written only on success.
ERR_CODE modelLine(ZKSensor& s, ParamExchange& params, XJBinaryBuffer& command, const XJStringA& text)
{
    XJStringA keyword;
    s.FindSensorCmd(params, &keyword);
    // Tests the error object, not a return value, so an error still pending from an earlier
    // parameter extraction also stops the command here.
    if (s.m_SensorErrorMsg.HasError()) {
        return s.m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    DollarFrames::BuildDollarCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return 0;
}

// Writes a number with at most nine decimals and no padding: 2.5 becomes "2.500000000" and then
// "2.5". Digits beyond the ninth decimal are rounded away, so 0.0000000001 is sent as "0".
XJStringA modelTrimmed(double value)
{
    XJStringA text;
    text.Format("%.9f", value);
    int end = text.GetLength();
    // "%.9f" writes a decimal point for every finite number, so the loop stops there at the latest
    // and zeros of the whole part survive: "100.000000000" shrinks to "100.", and the next step
    // drops the point to give "100".
    while (end > 0 && text.GetAt(end - 1) == '0') {
        --end;
    }
    if (end > 0 && text.GetAt(end - 1) == '.') {
        --end;
    }
    return text.Left(end);
}

}  // namespace

// ---------------------------------------------------------------------------
// KH0866

bool ControllerKH0866::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source,
                                                   double receiveTime)
{
    // Only bytes from the data interface may set channel defaults. A channel whose type is still
    // -1 gets type 1 before the base class works on the bytes.
    if (source && source == DataHWDev()) {
        // Held only for this block, so it is released again before the base class is called.
        XJAutoLock lock(source->m_BufferWriteLock);
        // Both limits are needed: m_MaxChannelCnt comes from the sensor and may be as high as 32,
        // while kChannelCount bounds the channel array.
        for (int32 i = 0; i < m_MaxChannelCnt && i < kChannelCount; ++i) {
            if (m_Channels[i].m_DataType == -1) {
                m_Channels[i].m_DataType = 1;
                // The values a transfer takes are counted anew.
                m_ValsPerFrameForTransfer.store(-1);
            }
        }
    }
    return EthQJ4618::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
}

// Returns 0 when there is no browser or no request went out, otherwise 40.
int32 ControllerKH0866::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    if (!browser) {
        return 0;
    }
    return SendEthernetIdentityRequests(*browser) ? 40 : 0;
}

ERR_CODE ControllerKH0866::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    const ERR_CODE r = EthQJ4618::BrowseSensor(browser, results, step);
    // Runs whatever the base class returned, so entries found before an error are marked too; the
    // base class's code is still the result.
    MarkFoundNotAccessible(results);
    return r;
}

ERR_CODE ControllerKH0866::SetIPConfig(ParamExchange& params)
{
    // Without IP_SearchProtocol the configuration goes out by SSDP.
    const XJStringA protocol = params.ExtractParameterStr("IP_SearchProtocol", XJStringA("SSDP"), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterStr (IP_SearchProtocol)");
    if (const ERR_CODE r = SendIPConfigByProtocol(protocol, params, *m_SensorLogs, m_SensorErrorMsg,
                                                  "ControllerKH0866::SetIPConfig")) {
        return r;
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerKH0866::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 3906.3, false);
    return EthQJ4618::GetSensorProperties(params);
}

// Adds a Clr_MathFunction and Set_MathFunction pair for each math channel that has status 2 and
// whose function can be read.
bool ControllerKH0866::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    return AddMathFunctions(text, specialTimeout);
}

// Handles the analog low pass alone. FindSensorCmd is asked only for the index here; modelLine
// asks again to get the keyword.
ERR_CODE ControllerKH0866::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index == ModelCmd::SetAnalogLowPass) {
        SetInternalAnswerTimeout(params, 450.0, 0);
        const int32 lowPass = params.ExtractParameterInt("SP_LowPass", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterInt (SP_LowPass)");
        return modelLine(*this, params, command, XJStringA::FormatS("%d", int(lowPass)));
    }
    return EthQJ4618::BuildCommand(params, command);
}

// Reads one integer from the low pass answer; the text after it is not looked at. Without a number
// SA_LowPass is reported as missing and not set.
ERR_CODE ControllerKH0866::InterpretAnswer(ParamExchange& params)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index != ModelCmd::GetAnalogLowPass) {
        return EthQJ4618::InterpretAnswer(params);
    }
    ModelAnswer a;
    SHOW_SENSOR_ERROR(modelValues(*this, params, a));
    const char* p = a.values.c_str();
    int32 v = 0;
    if (!ParseDecimalInt(p, v)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, "ControllerKH0866::InterpretAnswer", "SA_LowPass");
    }
    params.SetParameter("SA_LowPass", int32_t(v), true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerKH0866::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "ControllerKH0866");
    SHOW_SENSOR_ERROR_TEXT("FormatApplyParams (classFuncParam, parameters, \"ControllerKH0866\")");
    // The channel count is taken over from these two commands only and must lie between 1 and 32.
    // The base class still gets all parameters afterwards. ProcessReadDataToRingBuffer uses the
    // count as a loop limit.
    if (index == ZKCmd::ChannelStatus || index == ZKCmd::GetStatus) {
        APPLY_INT_PARAM(parameters, "SA_MaxChannelCnt", m_MaxChannelCnt, 1, 32, "m_MaxChannelCnt= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    }
    return EthQJ4618::ApplySensorParams(parameters);
}

// ---------------------------------------------------------------------------
// KH0366

ControllerKH0366::ControllerKH0366(XJLogFileList& parentLogs) : EthQJ4618(parentLogs)
{
    // Value groups are checked against the frame layout before they are
    // stored: a damaged group drops its frame, never books to a wrong channel.
    m_WholeFramesOnly = true;
}

// Mode 2 has separate ports for commands and data, with the data on interface 1. In mode 1 both
// share interface 0. The result therefore depends on Open having set m_InterfaceMode.
HWInterface* ControllerKH0366::DataHWDev()
{
    return m_hwIf[m_InterfaceMode == 2 ? 1 : 0].load();
}

HWInterface* ControllerKH0366::DataHWDevForParams()
{
    return DataHWDev();
}

// Opens the controller and settles m_InterfaceMode on the way. The mode must be set before each
// call of the base Open, because DataHWDev, OpenDataSocket and AutomaticSetup all go by it.
ERR_CODE ControllerKH0366::Open(ParamExchange& params)
{
    static const char* const kLocation = "ControllerKH0366::Open";
    if (IsSensorOpen()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    XJStringA interfaceName;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_Interface", interfaceName, m_SensorErrorMsg, true));
    // Other interfaces have no second port, so commands and data share one connection and no port
    // detection takes place.
    if (interfaceName != "TCP/IP") {
        m_InterfaceMode = 1;
        return EthQJ4618::Open(params);
    }
    int32 detection = 1;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_PortDetection", detection, 0, 1, m_SensorErrorMsg, false));
    if (detection == 1) {
        // The first attempt works on a copy, so a failed try at port 23 leaves the caller's
        // parameters as they were. Its results are copied back only if the attempt is final.
        ParamExchange first(params);
        first.SetParameter("IP_RemotePort", int32_t(23), true);
        m_InterfaceMode = 2;
        const ERR_CODE r = EthQJ4618::Open(first);
        // Only ERR_CANNOT_OPEN leads on to port 10001. Success ends here, and so does every other
        // error, since a second attempt would hide it.
        if (r != ERR_CANNOT_OPEN) {
            params.CopyParameters(first, true);
            return r;
        }
        // The failed attempt left its error behind; it has to be cleared before the second Open,
        // or it would be taken for an error of that one.
        ClearUnreadErrors(kLocation, "after trying to open sensor at TCP/IP port 23", true);
        params.SetParameter("IP_RemotePort", int32_t(10001), true);
        m_InterfaceMode = 1;
    } else {
        int32 remote = 23;
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_RemotePort", remote, 1, 65535, m_SensorErrorMsg, false));
        int32 dataPort = 0;
        const bool given = params.ExtractParameter("IP_DataPort", dataPort, 0, 65535, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("params.ExtractParameter (IP_DataPort)");
        // With remote port 23, a data port of 10001 gives mode 2. A data port equal to the remote
        // port, or none at all, gives mode 1.
        m_InterfaceMode = given && dataPort != remote ? 2 : 1;
    }
    // On both paths that get here the port is decided, so detection is switched off in the
    // parameters passed on.
    params.SetParameter("IP_PortDetection", int32_t(0), true);
    return EthQJ4618::Open(params);
}

ERR_CODE ControllerKH0366::OpenDataSocket(ParamExchange& params)
{
    // In mode 1 the data arrive over the command connection, so there is no second socket to open.
    if (m_InterfaceMode != 2) {
        return m_SensorErrorMsg.SetError(
            ERR_INTERFACE_NOT_SUPPORTED, "ControllerKH0366::OpenDataSocket",
            "Open_DataSocket only allowed at controller with different data and command port");
    }
    return EthQJ4618::OpenDataSocket(params);
}

bool ControllerKH0366::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source,
                                                   double receiveTime)
{
    // Unlike the KH0866, this model also ignores empty reads, so channel types are set only once
    // data bytes have really arrived.
    if (source && source == DataHWDev() && data && length > 0) {
        XJAutoLock lock(source->m_BufferWriteLock);
        for (int32 i = 0; i < 8; ++i) {
            if (m_Channels[i].m_DataType == -1) {
                m_Channels[i].m_DataType = 1;
                // The -1 discards the stored count of values per frame, which no longer fits once
                // a channel type has changed.
                m_ValsPerFrameForTransfer.store(-1);
            }
        }
    }
    // The value groups of the controller family, not packets.
    return SensorZK::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
}

ERR_CODE ControllerKH0366::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerKH0366::InitAfterOpen", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
    // Names ZKSensor directly, not EthQJ4618 as most overrides here do. An initialisation step
    // added to EthQJ4618::InitAfterOpen would not run for this model.
    return ZKSensor::InitAfterOpen(params, specialTimeout);
}

bool ControllerKH0366::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    // The 15 must match the one given to DecodeGroup in ExtractRawValue; otherwise frames would be
    // located by one layout and decoded by another.
    return ControllerFrames::FindFrame(data, count, position, 15, m_SelectedData, m_TransmittedDataCnt);
}

int32 ControllerKH0366::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    // A value group yields a single raw value, so the second output is set to zero rather than
    // left undefined.
    companion = 0.0;
    return ControllerFrames::DecodeGroup(data, position, 15);
}

int32 ControllerKH0366::BytesPerFrameInRingBuffer()
{
    return BytesPerFrameFromSensor();
}

// Maps the raw range linearly onto the measure range. With a raw range of 0 to 1000, m_Range 2 and
// m_Offset 0.5, raw 250 gives 250 * 2 / 1000 + 0.5 = 1.0.
double ControllerKH0366::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    const int32 channel = GetChannelOfValue(valueIndex);
    // Must come before m_Channels is indexed. A value that belongs to no transmitted channel is
    // scaled to 0.0.
    if (channel >= MaxValuesPerFrame() || !IsChannelTransmitted(channel)) {
        return 0.0;
    }
    double raw = double(rawValue);
    // Raw values of math channels are multiplied by 8 before the range is applied: with the
    // numbers above, 250 counts as 2000 and gives 4.5.
    if (m_Channels[channel].m_MathematicChannel) {
        raw *= 8.0;
    }
    const ControllerChannel& c = m_Channels[channel];
    const double span = c.m_RawRangeMax - c.m_RawRangeMin;
    // An empty raw range, as when both limits are equal, would divide by zero; the offset alone is
    // returned.
    if (span == 0.0) {
        return c.m_Offset;
    }
    return (raw - c.m_RawRangeMin) * c.m_Range / span + c.m_Offset;
}

ERR_CODE ControllerKH0366::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "ControllerKH0366::AutomaticSetup";
    // With a shared port the setup of ControllerZK is called directly, passing over EthQJ4618, and
    // Get_SampleTime is not sent. Here mode is the set of AUTO_SETUP_ bits and has nothing to do
    // with m_InterfaceMode.
    if (m_InterfaceMode == 1) {
        SHOW_SENSOR_ERROR(ControllerZK::AutomaticSetup(params, mode, answer, specialTimeout));
        return VerifyNoSensorError();
    }
    SHOW_SENSOR_ERROR(EthQJ4618::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_SampleTime");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_SampleTime", answer, specialTimeout));
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerKH0366::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning,
                                                  bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "ControllerKH0366::InitAfterSensorCommand";
    // After Set_SRIndex the index is read back only if the sensor answered with a warning and the
    // automatic setup bit is set. A plain success needs no extra command. genericInit reads it in
    // any case.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == ZKCmd::SetSRIndex &&
                        warning == ERR_SENSOR_ANSWER_WARNING)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_SRIndex");
        XJStringA text;
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_SRIndex", text, specialTimeout));
        // Appended on a new line, so answers already collected in this parameter are kept.
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return EthQJ4618::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, specialTimeout);
}

// Starts the searches of both base classes, since the controller may answer to either, and returns
// the larger of their two values.
int32 ControllerKH0366::StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser)
{
    const int32 upnp = EthQJ4618::StartBrowseSensor(params, browser);
    const int32 xport = SensorZK::StartBrowseSensor(params, browser);
    return std::max(upnp, xport);
}

ERR_CODE ControllerKH0366::SetIPConfig(ParamExchange& params)
{
    // The two ways of configuring match the two searches in StartBrowseSensor. A device described
    // with an IP_UUID is set through EthQJ4618, any other through SensorZK.
    if (params.FindParameter("IP_UUID", ParamExchange::STRING)) {
        return EthQJ4618::SetIPConfig(params);
    }
    return SensorZK::SetIPConfig(params);
}

ERR_CODE ControllerKH0366::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 7812.5, false);
    return EthQJ4618::GetSensorProperties(params);
}

bool ControllerKH0366::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    return AddMathFunctions(text, specialTimeout);
}

ERR_CODE ControllerKH0366::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index == ModelCmd::SetDisplay) {
        const int32 channels = params.ExtractParameterInt("SP_ShowChannels", m_SensorErrorMsg);
        const int32 linearized = params.ExtractParameterInt("SP_ShowLinearized", m_SensorErrorMsg);
        // One check covers both extractions, so the line is built only if both values are present.
        // Values 1 and 0 give the text "1,0".
        SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterInt (SP_ShowChannels, SP_ShowLinearized)");
        return modelLine(*this, params, command, XJStringA::FormatS("%d,%d", int(channels), int(linearized)));
    }
    return EthQJ4618::BuildCommand(params, command);
}

ERR_CODE ControllerKH0366::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ControllerKH0366::InterpretAnswer";
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index != ModelCmd::GetDisplay) {
        return EthQJ4618::InterpretAnswer(params);
    }
    ModelAnswer a;
    SHOW_SENSOR_ERROR(modelValues(*this, params, a));
    const char* p = a.values.c_str();
    int32 v = 0;
    if (!ParseDecimalInt(p, v)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_ShowChannels");
    }
    params.SetParameter("SA_ShowChannels", int32_t(v), true);
    // Steps over the separator, but not over the terminating zero. For "1,0" the second number is
    // read after the comma; for "1" the pointer stays at the end and SA_ShowLinearized is reported
    // missing, with SA_ShowChannels already set.
    if (*p) {
        ++p;
    }
    if (!ParseDecimalInt(p, v)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_ShowLinearized");
    }
    params.SetParameter("SA_ShowLinearized", int32_t(v), true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerKH0366::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "ControllerKH0366");
    SHOW_SENSOR_ERROR_TEXT("FormatApplyParams (classFuncParam, parameters, \"ControllerKH0366\")");
    static const RateLimits kRates{13, 2147483647, RateLimits::BaseAvrNbr, RateLimits::StatusAll, 4, true};
    // The rate parameters are applied first, with the limits of this model. A non-zero result ends
    // the method before the base class applies anything.
    if (const ERR_CODE r = ApplyRateParams(parameters, classFuncParam, index, kRates)) {
        return r;
    }
    return EthQJ4618::ApplySensorParams(parameters);
}

// ---------------------------------------------------------------------------
// KH0310

ERR_CODE ControllerKH0310::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 5000.0, false);
    return EthQJ4618::GetSensorProperties(params);
}

bool ControllerKH0310::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    return AddMathFunctions(text, specialTimeout);
}

// ---------------------------------------------------------------------------
// RVM09xx

ERR_CODE ControllerRVM09xx::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index == ModelCmd::SetTemperatureComp) {
        const int32 v = params.ExtractParameterInt("SP_TemperatureComp", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterInt (SP_TemperatureComp)");
        return modelLine(*this, params, command, XJStringA::FormatS("%d", int(v)));
    }
    if (index == ModelCmd::SetThicknessMeasure) {
        // A single "0" switches the thickness measurement off, and the other three parameters are
        // then not required. Switched on, the text is permittivity, offset and range in this
        // order, such as "2.5,0,100".
        XJStringA text = "0";
        if (params.ExtractParameterBool("SP_ThicknessMeasureEnable", m_SensorErrorMsg)) {
            text = modelTrimmed(params.ExtractParameterDbl("SP_RelativePermittivity", m_SensorErrorMsg));
            text += ",";
            text += modelTrimmed(params.ExtractParameterDbl("SP_OffsetCorrection", m_SensorErrorMsg));
            text += ",";
            text += modelTrimmed(params.ExtractParameterDbl("SP_Range", m_SensorErrorMsg));
        }
        // Collects the errors of all four extractions; a text built from a missing value is
        // dropped here and never sent.
        SHOW_SENSOR_ERROR_TEXT("params.ExtractParameter (SP_ThicknessMeasure...)");
        return modelLine(*this, params, command, text);
    }
    return EthQJ4618::BuildCommand(params, command);
}

// Parses the temperature compensation as one integer and the thickness settings in the form
// BuildCommand writes them.
ERR_CODE ControllerRVM09xx::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRVM09xx::InterpretAnswer";
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index != ModelCmd::GetTemperatureComp && index != ModelCmd::GetThicknessMeasure) {
        return EthQJ4618::InterpretAnswer(params);
    }
    ModelAnswer a;
    SHOW_SENSOR_ERROR(modelValues(*this, params, a));
    const char* p = a.values.c_str();
    if (index == ModelCmd::GetTemperatureComp) {
        int32 v = 0;
        if (!ParseDecimalInt(p, v)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_TemperatureComp");
        }
        params.SetParameter("SA_TemperatureComp", int32_t(v), true);
        return VerifyNoSensorError();
    }
    double v = 0.0;
    if (!ParseDouble(p, v)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_RelativePermittivity");
    }
    // The comma decides the state, not the number: "0" alone means switched off, and the number is
    // not stored as a permittivity. For "2.5,0,100" the pointer stands on the comma, so 2.5 is
    // stored and two more values must follow.
    if (*p != ',') {
        params.SetParameter("SA_ThicknessMeasureEnable", int32_t(0), true);
        return VerifyNoSensorError();
    }
    params.SetParameter("SA_RelativePermittivity", v, true);
    params.SetParameter("SA_ThicknessMeasureEnable", int32_t(1), true);
    // The names are in the order of the values in the answer; changing the order would swap offset
    // and range.
    for (const char* name : {"SA_OffsetCorrection", "SA_Range"}) {
        // A short answer ends here: stepping on would pass its end.
        if (*p != ',') {
            return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name);
        }
        ++p;
        if (!ParseDouble(p, v)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name);
        }
        params.SetParameter(name, v, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerRVM09xx::ApplySensorParams(ParamExchange& parameters)
{
    // Only setting the thickness measurement reports changed sensor data; reading it does not.
    if (FindSensorCmd(parameters, nullptr) == ModelCmd::SetThicknessMeasure) {
        SetSensorDataChanged(parameters);
    }
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    return EthQJ4618::ApplySensorParams(parameters);
}

ERR_CODE ControllerRVM09xx::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning,
                                                   bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "ControllerRVM09xx::InitAfterSensorCommand";
    // Setting the thickness measurement can carry a new SP_Range, so the information of channel 1
    // is read again. Unlike Set_SRIndex on the KH0366, this needs no warning from the sensor.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == ModelCmd::SetThicknessMeasure)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor commands Get_ChannelInfo (SP_Chan= 1)");
        XJStringA text;
        SHOW_SENSOR_ERROR(GetChannelInfo(params, 1, &text, specialTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return EthQJ4618::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, specialTimeout);
}

ERR_CODE ControllerRVM09xx::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 3906.3, false);
    return EthQJ4618::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// KH1606

ERR_CODE SensorKH1606::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    // Both commands address a value by block, page and offset. Block 1, page 2, offset 3 gives
    // "1,2,3:" plus the value for writing and "1,2,3?" for reading.
    if (index == ModelCmd::SetParameter || index == ModelCmd::GetParameter) {
        SetInternalAnswerTimeout(params, 400.0, 0);
        const int32 block = params.ExtractParameterInt("SP_Block", m_SensorErrorMsg);
        const int32 page = params.ExtractParameterInt("SP_Page", m_SensorErrorMsg);
        const int32 offset = params.ExtractParameterInt("SP_Offset", m_SensorErrorMsg);
        XJStringA text = XJStringA::FormatS("%d,%d,%d", int(block), int(page), int(offset));
        if (index == ModelCmd::SetParameter) {
            const XJStringA value = params.ExtractParameterStr("SP_Value", m_SensorErrorMsg);
            SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterStr (SP_Value)");
            // The value is sent as free text, and a control character such as a line end could
            // break the command line apart.
            if (HasControlByte(value)) {
                return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "SensorKH1606::BuildCommand",
                                                 "Parameter 'SP_Value' must not contain control characters!");
            }
            text += ":";
            text += value;
        } else {
            text += "?";
        }
        // Needed for the reading branch, where nothing has checked the three address numbers yet;
        // the writing branch already did so after SP_Value.
        SHOW_SENSOR_ERROR_TEXT("params.ExtractParameterInt (SP_Block, SP_Page, SP_Offset)");
        return modelLine(*this, params, command, text);
    }
    return EthQJ4618::BuildCommand(params, command);
}

ERR_CODE SensorKH1606::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorKH1606::InterpretAnswer";
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("FindSensorCmd");
    if (index != ModelCmd::GetMeasure1 && index != ModelCmd::GetMeasure2 && index != ModelCmd::GetParameter) {
        return EthQJ4618::InterpretAnswer(params);
    }
    ModelAnswer a;
    SHOW_SENSOR_ERROR(modelValues(*this, params, a));
    const char* p = a.values.c_str();
    if (index == ModelCmd::GetParameter) {
        // The answer repeats block, page and offset. They are parsed only to get past them, each
        // with the one character that follows.
        for (int i = 0; i < 3; ++i) {
            int32 ignored = 0;
            if (!ParseDecimalInt(p, ignored)) {
                return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_Value");
            }
            SkipOneChar(p);
        }
        // The whole rest is the value, separators included: "1,2,3:4,5" yields "4,5".
        params.SetParameter("SA_Value", XJStringA(p), true);
        return VerifyNoSensorError();
    }
    // The measure values begin with a separator. For Get_Measure1, ",0,20.5,31.0" gives status 0,
    // sensor temperature 20.5 and controller temperature 31.0.
    SkipOneChar(p);
    int32 status = 0;
    if (!ParseDecimalInt(p, status)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_Status");
    }
    params.SetParameter("SA_Status", int32_t(status), true);
    const char* const names1[] = {"SA_SensorTemperature", "SA_ControllerTemperature"};
    const char* const names2[] = {"SA_MeasureValue", "SA_SensorTemperature", "SA_ControllerTemperature"};
    const char* const* names = index == ModelCmd::GetMeasure1 ? names1 : names2;
    // Must equal the length of the chosen name list. The second command has the measured value in
    // front of the two temperatures, hence three instead of two.
    const int count = index == ModelCmd::GetMeasure1 ? 2 : 3;
    for (int i = 0; i < count; ++i) {
        SkipOneChar(p);
        double v = 0.0;
        if (!ParseDouble(p, v)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, names[i]);
        }
        params.SetParameter(names[i], v, true);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorKH1606::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 50000.0, false);
    return EthQJ4618::GetSensorProperties(params);
}
