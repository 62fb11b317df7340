/*
 * Drives an LPA sensor over a serial line, where one interface carries commands and data, or over
 * TCP/IP, where interface 0 carries HTTP commands and interface 1 the data by WebSocket or UDP.
 * Open resets the state and picks the interface count, InitAtOpen detects the data protocol before
 * the data interface is opened, and InitAfterOpen does the WebSocket handshake. When the data link
 * closes unexpectedly, InterfaceClosed starts a thread that reconnects it, and the outage is kept
 * for a later data call. m_ReopenLock guards the phase of that thread, m_IfLock the outage
 * counters, and the data interface's m_BufferWriteLock the received data.
 */
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWTCPIP.h"
#include "Src/Sensors/OwnProtocol/LPA/LPACommandTable.h"

#include <cstdint>
#include <cstring>

namespace {

// Appended directly to the remote address, both at the first open and at a reopen, so it must keep
// its leading slash.
const char* const kWebSocketPath = "/websocket/notifications/websocket";
// These three phrases are inserted after the duration in the outage messages, so they have to read
// on from "was down for ... ms".
const char* const kOutageMark = "until the WebSocket was reopened";
const char* const kReplacedMark = "until Open_DataSocket opened a new data link";
const char* const kMixedMark = "until the data link was back";

const char* LpaBool(bool value)
{
    return value ? "true" : "false";
}

// A null timeout is logged as 0.000 ms; the pointer printed beside it in the log lines tells it
// from a timeout that is used up.
double LpaTimeoutValue(const double* timeout)
{
    return timeout ? *timeout : 0.0;
}

}  // namespace

NIVORA_REGISTER_SENSOR_CLASS(53, SensorLPA);

SensorLPA::SensorLPA(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    static const double kRanges[3][2] = {{0.0, 120.0}, {-500.0, 500.0}, {-200.0, 200.0}};
    // The length is the size of the member, so m_ColorRanges must have the same layout as kRanges,
    // three pairs of doubles. Open copies the same values again for a new connection.
    std::memcpy(m_ColorRanges, kRanges, sizeof(m_ColorRanges));
    for (double& value : m_LastValidValues) {
        value = 0.0;
    }
    m_CmdTable = kLPACommandTable;
    m_CmdTableSize = kLPACommandTableSize;
    m_CmdPairLimit = 1;
}

// Close has to come first: it ends the reopen thread, which uses m_WebSocket. It must also be
// called here, because once the base destructor runs, the override in this class is no longer
// reached.
SensorLPA::~SensorLPA()
{
    Close();
    m_WebSocket.reset();
}

// Takes a connection down in a fixed order: block and end reopening, free the interfaces, drop
// what they left behind, and last allow reopening again. Closes reported while the interfaces go
// are merely noted by InterfaceClosed, and AllowReopen clears that note, so its result is not
// needed here.
ERR_CODE SensorLPA::Close()
{
    // The reopen thread goes first: it works on the interfaces the core
    // frees, and none may start while they go.
    EndReopen();
    const ERR_CODE code = ZKSensor::Close();
    // No reader is left to hand them to.
    DropHeldSamples();
    {
        // An outage of the closed connection is no news for the next one.
        XJAutoLock lock(m_IfLock);
        m_OutagesUntold = 0;
        m_OutageMsUntold = 0.0;
        m_ReplacedOutagesUntold = 0;
    }
    m_SerialAnswerPending.store(false);
    {
        std::lock_guard<std::mutex> lock(m_ReopenLock);
        // The phase goes back to none before AllowReopen; with a failed phase left standing,
        // InterfaceClosed would not start a thread for the next connection.
        m_ReopenPhase = kReopenNone;
        m_ReopenLost = false;
    }
    AllowReopen();
    return code;
}

// Blocks new attempts, ends a running one and returns the phase it had reached. The block stays
// set afterwards, so a caller must pair this with AllowReopen.
SensorLPA::ReopenPhase SensorLPA::EndReopen()
{
    std::unique_ptr<XJThread> thread;
    bool attempting = false;
    {
        std::lock_guard<std::mutex> lock(m_ReopenLock);
        m_ReopenBlocked.store(true);
        m_ClosedWhileBlocked = false;
        // The thread is taken out under the lock but joined after it is released, because the
        // thread takes m_ReopenLock itself and a join under it could wait forever.
        thread = std::move(m_ReopenThread);
        attempting = m_ReopenPhase == kReopenReplacing || m_ReopenPhase == kReopenHandshake;
    }
    if (thread) {
        HWInterface* data = m_NumHWDev >= 2 ? m_hwIf[1].load() : nullptr;
        // Its connect and its wait for the handshake answer end now, not at
        // their limits: the link it works on is replaced anyway.
        HWTCPIP* network = dynamic_cast<HWTCPIP*>(data);
        if (network) {
            network->CancelConnects(true);
        }
        // Waits are ended just for an attempt still under way; after a finished one they could
        // belong to the link now in use.
        if (attempting && data) {
            data->EndWaitsForLostLink();
        }
        JoinReopenThread(*thread);
        thread.reset();
        if (network) {
            // The cancel is withdrawn once the thread has ended, so that later connects on this
            // interface can run.
            network->CancelConnects(false);
        }
    }
    // A thread that saw the block left the phase where it stood.
    std::lock_guard<std::mutex> lock(m_ReopenLock);
    return m_ReopenPhase;
}

// Tells whether the data interface closed while reopening was blocked. The block and the note
// change under the lock InterfaceClosed uses, so a close is either noted before this or handled
// normally after it.
bool SensorLPA::AllowReopen()
{
    std::lock_guard<std::mutex> lock(m_ReopenLock);
    m_ReopenBlocked.store(false);
    const bool closed = m_ClosedWhileBlocked;
    m_ClosedWhileBlocked = false;
    return closed;
}

