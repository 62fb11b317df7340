// HostedSensorBox: the steps every box takes alike, its model's texts from
// its BoxModel row: the WinUSB identity, opening with the scan wait, the
// driver-level commands (hosted instances, firmware version, factory
// defaults, USB reconnection), the automatic set-up, and the frame of
// building commands and reading their answers.
#include "Src/Sensors/Hosts/Boxes/HostedSensorBox.h"

#include "Base/DriverUtil.h"
#include "Base/XJTextUtil.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Hosts/Boxes/BoxAnswers.h"

#include <cstring>

namespace {

// A box is known by its interface GUID only: the vendor and product id the
// caller configures (IP_UsbVendorId, IP_UsbProductId) stand for it,
// registered once per process, box and pair; without them no device is
// listed.
void RegisterBoxUsbIds(ParamExchange& params, const char* guidText)
{
    // Errors go to a throwaway object, because a caller who gives no ids is no failure.
    ErrorMsgNoError ignored;
    int32 vendor = -1;
    int32 product = -1;
    // Both ids must be present. The range 0 to 0xFFFF also ensures that the casts to uint16 lose
    // nothing, and that the starting value -1 never gets registered.
    if (params.ExtractParameter("IP_UsbVendorId", vendor, 0, 0xFFFF, ignored, false) &&
        params.ExtractParameter("IP_UsbProductId", product, 0, 0xFFFF, ignored, false)) {
        RegisterUsbInterfaceClassOnce(guidText, uint16(vendor), uint16(product));
    }
}

// The two overloads let AnswerNumber choose the parser by the type of its value. The cursor is a
// reference, so the parser can move the caller's position on to the next number.
bool ParseNumber(const char*& cursor, int32& value)
{
    return ParseDecimalInt(cursor, value);
}

bool ParseNumber(const char*& cursor, double& value)
{
    return ParseDouble(cursor, value);
}

// A number of an answer into answerName; false with an error when missing.
template <typename T>
bool AnswerNumber(ErrorMsg& err, ParamExchange& params, const char** cursor, const char* answerName,
                  const char* location)
{
    T value{};
    if (!ParseNumber(*cursor, value)) {
        // The error names the missing parameter, and params stays untouched, so no default value
        // can pass for an answer.
        err.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location,
                     XJStringA::FormatS("Missing parameter %s in sensor answer", answerName));
        return false;
    }
    params.SetParameter(answerName, value, true);
    return true;
}

}  // namespace

// Returns the text by value. A caller that needs the pointer beyond one call must keep the string
// in a local; c_str() on the temporary lasts just to the end of the full expression.
XJStringA HostedSensorBox::ModelLocation(const char* method) const
{
    return XJStringA::FormatS("%s::%s", m_Model.className, method);
}

// Adds the box's WinUSB settings before the base class gets the parameters. With another
// interface, or none, they go through unchanged.
void HostedSensorBox::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    if (hwInterface && XJStringA(hwInterface->GetInterfaceName()) == "WinUSB") {
        params.SetParameter("CP_InterfaceGuid", XJStringA(m_Model.usbGuid), false);
        // USB endpoint addresses carry the direction in bit 7: 130 is 0x82, endpoint 2 IN, while 1
        // is endpoint 1 OUT.
        params.SetParameter("CP_InEndpoint", int32_t(130), false);
        params.SetParameter("CP_OutEndpoint", int32_t(1), false);
        params.SetParameter("CP_InterfaceIndex0", int32_t(0), false);
        params.SetParameter("IP_UsbReadBufSize", int32_t(16384), false);
        RegisterBoxUsbIds(params, m_Model.usbGuid);
    }
    SensorVQ::SetHWParam(params, hwInterface);
}

