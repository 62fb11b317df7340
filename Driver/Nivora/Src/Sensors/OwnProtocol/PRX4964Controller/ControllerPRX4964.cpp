#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Base/XJTextUtil.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964Frames.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

NIVORA_REGISTER_SENSOR_CLASS(14, ControllerPRX4964);

namespace {

#define USBCTL_ROW(name, keyword, index)                                                                               \
    {                                                                                                                  \
        name, keyword, index, 0,                                                                                       \
        {                                                                                                              \
            14                                                                                                         \
        }                                                                                                              \
    }

constexpr int32 kUsbCtlUsbIo = 5;
constexpr int32 kUsbCtlVozivizIve = 4;
constexpr double kUsbCtlPollReadMs = 50.0;
constexpr int kUsbCtlRangeTries = 10;
constexpr int kUsbCtlResetWaitMs = 2000;

// The configured ids: set in the process, else read from the environment.
struct UsbCtlIds {
    std::mutex lock;
    bool set = false;
    uint16 vendor = 0;
    uint16 product = 0;
    // What the GUID is registered for now.
    bool registered = false;
    uint16 registeredVendor = 0;
    uint16 registeredProduct = 0;
};

UsbCtlIds& UsbCtlConfig()
{
    static UsbCtlIds ids;
    return ids;
}

bool UsbCtlParseIds(const char* text, uint16& vendor, uint16& product)
{
    if (!text) {
        return false;
    }
    unsigned v = 0;
    unsigned p = 0;
    char rest = 0;
    if (std::sscanf(text, "%x:%x%c", &v, &p, &rest) != 2 || v > 0xFFFF || p > 0xFFFF) {
        return false;
    }
    vendor = uint16(v);
    product = uint16(p);
    return true;
}

// Registers the controller's GUID for the configured ids (once per change);
// without ids the GUID stays unregistered and no device is present.
void UsbCtlRegisterGuid()
{
    GUID guid{};
    if (!StringToGuid(ControllerPRX4964::kInterfaceGuid, guid)) {
        return;
    }
    uint16 vendor = 0;
    uint16 product = 0;
    const bool configured = ControllerPRX4964::GetUsbDeviceId(vendor, product);
    UsbCtlIds& ids = UsbCtlConfig();
    std::lock_guard<std::mutex> guard(ids.lock);
    if (ids.registered && (!configured || ids.registeredVendor != vendor || ids.registeredProduct != product)) {
        UnregisterDeviceInterfaceClass(guid);
        ids.registered = false;
    }
    if (configured && !ids.registered && RegisterUsbInterfaceClass(guid, vendor, product, -1)) {
        ids.registered = true;
        ids.registeredVendor = vendor;
        ids.registeredProduct = product;
    }
}

}  // namespace

const SensorCmdEntry ControllerPRX4964::kCommandTable[ControllerPRX4964::kCommandCount] = {
    USBCTL_ROW("Set_ControllerReset", "SRES", kSetControllerReset),
    USBCTL_ROW("Get_FirmwareVersion", "GVER", kGetFirmwareVersion),
    USBCTL_ROW("Get_Settings", "GSTA", kGetSettings),
    USBCTL_ROW("Get_BatteryCharge", "GACV", kGetBatteryCharge),
    USBCTL_ROW("Get_Version", "GSVE", kGetVersion),
    USBCTL_ROW("Get_ValueMedian", "GVAM", kGetValueMedian),
    USBCTL_ROW("Get_ValueActual", "GVAA", kGetValueActual),
    USBCTL_ROW("Get_SensorRange", "GSMR", kGetSensorRange),
    USBCTL_ROW("Reset_Boot", "SSRE", kResetBoot),
    USBCTL_ROW("Set_Zero", "SSZE", kSetZero),
    USBCTL_ROW("Set_Unit", "SSUT", kSetUnit),
    USBCTL_ROW("Set_Direction", "SSDI", kSetDirection),
    USBCTL_ROW("Set_OutputChannel", "SOCH", kSetOutputChannel),
    USBCTL_ROW("Dat_Out_Off", "____", kDatOutOff),
    USBCTL_ROW("Dat_Out_On", "____", kDatOutOn),
    USBCTL_ROW("Get_DrvSetting", "____", 254),
    USBCTL_ROW("Use_Defaults", "____", kUseDefaults),
};

#undef USBCTL_ROW

ControllerPRX4964::ControllerPRX4964(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_Samplerate.store(1000.0);
    CalcDatarate();
}