// Waits without an upper limit, because the thread works on this object and its interfaces and
// must not outlive them. The notice is logged once, after the first Stop that did not succeed.
void SensorLPA::JoinReopenThread(XJThread& thread)
{
    bool logged = false;
    while (!thread.Stop(1000)) {
        if (!logged) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_NOTICE, "SensorLPA::JoinReopenThread",
                             "Waiting for the reopen thread to end");
            logged = true;
        }
    }
}

bool SensorLPA::SpecialClassFlag()
{
    // The finder scans IPv6 networks for this class too.
    return true;
}

int32 SensorLPA::SensorType()
{
    // m_CommandVariant is set during FindSensorCmd and put back to 0 there, so the sum differs
    // from kTypeCode while a command is being looked up.
    return int32(uint32(kTypeCode) + m_CommandVariant);
}

int32 SensorLPA::NumHWDev()
{
    return m_NumHWDev;
}

// With one interface the data shares it with the commands, so index 0 is returned; with two, data
// has index 1.
HWInterface* SensorLPA::DataHWDev()
{
    return m_hwIf[m_NumHWDev >= 2 ? 1 : 0].load();
}

HWInterface* SensorLPA::DataHWDevForParams()
{
    return DataHWDev();
}

// A WebSocket link does not count as binary even while m_BinaryModeActive is set. That pair arises
// when detection finds UDP but the caller's IP_RemoteDataProtocol asks for WebSocket.
bool SensorLPA::IsBinaryStreamActive() const
{
    return m_BinaryModeActive.load() && !(m_NumHWDev == 2 && m_RemoteDataProtocol.load() == WebSocket);
}

// Serial and HTTP have their own command variants. The variant is set before the base lookup and
// reset after it, so SensorType gives the plain type code again.
SCmd_t SensorLPA::FindSensorCmd(ParamExchange& params, XJStringA* cmdStr)
{
    m_CommandVariant = LocalInterfaceType() == 1 ? kSerialVariant : kHttpVariant;
    const SCmd_t index = ZKSensor::FindSensorCmd(params, cmdStr);
    m_CommandVariant = 0;
    return index;
}

ERR_CODE SensorLPA::IsTriggerModeActive(ParamExchange& params, double*)
{
    // Answers from the remembered flag without asking the sensor; DetectBinaryModeEthernet sets it
    // from the four trigger masks.
    params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerActive ? 1 : 0), true);
    return VerifyNoSensorError();
}

// Switches the triggers off by sending Set_BinaryEmitter with four zero masks. With no trigger
// active it returns without sending anything, and over interfaces other than TCP/IP it is refused.
ERR_CODE SensorLPA::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    if (LocalInterfaceType() != 2) {
        return m_SensorErrorMsg.SetError(
            ERR_FUNCTION_NOT_SUPPORTED, "SensorLPA::DisableTriggerMode",
            "LPA over serial interface with active binary_emitter does not allow commands.");
    }
    if (!m_TriggerActive) {
        return VerifyNoSensorError();
    }
    ParamExchange local(XJStringA("Set_BinaryEmitter"));
    local.SetParameter("SP_TriggerLevelHigh", int32_t(0), true);
    local.SetParameter("SP_TriggerLevelLow", int32_t(0), true);
    local.SetParameter("SP_TriggerRisingEdge", int32_t(0), true);
    local.SetParameter("SP_TriggerFallingEdge", int32_t(0), true);
    return CallSensorCmd("SensorLPA::DisableTriggerMode", params, local, specialTimeout);
}

ERR_CODE SensorLPA::GetSensorProperties(ParamExchange& params)
{
    // The interfaces are given as a list with one name per line and again as one flag per
    // interface, so a change has to touch both forms.
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS232\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 20.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE SensorLPA::ErrorValueText(ParamExchange& params)
{
    params.SetParameter(
        "SA_SensorErrorValueText",
        XJStringA("-3: Too much data for selected baudrate\r\n-5: The calculated value is too low\r\n"
                  "-6: The calculated value is too high\r\n-7: Measuring value cannot be calculated\r\n"),
        true);
    return ZKSensor::ErrorValueText(params);
}

// Returns the number of browse steps, or 0 if there is no browser or its request could not be
// sent. In the latter case the browser's error is cleared, so the failure shows up as no steps and
// not as an error.
int32 SensorLPA::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    if (browser && browser->SendUPnPRequest() == ERR_NOERROR) {
        return kBrowseSteps;
    }
    if (browser) {
        browser->m_BrowserErrorMsg.Clear();
    }
    return 0;
}

