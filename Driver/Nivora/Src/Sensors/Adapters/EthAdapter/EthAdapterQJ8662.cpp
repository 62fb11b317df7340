/*
 * Sends commands to the adapter and turns its 16-bit words into encoder counts or digital input
 * states. Open settles the role and resets the channel state before it hands over to
 * SensorVQ::Open, because the methods below branch on IsLowlevelInterface(). In a link object,
 * MoveDataFromInterface empties the ring buffer in whole words; in a device object,
 * CheckFrameStart, ExtractRawValue and RawToScaled turn the frames of one channel into values.
 * Commands end in ReadAnswer, which checks the status of UPLOAD answers, while errors collect in
 * m_SensorErrorMsg and are tested after the calls that may set them. A reboot takes two commands
 * in order: BeginEthReconnect closes the sensor and FinishEthReconnect opens it again.
 */
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterQJ8662.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Drivers/QJ8662_EthDrv.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterText.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <cstdlib>
#include <utility>

// The number is written out here and again as kTypeCode in the class; the two have to stay equal.
NIVORA_REGISTER_SENSOR_CLASS(52, EthAdapterQJ8662);

namespace {

// These two values are compared with m_InterfaceType: a link object accepts the first, a device
// object the second.
constexpr int32 kTCPIP = 3;
constexpr int32 kQJ8662_ETH = 10;
// The source the error report names.
const char* const kEthSource = "Driver/Nivora/Src/EthQJ8662";

// The caller receives a bare pointer from new and with it the object. The role is not set here:
// the constructor stores false, and the object becomes a link object when Open finds
// CP_OpenSensorAsInterface set.
EthAdapterDevice* CreateLinkObject(XJLogFileList& logs)
{
    return new EthAdapterQJ8662(logs);
}

// The adapter driver builds its link objects of this class.
struct LinkFactoryInstaller {
    LinkFactoryInstaller() { QJ8662_EthDrv::SetAdapterFactory(&CreateLinkObject); }
};
// Its constructor runs during static initialization, so the factory is in place before main code
// opens an adapter. Static objects in other source files can't count on it, as the order between
// files is not fixed.
const LinkFactoryInstaller g_LinkFactoryInstaller;

const char* EthBool(bool value)
{
    return value ? "true" : "false";
}

// A null pointer is logged as 0.000 ms, the same as a real timeout of 0; the pointer printed
// beside it tells the two apart.
double EthTimeout(const double* timeout)
{
    return timeout ? *timeout : 0.0;
}

// A number of the adapter's information answer, stored as text or as int32;
// missing: -25 into err.
int32 EthNumberOf(ParamExchange& answers, const char* name, ErrorMsg& err)
{
    // The int32 form is tried first and without an error object, so its absence is no error yet.
    // That is decided by the text lookup below.
    if (const ParamExchange::Entry* e = answers.FindParameter(name, ParamExchange::INT32)) {
        return e->GetInt();
    }
    XJStringA text;
    if (!answers.ExtractParameter(name, text, err, true)) {
        return 0;
    }
    const char* cursor = text.c_str();
    // Preset so that the result is defined even if the parser stores nothing.
    int32 value = 0;
    ParseDecimalInt(cursor, value);
    return value;
}

}  // namespace

// Returns from the calling method, so it fits only methods that return an ERR_CODE. It tests the
// collected error and not the result of the preceding call, which means that an error still
// pending from an earlier step ends the method here too. As a macro it passes the __LINE__ of the
// place of use, and the do/while makes it one statement after an if.
#define ETH_SHOW_ERROR(statement)                                                                                      \
    do {                                                                                                               \
        if (m_SensorErrorMsg.HasError()) {                                                                             \
            return ShowSensorError(kEthSource, __LINE__, statement);                                                   \
        }                                                                                                              \
    } while (0)

// Before the first Open the timer ratios are 0.0, so SourceDatarate reports 0.0 for a timer;
// ResetMembers later sets them to 0.5.
EthAdapterQJ8662::EthAdapterQJ8662(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    m_EncoderCountFactor.store(1.0);
    m_OpenSensorAsInterface.store(false);
    m_QJ8662EthDrv.store(nullptr);
    m_ChannelNumber.store(NoChannel);
    for (Timer& t : m_Timer) {
        t.m_Frequency.store(0.0);
        t.m_Ratio.store(0.0);
    }
    for (int32 i = 0; i < ChannelCnt; ++i) {
        m_ChannelMode[i].store(0);
        m_EncoderSrc[i].store(0);
        m_SensorBaudrate[i].store(0);
    }
    m_DigInSrc.store(0);
}