// The read thread stops while the class's thread function still answers.
ControllerPRX4964::~ControllerPRX4964()
{
    ZKSensor::Close();
    m_CycleTimer.Stop();
}

void ControllerPRX4964::SetUsbDeviceId(uint16 vendorId, uint16 productId)
{
    UsbCtlIds& ids = UsbCtlConfig();
    std::lock_guard<std::mutex> guard(ids.lock);
    ids.set = true;
    ids.vendor = vendorId;
    ids.product = productId;
}

void ControllerPRX4964::ClearUsbDeviceId()
{
    UsbCtlIds& ids = UsbCtlConfig();
    std::lock_guard<std::mutex> guard(ids.lock);
    ids.set = false;
}

bool ControllerPRX4964::GetUsbDeviceId(uint16& vendorId, uint16& productId)
{
    {
        UsbCtlIds& ids = UsbCtlConfig();
        std::lock_guard<std::mutex> guard(ids.lock);
        if (ids.set) {
            vendorId = ids.vendor;
            productId = ids.product;
            return true;
        }
    }
    return UsbCtlParseIds(std::getenv(kUsbIdVariable), vendorId, productId);
}

bool ControllerPRX4964::IsInterfaceSupported(int32 interfaceType)
{
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return kind == kUsbCtlUsbIo;
}

bool ControllerPRX4964::IsUsbIo()
{
    return m_InterfaceType == kUsbCtlUsbIo;
}

void ControllerPRX4964::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    const int32 kind = m_InterfaceType;
    if (kind == kUsbCtlVozivizIve || kind == kUsbCtlUsbIo) {
        if (kind == kUsbCtlVozivizIve) {
            params.SetParameter("CP_FriendlyName", XJStringA("PRX4964-Controller"), false);
            params.SetParameter("CP_InEndpoint", int32_t(0), false);
        } else {
            UsbCtlRegisterGuid();
            params.SetParameter("CP_InterfaceGuid", XJStringA(kInterfaceGuid), false);
            params.SetParameter("CP_InEndpoint", int32_t(129), false);
        }
        params.SetParameter("CP_OutEndpoint", int32_t(1), false);
        params.SetParameter("CP_ConfigurationIndex", int32_t(0), false);
        params.SetParameter("CP_NbOfInterfaces", int32_t(1), false);
        params.SetParameter("CP_InterfaceIndex0", int32_t(-1), false);
        params.SetParameter("CP_AlternateSettingIndex0", int32_t(0), false);
        params.SetParameter("CP_MaximumTransferSize0", int32_t(10), false);
        params.SetParameter("IP_UsbReadBufCnt", int32_t(0), true);
        params.SetParameter("IP_UsbReadBufSize", int32_t(10), false);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}

ERR_CODE ControllerPRX4964::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "ControllerPRX4964::LogSensorInformation";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Call sensor command Get_Version and Get_FirmwareVersion");
    TryCallSensorCmdByName(kLocation, "Get_Version", text, nullptr);
    TryCallSensorCmdByName(kLocation, "Get_FirmwareVersion", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE ControllerPRX4964::GetSensorRange(double* specialTimeout)
{
    static const char* const kLocation = "ControllerPRX4964::GetSensorRange";
    ERR_CODE r = ERR_NOERROR;
    for (int i = 0; i < kUsbCtlRangeTries; ++i) {
        if (i > 0) {
            ClearUnreadErrors(kLocation, "(Get_SensorRange)", false);
        }
        ParamExchange local{XJStringA("Get_SensorRange")};
        r = CallSensorCmdInPlace(kLocation, local, specialTimeout);
        if (r == ERR_NOERROR) {
            break;
        }
    }
    return r;
}

ERR_CODE ControllerPRX4964::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "ControllerPRX4964::InitAfterOpen";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    if (IsUsbIo()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor command Get_SensorRange up to 10 times");
        SHOW_SENSOR_ERROR_TEXT("before GetSensorRange");
        if (GetSensorRange(specialTimeout) != ERR_NOERROR) {
            SHOW_SENSOR_ERROR_TEXT("GetSensorRange (specialTimeout)");
        }
    }
    return ZKSensor::InitAfterOpen(params, specialTimeout);
}