ERR_CODE SensorLPA::SetIPConfig(ParamExchange& params)
{
    std::vector<XJStringA> localIPAddresses;
    UDPSensorBrowser::CollectLocalIPv4Addresses(localIPAddresses, nullptr);
    UDPSensorBrowser browser(*m_SensorLogs);
    if (browser.SendUPnPIPConfig(localIPAddresses, params) != ERR_NOERROR) {
        // The browser is a local object, so its error has to be moved to the sensor before it is
        // destroyed.
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Open and the connection.

ERR_CODE SensorLPA::Open(ParamExchange& params)
{
    static const char* const kLocation = "SensorLPA::Open";
    ClearUnreadErrors(kLocation, "Enter", false);
    // Tested before the resets below, which would otherwise wipe the state of a connection in use.
    if (IsSensorOpen()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    // -1 marks the pin count as unknown until a command has found it out.
    m_PinCount = -1;
    m_AddressFamily = 0;
    for (double& value : m_LastValidValues) {
        value = -1.0;
    }
    m_BinaryModeActive.store(false);
    m_RemoteDataProtocol.store(Unknown);
    m_UDPReceivePort = 0;
    m_SerialStreamRunning = false;
    m_SerialStreamFrequency = 0.0;
    m_EmitterPeriod = 0.0;
    m_SerialAnswerPending.store(false);
    m_DataBuf.Empty(true);
    m_DataBufStart = 0;
    ResetJsonScan();
    DropHeldSamples();
    for (XJStringA& label : m_AxisLabels) {
        label.Empty();
    }
    static const double kRanges[3][2] = {{0.0, 120.0}, {-500.0, 500.0}, {-200.0, 200.0}};
    std::memcpy(m_ColorRanges, kRanges, sizeof(m_ColorRanges));
    m_CurrentColorSpace = -1;
    // The client of an earlier open spoke over an interface that is gone.
    m_WebSocket.reset();

    XJStringA interfaceName;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_Interface", interfaceName, m_SensorErrorMsg, true));
    // Any other interface name is taken as a single shared interface.
    if (interfaceName != "TCP/IP") {
        m_NumHWDev = 1;
    } else {
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_RemoteAddr", m_RemoteAddr, m_SensorErrorMsg, true));
        if (params.FindParameter("IP_AddressFamily", ParamExchange::INT32)) {
            SHOW_SENSOR_ERROR(params.ExtractParameter("IP_AddressFamily", m_AddressFamily, m_SensorErrorMsg, true));
        } else {
            // A colon marks an IPv6 address and gives 23; an address without one, a host name
            // included, gives 2. The choice is also written to params, so the base class opens
            // with the same family, and InitBeforeSensorCommand uses the member again for
            // reopening.
            m_AddressFamily = m_RemoteAddr.Find(':') >= 0 ? 23 : 2;
            params.SetParameter("IP_AddressFamily", int32_t(m_AddressFamily), true);
        }
        m_NumHWDev = 2;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_NumHWDev= %d", int(m_NumHWDev));
    return ZKSensor::Open(params);
}

// Adjusts the parameters for the interface about to be opened. The TCP/IP values come after the
// base call so that they override what it set.
void SensorLPA::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    const int32 local = LocalInterfaceType();
    if (local == 1 || local == 3) {
        params.SetParameter("IP_EnableToggleDTR", int32_t(0), false);
    }
    ZKSensor::SetHWParam(params, hwInterface);
    if (local != 2 || !hwInterface) {
        return;
    }
    // This is the HTTP side of a two-interface connection. IP_RemoteProtocol is removed because
    // the data side may have set it for UDP, and it must not apply to the commands.
    if (hwInterface == CmdHWDev() && hwInterface != DataHWDevForParams()) {
        params.SetParameter("IP_RemotePort", int32_t(80), true);
        params.RemoveParameter("IP_RemoteProtocol");
        return;
    }
    if (hwInterface != DataHWDevForParams()) {
        return;
    }
    // A port given by the caller as IP_DataPort wins over both defaults below, port 80 for the
    // WebSocket and the detected receive port for UDP.
    const bool dataPortGiven = params.FindParameter("IP_DataPort") != nullptr;
    if (m_RemoteDataProtocol.load() == WebSocket) {
        if (!dataPortGiven) {
            params.SetParameter("IP_RemotePort", int32_t(80), true);
        }
    } else if (m_RemoteDataProtocol.load() == UDPBinary) {
        params.SetParameter("IP_RemoteProtocol", int32_t(2), true);
        if (!dataPortGiven) {
            params.SetParameter("IP_RemotePort", int32_t(m_UDPReceivePort), true);
        }
    }
}

// Finds out how the sensor sends its data before the base class goes on. Over serial a running
// stream is stopped first, then the protocol is queried; over TCP/IP the query goes over HTTP
// while the data interface is still closed, because its settings depend on the result.
ERR_CODE SensorLPA::InitAtOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorLPA::InitAtOpen";
    HWInterface* cmd = CmdHWDev();
    const bool cmdOpen = cmd && cmd->IsOpen();
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms], RemoteInterfaceType()= %d, "
                     "CmdHWDev()->IsOpen()= %s",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), LpaTimeoutValue(specialTimeout),
                     int(RemoteInterfaceType()), LpaBool(cmdOpen));
    bool fromFinder = false;
    SHOW_SENSOR_ERROR(fromFinder = params.ExtractParameterBool("CP_CallFromSensorFinder", false, m_SensorErrorMsg));
    // A call from the sensor finder skips the detection and leaves the work to the base class.
    if (fromFinder) {
        return ZKSensor::InitAtOpen(params, specialTimeout);
    }
    const int32 remote = RemoteInterfaceType();
    if (remote == 1 && cmdOpen) {
        XJStringA ignored;
        // Stops a stream that may still be running from an earlier session, so that its samples do
        // not mix with the answers that follow. The outcome is ignored, as there may be no stream;
        // a used-up timeout does count as an error.
        TryCallSensorCmdByName(kLocation, "Abort_SensorSampleStream", ignored, specialTimeout);
        if (specialTimeout && *specialTimeout <= 0.0) {
            return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "Abort_SensorSampleStream");
        }
        TryCallSensorCmdByName(kLocation, "EmptyCommand", ignored, specialTimeout);
        if (specialTimeout && *specialTimeout <= 0.0) {
            return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "EmptyCommand");
        }
        SHOW_SENSOR_ERROR(DetectBinaryModeSerial(specialTimeout));
        // The output format is set in command mode and not while the binary emitter is active,
        // which takes no commands.
        if (!m_BinaryModeActive.load()) {
            ParamExchange format(XJStringA("Set_RS232OutputFormat"));
            format.SetParameter("SP_RS232OutputFormat", int32_t(1), true);
            TryCallSensorCmd(kLocation, format, ignored, specialTimeout);
            if (specialTimeout && *specialTimeout <= 0.0) {
                return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "Set_RS232OutputFormat");
            }
        }
    } else if (remote == 2 && cmdOpen && m_hwIf[1].load() && !m_hwIf[1].load()->IsOpen()) {
        // The sensor closes its HTTP connection after answers, during the
        // open as well: that is no lost connection.
        SetInterfaceCloseExpected(0, true);
        SHOW_SENSOR_ERROR(DetectBinaryModeEthernet(specialTimeout));
        int32 protocol = -1;
        // The permitted range is -1 to 2, so 1 passes the extraction and is turned down
        // separately. -1, also the value for an absent parameter, keeps what detection found.
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_RemoteDataProtocol", protocol, -1, 2, m_SensorErrorMsg, false));
        if (protocol == 1) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "Parameter 'IP_RemoteDataProtocol' (1) is out of range (-1, 0, 2)!");
            SHOW_SENSOR_ERROR_TEXT("IP_RemoteDataProtocol");
        }
        if (protocol != -1) {
            m_RemoteDataProtocol.store(protocol);
            // UDP carries binary frames only.
            if (protocol == UDPBinary) {
                m_BinaryModeActive.store(true);
            }
        }
    }
    return ZKSensor::InitAtOpen(params, specialTimeout);
}