// Clears what an earlier connection left behind, then lets SensorVQ open. The same object can be
// opened repeatedly, as FinishUSBReconnect does, so a new per-connection member needs its reset
// here or in ResetBeforeOpen.
ERR_CODE HostedSensorBox::Open(ParamExchange& params)
{
    const XJStringA location = ModelLocation("Open");
    ClearUnreadErrors(location.c_str(), "Enter", false);
    // Checked before the resets, so a second Open cannot wipe the state of a running connection.
    if (m_SensorOpen.load()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, location.c_str(), "");
    }
    for (auto& selected : m_SelectedData) {
        selected.store(-1);
    }
    for (SensorInfo& info : m_SensorInfo) {
        info = SensorInfo();
    }
    // -1 lies outside the valid range 0 to 3 and stands for a mode not read yet.
    m_TriggerMode.store(-1);
    m_Output.store(0);
    // The model's own reset has to run before the base class opens; afterwards it could discard
    // values read while opening.
    ResetBeforeOpen();
    return SensorVQ::Open(params);
}

// Runs in a fixed order: the parser step for models that ask for it, the wait for the scan, then
// the base initialisation. The first failure ends the sequence.
ERR_CODE HostedSensorBox::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    const XJStringA location = ModelLocation("InitAfterOpen");
    if (StepsParserAfterOpen()) {
        if (const ERR_CODE r = StepCommandParser(location.c_str(), specialTimeout)) {
            return r;
        }
    }
    if (const ERR_CODE r =
            WaitScanAfterOpen(location.c_str(), params, specialTimeout, m_Model.boxName, m_Model.scanNotSupported)) {
        return r;
    }
    return SensorVQ::InitAfterOpen(params, specialTimeout);
}

// Logs the entry of a command hook and returns the command's name, which saves the hook a separate
// lookup.
XJStringA HostedSensorBox::LogCommandHookEnter(const char* location, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    // A null specialTimeout is allowed and logged as 0.000 ms.
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), genericInit ? "true" : "false",
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    XJStringA name;
    CommandNameFromIndex(cmdIdx, name);
    return name;
}