ERR_CODE ControllerPRX4964::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "ControllerPRX4964::DetectSensor";
    const ERR_CODE r = CallSensorCmdWithParams(kLocation, params, "Get_Version", specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    XJStringA version;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Softwareversion", version, m_SensorErrorMsg, true));
    const XJStringA name = XJStringA("Ver") + version;
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

// ---------------------------------------------------------------------------
// Commands

ERR_CODE ControllerPRX4964::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "ControllerPRX4964::BuildCommand";
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    params.SetParameter("CP_SensorAnswerLen", int32_t(PRX4964Frames::AnswerLengthOf(keyword.c_str())), true);
    if (index == 0) {
        XJStringA name;
        params.ExtractParameter("S_Command", name, m_SensorErrorMsg, false);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
    }
    bool withParameter = false;
    uint8 parameter = 0;
    const char* parameterName = index == kSetOutputChannel ? "SP_OutputType"
                                : index == kSetUnit        ? "SP_Unit"
                                : index == kSetDirection   ? "SP_Direction"
                                                           : nullptr;
    if (parameterName) {
        const int32 value = params.ExtractParameterInt(parameterName, m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT(parameterName);
        withParameter = true;
        parameter = uint8(value & 0xFF);
    } else if (index == kSetControllerReset) {
        params.SetParameter("CP_SensorAnswerLen", int32_t(0), true);
    } else {
        const ERR_CODE base = ZKSensor::BuildCommand(params, command);
        if (base != ERR_FUNCTION_NOT_SUPPORTED) {
            return base;
        }
    }
    const std::string frame = PRX4964Frames::BuildCommandFrame(keyword.c_str(), withParameter, parameter);
    command = XJBinaryBuffer(frame.data(), int(frame.size()));
    return VerifyNoSensorError();
}

ERR_CODE ControllerPRX4964::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ControllerPRX4964::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    struct Taken {
        HWInterface* hw;
        ~Taken() { hw->AnswerReceived(); }
    } taken{cmd};
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    int32 length = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("CP_SensorAnswerLen", length, 0, 10, m_SensorErrorMsg, true));
    XJBinaryBuffer answer;
    double rest = completeTimeout;
    // An answer of no bytes (the controller reset) is not waited for.
    if (length > 0 && cmd->ReadAnswerFromSensor(answer, length, &rest) != 0) {
        const ERR_CODE code = cmd->TakeHWError(m_SensorErrorMsg);
        return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "");
    }
    params.SetParameter("SA_CompleteAnswer", answer, true);
    if (answer.GetLength() < length) {
        return OnReadAnswerError(params, 0, "Answer too short!", &answer);
    }
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, rest > 0.0 ? rest : 0.0);
}

ERR_CODE ControllerPRX4964::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* commandIndex,
                                             const uint8** data)
{
    static const char* const kLocation = "ControllerPRX4964::CheckValidAnswer";
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    int32 expected = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("CP_SensorAnswerLen", expected, 0, 10, m_SensorErrorMsg, true));
    if (commandIndex) {
        *commandIndex = index;
    }
    const uint8* bytes = reinterpret_cast<const uint8*>(answer.c_str());
    const int32 length = answer.GetLength();
    if (data && expected > 2 && length >= PRX4964Frames::kFrameBytes) {
        *data = bytes + PRX4964Frames::kDataOffset;
    }
    switch (PRX4964Frames::CheckAnswer(bytes, length, expected, keyword.c_str())) {
    case PRX4964Frames::AnswerVerdict::TooShort:
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_TOO_SHORT, kLocation, "");
    case PRX4964Frames::AnswerVerdict::ControllerError:
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation, "Error (_CER) returned");
    case PRX4964Frames::AnswerVerdict::EchoMismatch:
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, kLocation, "");
    case PRX4964Frames::AnswerVerdict::Valid:
        break;
    }
    return VerifyNoSensorError();
}