// Asks for Get_Info and takes SA_SerialProtocol 3 as binary mode: a "Protocol: binary_emitter"
// line gives 3 and switches it on, "eliza" gives 1 and leaves it off. A failed query also means no
// binary mode, so its error is cleared at the end and does not fail the open.
ERR_CODE SensorLPA::DetectBinaryModeSerial(double* specialTimeout)
{
    static const char* const kLocation = "SensorLPA::DetectBinaryModeSerial";
    m_BinaryModeActive.store(false);
    m_TriggerActive = false;
    m_RemoteDataProtocol.store(Unknown);
    ParamExchange local(XJStringA("Get_Info"));
    const ERR_CODE r = CallSensorCmdInPlace(kLocation, local, specialTimeout);
    if (r == ERR_SENSOR_ANSWER_ERROR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Get_Info returned ERR_SENSOR_ANSWER_ERROR, set m_BinaryModeActive= false");
    } else if (r != 0) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Get_Info returned %d, set m_BinaryModeActive= false",
                         int(r));
    } else {
        int32 protocol = -1;
        // An absent parameter leaves protocol at -1 and is no error; one that does record an
        // error, such as a value out of range, is reported.
        if (!local.ExtractParameter("SA_SerialProtocol", protocol, -1, 3, m_SensorErrorMsg, false) &&
            m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "SA_SerialProtocol");
        }
        m_BinaryModeActive.store(protocol == 3);
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Get_Info returned ERR_NOERROR, set m_BinaryModeActive= %s", LpaBool(protocol == 3));
    }
    ClearUnreadErrors(kLocation, "(Get_Info)", false);
    return VerifyNoSensorError();
}

// Asks the sensor for the peer address of this connection, for comparison with the target of its
// UDP stream. An empty result means the query failed; its error is cleared, so the caller has to
// test for emptiness.
XJStringA SensorLPA::DetectPeerAddress()
{
    static const char* const kLocation = "SensorLPA::DetectPeerAddress";
    ParamExchange local(XJStringA("Get_DeviceConnection"));
    if (CallSensorCmdInPlace(kLocation, local, nullptr) != 0) {
        ClearUnreadErrors(kLocation, "(Get_DeviceConnection)", false);
        return XJStringA();
    }
    ErrorMsgNoError ignored;
    return local.ExtractParameterStr("SA_PeerAddress", XJStringA(), ignored);
}

// Starts from WebSocket and changes to UDP if the sensor's binary emitter sends by UDP to this
// very host. A stream aimed at another host leaves this connection on WebSocket. As in the serial
// case, a failed query is no failure of the open.
ERR_CODE SensorLPA::DetectBinaryModeEthernet(double* specialTimeout)
{
    static const char* const kLocation = "SensorLPA::DetectBinaryModeEthernet";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this=%lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), LpaTimeoutValue(specialTimeout));
    m_BinaryModeActive.store(false);
    m_TriggerActive = false;
    m_RemoteDataProtocol.store(WebSocket);
    ParamExchange local(XJStringA("Get_BinaryEmitter"));
    const ERR_CODE r = CallSensorCmdInPlace(kLocation, local, specialTimeout);
    if (r == ERR_SENSOR_ANSWER_ERROR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Get_BinaryEmitter returned ERR_SENSOR_ANSWER_ERROR, set m_BinaryModeActive= false and "
                         "m_RemoteDataProtocol==WebSocket");
    } else if (r != 0) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Get_BinaryEmitter returned %d, set m_BinaryModeActive= false and "
                         "m_RemoteDataProtocol==WebSocket",
                         int(r));
    } else {
        int32 medium = -1;
        local.ExtractParameter("SA_TransportMedium", medium, -1, 3, m_SensorErrorMsg, false);
        SHOW_SENSOR_ERROR_TEXT("SA_TransportMedium");
        if (medium != 1) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Get_BinaryEmitter returned no error but transort medium is not UDP, set "
                             "m_BinaryModeActive= false and m_RemoteDataProtocol==WebSocket");
        } else {
            const XJStringA host = DetectPeerAddress();
            XJStringA peer;
            SHOW_SENSOR_ERROR(local.ExtractParameter("SA_UDPPeerAddress", peer, m_SensorErrorMsg, true));
            // The emptiness test matters because the host is empty after a failed query and would
            // otherwise equal an empty UDP peer.
            const bool active = !host.IsEmpty() && host == peer;
            m_BinaryModeActive.store(active);
            m_RemoteDataProtocol.store(active ? UDPBinary : WebSocket);
            if (active) {
                ErrorMsgNoError ignored;
                m_UDPReceivePort = local.ExtractParameterInt("SA_UDPPort", 0, 0, 65535, ignored);
                static const char* const kTriggers[] = {"SA_TriggerLevelHigh", "SA_TriggerLevelLow",
                                                        "SA_TriggerRisingEdge", "SA_TriggerFallingEdge"};
                for (const char* name : kTriggers) {
                    // One non-zero mask is enough to count as trigger mode, so the search stops at
                    // the first.
                    if (local.ExtractParameterInt(name, 0, INT32_MIN, INT32_MAX, ignored) != 0) {
                        m_TriggerActive = true;
                        break;
                    }
                }
            }
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                             "Get_BinaryEmitter returned transort medium UDP, UDPPeerAddress is %s, HostAddress is "
                             "%s, set m_BinaryModeActive= %s, m_RemoteDataProtocol= %d, UDPReceivePort is %d, "
                             "m_TriggerActive is %s",
                             peer.c_str(), host.c_str(), LpaBool(active), int(m_RemoteDataProtocol.load()),
                             int(m_UDPReceivePort), LpaBool(m_TriggerActive));
        }
    }
    ClearUnreadErrors(kLocation, "(Get_BinaryEmitter)", false);
    return VerifyNoSensorError();
}

