// Opening an ASCII sensor: the data socket of TCP/IP sensors and its IP
// transfer mode, detection and the finder's browse steps, the refresh after
// commands, the automatic set-up, the data-output interface and its
// switching commands, and the sync- and trigger-mode queries.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include <initializer_list>

namespace {

// Plain membership test by equality. A type code that is in none of a caller's lists falls through
// to that caller's default, usually the ZKSensor version of the method, so a new sensor type has
// to be entered in each list that concerns it.
bool VqoTypeIn(int32 type, std::initializer_list<int32> types)
{
    for (int32 t : types) {
        if (t == type) {
            return true;
        }
    }
    return false;
}

// The command forms of the data-output switch by type code.
enum VqoOutputGroup { kVqoNone = 0, kVqoG1, kVqoG2, kVqoG3, kVqoG4 };

// The four lists share no code, so the order of the tests does not matter. kVqoG1 types take one
// interface number in Set_DataOutInterface; all others, kVqoNone included, take one flag per
// output in Update_DataOutInterface. Type 61 gives kVqoG1, type 32 gives kVqoNone.
VqoOutputGroup VqoGroupOf(int32 type)
{
    if (VqoTypeIn(type, {26, 29, 30, 35, 37, 38, 39, 41, 42, 44, 48, 56, 60, 61, 68, 72})) {
        return kVqoG1;
    }
    if (VqoTypeIn(type, {46, 47, 55, 59, 62, 63, 70, 73})) {
        return kVqoG2;
    }
    if (VqoTypeIn(type, {51, 58, 71})) {
        return kVqoG3;
    }
    if (VqoTypeIn(type, {64, 65, 66, 67})) {
        return kVqoG4;
    }
    return kVqoNone;
}

// Collects the answers of several commands under one parameter, one after the other with a line
// break between them. An empty text is skipped so that it leaves neither an empty parameter nor a
// blank line.
void VqoAppendAnswers(ParamExchange& params, const char* name, const XJStringA& text)
{
    if (text.IsEmpty()) {
        return;
    }
    params.AppendParameter(name, text, "\r\n");
}

// Hands on just the error number and error text of an inner command, for callers whose result must
// not pick up the other entries of that command's answer. An entry that is absent in from leaves
// to as it was.
void VqoCopyErrorParams(ParamExchange& to, const ParamExchange& from)
{
    for (const char* name : {"SA_ErrorNumber", "SA_ErrorText"}) {
        if (const ParamExchange::Entry* e = from.FindParameter(name)) {
            to.SetParameterEntry(*e, true);
        }
    }
}

// For the log lines only: a null timeout is shown as -1.
double VqoTimeoutValue(const double* t)
{
    return t ? *t : -1.0;
}

}  // namespace

int32 SensorVQ::NumHWDev()
{
    return m_NumHWDev;
}

// With two connections, index 0 carries the commands and index 1 the data; with one, index 0
// serves both. The slot may hold null, which is why the callers test the pointer before they use
// it.
HWInterface* SensorVQ::DataHWDev()
{
    return m_hwIf[m_NumHWDev >= 2 ? 1 : 0].load();
}

HWInterface* SensorVQ::DataHWDevForParams()
{
    return DataHWDev();
}

ERR_CODE SensorVQ::Open(ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::Open";
    // Comes before the resets below: a second Open on an open sensor must fail without wiping the
    // state of the running connection.
    if (m_SensorOpen.load()) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "");
    }
    m_PacketCounter.store(0);
    m_ValsPerFrameFromSensor.store(0);
    m_ResamplingCount.store(0);
    m_ResamplingDevice.store(0);
    for (double& v : m_LastValue) {
        v = -1.0;
    }
    // -1 stands for "not known yet" in these modes, as opposed to 0 for "off". IsSyncModeActive
    // and IsTriggerModeActive ask the sensor while they find -1, so a value kept from an earlier
    // connection would be reported for the new one.
    m_DataOutInterface.store(-1);
    m_TriggerOutput.store(-1);
    m_MeasureMode.store(-1);
    m_SyncMode.store(-1);
    m_TriggerMode.store(-1);
    m_ShutterMode.store(-1);
    m_EthernetMode.store(0);
    m_InVideoFrame.store(false);
    m_BootloaderActive.store(false);
    m_LatePromptPossible.store(false);
    m_FirmwareVersion.Empty();
    m_VideoSignalText.Empty();
    m_DataBuf.Empty();
    m_DataBufHead = 0;
    ReleaseProxyServer();
    XJStringA interfaceName;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_Interface", interfaceName, m_SensorErrorMsg, true));
    // Must be set before the base opens: DataHWDev and InitAtOpen choose the connection by this
    // count. "TCP/IP" gives 2, one socket for commands and one for data; every other interface
    // name gives 1.
    m_NumHWDev = interfaceName == "TCP/IP" ? 2 : 1;
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_NumHWDev= %d", int(m_NumHWDev));
    // The base does the actual opening, after the members above have been brought to their start
    // values.
    return ZKSensor::Open(params);
}

// Waits on the command connection for the prompt and discards everything up to its end. The result
// tells whether time is left in the timeout, not whether the prompt came. Without a caller's
// timeout a local one of 100 is used.
bool SensorVQ::WaitForPrompt(double* timeout)
{
    double local = 100.0;
    double* t = timeout ? timeout : &local;
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return false;
    }
    int offset = 0;
    const XJBinaryBuffer prompt("\r\n->", 4);
    if (cmd->WaitForData(prompt, t, &offset, false, false, false) == 0) {
        int read = 0;
        double none = 0.0;
        // The offset is where the prompt begins, so adding its four characters removes it as well:
        // a prompt found at offset 20 means 24 bytes are read, into no buffer. Left in place,
        // these bytes would stand in front of the next command's answer.
        cmd->ReadData(nullptr, offset + 4, &read, &none, false);
    } else {
        // The prompt may still arrive after this wait has ended; the flag keeps that in mind for
        // later reading.
        m_LatePromptPossible.store(true);
    }
    return *t > 0.0;
}