// Runs the model's output scale command during the automatic set-up and appends its text to
// SA_AutomaticSetupNivora, separated by CR LF. On failure nothing is appended.
ERR_CODE HostedSensorBox::AppendOutputScale(ParamExchange& params, const char* location, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Call sensor command %s", m_Model.outputScaleCommand);
    XJStringA text;
    // The command gets an exchange of its own, so its parameters do not mix with those of the
    // set-up.
    ParamExchange local{XJStringA(m_Model.outputScaleCommand)};
    const ERR_CODE r = RunServiceCommand(m_Model.outputScaleLocation, local, &params, &text, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    return ERR_NOERROR;
}

// Starts from the base class's list of error values, removes the lines that do not apply to a box,
// and adds one list for each hosted sensor.
ERR_CODE HostedSensorBox::ErrorValueText(ParamExchange& params)
{
    const ERR_CODE r = SensorVQ::ErrorValueText(params);
    if (r != ERR_NOERROR) {
        return r;
    }
    ErrorMsgNoError ignored;
    XJStringA text = params.ExtractParameterStr("SA_SensorErrorValueText", XJStringA(), ignored);
    // Peak errors and "laser off" come from the sensors, never from the box.
    text.Replace("-4: No peak detected\r\n-5: Peak is located in front of the measuring range\r\n-6: Peak is "
                 "located after the measuring range\r\n",
                 "");
    // Replace looks for the exact text, line ends included. If the base class words these lines
    // differently, they silently stay in the list.
    text.Replace("-9: Peak is too wide\r\n-10: Laser is off\r\n", "");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    static const char* const kChannelTexts[2] = {"SA_SensorErrorValueText_Ch1", "SA_SensorErrorValueText_Ch2"};
    for (int32 channel = 0; channel < 2; ++channel) {
        // Set empty first, so both channel entries exist even when no sensor is connected or its
        // list cannot be had.
        params.SetParameter(kChannelTexts[channel], XJStringA(), true);
        if (ZKSensor* hosted = ChannelSensor(channel)) {
            // The hosted sensor answers under the same name, SA_SensorErrorValueText; sharing
            // params would overwrite the box's own list.
            ParamExchange hostedTexts;
            if (hosted->ErrorValueText(hostedTexts) == ERR_NOERROR) {
                params.SetParameter(kChannelTexts[channel],
                                    hostedTexts.ExtractParameterStr("SA_SensorErrorValueText", XJStringA(), ignored),
                                    true);
            }
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE HostedSensorBox::StartUpdateFirmware()
{
    const XJStringA location = ModelLocation("StartUpdateFirmware");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Enter, this= %lpPtr", static_cast<void*>(this));
    // Refused before the base class starts anything, so a box on another interface stays in normal
    // operation.
    if (RemoteInterfaceType() != 4) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location.c_str(),
                                         "Firmware update only supported via USB interface");
    }
    return SensorVQ::StartUpdateFirmware();
}

// Handles four driver-level commands here and passes the rest to SensorVQ.
ERR_CODE HostedSensorBox::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const bool own = command == "Get_SensorInstance" || command == "Get_FirmwareVersion" ||
                     command == "Set_FactoryDefaults" || command == "Begin_USBReconnect";
    // One of the four also goes to the base class when FindSensorCmd returns 0 for it. The keyword
    // is not needed here, hence the nullptr.
    if (!own || FindSensorCmd(params, nullptr) == 0) {
        return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
    }
    // Stands before the dispatch so that it covers all four commands, including the reconnection
    // that closes the box.
    SHOW_SENSOR_ERROR(IsUpdateFirmwareProcessActive(params));
    if (command == "Get_SensorInstance") {
        return GetSensorInstance(params);
    }
    if (command == "Get_FirmwareVersion") {
        return ReadFirmwareVersion(params, specialTimeout, ModelLocation("GetFirmwareVersion").c_str(),
                                   m_Model.bootLoaderName, m_Model.firmwareLine);
    }
    if (command == "Set_FactoryDefaults") {
        return SetBoxFactoryDefaults(params, specialTimeout, ModelLocation("SetFactoryDefaults").c_str());
    }
    // No comparison is needed: own was true and the other three names have returned, which leaves
    // Begin_USBReconnect.
    return BeginUSBReconnect(params);
}

// Hands out the hosted sensor's object as a pointer value. The box keeps managing the object and
// retires it in ReleaseChannelObjects, so the pointer must not be used after that.
ERR_CODE HostedSensorBox::GetSensorInstance(ParamExchange& params)
{
    if (m_ShowSensorAnswerTimeouts) {
        params.SetParameter("CA_CompleteSensorAnswerTimeout", 300.0, true);
        params.SetParameter("CA_RestSensorAnswerTimeout", 300.0, true);
    }
    int32 sensor = 0;
    // SP_Sensor is mandatory and must be 1 or 2; the subtraction below turns it into channel 0 or
    // 1.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_Sensor", sensor, 1, 2, m_SensorErrorMsg, true));
    ZKSensor* hosted = ChannelSensor(sensor - 1);
    // The channel has no object until a scan has found a sensor, which is what the error text
    // tells the user.
    if (!hosted) {
        m_SensorErrorMsg.SetError(ERR_NOT_OPEN, ModelLocation("GetSensorInstance").c_str(),
                                  "Connection to sensor not established. Scan for sensor first!");
        return ShowSensorError(__FILE__, __LINE__, "m_SensorInst[channel] == nullptr");
    }
    params.SetParameter("CA_AddSensorPtr", reinterpret_cast<ptr_t>(hosted), true);
    return VerifyNoSensorError();
}

void HostedSensorBox::ReleaseChannelObjects(ParamExchange& answers)
{
    // Named in this answer, so that their child handles are released
    // before they are deleted.
    for (int32 channel = 0; channel < HostedCount(); ++channel) {
        RetireHostedSensor(channel, &answers);
    }
}

// First half of a reconnection; FinishUSBReconnect is the second. The instance is answered first,
// while the box is still open, and if that fails, neither the hosted sensors nor the connection
// are touched.
ERR_CODE HostedSensorBox::BeginUSBReconnect(ParamExchange& params)
{
    if (const ERR_CODE r = AnswerUSBInstance(ModelLocation("BeginUSBReconnect").c_str(), params)) {
        return r;
    }
    // The hosted objects go with the close.
    ReleaseChannelObjects(params);
    SHOW_SENSOR_ERROR(Close());
    return VerifyNoSensorError();
}

// Opens the box again by the instance number in CP_InstanceNumber. BeginUSBReconnect must have
// closed it before, otherwise Open returns ERR_ALREADY_OPEN.
ERR_CODE HostedSensorBox::FinishUSBReconnect(ParamExchange& params)
{
    if (m_InterfaceType != 7) {
        m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, ModelLocation("FinishUSBReconnect").c_str(),
                                  "Reconnection only implemented for USB interface");
        return ShowSensorError(__FILE__, __LINE__, "m_InterfaceType == WinUSB");
    }
    int32 instance = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("CP_InstanceNumber", instance, m_SensorErrorMsg, true));
    // A fresh exchange keeps the command's other parameters out of Open; just the two CP_ settings
    // copied below are carried over.
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("WinUSB"), true);
    // 0 has no set-up bit set, so the reopening asks for no automatic set-up.
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    open.SetParameter("IP_DeviceInstance", instance, true);
    open.CopyMatchingParameters(params, "CP_InsideFirmwareUpdate", true);
    open.CopyMatchingParameters(params, "CP_IgnoreLoggingSensorInformation", true);
    SHOW_SENSOR_ERROR(Open(open));
    return VerifyNoSensorError();
}