// InitAtOpen has to run first, as it settles m_BinaryModeActive, by which the query is chosen. A
// serial sensor in binary mode is asked with Get_Info, others with Get_Device. The model name must
// be in the answer, while a missing serial number becomes an empty string.
ERR_CODE SensorLPA::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorLPA::DetectSensor";
    SHOW_SENSOR_ERROR(InitAtOpen(params, specialTimeout));
    ParamExchange local;
    if (RemoteInterfaceType() == 1 && m_BinaryModeActive.load()) {
        local.SetParameter("S_Command", XJStringA("Get_Info"), true);
    } else {
        local.SetParameter("S_Command", XJStringA("Get_Device"), true);
        local.SetParameter("SP_DeviceProperty", int32_t(0), true);
    }
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    XJStringA name;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_DeviceModelName", name, m_SensorErrorMsg, true));
    ErrorMsgNoError ignored;
    const XJStringA serial = local.ExtractParameterStr("SA_DeviceID", XJStringA(), ignored);
    params.SetParameter("SA_Sensor", name, true);
    params.SetParameter("SA_SerialNumber", serial, true);
    params.SetParameter("IA_BinaryMode", int32_t(m_BinaryModeActive.load() ? 1 : 0), true);
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

ERR_CODE SensorLPA::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorLPA::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Device");
    const int32 local = LocalInterfaceType();
    // Over serial in binary mode no query is sent, and the text holds just what the base class
    // adds.
    if (local == 1 && !m_BinaryModeActive.load()) {
        ParamExchange device(XJStringA("Get_Device"));
        device.SetParameter("SP_DeviceProperty", int32_t(0), true);
        TryCallSensorCmd(kLocation, device, text, nullptr);
    } else if (local == 2) {
        TryCallSensorCmdByName(kLocation, "Get_Device", text, nullptr);
    }
    return ZKSensor::LogSensorInformation(text);
}

// Performs the WebSocket handshake over the data interface opened before. A failed handshake is
// logged and its hardware error cleared, so the open still succeeds and commands over HTTP remain
// usable.
ERR_CODE SensorLPA::InitAfterOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorLPA::InitAfterOpen";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), LpaTimeoutValue(specialTimeout));
    if (LocalInterfaceType() == 2) {
        // The data interface was opened for the protocol in force, detected
        // or given by the caller: the WebSocket goes with that choice.
        if (m_RemoteDataProtocol.load() == WebSocket && DataHWDev()) {
            m_WebSocket.reset(new WebSocketClient(DataHWDev()));
            const XJStringA target = m_RemoteAddr + kWebSocketPath;
            // A connection that ends under the handshake is this open's
            // failure, which it does not evaluate: no loss to reopen.
            SetInterfaceCloseExpected(1, true);
            const int32 opened = m_WebSocket->Open(target.c_str(), specialTimeout);
            SetInterfaceCloseExpected(1, false);
            if (opened != 0) {
                LogSensorMessage(SENSORLOG_HIGH, XJLOG_WARNING, kLocation, "WebSocket to %s not opened",
                                 target.c_str());
                DataHWDev()->ClearHWError();
            }
        }
        // Stays set for the life of the connection: the sensor may close HTTP after an answer, and
        // InitBeforeSensorCommand opens it again for the next command.
        SetInterfaceCloseExpected(0, true);
    }
    return ZKSensor::InitAfterOpen(params, specialTimeout);
}

// Makes the line ready for a command: over TCP/IP it reopens an HTTP connection that was closed,
// over serial it stops a running sample stream. The abort command itself is exempt, since it would
// otherwise call itself without end.
ERR_CODE SensorLPA::InitBeforeSensorCommand(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorLPA::InitBeforeSensorCommand";
    const int32 local = LocalInterfaceType();
    HWInterface* cmd = CmdHWDev();
    if (local == 2 && cmd && !cmd->IsOpen()) {
        ParamExchange reopen;
        reopen.SetParameter("IP_AddressFamily", int32_t(m_AddressFamily), true);
        reopen.SetParameter("IP_RemoteAddr", m_RemoteAddr, true);
        reopen.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        return OpenHWInterface(reopen, cmd);
    }
    // Set before the abort, because samples can arrive as soon as it is sent and have to be held
    // from then on.
    if (local == 1 && m_SerialStreamRunning && cmdIdx != cAbortStreamSerial) {
        // The samples the abort hands on wait for this command's answer.
        m_KeepHeldSamples.store(true);
        ParamExchange abort(XJStringA("Abort_SensorSampleStream"));
        const ERR_CODE aborted = CallSensorCmdInPlace(kLocation, abort, nullptr);
        if (aborted != 0) {
            // This command is not sent: they go to the caller now.
            HWInterface* data = DataHWDev();
            XJAutoLock lock(data ? &data->m_BufferWriteLock : nullptr);
            m_KeepHeldSamples.store(false);
            // Flushed just when no command is in progress; with one still running the samples
            // remain held. The flag and the flush share one lock, so that no sample slips in
            // between them.
            if (data && m_SensorCommandDepth.load() <= 0) {
                FlushHeldSamples(data);
            }
        }
        SHOW_SENSOR_ERROR_TEXT("CallSensorCmdInPlace (__CLASS_FUNC__, abort, nullptr)");
    }
    return ZKSensor::InitBeforeSensorCommand(params, cmdIdx);
}