// Asks the sensor how it sends its data. modeOut and portOut are both optional and are written
// only when the answer could be read completely. On a failed command params receives just the two
// error entries; the rest of the answer stays in outer and local.
ERR_CODE SensorVQ::GetIPDataTransferMode(ParamExchange& params, int32* modeOut, int32* portOut, XJStringA* allAnswers,
                                         double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::GetIPDataTransferMode";
    ParamExchange outer;
    ParamExchange local{XJStringA("Get_IPDataTransferMode")};
    XJStringA text;
    const ERR_CODE r = CallSensorCmdToText(kLocation, outer, local, text, specialTimeout);
    if (r != ERR_NOERROR) {
        VqoCopyErrorParams(params, outer);
        return r;
    }
    // Appended before the answer is parsed, so the collected text also shows an answer whose
    // values are then rejected.
    if (allAnswers) {
        AppendLine(*allAnswers, text);
    }
    int32 mode = 0;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_Protocol", mode, 0, 3, m_SensorErrorMsg, true));
    int32 port = 0;
    // Mode 3 means that no data are transferred, so an answer with it need not name a port; the
    // port is then reported as 0. For modes 0 to 2 a missing port is an error.
    if (mode != 3) {
        SHOW_SENSOR_ERROR(local.ExtractParameter("SA_Port", port, m_SensorErrorMsg, true));
    }
    if (modeOut) {
        *modeOut = mode;
    }
    if (portOut) {
        *portOut = port;
    }
    return VerifyNoSensorError();
}

// Counterpart of GetIPDataTransferMode: protocol and port are sent together, and the sensor's
// answer goes into answers and, if given, is added to allAnswers.
ERR_CODE SensorVQ::SetIPDataTransferMode(ParamExchange& answers, int32 protocol, int32 port, XJStringA* allAnswers,
                                         double* specialTimeout)
{
    ParamExchange local{XJStringA("Set_IPDataTransferMode")};
    local.SetParameter("SP_Protocol", protocol, true);
    local.SetParameter("SP_Port", port, true);
    return RunServiceCommand("SensorVQ::SetIPDataTransferMode", local, &answers, allAnswers, specialTimeout);
}