// In this body virtual calls still reach the overrides of this class. Once the base destructors
// run, they would reach the base versions instead.
EthAdapterQJ8662::~EthAdapterQJ8662()
{
    // Closed while the class's own slots still answer.
    ZKSensor::Close();
}

// Leaves m_OpenSensorAsInterface and m_QJ8662EthDrv alone. An object that is opened again without
// CP_OpenSensorAsInterface therefore keeps the role it had.
void EthAdapterQJ8662::ResetMembers()
{
    m_ChannelNumber.store(NoChannel);
    m_EncoderCountFactor.store(1.0);
    for (Timer& t : m_Timer) {
        t.m_Frequency.store(0.0);
        // A ratio other than 0 or 1 makes SourceDatarate return the frequency, which is itself 0.0
        // until a command sets it.
        t.m_Ratio.store(0.5);
    }
    for (int32 i = 0; i < ChannelCnt; ++i) {
        m_ChannelMode[i].store(0);
        m_EncoderSrc[i].store(0);
        m_SensorBaudrate[i].store(115200);
    }
    m_DigInSrc.store(0);
}

// ---------------------------------------------------------------------------
// Identity and interfaces

int32 EthAdapterQJ8662::RemoteInterfaceType()
{
    return IsLowlevelInterface() ? 2 : 3;
}

// Type 0 asks about the interface in use. With m_InterfaceType 10, a device object answers true
// for 0 and for 10, and false for 3; a link object accepts just 3. The answer depends on the role,
// which must be stored before this is asked.
bool EthAdapterQJ8662::IsInterfaceSupported(int32 interfaceType)
{
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return kind == (IsLowlevelInterface() ? kTCPIP : kQJ8662_ETH);
}

double EthAdapterQJ8662::SensorUartClock()
{
    return 48000000.0;
}

bool EthAdapterQJ8662::OnAdapterInterface()
{
    return m_InterfaceType == kQJ8662_ETH;
}

ERR_CODE EthAdapterQJ8662::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 1500000.0, false);
    return ZKSensor::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Opening

ERR_CODE EthAdapterQJ8662::Open(ParamExchange& params)
{
    static const char* const kLocation = "EthAdapterQJ8662::Open";
    // Comes first because the error checks below test m_SensorErrorMsg as a whole: an old error
    // left in it would end this opening.
    ClearUnreadErrors(kLocation, "Enter", false);
    // Has to stand before ResetMembers. Otherwise a second Open on a running sensor would wipe the
    // channel number and factor that the reader thread is using.
    if (IsSensorOpen()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    ResetMembers();
    if (params.FindParameter("CP_OpenSensorAsInterface")) {
        // Read into a local and stored after the check, so a parameter that can't be read leaves
        // the role unchanged.
        bool asInterface = false;
        params.ExtractParameter("CP_OpenSensorAsInterface", asInterface, m_SensorErrorMsg, true);
        ETH_SHOW_ERROR("paramExchange.ExtractParameter (\"CP_OpenSensorAsInterface\", m_OpenSensorAsInterface)");
        m_OpenSensorAsInterface.store(asInterface);
    }
    // Taken after the role is stored; the rest of the opening follows this one value.
    const bool link = IsLowlevelInterface();
    if (link) {
        const bool fromFinder = params.ExtractParameterBool("CP_CallFromSensorFinder", false, m_SensorErrorMsg);
        ETH_SHOW_ERROR("paramExchange.ExtractParameterBool (\"CP_CallFromSensorFinder\", false)");
        if (fromFinder) {
            params.SetParameter("IP_AutomaticMode", int32_t(1), true);
        }
    } else if (const ParamExchange::Entry* e = params.FindParameter("IP_ChannelNumber", ParamExchange::INT32)) {
        // Known to the data path from the first byte on; checked below.
        if (e->GetInt() >= NoChannel && e->GetInt() <= ChannelDigitalIn) {
            // A first, tolerant pass. A number such as 9 is not stored, m_ChannelNumber stays at
            // -1, and the extraction after the opening deals with it.
            m_ChannelNumber.store(e->GetInt());
        }
    }
    const ERR_CODE r = SensorVQ::Open(params);
    if (r != ERR_NOERROR) {
        // A failure that left an error is reported with its source; a bare error code is handed on
        // as it is.
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(kEthSource, __LINE__, "SensorVQ::Open (paramExchange)");
        }
        return r;
    }
    if (!link) {
        int32 channel = NoChannel;
        // For a device object the number is mandatory, and a missing one ends Open with an error.
        // The value -1 lies within the limits: the sensor is then open without a channel, its
        // frame length is 0 and CheckFrameStart finds nothing.
        params.ExtractParameter("IP_ChannelNumber", channel, NoChannel, ChannelDigitalIn, m_SensorErrorMsg, true);
        ETH_SHOW_ERROR("paramExchange.ExtractParameter (\"IP_ChannelNumber\", m_ChannelNumber, -1, 8)");
        m_ChannelNumber.store(channel);
    }
    return r;
}