ERR_CODE ControllerPRX4964::InterpretAnswer(ParamExchange& params)
{
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t index = 0;
    const uint8* data = nullptr;
    if (CheckValidAnswer(answer, params, &index, &data) != ERR_NOERROR) {
        return VerifyNoSensorError();
    }
    if (!data) {
        return VerifyNoSensorError();
    }
    auto byteText = [](uint8 b) { return XJStringA::FormatS("%u", unsigned(b)); };
    switch (index) {
    case kGetVersion:
        params.SetParameter("SA_Softwareversion", byteText(data[0]), true);
        break;
    case kGetSensorRange:
        params.SetParameter("SA_Range", double(PRX4964Frames::ReadUInt16LE(data)), true);
        break;
    case kGetFirmwareVersion:
        params.SetParameter("SA_Major", byteText(data[0]), true);
        params.SetParameter("SA_Minor", byteText(data[1]), true);
        params.SetParameter("SA_Version", byteText(data[2]), true);
        params.SetParameter("SA_Revision", byteText(data[3]), true);
        break;
    case kGetSettings: {
        static const char* const kBits[] = {"SA_OutOfRange", "SA_OutputType", "SA_ZeroSet", "SA_Direction", "SA_Unit"};
        for (int bit = 0; bit < 5; ++bit) {
            params.SetParameter(kBits[bit], int32_t((data[0] >> bit) & 1), true);
        }
        break;
    }
    case kGetBatteryCharge:
        params.SetParameter("SA_BatteryCharge", double(data[0]), true);
        break;
    case kGetValueMedian:
        params.SetParameter("SA_ValueMedian", PRX4964Frames::ReadSingleLE(data), true);
        break;
    case kGetValueActual:
        params.SetParameter("SA_ValueActual", PRX4964Frames::ReadSingleLE(data), true);
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
}

void ControllerPRX4964::SetModeLogged(int32 mode, const char* location)
{
    if (m_TimestampHelper.GetDataArrivingMode() == mode) {
        return;
    }
    m_TimestampHelper.SetDataArrivingMode(mode);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataArrivingMode= %s",
                     TimestampHelper::DataArrivingModeText(mode));
    m_SettingsChanged.store(true);
}

void ControllerPRX4964::SetModeUnderReadLock(int32 mode, const char* location)
{
    HWInterface* data = DataHWDev();
    XJAutoLock lock(data ? &data->m_DeviceReadLock : nullptr);
    SetModeLogged(mode, location);
}

double ControllerPRX4964::PollingPeriodFromRate() const
{
    const double rate = m_TimestampHelper.ExpectedDatarate();
    const bool continuous = m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous;
    return 1000.0 / (continuous && rate != 0.0 ? rate : 100.0);
}

ERR_CODE ControllerPRX4964::ApplySensorParams(ParamExchange& params)
{
    XJStringA location;
    const SCmd_t index = FormatApplyParams(location, params, "ControllerPRX4964");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerPRX4964\")");
    const char* at = location.c_str();
    switch (index) {
    case kGetSensorRange:
    case kGetSettings: {
        double range = 0.0;
        if (params.ExtractParameter("SA_Range", range, 0.0, DBL_MAX, m_SensorErrorMsg, false) &&
            range != m_Range.load()) {
            m_Range.store(range);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, at, "m_Range= %.3f (from SA_Range)", range);
            m_SettingsChanged.store(true);
        }
        SHOW_SENSOR_ERROR_TEXT("SA_Range");
        int32 outputType = 0;
        if (params.ExtractParameter("SA_OutputType", outputType, 0, 1, m_SensorErrorMsg, false) && outputType == 1) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, at, "iVal= %d (from SA_OutputType)", int(outputType));
            SetModeLogged(TimestampHelper::Stopped, at);
        }
        SHOW_SENSOR_ERROR_TEXT("SA_OutputType");
        int32 unit = 0;
        if (params.ExtractParameter("SA_Unit", unit, -1, 1, m_SensorErrorMsg, false) && unit != m_Unit.load()) {
            m_Unit.store(unit);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, at, "m_Unit= %d (from SA_Unit)", int(unit));
            m_SettingsChanged.store(true);
        }
        SHOW_SENSOR_ERROR_TEXT("SA_Unit");
        break;
    }
    case kSetOutputChannel: {
        // The mode changes under the read lock, which is not taken under
        // the processing lock held here: InitAfterSensorCommand does it.
        int32 outputType = 0;
        if (params.ExtractParameter("SP_OutputType", outputType, 0, 1, m_SensorErrorMsg, false) && outputType == 1) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, at, "iVal= %d (from SP_OutputType)", int(outputType));
            m_PendingOutputType = outputType;
            SetSensorDataChanged(params);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_OutputType");
        break;
    }
    case kSetControllerReset:
        // Closing the interface stops its read thread, which may wait for
        // the processing lock held here: the reset runs after the command.
        m_PendingReset = IsUsbIo();
        break;
    case kSetUnit: {
        int32 unit = 0;
        if (params.ExtractParameter("SP_Unit", unit, -1, 1, m_SensorErrorMsg, false) && unit != m_Unit.load()) {
            m_Unit.store(unit);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, at, "m_Unit= %d (from SP_Unit)", int(unit));
            m_SettingsChanged.store(true);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_Unit");
        SetSensorDataChanged(params);
        break;
    }
    default:
        break;
    }
    const ERR_CODE r = ZKSensor::ApplySensorParams(params);
    if (r == ERR_NOERROR && index == kUseDefaults) {
        const double period = PollingPeriodFromRate();
        m_PollPeriodMs.store(period);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, at, "SetWaitTime (%.3f ms)", period);
    }
    return r;
}