// For a TCP/IP sensor whose data socket is not open yet, this settles data protocol and port and
// writes them to params before the base continues with them. All other connections go to the base
// directly. The caller's timeout is one budget for all steps, so time spent here is subtracted
// from it.
ERR_CODE SensorVQ::InitAtOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::InitAtOpen";
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = m_NumHWDev >= 2 ? m_hwIf[1].load() : nullptr;
    const bool cmdOpen = cmd && cmd->IsOpen();
    const bool dataExistNotOpen = data && !data->IsOpen();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms], RemoteInterfaceType()= %d, cmdIFOpen= %s, "
                     "dataIFExistNotOpen= %s, m_AutomaticMode= %d",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout), VqoTimeoutValue(specialTimeout),
                     int(RemoteInterfaceType()), BoolToText(cmdOpen), BoolToText(dataExistNotOpen),
                     int(m_AutomaticMode));
    // All three conditions are needed: a sensor on TCP/IP, a command socket that can already be
    // asked, and a data socket that exists but is still closed. If the data socket is open, there
    // is nothing left to settle.
    const bool tcpCase = RemoteInterfaceType() == 2 && cmdOpen && dataExistNotOpen;
    if (tcpCase) {
        // The wait works on a copy and the measured time is subtracted from the budget afterwards.
        // With a budget of 3000 ms and a prompt after 40 ms, 2960 ms remain for the commands that
        // follow.
        double wait = specialTimeout ? *specialTimeout : 100.0;
        XJExactTimeDiff started;
        WaitForPrompt(&wait);
        if (specialTimeout) {
            *specialTimeout -= started.GetTimeDiff();
            // Only a caller's budget can run out here. Without one, a prompt that does not come is
            // tolerated and the opening goes on.
            if (*specialTimeout <= 0.0) {
                return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "WaitForPrompt");
            }
        }
    }
    // On a single serial connection an empty command is sent before the first real one.
    if (cmdOpen && RemoteInterfaceType() == 1 && m_NumHWDev == 1) {
        double t = specialTimeout ? *specialTimeout : 100.0;
        if (!specialTimeout && SensorType() == 61) {
            // Without a caller's timeout, type 61 gets a wait that depends on the line speed: 9600
            // baud gives 1500 ms, 115200 baud gives 500 ms. The other types keep 100 ms.
            t = cmd->GetBaudrate() > 9999 ? 500.0 : 1500.0;
        }
        XJExactTimeDiff started;
        EmptyCommand(&t);
        if (specialTimeout) {
            *specialTimeout -= started.GetTimeDiff();
        }
    }
    if (!tcpCase) {
        return ZKSensor::InitAtOpen(params, specialTimeout);
    }

    int32 mode = -1;
    int32 port = 0;
    XJStringA answers;
    // A sensor without IP data transfer (industrial Ethernet) answers the
    // boot-mode query instead; its data travel elsewhere.
    auto bootModeFallback = [&](ERR_CODE kept, bool& industrial) -> ERR_CODE {
        // GetBootMode reports through the same error member, so the first error is moved aside. If
        // the boot mode cannot be read either, it is moved back and its code returned, and the
        // caller sees the original failure instead of that of the second query. If the query
        // succeeds, the first error is dropped.
        ErrorMsg saved;
        saved.Move(m_SensorErrorMsg);
        int32 bootMode = -1;
        const ERR_CODE b = GetBootMode(nullptr, &bootMode, &answers, specialTimeout);
        // A command that succeeds without delivering a boot mode leaves -1 and counts as a failure
        // too.
        if (b != ERR_NOERROR || bootMode == -1) {
            m_SensorErrorMsg.Clear();
            m_SensorErrorMsg.Move(saved);
            return kept;
        }
        industrial = true;
        return ERR_NOERROR;
    };
    // With the sensor set-up bit the sensor is asked first and, if needed, changed, whatever
    // protocol the caller passed. Type 32 is left out of this step.
    if ((m_AutomaticMode & AUTO_SETUP_SENSOR) && SensorType() != 32) {
        const ERR_CODE r = GetIPDataTransferMode(params, &mode, &port, &answers, specialTimeout);
        // Only these two codes suggest a sensor that does not have the command. Every other error,
        // such as a timeout, is returned below without the boot-mode query.
        if (r == ERR_UNKNOWN_SENSOR_COMMAND || r == ERR_SENSOR_ANSWER_ERROR) {
            bool industrial = false;
            const ERR_CODE f = bootModeFallback(r, industrial);
            if (f != ERR_NOERROR) {
                return f;
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                             "Connecting to an industrial ethernet sensor, do not open data port");
            // Protocol 0 with port 0 tells the base that there is no data port to connect to. The
            // caller's own protocol and port are overwritten, since such a sensor would not serve
            // them.
            params.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
            params.SetParameter("IP_DataPort", int32_t(0), true);
            VqoAppendAnswers(params, "SA_AutomaticSetupSensor", answers);
            return ZKSensor::InitAtOpen(params, specialTimeout);
        }
        if (r != ERR_NOERROR) {
            return r;
        }
        // The sensor has its data transfer switched off, so it is switched on with protocol 0 on
        // port 1024. The locals are set to the same values, because the resolution further down
        // reads them instead of asking the sensor again.
        if (mode == 3) {
            mode = 0;
            port = 1024;
            ParamExchange scratch;
            const ERR_CODE s = SetIPDataTransferMode(scratch, 0, 1024, &answers, specialTimeout);
            if (s != ERR_NOERROR) {
                return s;
            }
        }
        VqoAppendAnswers(params, "SA_AutomaticSetupSensor", answers);
    }

    // The caller's wishes: protocol 3 means no data connection, -1 or a missing entry means take
    // what the sensor uses, and 0 to 2 are used as given together with IP_DataPort.
    int32 dataPort = 1024;
    int32 protocol = -1;
    SHOW_SENSOR_ERROR(dataPort = params.ExtractParameterInt("IP_DataPort", 1024, 0, 65535, m_SensorErrorMsg));
    SHOW_SENSOR_ERROR(protocol = params.ExtractParameterInt("IP_RemoteDataProtocol", -1, -1, 3, m_SensorErrorMsg));
    // Brought to the same pair, protocol 0 and port 0, as for an industrial Ethernet sensor, so
    // that the base has one form for "no data port".
    if (protocol == 3) {
        protocol = 0;
        dataPort = 0;
    } else if (protocol == -1) {
        // -1 means that the automatic step above was not run; otherwise mode and port are already
        // known and the sensor is not asked twice.
        if (mode == -1) {
            answers.Empty();
            const ERR_CODE r = GetIPDataTransferMode(params, &mode, &port, &answers, specialTimeout);
            if (r == ERR_UNKNOWN_SENSOR_COMMAND || r == ERR_SENSOR_ANSWER_ERROR) {
                bool industrial = false;
                const ERR_CODE f = bootModeFallback(r, industrial);
                if (f != ERR_NOERROR) {
                    return f;
                }
                // The industrial Ethernet case again. Mode 0 and port 0 pass through the switch
                // below and end as protocol 0 without a data port.
                mode = 0;
                port = 0;
            } else if (r != ERR_NOERROR) {
                return r;
            }
        }
        // When the sensor decides the protocol it also decides the port. With IP_DataPort at 1024
        // and a sensor reporting mode 1 and port 5000, the data socket is set up for protocol 1 on
        // port 5000.
        dataPort = port;
        switch (mode) {
        case 0:
        case 1:
        case 2:
            protocol = mode;
            break;
        // Reached only when the automatic step did not run, since that step turns mode 3 into mode
        // 0. Without permission to change the sensor, opening has to fail here.
        case 3:
            return m_SensorErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation,
                                             "Data interface not available, IP transfer mode is set to none at sensor");
        default:
            return VerifyNoSensorError();
        }
    }
    // Written back in any case, so params shows the caller which protocol and port were used, also
    // when they came from the sensor.
    params.SetParameter("IP_RemoteDataProtocol", protocol, true);
    params.SetParameter("IP_DataPort", dataPort, true);
    return ZKSensor::InitAtOpen(params, specialTimeout);
}

// Brings the driver's picture of the sensor up to date after a command that may have changed more
// than its own parameters. genericInit asks for the full reading regardless of the automatic mode;
// otherwise the AUTO_SETUP_NIVORA bit decides. The base is called at the end unless the reading
// fails.
ERR_CODE SensorVQ::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                          double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), VqoTimeoutValue(specialTimeout), int(m_AutomaticMode));
    bool allParameters = genericInit;
    bool outputInfo = false;
    if (m_AutomaticMode & AUTO_SETUP_NIVORA) {
        const int32 local = LocalInterfaceType();
        if (cmdIdx == kResetBoot && (local == 1 || local == 4)) {
            // These commands replace whole sets of parameters at once, so no single answer tells
            // what has changed. An answer with a warning is treated the same way.
            allParameters = true;
        } else if (cmdIdx == kLoadParameters || cmdIdx == kSetDefault || cmdIdx == kLoadMeasureParameters ||
                   errNumber == ERR_SENSOR_ANSWER_WARNING) {
            allParameters = true;
        }
        // Switching the interface changes only which output selection applies, so reading that
        // selection is enough. If allParameters is set as well, the full reading takes its place.
        outputInfo = cmdIdx == kSetDataOutInterface;
    }
    if (SensorType() != 32 && (allParameters || outputInfo)) {
        XJStringA answers;
        ERR_CODE r = ERR_NOERROR;
        if (allParameters) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Call sensor command Get_AllParameters (SP_Additional= 1)");
            r = GetAllParameters(&params, 1, &answers, specialTimeout);
        } else {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command GetOutInfoActualIf");
            r = GetOutInfoActualIf(params, &answers, specialTimeout);
        }
        if (r != ERR_NOERROR) {
            return r;
        }
        VqoAppendAnswers(params, "SA_AutomaticSetupNivora", answers);
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