// Runs follow-up commands. The matcher list is read after a generic init, or after one of three
// detection profile commands if AUTO_SETUP_NIVORA is set, and then the configured command is sent,
// if there is one.
ERR_CODE SensorLPA::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                           double* completeTimeout)
{
    static const char* const kLocation = "SensorLPA::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), LpaBool(genericInit),
                     static_cast<void*>(completeTimeout), LpaTimeoutValue(completeTimeout), int(m_AutomaticMode));
    const bool profileChange =
        cmdIdx == cDeleteDetectionProfileList || cmdIdx == cDeleteDetectionProfile || cmdIdx == cSelectDetectionProfile;
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) && profileChange)) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_SensorMatcherList");
        XJStringA text;
        SHOW_SENSOR_ERROR(
            CallSensorCmdGetAnswerText(kLocation, params, "Get_SensorMatcherList", text, completeTimeout));
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    // Skipped after a warning and after an abort. The abort is sent from within
    // InitBeforeSensorCommand of another command, and a follow-up there would come between the
    // two.
    if (warning == 0 && cmdIdx != cAbortStreamSerial && !m_AutoAfterSensorCommand.IsEmpty()) {
        ParamExchange local;
        SHOW_SENSOR_ERROR(local.SetParameters(m_AutoAfterSensorCommand.c_str(), m_SensorErrorMsg, true));
        const SCmd_t after = FindSensorCmd(local, nullptr);
        SHOW_SENSOR_ERROR_TEXT("FindSensorCmd (localParamExchange)");
        // The follow-up is a sensor command too; without this comparison it would trigger itself
        // again.
        if (after != cmdIdx) {
            SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, completeTimeout));
        }
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

// Decides what a closed interface means. Closes of other interfaces go to the base class, expected
// ones are ignored, those under a block are noted, and those during an attempt are left to that
// attempt. What remains is a real loss of the data link, for which the reopen thread is started.
void SensorLPA::InterfaceClosed(HWInterface* source)
{
    HWInterface* data = m_NumHWDev >= 2 ? m_hwIf[1].load() : nullptr;
    if (!source || source != data) {
        ZKSensor::InterfaceClosed(source);
        return;
    }
    if (IsInterfaceCloseExpected(1)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_ReopenLock);
    if (m_ReopenBlocked.load()) {
        m_ClosedWhileBlocked = true;
        return;
    }
    if (m_ReopenPhase != kReopenNone) {
        // The running attempt replaces the connection: before its handshake
        // the close is the old connection's; during it the attempt fails,
        // or, once the sensor has answered, the attempt runs once more for
        // this new loss. No second thread: it would wait for this one (here
        // perhaps on the thread that reads its answer, or on that thread
        // itself). After a failed attempt the close is the end of what it
        // left.
        if (m_ReopenPhase == kReopenHandshake) {
            m_ReopenLost = true;
        }
        return;
    }
    if (m_ReopenThread) {
        // Its attempt is over; the thread is about to end.
        JoinReopenThread(*m_ReopenThread);
        m_ReopenThread.reset();
    }
    m_ReopenThread.reset(new XJThread());
    // Set before the start so that a further close finds an attempt running. The timer starts here
    // too, making the outage count from the loss and not from the thread's first step.
    m_ReopenPhase = kReopenReplacing;
    m_LinkDown.Restart();
    if (m_ReopenThread->Start(&SensorLPA::ReopenWebSocketThread, this, 0)) {
        m_ReopenThread->SetName("LPA ReopenWebsocket");
    } else {
        m_ReopenPhase = kReopenFailed;
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, "SensorLPA::InterfaceClosed", "Reopen thread not started");
        DataLinkLost(data, XJStringA("the reopen thread did not start"));
    }
}

// The static entry that XJThread calls with the sensor as its argument. It does nothing if the
// thread was told to stop before it got here, and reports stopping once the work is done.
void SensorLPA::ReopenWebSocketThread(void* sensor, volatile XJThreadState* state)
{
    if (!sensor || !state || state->load() != XJThread::kStateRunning) {
        return;
    }
    static_cast<SensorLPA*>(sensor)->ReopenWebSocket();
    state->exchange(XJThread::kStateStopping);
}