ERR_CODE ControllerPRX4964::ResetController(ParamExchange& params)
{
    static const char* const kLocation = "ControllerPRX4964::ResetController";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    SetInterfaceCloseExpected(2, true);
    cmd->Close();
    cmd->ClearHWError();
    SleepMs(kUsbCtlResetWaitMs);
    SHOW_SENSOR_ERROR_TEXT("before SetHWParam");
    ParamExchange open(m_IfParams);
    open.CopyParameters(params, false);
    SHOW_SENSOR_ERROR(SetHWParam(open, nullptr));
    if (cmd->OpenInterface(open) != 0) {
        SetInterfaceCloseExpected(2, false);
        const ERR_CODE code = cmd->TakeHWError(m_SensorErrorMsg);
        return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "OpenInterface");
    }
    SetInterfaceCloseExpected(2, false);
    SetModeLogged(TimestampHelper::Continuous, kLocation);
    m_PollPeriodMs.store(PollingPeriodFromRate());
    return VerifyNoSensorError();
}

ERR_CODE ControllerPRX4964::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning,
                                                   bool genericInit, double* completeTimeout)
{
    static const char* const kLocation = "ControllerPRX4964::InitAfterSensorCommand";
    if (m_PendingOutputType == 1) {
        m_PendingOutputType = -1;
        SetModeUnderReadLock(TimestampHelper::Stopped, kLocation);
    }
    if (m_PendingReset) {
        m_PendingReset = false;
        const ERR_CODE r = ResetController(params);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

ERR_CODE ControllerPRX4964::CheckInternalCommand(ParamExchange& params, const XJStringA& command,
                                                 double* specialTimeout)
{
    static const char* const kLocation = "ControllerPRX4964::CheckInternalCommand";
    const SCmd_t index = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (index == kDatOutOff) {
        SetModeUnderReadLock(TimestampHelper::Stopped, "ControllerPRX4964::CheckInternalCommand (Dat_Out_Off)");
        return VerifyNoSensorError();
    }
    if (index == kDatOutOn) {
        SetModeLogged(TimestampHelper::Continuous, "ControllerPRX4964::CheckInternalCommand (Dat_Out_On)");
        // The stream polls at the data rate from now on, whatever mode the
        // read thread started in.
        const double period = PollingPeriodFromRate();
        m_PollPeriodMs.store(period);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "SetWaitTime (%.3f ms)", period);
        return VerifyNoSensorError();
    }
    return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
}

ERR_CODE ControllerPRX4964::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "ControllerPRX4964::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & 1) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Settings");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Settings", answer, specialTimeout));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE ControllerPRX4964::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("USB"), false);
    params.SetParameter("CA_SupportedInterfaceUSB", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 1000.0, false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE ControllerPRX4964::GetTransmittedDataInfo(ParamExchange& params)
{
    constexpr int32 kNoNameIndex = 65535;
    params.SetParameter("IA_ValuesPerFrame", int32_t(1), true);
    const double range = m_Range.load();
    switch (m_Unit.load()) {
    case -1:
        AddTransmittedValueInfo(params, 1, 0, 1, "Distance (scaled)", kNoNameIndex, "", "", "", 0.0, range, 5.0, 0.0,
                                range);
        break;
    case 0:
        AddTransmittedValueInfo(params, 1, 0, 1, "Distance (scaled)", kNoNameIndex, "mm", "mm", "", 0.0, range, 5.0,
                                0.0, range);
        break;
    case 1:
        AddTransmittedValueInfo(params, 1, 0, 1, "Distance (scaled)", kNoNameIndex, "inch", "inch", "", 0.0,
                                range / 25.4, 5.0, 0.0, range / 25.4);
        break;
    default:
        break;
    }
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE ControllerPRX4964::Open(ParamExchange& params)
{
    m_Unit.store(-1);
    const ERR_CODE r = ZKSensor::Open(params);
    // Opening cleared the sample rate and the expected data rate; the
    // controller is read at its fixed rate.
    if (r == ERR_NOERROR) {
        m_Samplerate.store(1000.0);
        CalcDatarate();
    }
    return r;
}

// ---------------------------------------------------------------------------
// Measurement frames

double ControllerPRX4964::RawToScaled(int32, int32)
{
    return 0.0;
}

double ControllerPRX4964::ScaleRawValue(int32, int32, double companion)
{
    return companion;
}

bool ControllerPRX4964::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    return PRX4964Frames::FindMeasurementStart(data, count, position);
}

int32 ControllerPRX4964::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = PRX4964Frames::ReadSingleLE(data + position);
    position += 4;
    return 0;
}

