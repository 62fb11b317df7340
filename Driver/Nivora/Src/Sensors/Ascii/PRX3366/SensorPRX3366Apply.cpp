// What the PRX3366's answers change in its cached settings, the frame-length
// check of the Ethernet packets, the steps after a command and automatic
// set-up, its setup-record tables and its IP configuration.
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366.h"

#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

namespace {

// The output flags of one interface in the order they are applied.
struct P3366FlagStep {
    const char* stem;
    uint32 bit;
    const char* member;
    bool rs422;
    bool ethernet;
};
const P3366FlagStep kP3366FlagSteps[] = {
    {"OutputVideoRaw", SensorPRX3366::oVideo, "oVideo", true, true},
    {"OutputAdditionalShutterTime", SensorPRX3366::oAddShutter, "oAddShutter", true, true},
    {"OutputAdditionalMeasrate", SensorPRX3366::oAddMeasrate, "oAddMeasrate", true, true},
    {"OutputAdditionalTimestamp", SensorPRX3366::oAddTimestamp, "oAddTimestamp", false, true},
    {"OutputAdditionalTimestampHi", SensorPRX3366::oAddTimestampHi, "oAddTimestampHi", true, false},
    {"OutputAdditionalTimestampLo", SensorPRX3366::oAddTimestampLo, "oAddTimestampLo", true, false},
    {"OutputAdditionalCounter", SensorPRX3366::oAddCounter, "oAddCounter", true, true},
    {"OutputAdditionalState", SensorPRX3366::oAddState, "oAddState", true, true},
    {"OutputDistanceUnlinearized", SensorPRX3366::oDistanceUnlin, "oDistanceUnlin", true, true},
    {"OutputAdditionalIntensity", SensorPRX3366::oAddIntensity, "oAddIntensity", true, true},
    {"OutputDistance1", SensorPRX3366::oDistance1, "oDistance1", true, true},
    {"OutputTriggerEventCounter", SensorPRX3366::oTrgEventCounter, "oTrgEventCounter", true, true},
    {"OutputTriggerValueCounter", SensorPRX3366::oTrgValueCounter, "oTrgValueCounter", true, true},
    {"OutputAdditionalTemperature", SensorPRX3366::oAddTemperature, "oAddTemperature", true, true},
};

}  // namespace

bool SensorPRX3366::ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix,
                                     bool ethernet)
{
    for (const P3366FlagStep& f : kP3366FlagSteps) {
        if (!(ethernet ? f.ethernet : f.rs422)) {
            continue;
        }
        const XJStringA name = XJStringA::FormatS("%s_%s_%s", prefix, f.stem, ethernet ? "ETH" : "RS422");
        int32 v = 0;
        const bool has = params.ExtractParameter(name.c_str(), v, 0, 1, m_SensorErrorMsg, false);
        if (m_SensorErrorMsg.HasError()) {
            ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", name.c_str());
            return false;
        }
        if (has) {
            TakeOutputFlag(location, f.bit, v, f.member, name.c_str());
        }
    }
    return true;
}