// Repeats the attempt as long as the new connection is lost right after its handshake. Success
// leads to TellOutage, failure to DataLinkLost; both are called after m_ReopenLock is released.
void SensorLPA::ReopenWebSocket()
{
    static const char* const kLocation = "SensorLPA::ReopenWebSocket";
    LogSensorMessage(SENSORLOG_LOW, XJLOG_NOTICE, kLocation, "Websocket closed unexpected, reopen it automatically");
    HWInterface* data = m_NumHWDev >= 2 ? m_hwIf[1].load() : nullptr;
    for (;;) {
        XJStringA failure("no data interface");
        // Without a data interface ReconnectWebSocket is not called, and the failure text keeps
        // its initial value.
        const bool connected = data && ReconnectWebSocket(*data, failure);
        bool lostAgain = false;
        double downMs = 0.0;
        {
            std::lock_guard<std::mutex> lock(m_ReopenLock);
            // Ended by a close, which frees the interface, or by a new data
            // socket, which replaces the link and tells the outage: nothing
            // to tell, and the phase tells them how far this attempt came.
            // Seen under the lock that sets the block, so that either this
            // attempt or its ender reports.
            if (m_ReopenBlocked.load()) {
                return;
            }
            // The new connection answered the handshake and closed: a loss
            // of its own, after this one's end.
            lostAgain = connected && m_ReopenLost;
            m_ReopenLost = false;
            // Read before the restart below, so that an immediate second loss is timed as an
            // outage of its own.
            downMs = m_LinkDown.GetTimeDiff();
            if (lostAgain) {
                m_ReopenPhase = kReopenReplacing;
                m_LinkDown.Restart();
            } else {
                m_ReopenPhase = connected ? kReopenNone : kReopenFailed;
            }
        }
        if (!connected) {
            DataLinkLost(data, failure);
            return;
        }
        TellOutage(downMs);
        if (!lostAgain) {
            return;
        }
        LogSensorMessage(SENSORLOG_LOW, XJLOG_NOTICE, kLocation, "Websocket closed again at once, reopen it again");
    }
}

void SensorLPA::TellOutage(double downMs, bool byCommand)
{
    // What the sensor sent while the link was down never came: told by the
    // next data call, once, as the core tells its losses (a GetError or a
    // command in between would take or drop an asynchronous warning). No
    // sample counter tells how many. An outage that call has not told yet
    // joins this one.
    XJAutoLock lock(m_IfLock);
    // The counters add up until TakeUncountedLoss reads them; m_ReplacedOutagesUntold counts the
    // share ended by a new data socket and so never exceeds m_OutagesUntold through this method.
    ++m_OutagesUntold;
    m_OutageMsUntold += downMs;
    if (byCommand) {
        ++m_ReplacedOutagesUntold;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_NOTICE,
                     byCommand ? "SensorLPA::OpenDataSocket" : "SensorLPA::ReopenWebSocket",
                     "Data link was down for %.0f ms %s, outages untold: %d", downMs,
                     byCommand ? kReplacedMark : kOutageMark, int(m_OutagesUntold));
}

// Builds one message for the outages since the last call and clears the counters, so an outage is
// told once. Two outages of 300 and 200 ms give "down 2 times, for 500 ms in all". Without an
// outage the text is empty.
XJStringA SensorLPA::TakeUncountedLoss()
{
    XJAutoLock lock(m_IfLock);
    XJStringA text;
    // The phrase depends on how the outages ended: none by a new data socket, all of them, or a
    // mixture. With two outages and one replacement the mixed phrase is used.
    const char* mark = m_ReplacedOutagesUntold == 0                 ? kOutageMark
                       : m_ReplacedOutagesUntold == m_OutagesUntold ? kReplacedMark
                                                                    : kMixedMark;
    if (m_OutagesUntold == 1) {
        text.Format("Data link was down for %.0f ms %s: the samples sent meanwhile are lost.", m_OutageMsUntold, mark);
    } else if (m_OutagesUntold > 1) {
        text.Format("Data link was down %d times, for %.0f ms in all, %s: the samples sent meanwhile are lost.",
                    int(m_OutagesUntold), m_OutageMsUntold, mark);
    }
    m_OutagesUntold = 0;
    m_OutageMsUntold = 0.0;
    m_ReplacedOutagesUntold = 0;
    return text;
}

// Reports the link as lost for good. It stays silent while reopening is blocked, since the caller
// of EndReopen takes over, and when a loss is already on record, so the first reason is kept.
void SensorLPA::DataLinkLost(HWInterface* data, const XJStringA& reason)
{
    if (m_ReopenBlocked.load() || m_LostConnectionText.load()) {
        return;
    }
    // Formatted into a member because LinkLost gets a plain character pointer; a local string
    // would be gone on return.
    m_ReopenFailureText.Format("Data hardware interface was closed unexpected and could not be reopened (%s)! Call "
                               "CloseSensor before reopening the connection.",
                               reason.c_str());
    LinkLost(data, m_ReopenFailureText.c_str());
}

// Makes one attempt in order: close the old link, connect again with the same parameters, clear
// the client's remains and repeat the handshake. On failure it returns false with the reason in
// failure. The block is tested between the steps, so that EndReopen need not wait for the whole
// attempt.
bool SensorLPA::ReconnectWebSocket(HWInterface& data, XJStringA& failure)
{
    // The caller's data calls go on meanwhile: the errors of these steps
    // are this attempt's answer and reason, not theirs to clear.
    struct HeldByReopen {
        explicit HeldByReopen(HWInterface& hw) : m_Hw(hw) { m_Hw.SetHeldByReopen(true); }
        ~HeldByReopen() { m_Hw.SetHeldByReopen(false); }
        HWInterface& m_Hw;
    } held(data);
    // Its own close is no loss of the connection.
    SetInterfaceCloseExpected(1, true);
    data.Close();
    int opened = -1;
    if (!m_ReopenBlocked.load()) {
        ParamExchange keep;
        keep.SetParameter("CP_KeepRecentParameters", int32_t(1), true);
        opened = data.OpenInterface(keep);
        if (opened == 0) {
            std::lock_guard<std::mutex> lock(m_ReopenLock);
            // The phase changes before the close is unexpected again. From then on InterfaceClosed
            // meets kReopenHandshake and records a loss, instead of taking it for the old
            // connection's end.
            m_ReopenPhase = kReopenHandshake;
        }
    }
    SetInterfaceCloseExpected(1, false);
    if (opened != 0 || m_ReopenBlocked.load()) {
        failure = TakeReopenFailure(data);
        return false;
    }
    {
        // The data path and a clear of the data look at it under this lock.
        XJAutoLock lock(data.m_BufferWriteLock);
        // The client can be absent, as InitAfterOpen creates it just for the WebSocket protocol.
        // The buffer is cleared because a partial frame of the old connection would spoil the
        // reading of the new one.
        if (!m_WebSocket) {
            m_WebSocket.reset(new WebSocketClient(&data));
        }
        m_WebSocket->ClearReceiveBuffer();
    }
    const XJStringA target = m_RemoteAddr + kWebSocketPath;
    // Samples of the lost connection that the application has not taken yet
    // stay in front of the new ones.
    if (m_WebSocket->Open(target.c_str(), nullptr, true) != 0) {
        failure = TakeReopenFailure(data);
        return false;
    }
    // Samples that came with the answer need no further block to come out.
    // Under the socket thread's locks, in its order, so that its reads and
    // replies wait. The replies to them go once the buffer-write lock is
    // left: one that meets a reset reads the rest of the link (under the
    // read lock, which comes first) and stores it behind them.
    HWTCPIP* network = dynamic_cast<HWTCPIP*>(&data);
    // A data interface that is no HWTCPIP has no read lock, so the lock object gets null.
    XJAutoLock readLock(network ? &network->GetReadLock() : nullptr);
    WebSocketClient::Replies replies;
    {
        XJAutoLock lock(data.m_BufferWriteLock);
        // Null and 0 mean that no new bytes are handed in; the call works on what the client
        // already holds from the handshake.
        MoveWebSocketDataToRingbuffer(nullptr, 0, &data, m_TimestampHelper.m_LastReceiveTime.load(), &replies);
    }
    m_WebSocket->SendReplies(replies);
    return true;
}