ERR_CODE EthAdapterQJ8662::Close()
{
    return ZKSensor::Close();
}

ERR_CODE EthAdapterQJ8662::InitAfterOpen(ParamExchange&, double* specialTimeout)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "EthAdapterQJ8662::InitAfterOpen",
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]", static_cast<void*>(this),
                     static_cast<void*>(specialTimeout), EthTimeout(specialTimeout));
    m_DataOutInterface.store(2);
    // Has to agree with ExtractRawValue, which answers 0 for a value index other than 0.
    m_ValsPerFrameFromSensor.store(1);
    return VerifyNoSensorError();
}

// A link object reads the adapter's parameters whatever the mode says; there, mode appears only in
// the log. The device object passes it on to SensorVQ.
ERR_CODE EthAdapterQJ8662::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "EthAdapterQJ8662::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     EthTimeout(specialTimeout));
    ERR_CODE r = ERR_NOERROR;
    if (IsLowlevelInterface()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor command Get_AllParameters (SP_Additional= 1)");
        r = GetAllParameters(&params, 1, &answer, specialTimeout);
    } else {
        r = SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout);
    }
    // Returns at once only when there is a code but no recorded error. A recorded error goes
    // through VerifyNoSensorError below.
    if (r != ERR_NOERROR && !m_SensorErrorMsg.HasError()) {
        return r;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Commands

int32 EthAdapterQJ8662::SensorCommand(ParamExchange& params)
{
    // The driver enters here through the seam; the work is done by ZKSensor's own implementation.
    return ZKSensor::SensorCommand(params);
}

int32 EthAdapterQJ8662::GetError(XJStringA& text)
{
    return ZKSensor::GetError(text);
}

void EthAdapterQJ8662::AddSensorLogFile(XJLogFileList& list)
{
    // The qualified call picks the overload with the extra argument. The using declarations in the
    // class keep that overload visible next to this one.
    SensorVQ::AddSensorLogFile(list, false);
}

void EthAdapterQJ8662::RemoveSensorLogFile(XJLogFileList& list)
{
    SensorVQ::RemoveSensorLogFile(list, false);
}

ErrorMsg& EthAdapterQJ8662::SensorError()
{
    return m_SensorErrorMsg;
}

ERR_CODE EthAdapterQJ8662::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    // Concerns the link object alone: its ring buffer holds the words of several channels, so
    // clearing it for one sensor's command would cost the others their data.
    if (IsLowlevelInterface()) {
        // The word stream must not lose what is waiting because a command goes out.
        params.SetParameter("IP_ClearRingBuffer", int32_t(0), false);
        params.SetParameter("IP_ClearTimestamp", int32_t(0), false);
    }
    return SensorVQ::PrepareSending(params, cmdIdx);
}