// Does nothing here. GetOutInfoActualIf calls it, under the write lock of the data connection,
// when there is no output selection to read.
void SensorVQ::ClearOutputInfo() {}

// Reads the output selection of the interface in m_DataOutInterface: 1 is RS-422, 2 Ethernet, 5
// USB. The member must already be current, because it alone picks the command.
ERR_CODE SensorVQ::GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::GetOutInfoActualIf";
    const char* command = nullptr;
    const int32 output = m_DataOutInterface.load();
    switch (output) {
    case 1:
        // Type 61 has a single selection command without an interface in its name.
        command = SensorType() == 61 ? "Get_OutputInfo" : "Get_OutputInfo_RS422";
        break;
    case 2:
        command = "Get_OutputInfo_ETH";
        break;
    case 5: {
        // Only the types whose table row has it read a USB output selection.
        ParamExchange probe{XJStringA("Get_OutputInfo_USB")};
        if (FindSensorCmd(probe, nullptr) != 0) {
            command = "Get_OutputInfo_USB";
        }
        break;
    }
    default:
        break;
    }
    // Output off, unknown, or an interface without a selection command. The stored selection is
    // cleared instead, so that none from an earlier interface remains in use.
    if (!command) {
        {
            // The inner block ends the lock before the error check that follows.
            HWInterface* data = DataHWDev();
            XJAutoLock lock(data ? &data->m_BufferWriteLock : nullptr);
            ClearOutputInfo();
        }
        return VerifyNoSensorError();
    }
    ParamExchange local{XJStringA(command)};
    const ERR_CODE r = RunServiceCommand(kLocation, local, &params, allAnswers, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    const XJStringA async = m_SensorErrorMsgAsync.GetText();
    // Reading the selection can itself raise the warning that the output has changed. As the new
    // selection has just been taken over, the warning is out of date and is cleared. Find returns
    // a position, so 0 is a hit too.
    if (async.Find("-26 (ERR_WARNING): ZKSensor::OutputChanged") >= 0) {
        ClearUnreadErrors(kLocation, "after Get_OutputInfo...", true);
    }
    return VerifyNoSensorError();
}

// Identifies the connected sensor by its Get_Info answer. The name found there is checked against
// this class, and HandleDetectedDevice decides what a match or a similar sensor means.
ERR_CODE SensorVQ::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::DetectSensor";
    if (RemoteInterfaceType() == 1) {
        double t = specialTimeout ? *specialTimeout : 100.0;
        if (!specialTimeout && SensorType() == 61) {
            HWInterface* cmd = CmdHWDev();
            // The same waits as in InitAtOpen: for type 61 without a caller's timeout, 500 ms
            // above 9999 baud, else 1500 ms. A missing command connection counts as slow.
            t = cmd && cmd->GetBaudrate() > 9999 ? 500.0 : 1500.0;
        }
        EmptyCommand(&t);
    }
    ParamExchange local{XJStringA("Get_Info")};
    const ERR_CODE r = CallSensorCmd(kLocation, params, local, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    // Has to come before the next extraction, which reads SA_Sensor from params and not from
    // local. The caller also gets the other details of the answer this way.
    params.CopyParameters(local, true);
    XJStringA name;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Sensor", name, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

// Returns 0 when the search request went out and 40 when there is no browser or the sending
// failed. Errors left in the browser are cleared only on success, so after a failure they can
// still be read.
int32 SensorVQ::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    if (browser && browser->SendUPnPRequest() == ERR_NOERROR) {
        browser->m_BrowserErrorMsg.Clear();
        return 0;
    }
    return 40;
}