// Takes the interface's error and shortens it to the bare reason. From "-5 (NAME): no answer" it
// finds "): " at 8 and keeps the text from 11, "no answer". An empty result is replaced by a
// general phrase, so the reason is never blank.
XJStringA SensorLPA::TakeReopenFailure(HWInterface& data)
{
    // Its own holder: the caller's thread works with the sensor's error
    // meanwhile.
    ErrorMsg error;
    data.TakeHWError(error);
    XJStringA text = error.GetText();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorLPA::ReopenWebSocket", "Reopening failed: %s",
                     text.c_str());
    // The first line, without its "<code> (<name>): " in front: the loss
    // has its own code.
    const int lineEnd = text.Find("\r\n");
    if (lineEnd >= 0) {
        text = text.Left(lineEnd);
    }
    const int codeEnd = text.Find("): ");
    // The first character must be a minus or a digit, so a message that merely contains "): " is
    // not cut.
    if (codeEnd >= 0 && text.GetLength() > 0 &&
        (text.GetAt(0) == '-' || (text.GetAt(0) >= '0' && text.GetAt(0) <= '9'))) {
        text = text.Mid(codeEnd + 3);
    }
    return text.IsEmpty() ? XJStringA("reopening failed") : text;
}

// ---------------------------------------------------------------------------
// Frames.

int32 SensorLPA::BytesPerFrameFromSensor()
{
    // The fixed length holds for the binary stream over serial or UDP; a WebSocket link gives 0.
    return IsBinaryStreamActive() ? 30 : 0;
}

int32 SensorLPA::BytesPerFrameInRingBuffer()
{
    // Eight bytes per value and eight more per frame: with 5 values a frame takes 8 * 5 + 8 = 48
    // bytes.
    return 8 * ValsPerFrameInRingBuffer() + 8;
}

// Moves position forward to the first run of eight 0xFF bytes and returns true there. Without one
// it stops where fewer than eight bytes remain: with count 20 and position 0 it ends at 13. The
// seven bytes left may be the beginning of a marker, so a later search with more data has to start
// from there.
bool SensorLPA::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    if (!data) {
        return false;
    }
    while (count - position >= 8) {
        bool marker = true;
        for (int32 i = 0; i < 8; ++i) {
            if (data[position + i] != 0xFF) {
                marker = false;
                break;
            }
        }
        if (marker) {
            return true;
        }
        ++position;
    }
    return false;
}

// Drops unread data in two stages: the sensor's own buffers under the buffer-write lock, so the
// receiving side cannot add to them halfway, and then the interface's buffers through the base
// class after that lock is released.
ERR_CODE SensorLPA::ClearDataHWDevBuffers(bool clearHWDevice)
{
    HWInterface* data = DataHWDev();
    {
        XJAutoLock lock(data ? &data->m_BufferWriteLock : nullptr);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::ClearDataHWDevBuffers",
                         "Remove whole m_DataBuf (%d bytes)", m_DataBuf.GetLength());
        m_DataBuf.Empty(true);
        m_DataBufStart = 0;
        // The scan state refers to positions in m_DataBuf and would point at bytes that no longer
        // exist.
        ResetJsonScan();
        m_SampleBatch.clear();
        // Samples a command holds are unread data too.
        DropHeldSamples();
    }
    // The WebSocket's bytes still in the socket are read on: dropping them
    // would cut a frame, and the rest of the connection would read as a
    // protocol error.
    const bool webSocket = LocalInterfaceType() == 2 && m_WebSocket && m_WebSocket->TakesReceivedData();
    return ZKSensor::ClearDataHWDevBuffers(clearHWDevice && !webSocket);
}

ERR_CODE SensorLPA::CheckDataConvPossible()
{
    // A command that ended before its exchange (its build failed, say)
    // leaves what it held to the next data call.
    if (m_HaveHeldSamples.load() && m_SensorCommandDepth.load() <= 0 && !m_SerialAnswerPending.load()) {
        HWInterface* data = DataHWDev();
        if (data) {
            XJAutoLock lock(data->m_BufferWriteLock);
            if (m_SensorCommandDepth.load() <= 0 && !m_SerialAnswerPending.load()) {
                m_KeepHeldSamples.store(false);
                FlushHeldSamples(data);
            }
        }
    }
    return ZKSensor::CheckDataConvPossible();
}