// Fetches the answer in the link role, then checks the status of answers that begin with UPLOAD.
// Other answers pass without a status check here.
ERR_CODE EthAdapterQJ8662::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "EthAdapterQJ8662::ReadAnswer";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, IsLowlevelInterface()= %s",
                     static_cast<void*>(this), EthBool(IsLowlevelInterface()));
    // The command interface learns of the answer on every way out.
    struct Received {
        // May be null, in which case nobody is notified.
        HWInterface* hw;
        // Runs after the return value has been worked out, so error reporting is finished before
        // the interface is told.
        ~Received()
        {
            if (hw) {
                hw->AnswerReceived();
            }
        }
    } received{CmdHWDev()};

    // A device object reads nothing itself: SA_CompleteAnswer must already be in params, or the
    // extraction below fails.
    if (IsLowlevelInterface()) {
        const ERR_CODE r = SensorVQ::ReadAnswer(params);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    XJStringA answer;
    params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true);
    ETH_SHOW_ERROR("paramExchange.ExtractParameter (\"SA_CompleteAnswer\", answer)");

    const char* cursor = answer.c_str();
    if (ExtractToken(cursor, " ") == "UPLOAD") {
        const XJStringA second = ExtractToken(cursor, " ");
        const XJStringA status = ExtractToken(cursor, " ");
        if (second == "END") {
            // Steps over the separator behind the status. For "UPLOAD END OK 1F" the tokens are
            // UPLOAD, END and OK, and 1F is parsed as hex, which sets SA_CheckSum to 31. Without a
            // fourth part SA_CheckSum is not set.
            if (*cursor) {
                ++cursor;
            }
            if (*cursor) {
                int32 checkSum = 0;
                ParseHexInt(cursor, checkSum);
                params.SetParameter("SA_CheckSum", checkSum, true);
            }
        }
        // Two letters are compared, so a longer status that starts with OK passes, while a missing
        // one counts as a failure. "UPLOAD BEGIN 17" sets SA_ErrorNumber to 17 and SA_ErrorText to
        // "17"; a status without leading digits gives number 0.
        if (status.Left(2) != "OK") {
            params.SetParameter("SA_ErrorNumber", int32_t(std::atoi(status.c_str())), true);
            params.SetParameter("SA_ErrorText", status, true);
            XJStringA command;
            // The command name serves just the message, so its absence must not disturb the sensor
            // error.
            ErrorMsgNoError ignored;
            params.ExtractParameter("S_Command", command, ignored, false);
            m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                      XJStringA::FormatS("Sensor command (%s) failed at sensor!", command.c_str()));
            return ShowSensorError(kEthSource, __LINE__, "UPLOAD answer status");
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE EthAdapterQJ8662::InterpretAnswer(ParamExchange& params)
{
    XJStringA keyword;
    FindSensorCmd(params, &keyword);
    ETH_SHOW_ERROR("FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA command;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", command, ignored, false);
    if (command == "Set_SyncMaster") {
        // Carried out by the interface itself: there is no answer to read.
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretAnswer(params);
}

// Finish_EthReconnect arrives when Begin_EthReconnect has already closed the sensor. Without
// CP_InsideFirmwareUpdate it is not acted on here and goes to ZKSensor like the other commands.
ERR_CODE EthAdapterQJ8662::CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    if (command == "Finish_EthReconnect") {
        const bool inside = params.ExtractParameterBool("CP_InsideFirmwareUpdate", false, m_SensorErrorMsg);
        ETH_SHOW_ERROR("paramExchange.ExtractParameterBool (\"CP_InsideFirmwareUpdate\", false)");
        if (inside) {
            return FinishEthReconnect(params);
        }
    }
    return ZKSensor::CheckStaticCommand(params, command, specialTimeout);
}

ERR_CODE EthAdapterQJ8662::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    const bool own =
        command == "Get_FirmwareVersion" || command == "Set_FactoryDefaults" || command == "Begin_EthReconnect";
    if (!own) {
        return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
    }
    // The three own commands are refused with this code before anything is sent. The commands they
    // send in turn carry CP_InsideFirmwareUpdate.
    const ERR_CODE active = IsUpdateFirmwareProcessActive(params);
    if (active != ERR_NOERROR) {
        return active;
    }
    if (command == "Get_FirmwareVersion") {
        return GetFirmwareVersion(params, specialTimeout);
    }
    if (command == "Set_FactoryDefaults") {
        return SetFactoryDefaults(params, specialTimeout);
    }
    // Reached by whatever is left of the own commands. A name added to the list above needs its
    // own branch before this line, or it would reboot the adapter.
    return BeginEthReconnect(params, specialTimeout);
}