// After the base set-up, switches on the laser of each hosted sensor whose power reads 0. This
// happens when mode contains AUTO_SETUP_SENSOR.
ERR_CODE HostedSensorBox::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    const XJStringA location = ModelLocation("AutomaticSetup");
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    const ERR_CODE r = SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    if ((mode & AUTO_SETUP_SENSOR) != 0) {
        // The laser commands count channels from 1, ChannelRunsSensor from 0, hence the
        // subtraction.
        for (int32 channel = 1; channel <= 2; ++channel) {
            if (!ChannelRunsSensor(channel - 1)) {
                continue;
            }
            int32 power = -1;
            if (!GetLaserPower(&power, &answer, specialTimeout, channel)) {
                // A power that cannot be read does not fail the set-up: the error is cleared, so
                // that it does not show up in the final check, and the next channel follows.
                ClearUnreadErrors(location.c_str(), "GetLaserPower", false);
                continue;
            }
            // Any power other than 0 stays as it is.
            if (power == 0) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                                 "Call sensor command Set_LaserPower (%d, 1)", int(channel));
                const ERR_CODE s = SetLaserPower(&params, 1, &answer, specialTimeout, channel);
                // Unlike a failed query, a failed switch-on ends the set-up; after channel 1
                // fails, channel 2 is not tried.
                if (s != ERR_NOERROR) {
                    return s;
                }
            }
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE HostedSensorBox::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    // The three ROI entries are preset before the base call, so they are present in the answer,
    // empty or 0, unless the base class fills them.
    params.SetParameter("SA_ROICmd", XJStringA(), true);
    params.SetParameter("SA_ROIParameter", XJStringA(), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

// Builds the line from the command's keyword and the parameter text of BuildBoxText. What the box
// has no form for goes to the base class.
ERR_CODE HostedSensorBox::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    // Index 0 or the keyword "___" means there is no keyword to send, so the base class decides.
    if (index == 0 || keyword == "___") {
        return SensorVQ::BuildCommand(params, command);
    }
    ErrorMsgNoError ignored;
    const XJStringA name = params.ExtractParameterStr("S_Command", XJStringA(), ignored);
    XJStringA text;
    if (!BuildBoxText(params, name, text)) {
        const ERR_CODE r = SensorVQ::BuildCommand(params, command);
        // The fallback needs both the model's consent and exactly ERR_FUNCTION_NOT_SUPPORTED.
        // Success has already built the command, and other errors must reach the caller.
        if (!m_Model.keywordAloneWhenUnknown || r != ERR_FUNCTION_NOT_SUPPORTED) {
            return r;
        }
        // The base knows no form: the keyword alone.
        m_SensorErrorMsg.Clear();
        text.Empty();
    }
    // Also reached after the fallback; without the Clear above, the base class's error would still
    // be found here and the command would not be sent.
    SHOW_SENSOR_ERROR_TEXT("BuildBoxText (paramExchange, commandName, paramText)");
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return VerifyNoSensorError();
}