// ---------------------------------------------------------------------------
// The polling thread

bool ControllerPRX4964::SensorThreadFunction(int32 mode)
{
    static const char* const kLocation = "ControllerPRX4964::SensorThreadFunction";
    switch (mode) {
    case 0: {
        m_PollCommand.SetParameter("S_Command", XJStringA("Get_ValueActual"), true);
        XJBinaryBuffer frame;
        if (BuildCommand(m_PollCommand, frame) == ERR_NOERROR) {
            m_PollCommand.SetParameter("SP_CmdStr", frame, true);
            const double period = PollingPeriodFromRate();
            m_PollPeriodMs.store(period);
            m_CycleTimer.SetPeriod(period);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "SetWaitTime (%.3f ms)", period);
        } else {
            // The thread's build must not leave an error for the caller.
            ClearUnreadErrors(kLocation, "(Get_ValueActual)", false);
        }
        m_RefusedReported = false;
        break;
    }
    case 1:
        m_CycleTimer.SetPeriod(m_PollPeriodMs.load());
        m_CycleTimer.Wait(false, false);
        PollOnce();
        break;
    case 2:
        m_CycleTimer.Stop();
        break;
    default:
        break;
    }
    return true;
}

void ControllerPRX4964::PollOnce()
{
    static const char* const kLocation = "ControllerPRX4964::SensorThreadFunction";
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = DataHWDev();
    if (!cmd || !data) {
        return;
    }
    XJAutoLock readLock(data->m_DeviceReadLock);
    if (m_TimestampHelper.GetDataArrivingMode() != TimestampHelper::Continuous || m_SensorCommandDepth.load() > 0) {
        return;
    }
    XJBinaryBuffer answer;
    double stamp = 0.0;
    {
        // The link is the command interface's: a command in progress ends
        // before the poll sends, and a poll ends before the next command.
        struct Exchange {
            HWInterface* hw;
            explicit Exchange(HWInterface* h) : hw(h) { hw->LockCommandChannel(true); }
            ~Exchange() { hw->LockCommandChannel(false); }
        } exchange(cmd);
        if (m_SensorCommandDepth.load() > 0) {
            return;
        }
        if (cmd->SendCmdToSensor(m_PollCommand) != 0) {
            cmd->TakeHWError(m_SensorErrorMsgAsync);
            return;
        }
        stamp = GetSystemTimeMs(true);
        double timeout = kUsbCtlPollReadMs;
        if (cmd->ReadAnswerFromSensor(answer, PRX4964Frames::kFrameBytes, &timeout) != 0) {
            cmd->TakeHWError(m_SensorErrorMsgAsync);
            return;
        }
    }
    uint8* bytes = reinterpret_cast<uint8*>(answer.GetBuffer());
    const int32 length = answer.GetLength();
    if (!PRX4964Frames::IsMeasurementAnswer(bytes, length)) {
        m_RefusedPolls.fetch_add(1);
        LogSensorData(SENSORLOG_LOW, kLocation, "Refused poll answer, <h>", length, bytes);
        if (!m_RefusedReported) {
            m_RefusedReported = true;
            m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation,
                                           length == PRX4964Frames::kFrameBytes &&
                                                   std::memcmp(bytes + 1, "_CER", 4) == 0
                                               ? "Get_ValueActual: Error (_CER) returned, value dropped"
                                               : "Get_ValueActual: answer does not match the command, value dropped");
        }
        return;
    }
    m_RefusedReported = false;
    PRX4964Frames::MarkMeasurementFrame(bytes);
    XJAutoLock processing(data->m_BufferWriteLock);
    LogSensorData(SENSORLOG_LOW, kLocation, "Called ProcessReadDataToRingBuffer, <h>", length, bytes);
    if (!ProcessReadDataToRingBuffer(bytes, length, cmd, stamp)) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, kLocation,
                         "ProcessReadDataToRingBuffer (len= %d) failed, discard data!", int(length));
    }
}