// Sends Get_Info as a nested command, hands its SA_ answers to the caller and builds three CA_
// texts from them.
ERR_CODE EthAdapterQJ8662::GetFirmwareVersion(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "EthAdapterQJ8662::GetFirmwareVersion";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange info{XJStringA("Get_Info")};
    info.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd(kLocation, params, info, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    // The prefix copy below would match this entry too and carry the nested command's raw answer
    // into the caller's parameters.
    info.RemoveParameter("SA_CompleteAnswer");
    params.CopyMatchingParameters(info, "SA_", true);

    XJStringA software;
    info.ExtractParameter("SA_Softwareversion", software, m_SensorErrorMsg, true);
    const int32 fpga = EthNumberOf(info, "SA_FPGAVersion", m_SensorErrorMsg);
    const int32 web = EthNumberOf(info, "SA_WebpageVersion", m_SensorErrorMsg);
    // One check covers the three reads above. It must come before the numbers are used, since a
    // missing one has come back as 0.
    ETH_SHOW_ERROR("info.ExtractParameter (SA_Softwareversion, SA_FPGAVersion, SA_WebpageVersion)");

    const XJStringA digits = EthAdapterText::FirmwareDigits(software);
    // FPGA 12, digits "105" and web page 7 give "0012-105-00007"; the short version below pads
    // nothing and gives "FPGA12_FW105_Web7".
    params.SetParameter("CA_FirmwareVersion", XJStringA::FormatS("%04d-%s-%05d", int(fpga), digits.c_str(), int(web)),
                        true);
    // A missing text leaves its line empty and its error pending.
    auto text = [&](const char* name) {
        XJStringA value;
        info.ExtractParameter(name, value, m_SensorErrorMsg, true);
        return value;
    };
    XJStringA description;
    // The string returned by text() is a temporary that lives until the end of the full statement,
    // so its c_str() stays valid during the call.
    description.FormatAppend("Sensor type:             \t%s\r\n", text("SA_Sensor").c_str());
    description.FormatAppend("Bootloader version:      \tV%s\r\n", text("SA_BootVersion").c_str());
    description.FormatAppend("FPGA version:            \tV%d\r\n", int(fpga));
    description.FormatAppend("Firmware version :       \tV%s\r\n", digits.c_str());
    description.FormatAppend("Webpage version:         \tV%d\r\n", int(web));
    description.FormatAppend("Article number:          \t%s\r\n", text("SA_ArticleNumber").c_str());
    description.FormatAppend("Serial number:           \t%s\r\n", text("SA_SerialNumber").c_str());
    description.FormatAppend("Option:                  \t%s", text("SA_Option").c_str());
    params.SetParameter("CA_VersionDescription", description, true);
    params.SetParameter("CA_ShortVersion", XJStringA::FormatS("FPGA%d_FW%s_Web%d", int(fpga), digits.c_str(), int(web)),
                        true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    // Here an error left by one of the description lines comes out, after the CA_ entries have
    // already been set.
    return VerifyNoSensorError();
}

ERR_CODE EthAdapterQJ8662::SetFactoryDefaults(ParamExchange& params, double* specialTimeout)
{
    ParamExchange reset{XJStringA("Set_Default")};
    reset.SetParameter("SP_JustActualSetup", int32_t(0), true);
    reset.SetParameter("SP_KeepDevice", int32_t(1), true);
    reset.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd("EthAdapterQJ8662::SetFactoryDefaults", params, reset, specialTimeout);
    // Copied before the result is looked at, so that SA_ entries left by a failed command reach
    // the caller as well.
    params.CopyMatchingParameters(reset, "SA_", true);
    return r;
}

// The order matters: the new interface settings go in first, then the adapter reboots, and only
// after an accepted reboot command is the sensor closed. A failure in the first two steps returns
// before Close.
ERR_CODE EthAdapterQJ8662::BeginEthReconnect(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "EthAdapterQJ8662::BeginEthReconnect";
    if (!OnAdapterInterface()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Reconnection only implemented for QJ8662/ETH interface");
    }
    if (HWInterface* cmd = CmdHWDev()) {
        // Either sign of failure, the return value or a recorded error, is moved into the sensor's
        // error. The check below then sees it and stops before the reboot.
        if (cmd->ApplyHWParams(params) != 0 || cmd->m_HWErrorMsgMain.HasError()) {
            cmd->TakeHWError(m_SensorErrorMsg);
        }
    }
    ETH_SHOW_ERROR("CmdHWDev ()->ApplyHWParams (paramExchange)");
    ParamExchange reboot{XJStringA("Reset_Boot")};
    reboot.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd(kLocation, params, reboot, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    const ERR_CODE closed = Close();
    if (closed == ERR_NOT_OPEN) {
        // The adapter dropped the connection first.
        ClearUnreadErrors(kLocation, "Close", false);
        return VerifyNoSensorError();
    }
    if (closed == ERR_NOERROR) {
        return VerifyNoSensorError();
    }
    return closed;
}

// Runs on a closed sensor, so the interface check relies on m_InterfaceType still holding the type
// of the last opening.
ERR_CODE EthAdapterQJ8662::FinishEthReconnect(ParamExchange& params)
{
    static const char* const kLocation = "EthAdapterQJ8662::FinishEthReconnect";
    if (!OnAdapterInterface()) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Reconnection only implemented for QJ8662/ETH interface");
    }
    // Works on a copy, so the settings forced below don't show up in the caller's parameters.
    ParamExchange open(params);
    // The interface settings of the last opening (address, channel) stand
    // unless the command brings its own.
    open.CopyMatchingParameters(m_IfParams, "IP_", false);
    open.SetParameter("IP_Interface", XJStringA("QJ8662_ETH"), true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    open.SetParameter("CP_IgnoreLoggingSensorInformation", int32_t(1), true);
    open.CopyMatchingParameters(params, "CP_InsideFirmwareUpdate", true);
    // Keeps GetUpdateFirmwareProgress out while the sensor is being opened again.
    XJAutoLock lock(m_ReconnectLock);
    const ERR_CODE r = Open(open);
    // The adapter may still be booting. The recorded error is cleared but the code is returned, so
    // the caller can tell that the connection isn't there yet and try again.
    if (r == ERR_CANNOT_OPEN) {
        ClearUnreadErrors("Ignoring error while trying to connect while reboot.", "", false);
    }
    return r;
}

ERR_CODE EthAdapterQJ8662::GetUpdateFirmwareProgress(ParamExchange& params)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "EthAdapterQJ8662::GetUpdateFirmwareProgress",
                     "Enter, this= %lpPtr", static_cast<void*>(this));
    // Waits while FinishEthReconnect holds the lock, so a progress query can take as long as a
    // running Open.
    XJAutoLock lock(m_ReconnectLock);
    return ZKSensor::GetUpdateFirmwareProgress(params);
}

// ---------------------------------------------------------------------------
// Data path

double EthAdapterQJ8662::CalcDatarate()
{
    return SetDatarate(m_TimestampHelper.ExpectedDatarate(), false);
}

bool EthAdapterQJ8662::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source,
                                                   double receiveTime)
{
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "EthAdapterQJ8662::ProcessReadDataToRingBuffer",
                     "Enter, this= %lpPtr, dataBuf= %lpPtr, dataLen= %d, srcIf= %lpPtr, timestamp= %.3f, "
                     "IsLowlevelInterface()= %s",
                     static_cast<void*>(this), data, int(length), static_cast<void*>(source), receiveTime,
                     EthBool(IsLowlevelInterface()));
    if (IsLowlevelInterface()) {
        return SensorVQ::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    // Names ZKSensor directly and so passes over SensorVQ's handling, which serves the link role.
    return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
}