// One step of the network search: takes in the answers that have arrived, then opens each newly
// completed entry for a moment to fill in its details and closes it again. results is kept by the
// caller between steps, so entries must be marked once handled.
ERR_CODE SensorVQ::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    static const char* const kLocation = "SensorVQ::BrowseSensor";
    if (!browser) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "No network browser given");
    }
    // At this step the request is sent once more, for sensors that did not answer the first one. A
    // failure to send is not treated as an error.
    if (step == 10) {
        ParamExchange none;
        StartBrowseSensor(none, browser);
    }
    if (browser->ProcessAnswer(results, 50.0) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser->m_BrowserErrorMsg);
    }
    for (ParamExchange& entry : results) {
        // Missing entries are normal here: their errors go into this object and the flags keep
        // their default of false.
        ErrorMsgNoError ignored;
        bool completed = false;
        bool opened = false;
        bool similar = false;
        entry.ExtractParameter("SA_SearchCompleted", completed, ignored, false);
        entry.ExtractParameter("CA_AlreadyOpenend", opened, ignored, false);
        entry.ExtractParameter("IP_SimilarSensor", similar, ignored, false);
        // Skipped are entries still waiting for part of their answer, those already handled or in
        // use, and those that are only similar to this sensor type.
        if (!completed || opened || similar) {
            continue;
        }
        // Set before the attempt, so that a sensor which cannot be opened is not tried again at
        // every later step.
        entry.SetParameter("CA_AlreadyOpenend", int32_t(1), true);
        XJStringA address;
        SHOW_SENSOR_ERROR(entry.ExtractParameter("IP_RemoteAddr", address, m_SensorErrorMsg, true));
        ParamExchange open;
        open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        // An explicit protocol and port 0, together with automatic mode 0, make InitAtOpen neither
        // ask for nor change the sensor's transfer mode. The search only needs the command
        // connection.
        open.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
        open.SetParameter("IP_DataPort", int32_t(0), true);
        open.SetParameter("IP_RemoteAddr", address, true);
        open.SetParameter("IP_AutomaticMode", int32_t(0), true);
        open.SetParameter("CP_CallFromSensorFinder", int32_t(1), true);
        // The information the entry is filled from.
        open.SetParameter("CP_LogSensorInformation", int32_t(1), true);
        // One unreachable sensor must not end the search. It stays in the results marked as not
        // accessible, and its error is cleared so that the next entry starts without one.
        if (Open(open) != ERR_NOERROR) {
            entry.SetParameter("SA_SensorAccessible", int32_t(0), true);
            m_SensorErrorMsg.Clear();
            continue;
        }
        open.RemoveParameter("CP_CallFromSensorFinder");
        bool accessible = false;
        entry.ExtractParameter("SA_SensorAccessible", accessible, ignored, false);
        if (!accessible) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_NOTICE, kLocation,
                             "Sensor successfully opened although SA_SensorAccessible is false, change it to true");
            entry.SetParameter("SA_SensorAccessible", int32_t(1), true);
        }
        XJStringA information;
        open.ExtractParameter("SA_SensorInformation", information, ignored, false);
        CopySensorInformation(information, entry);
        ParamExchange drv{XJStringA("Get_DrvSetting")};
        ParamExchange outer;
        ERR_CODE r = CallSensorCmd(kLocation, outer, drv, nullptr);
        if (r == ERR_NOERROR) {
            for (int i = 0; i < drv.GetParameterCount(); ++i) {
                const ParamExchange::Entry& e = drv.GetParameterAt(i);
                // S_Command names the query itself and says nothing about the sensor, so it is
                // kept out of the entry.
                if (e.m_Name != "S_Command") {
                    entry.SetParameterEntry(e, false);
                }
            }
        }
        // Close runs even if the query failed. Otherwise the next entry's Open would be refused
        // with ERR_ALREADY_OPEN. If both fail, the error code of the query is the one returned.
        const ERR_CODE closed = Close();
        if (r == ERR_NOERROR) {
            r = closed;
        }
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return VerifyNoSensorError();
}

void SensorVQ::CopySensorInformation(const XJStringA& information, ParamExchange& entry)
{
    // What the device tells about itself is parsed apart: only its SA_
    // entries reach the result, so a device cannot add open parameters.
    ParamExchange scratch;
    ErrorMsgNoError parseErrors;
    scratch.SetParameters(information.c_str(), parseErrors, true);
    for (int i = 0; i < scratch.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = scratch.GetParameterAt(i);
        // An entry SA_Sensor is taken over, an entry IP_RemoteAddr is dropped.
        if (e.m_Name.Left(3) == "SA_") {
            entry.SetParameterEntry(e, true);
        }
    }
}