ERR_CODE SensorPRX3366::ApplyOutputSelection(ParamExchange& params, const XJStringA& location, const char* prefix,
                                             bool ethernet)
{
    if (!ApplyOutputFlags(params, location, prefix, ethernet)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    const char* x = ethernet ? "ETH" : "RS422";
    const XJStringA calcName = XJStringA::FormatS("%s_OutputCalculation_%s", prefix, x);
    const XJStringA statName = XJStringA::FormatS("%s_OutputStatistic_%s", prefix, x);
    if (ApplyOutputSignal(params, location, calcName.c_str(), statName.c_str()) != ERR_NOERROR) {
        const XJStringA statement = XJStringA::FormatS("ApplyOutputSignal (parameters, classFuncParam, \"%s\", \"%s\")",
                                                       calcName.c_str(), statName.c_str());
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    return ERR_NOERROR;
}

ERR_CODE SensorPRX3366::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorPRX3366");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX3366\")");
    XJStringA command;
    ERR_CODE r = ERR_NOERROR;
    if (ApplySyncAndTrigger(parameters, classFuncParam, cmdIndex, command, r)) {
        return r;
    }
    const bool set = command.Left(4) == "Set_";
    const int32 iface = m_DataOutInterface.load();
    if (command == "Get_AllParameters") {
        APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 5, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if ((r = ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet")) !=
            ERR_NOERROR) {
            return r;
        }
        APPLY_INT_PARAM(parameters, "SA_TriggerSource", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        UpdateTriggerArrivingMode(classFuncParam);
        // A table that fails to read leaves its error pending; the rest goes on.
        ApplyComputationTable(parameters, 0);
        ApplyStatisticSignalTable(parameters, 0);
        const int32 now = m_DataOutInterface.load();
        if (now == 1 || now == 2) {
            if ((r = ApplyOutputSelection(parameters, classFuncParam, "SA", now == 2)) != ERR_NOERROR) {
                return r;
            }
            CalcTransmittedData();
        } else {
            ClearOutputInfo();
        }
    } else if (command == "Get_StatisticSignal") {
        ApplyStatisticSignalTable(parameters, 1);
    } else if (command == "Set_DataOutInterface" || command == "Get_DataOutInterface") {
        if ((r = ApplyDataOutInterface(parameters, classFuncParam.c_str(), set ? "SP_OutputRS422" : "SA_OutputRS422",
                                       set ? "SP_OutputEthernet" : "SA_OutputEthernet")) != ERR_NOERROR) {
            return r;
        }
    } else if (command == "Get_OutputInfo_RS422" || command == "Get_Output_RS422" || command == "Set_Output_RS422" ||
               command == "Get_OutputInfo_ETH" || command == "Get_Output_ETH" || command == "Set_Output_ETH") {
        const bool eth = command.Right(4) == "_ETH";
        // An answer of the other output leaves the selection alone.
        if (iface == (eth ? 2 : 1)) {
            if ((r = ApplyOutputSelection(parameters, classFuncParam, set ? "SP" : "SA", eth)) != ERR_NOERROR) {
                return r;
            }
            CalcTransmittedData();
        }
    } else if (command == "Set_Computation") {
        ApplyComputationTable(parameters, 1);
        SetSensorDataChanged(parameters);
    } else if (command == "Get_Computation") {
        ApplyComputationTable(parameters, 2);
    }
    return SensorVQ::ApplySensorParams(parameters);
}

bool SensorPRX3366::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    skipData = false;
    fifoOverflow = false;
    const int32 kind = EthernetHeaderKind();
    const DataHeader h(header, DataHeader::HeaderLength(kind), kind);
    const int32 expected = BytesPerFrameFromSensor() + VideoSignalBytesPerFrame();
    if (int32(h.FrameLen()) == expected) {
        return false;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorPRX3366::CheckDataOutputChanged",
                     "Sensor frame length (%d) does not match Nivora setup (%d), but no header flags are available",
                     int(h.FrameLen()), int(expected));
    return true;
}

ERR_CODE SensorPRX3366::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX3366::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : -1.0, int(m_AutomaticMode));
    if ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == kSetStatisticSignal) {
        // The sensor renames its statistic values: the table is read again.
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_StatisticSignal");
        XJStringA text;
        if (CallSensorCmdGetAnswerText(kLocation, params, "Get_StatisticSignal", text, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramOut, \"Get_StatisticSignal\", "
                                   "allAnswerParameters, specialTimeout)");
        }
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

// ---------------------------------------------------------------------------
// Setup records

bool SensorPRX3366::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    bool written = AddComputationTable(text, specialTimeout);
    written = AddStatisticSignalTable(text, specialTimeout) || written;
    written = AddMasterSignalTable(text, specialTimeout) || written;
    return written;
}

// ---------------------------------------------------------------------------
// The finder

ERR_CODE SensorPRX3366::SetIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX3366::SetIPConfig";
    XJStringA protocol = params.ExtractParameterStr("IP_SearchProtocol", XJStringA("SSDP"), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"IP_SearchProtocol\", \"SSDP\", m_SensorErrorMsg)");
    const bool dcp = protocol == "PNET/DCP";
    if (!dcp && protocol != "SSDP") {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Invalid protocol specified at IP_SearchProtocol: %s", protocol.c_str()));
    }
    UDPSensorBrowser browser(*m_SensorLogs);
    ERR_CODE r = ERR_NOERROR;
    if (dcp) {
        r = browser.SendProfinetDCPIPConfig(params);
    } else {
        std::vector<XJStringA> localIPAddresses;
        UDPSensorBrowser::CollectLocalIPv4Addresses(localIPAddresses, nullptr);
        r = browser.SendUPnPIPConfig(localIPAddresses, params);
    }
    if (r != ERR_NOERROR || browser.m_BrowserErrorMsg.HasError()) {
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}