ERR_CODE EthAdapterQJ8662::ErrorValueText(ParamExchange& params)
{
    return ZKSensor::ErrorValueText(params);
}

bool EthAdapterQJ8662::IsValidValue(int32, int32, double)
{
    // A counter can take every 32-bit pattern, so no raw value is set aside as an error code.
    return true;
}

// Encoder counts are unsigned: raw -1 becomes 4294967295 times the factor, where a plain
// conversion would give -1. Digital inputs and the words of a link object are neither
// reinterpreted nor scaled.
double EthAdapterQJ8662::RawToScaled(int32 rawValue, int32)
{
    const int32 channel = m_ChannelNumber.load();
    if (!IsLowlevelInterface() && channel >= ChannelFirst && channel < ChannelCnt) {
        return double(uint32(rawValue)) * m_EncoderCountFactor.load();
    }
    return double(rawValue);
}

double EthAdapterQJ8662::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, valueIndex);
}

bool EthAdapterQJ8662::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    if (IsLowlevelInterface()) {
        // The link object's words need no search for a frame start; position stays as it is.
        return data && count - position >= 2;
    }
    const int32 frame = BytesPerFrameInRingBuffer();
    // Without a channel the frame length is 0, and there is nothing to search for.
    if (frame <= 0) {
        return false;
    }
    return FrameDecoders::FindFrameStartWordSeqHigh(data, count, position, frame);
}