ERR_CODE HostedSensorBox::ReadAnswer(ParamExchange& params)
{
    ERR_CODE result = ERR_NOERROR;
    // The return value tells whether the answer was taken here, result how that went; a failed
    // fixed-length read is therefore not read again as text.
    if (ReadFixedLengthAnswer(params, result)) {
        return result;
    }
    return SensorVQ::ReadAnswer(params);
}

ERR_CODE HostedSensorBox::InterpretAnswer(ParamExchange& params)
{
    ERR_CODE result = ERR_NOERROR;
    // Comes first, so an answer of the bootloader is not interpreted as one of the normal
    // firmware.
    if (CheckBootloaderAnswer(params, result)) {
        return result;
    }
    return SensorVQ::InterpretAnswer(params);
}

ERR_CODE HostedSensorBox::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    bool handled = false;
    const ERR_CODE r = InterpretBoxAnswer(params, cursor, name, handled);
    // Decided by handled, not by r: an error of the box's own interpretation is returned, and the
    // base class does not try the same answer again.
    if (handled) {
        return r;
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// False means the number was missing and the error is in m_SensorErrorMsg, so the caller should
// stop reading there.
bool HostedSensorBox::AnswerInt(ParamExchange& params, const char** cursor, const char* answerName,
                                const char* location)
{
    return AnswerNumber<int32>(m_SensorErrorMsg, params, cursor, answerName, location);
}

bool HostedSensorBox::AnswerDouble(ParamExchange& params, const char** cursor, const char* answerName,
                                   const char* location)
{
    return AnswerNumber<double>(m_SensorErrorMsg, params, cursor, answerName, location);
}

// Interprets one channel's information into local instead of params. On success params stays
// unchanged and the caller takes what it needs from local; on failure everything read so far is
// copied to params.
ERR_CODE HostedSensorBox::ReadChannelInfo(ParamExchange& params, const char** cursor, ParamExchange& local)
{
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    // InterpretGetInfo gets local alone, so the command name is lent to it for the call.
    local.SetParameter("S_Command", command, true);
    const ERR_CODE r = InterpretGetInfo(cursor, int32(std::strlen(*cursor)), local);
    // Removed before the copy below, so local holds values of the answer and not the borrowed
    // name.
    local.RemoveParameter("S_Command");
    if (r != ERR_NOERROR) {
        params.CopyParameters(local, true);
    }
    return r;
}

ERR_CODE HostedSensorBox::InterpretScanAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                              int32 channel, const char* location)
{
    // Both channels' scan answers end at the first CR LF of "\r\n \r\n".
    const int32 keep = BoxAnswers::ScanAnswerLength(*cursor, int32(std::strlen(*cursor)));
    // Takes the wanted part before the cursor moves to the end of the answer, which marks all the
    // text as consumed.
    const XJStringA scan(*cursor, keep);
    *cursor += std::strlen(*cursor);
    // A mere warning is cleared here, so it does not make the scan fail.
    if (CollectErrors(false, false) == ERR_WARNING) {
        ClearUnreadErrors(location, name.c_str(), false);
    }
    // Points into scan, which must live until the interpretation is done. Progress is kept in this
    // pointer, not in the caller's cursor.
    const char* info = scan.c_str();
    return InterpretChannelInfo(params, &info, channel);
}

// Follows the device after a reset to factory defaults. SP_KeepDevice 0 means the interface
// settings were reset too; with 1 the baud rate is left alone.
ERR_CODE HostedSensorBox::InterpretDefaultsAnswer(ParamExchange& params)
{
    int32 keepDevice = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_KeepDevice", keepDevice, 0, 1, m_SensorErrorMsg, true));
    if (keepDevice == 0) {
        // The box is back at its default rate.
        params.SetParameter("IP_Baudrate", int32_t(115200), true);
    }
    // Has to follow the baud rate entry, so that the check sees 115200 when the device settings
    // were reset.
    SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
    return ERR_NOERROR;
}