// Works without an open sensor: a browser made for this one call sends the new settings, given all
// local IPv4 addresses of the computer.
ERR_CODE SensorVQ::SetIPConfig(ParamExchange& params)
{
    std::vector<XJStringA> localIPAddresses;
    UDPSensorBrowser::CollectLocalIPv4Addresses(localIPAddresses, nullptr);
    UDPSensorBrowser browser(*m_SensorLogs);
    if (browser.SendUPnPIPConfig(localIPAddresses, params) != ERR_NOERROR) {
        // The browser ends with this method, so its error has to be moved into the sensor's own
        // message first.
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}

// Carries out the steps chosen by the bits of mode in a fixed order: base, reading the parameters,
// data output, video signal, website. Later steps build on earlier ones, and the first error that
// cannot be worked around ends the set-up.
ERR_CODE SensorVQ::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     VqoTimeoutValue(specialTimeout));
    ERR_CODE r = ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    HWInterface* data = DataHWDev();
    // Determined once, after the base's part. The data-output and website steps are skipped
    // without an open data connection; reading the parameters and the video step are not tied to
    // it.
    const bool dataOpen = data && data->IsOpen();
    // As after a command: type 32 has no parameter list.
    if ((mode & AUTO_SETUP_NIVORA) && SensorType() != 32) {
        r = GetAllParameters(&params, 1, &answer, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    if ((mode & AUTO_SETUP_SENSOR) && dataOpen) {
        // The first attempt writes to a scratch object, so that the error entries of a failed
        // attempt do not reach params when the second one succeeds.
        ParamExchange scratch;
        r = EnableDataOutInterface(scratch, &answer, specialTimeout);
        if (r != ERR_NOERROR) {
            ClearUnreadErrors(kLocation, "Ignore error of first EnableDataOutInterface", true);
            // An active video signal can stand in the way of switching the output on. It is turned
            // off and the switch tried a second time, now with params receiving the result; a
            // second failure is final.
            r = DisableVideoSignalForActiveInterface(params, specialTimeout);
            if (r != ERR_NOERROR) {
                return r;
            }
            r = EnableDataOutInterface(params, &answer, specialTimeout);
            if (r != ERR_NOERROR) {
                return r;
            }
        } else {
            params.CopyParameters(scratch, true);
        }
    }
    if (mode & AUTO_SETUP_VIDEO) {
        // Must run first: the commands used below are read from the entries this call leaves in
        // params.
        r = GetPossibleVideoSignals(params, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
        ErrorMsgNoError ignored;
        // Both commands are optional and run in this order, preparation before activation. An
        // empty text means that the sensor does not need the step.
        for (const char* name : {"SA_PrepareVideosite", "SA_ActivateVideoModeCmd"}) {
            XJStringA text;
            params.ExtractParameter(name, text, ignored, false);
            if (text.IsEmpty()) {
                continue;
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command %s", text.c_str());
            ParamExchange local;
            SHOW_SENSOR_ERROR(local.SetParameters(text.c_str(), m_SensorErrorMsg, true));
            ParamExchange outer;
            r = CallSensorCmdToText(kLocation, outer, local, answer, specialTimeout);
            if (r != ERR_NOERROR) {
                return r;
            }
        }
        int32 count = 0;
        params.ExtractParameter("SA_PossibleVideoSignalsCnt", count, ignored, false);
        XJStringA activate;
        params.ExtractParameter("SA_ActivateSignalCmd", activate, ignored, false);
        // Of the signals offered only the first is activated. Its flag name is joined to the
        // common command: a command text X with parameter Y is sent as X with Y=1. If no name is
        // given, the command is sent as it is.
        if (count > 0 && !activate.IsEmpty()) {
            XJStringA parameter;
            params.ExtractParameter("SA_ActivateSignalParameter#1", parameter, ignored, false);
            ParamExchange local;
            SHOW_SENSOR_ERROR(local.SetParameters(activate.c_str(), m_SensorErrorMsg, true));
            if (!parameter.IsEmpty()) {
                local.SetParameter(parameter.c_str(), int32_t(1), true);
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command %s %s=1", activate.c_str(),
                             parameter.c_str());
            ParamExchange outer;
            r = CallSensorCmdToText(kLocation, outer, local, answer, specialTimeout);
            if (r != ERR_NOERROR) {
                return r;
            }
        }
    }
    // Last because it takes the output away from the data again: it is switched off, then HTTP is
    // switched on. With AUTO_SETUP_SENSOR also set, a sensor that supports HTTP output therefore
    // ends up with HTTP and not with the data interface.
    if ((mode & AUTO_SETUP_WEBSITE) && dataOpen) {
        ParamExchange scratch;
        r = DisableDataOutInterface(scratch, &answer, specialTimeout);
        if (r == ERR_NOERROR) {
            r = EnableHTTPOutput(scratch, &answer, specialTimeout);
        }
        if (r != ERR_NOERROR) {
            VqoCopyErrorParams(params, scratch);
            return r;
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Takes the output interface from a command or an answer into m_DataOutInterface. Only the flag of
// the interface the sensor is connected by counts: on Ethernet, flag 1 gives 2 and flag 0 gives 0.
// A connection of another type, or a null name for the connected one, gives 0.
ERR_CODE SensorVQ::ApplyDataOutInterface(ParamExchange& params, const char* location, const char* nameRS422,
                                         const char* nameEth)
{
    const int32 remote = RemoteInterfaceType();
    const char* name = remote == 1 ? nameRS422 : (remote == 2 ? nameEth : nullptr);
    const int32 onValue = remote == 1 ? 1 : 2;
    int32 value = 0;
    if (name) {
        // The flag of the connected interface is required: an answer without
        // it leaves the interface as it was and -25 pending.
        int32 flag = 0;
        if (!params.ExtractParameter(name, flag, m_SensorErrorMsg, true) || m_SensorErrorMsg.HasError()) {
            return ShowSensorError(
                __FILE__, __LINE__,
                remote == 1 ? "output= nameRS422 ? parameters.ExtractParameterInt (nameRS422, m_SensorErrorMsg) : 0"
                            : "output= nameEth ? parameters.ExtractParameterInt (nameEth, m_SensorErrorMsg) : 0");
        }
        value = flag != 0 ? onValue : 0;
    }
    // Storing the new value and fetching the old one is one atomic step, so a change made by
    // another thread in between cannot be missed. An unchanged value has no further effect.
    const int32 old = m_DataOutInterface.exchange(value);
    if (old != value) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataOutInterface= %d", int(value));
        m_ValsPerFrameForTransfer.store(-1);
        m_DescriptionLogPending.store(true);
        m_SettingsChanged.store(true);
        // Tells a set command from an answer by the prefix of the names passed in: SP_ stands for
        // parameters that are sent, SA_ for answers. Only a set command is reported as changed
        // sensor data.
        const auto isSet = [](const char* n) { return n && n[0] == 'S' && n[1] == 'P' && n[2] == '_'; };
        if (isSet(nameRS422) || isSet(nameEth)) {
            SetSensorDataChanged(params);
        }
    }
    return VerifyNoSensorError();
}

// Switches one output on or off in the form the sensor type understands. It is written in terms of
// the interface codes of m_DataOutInterface, with 6 for the analog output.
ERR_CODE SensorVQ::SetDataOutInterface(ParamExchange& answers, int32 outputInterface, bool on, XJStringA* allAnswers,
                                       double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::SetDataOutInterface";
    const VqoOutputGroup group = VqoGroupOf(SensorType());
    ParamExchange local;
    if (group == kVqoG1) {
        local = ParamExchange{XJStringA("Set_DataOutInterface")};
        // This form holds exactly one interface, so switching off means selecting 0, whichever
        // interface was named.
        local.SetParameter("SP_DataOutInterface", int32_t(on ? outputInterface : 0), true);
    } else {
        local = ParamExchange{XJStringA("Update_DataOutInterface")};
        const int32 flag = on ? 1 : 0;
        switch (outputInterface) {
        case 1:
            local.SetParameter("SP_OutputRS422", flag, true);
            if (group == kVqoG3) {
                // On these types RS-422 and analog replace each other, so both flags are always
                // sent, with opposite values. Switching RS-422 on sends SP_OutputRS422=1 and
                // SP_OutputAnalog=0; switching it off sends 0 and 1. Case 6 does the same the
                // other way round.
                local.SetParameter("SP_OutputAnalog", int32_t(!on), true);
            }
            if (group == kVqoG4 && on) {
                // Sent only when switching on: RS-422 then takes over from industrial Ethernet.
                // Switching RS-422 off does not bring industrial Ethernet back.
                local.SetParameter("SP_OutputIndustrialEthernet", int32_t(0), true);
            }
            break;
        case 2:
            local.SetParameter("SP_OutputEthernet", flag, true);
            break;
        case 6:
            local.SetParameter("SP_OutputAnalog", flag, true);
            if (group == kVqoG3) {
                local.SetParameter("SP_OutputRS422", int32_t(!on), true);
            }
            break;
        // In the flag form there is no flag for the other interfaces, so they are refused before
        // anything is sent. USB, code 5, is handled by VqoSwitchOutput and does not come here.
        default:
            return m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation,
                XJStringA::FormatS("Data output interface %d cannot be switched", int(outputInterface)));
        }
    }
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    ParamExchange outer;
    XJStringA text;
    const ERR_CODE r = CallSensorCmdToText(kLocation, outer, local, text, specialTimeout);
    if (r != ERR_NOERROR) {
        // On failure the caller gets the answer's error entries and the parameters of the command
        // that failed, so that the message can name both.
        answers.CopyParameters(outer, true);
        answers.CopyParameters(local, false);
        return r;
    }
    if (allAnswers) {
        AppendLine(*allAnswers, text);
    }
    return VerifyNoSensorError();
}

namespace {

// What switching a connection needs: the output code as kept in m_DataOutInterface, and the log
// line for each direction.
struct VqoLinkSwitch {
    int32 output;
    const char* enableLog;
    const char* disableLog;
};

}  // namespace

// Translates a connection type into an output code. The two number ranges differ: connection type
// 4 is output 5, and types 1, 3, 5 and 6 all lead to output 1. For an unknown type out is left
// untouched and false is returned.
static bool VqoLinkOf(int32 local, VqoLinkSwitch& out)
{
    switch (local) {
    case 2:
        out = {2, "Call sensor command Set_DataOutInterface (SensorInterface::Ethernet)",
               "Call sensor command Set_DataOutInterface (!SensorInterface::Ethernet)"};
        return true;
    case 1:
    case 3:
    case 5:
    case 6:
        out = {1, "Call sensor command Set_DataOutInterface (SensorInterface::RS422)",
               "Call sensor command Set_DataOutInterface (!SensorInterface::RS422)"};
        return true;
    case 4:
        out = {5, "Call sensor command Set_DataOutInterface (SensorInterface::USB)",
               "Call sensor command Set_DataOutInterface (!SensorInterface::USB)"};
        return true;
    default:
        return false;
    }
}

// Common body of EnableDataOutInterface and DisableDataOutInterface. A sensor whose output cannot
// be switched, or an unknown connection type, counts as success without a command.
// m_DataOutInterface is only read here; it is written by ApplyDataOutInterface.
static ERR_CODE VqoSwitchOutput(SensorVQ& s, bool enable, ParamExchange& answers, XJStringA* allAnswers,
                                double* specialTimeout)
{
    const char* location = enable ? "SensorVQ::EnableDataOutInterface" : "SensorVQ::DisableDataOutInterface";
    VqoLinkSwitch link{};
    if (!s.CanSwitchDataOutInterface() ||
        !VqoLinkOf(s.RemoteInterfaceType() == 4 ? 4 : s.RemoteInterfaceType(), link)) {
        return s.VerifyNoSensorError();
    }
    const int32 current = s.m_DataOutInterface.load();
    // No command when the state is already right. Enabling is skipped if this output is active,
    // disabling if any other value is stored. With the interface still unknown, -1, enabling
    // therefore sends its command and disabling does not.
    if (enable ? current == link.output : current != link.output) {
        s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
        return s.VerifyNoSensorError();
    }
    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "%s", enable ? link.enableLog : link.disableLog);
    ERR_CODE r = ERR_NOERROR;
    // USB has no case in the flag form of SetDataOutInterface, so its command is put together
    // here.
    if (link.output != 5) {
        r = s.SetDataOutInterface(answers, link.output, enable, allAnswers, specialTimeout);
    } else {
        ParamExchange local;
        if (VqoGroupOf(s.SensorType()) == kVqoG1) {
            local = ParamExchange{XJStringA("Set_DataOutInterface")};
            local.SetParameter("SP_DataOutInterface", int32_t(enable ? 5 : 0), true);
        } else {
            local = ParamExchange{XJStringA("Update_DataOutInterface")};
        }
        local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
        ParamExchange outer;
        XJStringA text;
        r = s.CallSensorCmdToText(location, outer, local, text, specialTimeout);
        if (r != ERR_NOERROR) {
            answers.CopyParameters(outer, true);
        } else if (allAnswers) {
            AppendLine(*allAnswers, text);
        }
    }
    if (r != ERR_NOERROR) {
        // ShowSensorError adds this place to an error that is pending. Without a pending error
        // there is nothing to add to, and the code alone is returned.
        if (s.m_SensorErrorMsg.HasError()) {
            return s.ShowSensorError(__FILE__, __LINE__, enable ? "EnableDataOutInterface" : "DisableDataOutInterface");
        }
        return r;
    }
    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned VerifyNoSensorError()");
    return s.VerifyNoSensorError();
}

ERR_CODE SensorVQ::EnableDataOutInterface(ParamExchange& answers, XJStringA* allAnswers, double* specialTimeout)
{
    return VqoSwitchOutput(*this, true, answers, allAnswers, specialTimeout);
}

ERR_CODE SensorVQ::DisableDataOutInterface(ParamExchange& answers, XJStringA* allAnswers, double* specialTimeout)
{
    return VqoSwitchOutput(*this, false, answers, allAnswers, specialTimeout);
}

// HTTP is output code 3. The types listed here all belong to kVqoG1, so the Set_DataOutInterface
// form fits each of them. For every other type, and when HTTP is already active, the call succeeds
// without sending anything.
ERR_CODE SensorVQ::EnableHTTPOutput(ParamExchange& answers, XJStringA* allAnswers, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::EnableHTTPOutput";
    if (!VqoTypeIn(SensorType(), {26, 29, 30, 35, 37, 38, 39, 44, 48, 68}) || m_DataOutInterface.load() == 3) {
        return VerifyNoSensorError();
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Call sensor command Set_DataOutInterface (SensorInterface::HTTP)");
    ParamExchange local{XJStringA("Set_DataOutInterface")};
    local.SetParameter("SP_DataOutInterface", int32_t(3), true);
    local.SetParameter("CP_InsideFirmwareUpdate", int32_t(1), true);
    const ERR_CODE r = RunServiceCommand(kLocation, local, &answers, allAnswers, specialTimeout);
    if (r != ERR_NOERROR) {
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "EnableHTTPOutput");
        }
        return r;
    }
    return VerifyNoSensorError();
}

// Only a stored 0 saves the command; an unknown mode, -1, is switched off like an active one.
// Types in neither list are left to the base.
ERR_CODE SensorVQ::DisableSyncMode(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::DisableSyncMode";
    if (m_SyncMode.load() == 0) {
        return VerifyNoSensorError();
    }
    const int32 type = SensorType();
    const char* command = nullptr;
    if (VqoTypeIn(type, {26, 30, 35, 39, 44, 46, 47, 51, 55, 58, 59, 62, 63, 64, 65, 66, 67, 70, 71, 73})) {
        command = "Set_SyncMode";
    } else if (VqoTypeIn(type, {29, 37, 38, 68})) {
        command = "Update_SyncMode";
    }
    if (!command) {
        return ZKSensor::DisableSyncMode(params, specialTimeout);
    }
    ParamExchange local{XJStringA(command)};
    local.SetParameter("SP_SyncMode", int32_t(0), true);
    return RunServiceCommand(kLocation, local, &params, nullptr, specialTimeout);
}

ERR_CODE SensorVQ::IsSyncModeActive(ParamExchange& params, double* specialTimeout)
{
    const int32 type = SensorType();
    if (VqoTypeIn(type, {32, 41, 42, 48, 52, 56, 60, 61, 72})) {
        return ZKSensor::IsSyncModeActive(params, specialTimeout);
    }
    // The code below loads m_SyncMode afresh and does not look into the answer, so it relies on
    // the query having updated the member. Types 38 and 68 are not queried.
    if (m_SyncMode.load() == -1 && !VqoTypeIn(type, {38, 68})) {
        ParamExchange local{XJStringA("Get_SyncMode")};
        const ERR_CODE r = RunServiceCommand("SensorVQ::IsSyncModeActive", local, &params, nullptr, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    params.SetParameter("CA_SyncModeActive", int32_t(m_SyncMode.load() != 0 ? 1 : 0), true);
    // The mode itself is reported through SyncModeValue and not as the raw member, while the
    // active flag only distinguishes 0 from everything else.
    params.SetParameter("CA_SyncMode", int32_t(SyncModeValue()), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    if (m_TriggerMode.load() == 0) {
        return VerifyNoSensorError();
    }
    const int32 type = SensorType();
    const char* command = nullptr;
    // The types fall into two families: one switches triggering by a mode, the other by a source.
    // Command and parameter name must change together; 0 means off in both. Types in no list, such
    // as 61, go to the base.
    const char* parameter = "SP_TriggerMode";
    if (VqoTypeIn(type, {26, 30, 35, 38, 39, 41, 42, 44, 48, 56, 60, 68, 72})) {
        command = "Set_TriggerMode";
    } else if (VqoTypeIn(type, {29, 37})) {
        command = "Update_TriggerMode";
    } else if (VqoTypeIn(type, {46, 47, 51, 55, 58, 59, 62, 63, 64, 65, 66, 67, 70, 71, 73})) {
        command = "Set_TriggerSource";
        parameter = "SP_TriggerSource";
    }
    if (!command) {
        return ZKSensor::DisableTriggerMode(params, specialTimeout);
    }
    ParamExchange local{XJStringA(command)};
    local.SetParameter(parameter, int32_t(0), true);
    return RunServiceCommand("SensorVQ::DisableTriggerMode", local, &params, nullptr, specialTimeout);
}

ERR_CODE SensorVQ::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    const int32 type = SensorType();
    if (VqoTypeIn(type, {32, 52, 61})) {
        return ZKSensor::IsTriggerModeActive(params, specialTimeout);
    }
    if (m_TriggerMode.load() == -1) {
        // The same types as in the Set_TriggerSource list of DisableTriggerMode, which are also
        // those of kVqoG2 to kVqoG4. A type added to one list belongs in the other, or it would be
        // queried and switched by different commands.
        const char* command = VqoTypeIn(type, {46, 47, 51, 55, 58, 59, 62, 63, 64, 65, 66, 67, 70, 71, 73})
                                  ? "Get_TriggerSource"
                                  : "Get_TriggerMode";
        ParamExchange local{XJStringA(command)};
        const ERR_CODE r = RunServiceCommand("SensorVQ::IsTriggerModeActive", local, &params, nullptr, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    // As with the sync mode, the member is loaded again after the query, and every value other
    // than 0 counts as active.
    params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerMode.load() != 0 ? 1 : 0), true);
    return VerifyNoSensorError();
}