int32 EthAdapterQJ8662::ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double&)
{
    if (valueIndex != 0 || !data) {
        return 0;
    }
    if (IsLowlevelInterface()) {
        const int32 value = int32(DataHeader::ReadU32(data + position));
        position += 4;
        return value;
    }
    const int32 channel = m_ChannelNumber.load();
    // Returns before position is touched, so nothing is consumed without a valid channel.
    if (channel < ChannelFirst || channel > ChannelDigitalIn) {
        return 0;
    }
    // The data sit in the low byte of each word: the 8 bytes of an encoder frame carry 4 data
    // bytes, the 2 bytes of a digital input frame carry one.
    return FrameDecoders::AssembleLowBytes(data, position, BytesPerFrameInRingBuffer());
}

int32 EthAdapterQJ8662::BytesPerFrameFromSensor()
{
    return 2;
}

int32 EthAdapterQJ8662::BytesPerFrameInRingBuffer()
{
    if (IsLowlevelInterface()) {
        return ZKSensor::BytesPerFrameInRingBuffer();
    }
    const int32 channel = m_ChannelNumber.load();
    if (channel >= ChannelFirst && channel < ChannelCnt) {
        // Four words of two bytes, each with one byte of the 32-bit count.
        return 8;
    }
    // 0 stands for "no channel" and makes CheckFrameStart answer false.
    return channel == ChannelDigitalIn ? 2 : 0;
}

int32 EthAdapterQJ8662::FrameHeaderBytes()
{
    // The adapter's words are stored as they come: no frame marker in front.
    return 0;
}

int32 EthAdapterQJ8662::FrameTrailerBytes()
{
    return 0;
}

// Nothing to work out: the transmitted values follow from the channel number, which
// GetTransmittedDataInfo loads at each call.
void EthAdapterQJ8662::CalcTransmittedData() {}

void EthAdapterQJ8662::ClearOutputInfo() {}

// Tests the top bit of the 32-bit word at offset 12: 0x80000001, for instance, is negative as
// int32 and raises the warning. A header that isn't null must therefore hold at least 16 bytes.
// The overflow is told through the asynchronous error alone; both flags stay false.
bool EthAdapterQJ8662::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    skipData = false;
    fifoOverflow = false;
    if (header && int32(DataHeader::ReadU32(header + 12)) < 0) {
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, "EthAdapterQJ8662::CheckDataOutputChanged",
                                       "Internal FIFO overflow at QJ8662/ETH. Reduce amount of transferred data.");
    }
    return false;
}

ERR_CODE EthAdapterQJ8662::ClearDataHWDevBuffers(bool clearHWDevice)
{
    // Loaded once, so that the null test and the call below use the same pointer even if another
    // thread changes the member in between.
    QJ8662_EthDrv* driver = m_QJ8662EthDrv.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "EthAdapterQJ8662::ClearDataHWDevBuffers",
                     "Enter, this= %lpPtr, clearHWDevice= %s, m_QJ8662EthDrv= %lpPtr, IsLowlevelInterface()= %s",
                     static_cast<void*>(this), EthBool(clearHWDevice), static_cast<void*>(driver),
                     EthBool(IsLowlevelInterface()));
    if (driver) {
        // The words waiting here belong to the channels: they go there first.
        driver->ReadData();
    }
    return SensorVQ::ClearDataHWDevBuffers(clearHWDevice);
}

ERR_CODE EthAdapterQJ8662::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 channel = m_ChannelNumber.load();
    // Stays 0 without a channel, which includes a link object, as Open never gives it one.
    int32 values = 0;
    if (channel >= ChannelFirst && channel < ChannelCnt) {
        values = 1;
        double low = RawToScaled(0, 0);
        // All bits set is the largest count once RawToScaled reads it as unsigned. With a factor
        // of -0.5 it becomes -2147483647.5, below the 0 of the other end, hence the swap.
        double high = RawToScaled(int32(0xFFFFFFFFu), 0);
        if (high < low) {
            std::swap(low, high);
        }
        // Channels count from 0 but are named from 1: channel 0 is shown as Encoder1.
        AddTransmittedValueInfo(params, 1, 0, 1, "Encoder%d", int32(channel + 1), "", "", "", 0.0, 4294967295.0, 0.0,
                                low, high);
    } else if (channel == ChannelDigitalIn) {
        values = 1;
        // Four inputs give raw values from 0 to 15.
        AddTransmittedValueInfo(params, 1, 0, 1, "Digital In", int32(65535), "", "", "", 0.0, 15.0, 0.0,
                                RawToScaled(0, 0), RawToScaled(15, 0));
    }
    params.SetParameter("IA_ValuesPerFrame", values, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

void EthAdapterQJ8662::ReadRawWords(std::vector<uint16>& words, double& lastReceiveTime)
{
    // Words and time are set before the early returns, so the caller never sees the words of a
    // previous call.
    words.clear();
    lastReceiveTime = m_TimestampHelper.m_LastReceiveTime.load();
    HWInterface* data = DataHWDev();
    if (!data || !data->m_RingBuffer.HasStorage()) {
        return;
    }
    XJRingBuffer& ring = data->m_RingBuffer;
    // An odd byte is the first half of a word still on its way.
    const int32 bytes = ring.BufferFilled() & ~int32(1);
    if (bytes <= 0) {
        return;
    }
    words.resize(size_t(bytes / 2));
    int32 read = 0;
    ring.Read(words.data(), bytes, &read);
    // The buffer may deliver less than announced. The vector is cut to the whole words received,
    // so 5 bytes leave 2 words and none leaves it empty.
    if (read < bytes) {
        words.resize(size_t(read > 0 ? read / 2 : 0));
    }
    // Loaded again because newer data may have arrived during the read.
    lastReceiveTime = m_TimestampHelper.m_LastReceiveTime.load();
}

double EthAdapterQJ8662::MoveDataFromInterface(std::vector<uint16>& raw)
{
    double lastReceiveTime = 0.0;
    ReadRawWords(raw, lastReceiveTime);
    // The time is returned even when raw is empty, so the vector tells whether there were data.
    return lastReceiveTime;
}

double EthAdapterQJ8662::SourceDatarate(int32 source)
{
    if (source >= 1 && source <= kTimerCount) {
        const Timer& timer = m_Timer[source - 1];
        const double ratio = timer.m_Ratio.load();
        // A ratio of 0 or 1 gives no pulses.
        if (ratio == 0.0 || ratio == 1.0) {
            return 0.0;
        }
        return timer.m_Frequency.load();
    }
    if (source >= 4 && source <= 7) {
        QJ8662_EthDrv* driver = m_QJ8662EthDrv.load();
        return driver ? driver->GetDatarate(int(source - 4)) : -1.0;
    }
    return -1.0;
}

double EthAdapterQJ8662::LatchSrcDatarate(int32 channel)
{
    // The range tests come first and keep the array access within its eight entries. A mode other
    // than 1 gives -1.0, so after opening each channel does so until its mode is set.
    if (channel < ChannelFirst || channel >= ChannelCnt || m_ChannelMode[channel].load() != 1) {
        return -1.0;
    }
    return SourceDatarate(m_EncoderSrc[channel].load());
}

double EthAdapterQJ8662::DigInLatchSrcDatarate()
{
    return SourceDatarate(m_DigInSrc.load());
}

double EthAdapterQJ8662::GetDatarateOfLatchSrc(int32 channel)
{
    return LatchSrcDatarate(channel);
}

double EthAdapterQJ8662::GetDatarateOfLatchSrc()
{
    return DigInLatchSrcDatarate();
}
