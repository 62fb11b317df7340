#include "Src/Sensors/ByteFrame/PRX/SensorPRX4968.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>
#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(23, SensorPRX4968);

namespace {

constexpr int32 kPRX4968GetCIMode = 0x200;
constexpr int32 kPRX4968InfoCompMode = 0x20C;
constexpr int32 kPRX4968SetCIMode4968 = 0x211;

// Beside the rows both output-mode models have (SensorPRX).
const PRXCommandRow kPRX4968Commands[] = {
    {0x049, {}, 0.0, 870.0, -1},
    {0x085, {"SP_Speed"}, 2400.0, 0.0, -1},
    {0x0E0, {"SP_OperationMode"}, 0.0, 0.0, -1},
    {0x0E1, {"SP_LaserDiode1"}, 0.0, 0.0, -1},
    {0x0E2, {"SP_LaserDiode2"}, 0.0, 0.0, -1},
    {0x0F2, {}, 2400.0, 0.0, -1},
};

const PRXOutputModeModel kPRX4968 = {"SensorPRX4968", 16367, 1500.0, kPRX4968Commands, std::size(kPRX4968Commands)};

}  // namespace

SensorPRX4968::SensorPRX4968(XJLogFileList& parentLogs) : SensorPRXOutputMode(parentLogs, kPRX4968) {}

ERR_CODE SensorPRX4968::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_Speed.store(-1);
        m_OperationMode.store(1);
    }
    return SensorPRXOutputMode::Open(params);
}

int32 SensorPRX4968::GetCIMode(ParamExchange& params, bool clearError, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4968::GetCIMode";
    ParamExchange local{XJStringA("Get_CIMode")};
    if (CallSensorCmdToText(kLocation, params, local, answer, specialTimeout) != 0) {
        if (clearError) {
            ClearUnreadErrors(kLocation, "(Get_CIMode)", false);
        }
        return -1;
    }
    int32 mode = -1;
    if (!local.ExtractParameter("SA_CIMode", mode, 0, 1, m_SensorErrorMsg, true)) {
        if (clearError) {
            ClearUnreadErrors(kLocation, "(Get_CIMode)", false);
        }
        return -1;
    }
    return mode;
}

ERR_CODE SensorPRX4968::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4968::DetectSensor";
    ParamExchange local{XJStringA("Get_CIMode")};
    const ERR_CODE r = CallSensorCmd(kLocation, params, local, specialTimeout);
    if (r != 0) {
        return r;
    }
    const int32 mode = local.ExtractParameterInt("SA_CIMode", 1, 0, 1, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("const int32_t ciMode= localParams.ExtractParameterInt (\"SA_CIMode\", 1, 0, 1, "
                           "m_SensorErrorMsg)");
    ERR_CODE info = 0;
    if (mode == 1) {
        info = CallSensorCmdWithParams(kLocation, params, "Get_Info", specialTimeout);
    } else {
        // The tab-separated answer names no sensor: the preset name stands.
        params.SetParameter("SA_Sensor", XJStringA(kCompatibilityName), true);
        info = CallSensorCmdWithParams(kLocation, params, "Get_Info_CompMode4964", specialTimeout);
    }
    if (info != 0) {
        return info;
    }
    XJStringA name;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Sensor", name, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

ERR_CODE SensorPRX4968::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorPRX4968::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Call sensor command Get_CIMode and than Get_Info or Get_Info_CompMode4964");
    ParamExchange none;
    const int32 mode = GetCIMode(none, true, text, nullptr);
    if (mode == 1) {
        TryCallSensorCmdByName(kLocation, "Get_Info", text, nullptr);
    } else if (mode == 0) {
        TryCallSensorCmdByName(kLocation, "Get_Info_CompMode4964", text, nullptr);
    }
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorPRX4968::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                               double* completeTimeout)
{
    static const char* const kLocation = "SensorPRX4968::InitAfterSensorCommand";
    LogInitEnter(kLocation, cmdIdx, warning, genericInit, completeTimeout);
    const bool nivoraSetup = (m_AutomaticMode & AUTO_SETUP_NIVORA) != 0;
    if (nivoraSetup && cmdIdx == kPRX4968SetCIMode4968) {
        // The sensor may talk at another rate now: try them all.
        bool found = false;
        for (const int32 rate : kBaudrates) {
            ParamExchange localParamsIn;
            localParamsIn.SetParameter("IP_Baudrate", int32_t(rate), true);
            SHOW_SENSOR_ERROR(CheckHWParameter(localParamsIn, true));
            XJStringA text;
            const int32 mode = GetCIMode(params, true, text, completeTimeout);
            params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
            if (mode != -1) {
                found = true;
                break;
            }
            ClearUnreadErrors(kLocation, "(Set_CIMode_4968)", false);
        }
        if (!found) {
            return m_SensorErrorMsg.SetError(
                ERR_HW_COMMUNICATION, kLocation,
                "Sensor no longer accessible after Set_CIMode_4968 (new baudrate cannot be determined by Nivora)");
        }
    }
    // "Reset_Boot" is followed by the settings read, as on the PRX4168.
    if (genericInit || (nivoraSetup && (cmdIdx == 0x0F0 || cmdIdx == 0x0F1 || cmdIdx == kPRX4968SetCIMode4968))) {
        SHOW_SENSOR_ERROR(ReadSettingsInto(params, kLocation, completeTimeout));
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

bool SensorPRX4968::CheckDataOn()
{
    return m_OutputType.load() == 1 && m_OperationMode.load() == 1 && ZKSensor::CheckDataOn();
}

double SensorPRX4968::CalcSamplerate()
{
    static const double kSpeedRates[] = {1500.0, 1000.0, 750.0, 375.0, 50.0};
    const int32 speed = m_Speed.load();
    const double base = speed >= 0 && speed <= 4 ? kSpeedRates[speed] : 0.0;
    const double rate = OutputModeSamplerate(base > 0.0 ? CalcSamplerateOfBaudrate(base) : 0.0);
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4968::CalcSamplerate",
                     "this= %lpPtr, m_Speed= %d, m_OutputMode= %d, m_OutputTime= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(speed), int(m_OutputMode.load()), int(m_OutputTime.load()), rate);
    return rate;
}

double SensorPRX4968::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return MovingTargetErrorValue(rawValue, valueIndex, mode);
}

ERR_CODE SensorPRX4968::ErrorValueText(ParamExchange& params)
{
    return EditErrorValueText(params, nullptr, kMovingTargetErrorLines);
}

ERR_CODE SensorPRX4968::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4968::AutomaticSetup";
    LogSetupEnter(kLocation, mode, specialTimeout);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    int32 ciMode = -2;
    if (mode & AUTO_SETUP_SENSOR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor command Get_CIMode, maybe Set_CIMode_4968");
        ciMode = GetCIMode(params, false, answer, specialTimeout);
        SHOW_SENSOR_ERROR_TEXT("ciMode= GetCIMode (parameters, false, answer, specialTimeout)");
        if (ciMode != 1) {
            SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Set_CIMode_4968", answer, specialTimeout));
        }
        ciMode = 1;
    }
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor command Get_CIMode (optional) and Get_Settings");
        if (ciMode == -2) {
            ciMode = GetCIMode(params, false, answer, specialTimeout);
            SHOW_SENSOR_ERROR_TEXT("ciMode= GetCIMode (parameters, false, answer, specialTimeout)");
        }
        // In compatibility mode there is no settings command.
        if (ciMode == 1) {
            SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Settings", answer, specialTimeout));
        }
    }
    if (mode & AUTO_SETUP_SENSOR) {
        SHOW_SENSOR_ERROR(StartOutputOfSetup(kLocation, params, answer, specialTimeout));
    }
    return LeaveSetup(kLocation);
}

ERR_CODE SensorPRX4968::BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code, bool& handled)
{
    handled = true;
    if (code == kPRX4968GetCIMode) {
        command = XJBinaryBuffer("---R", 4);
        return VerifyNoSensorError();
    }
    if (code == kPRX4968InfoCompMode || code == kPRX4968SetCIMode4968) {
        if (code == kPRX4968SetCIMode4968) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", 2400.0, false);
        }
        PRXFrames::BuildShortCommandFrame(command, uint8(code & 0xFF), 0, nullptr);
        return VerifyNoSensorError();
    }
    handled = false;
    return ERR_NOERROR;
}

ERR_CODE SensorPRX4968::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX4968::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    const PRXAnswerTaken taken(cmd);
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    if (command == "Set_CIMode_4968" || command == "Get_Info_CompMode4964") {
        return ReadShortAnswer(params, kLocation, "(Set_CIMode_4968 or Get_Info_CompMode4964)");
    }
    XJBinaryBuffer sent;
    params.ExtractParameter("SP_CmdStr", sent, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameter (\"SP_CmdStr\", cmdStr, m_SensorErrorMsg, false)");
    if (sent.GetLength() != 4 || std::memcmp(sent.c_str(), "---R", 4) != 0) {
        return SensorPRX::ReadAnswer(params);
    }
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    double rest = completeTimeout;
    int r = WaitForAnswerHead(cmd, XJBinaryBuffer("---4", 4), &rest, false, params);
    if (r != 0) {
        m_FirstData.store(-1);
        return OnReadAnswerError(params, r, "Waiting for '---4'", nullptr);
    }
    XJBinaryBuffer answer;
    ERR_CODE failed = ERR_NOERROR;
    if (!ReadAnswerBytes(cmd, params, 8, rest, "Waiting for answer to ---R", answer, failed)) {
        return failed;
    }
    return LogTimeoutAndLeave(params, kLocation, "(---R)", completeTimeout, std::max(rest, 0.0));
}

ERR_CODE SensorPRX4968::InterpretModelAnswer(ParamExchange& params, const CheckedAnswer& answer, bool& handled)
{
    handled = true;
    const uint8* data = answer.data;
    switch (answer.code) {
    case 0x085:
    case kPRX4968SetCIMode4968:
        SHOW_SENSOR_ERROR(ClearData(false));
        break;
    case 0x0F2:
        params.SetParameter("IP_Baudrate", int32_t(38400), true);
        SHOW_SENSOR_ERROR(CheckHWParameter(params, true));
        break;
    case 0x0E3:
        if (answer.count >= 1) {
            params.SetParameter("SA_LaserDiodeError", int32_t(data[0]), true);
        }
        break;
    case 0x0E4:
        if (answer.count >= 1) {
            params.SetParameter("SA_CurrentOfMonitor", int32_t(PRXFrames::WordAt(data)), true);
        }
        break;
    case kPRX4968GetCIMode:
        params.SetParameter("SA_CIMode", int32_t((int32(data[0]) - 0x31) & 0xFF), true);
        break;
    case kPRX4968InfoCompMode:
        ParseTabInfoAnswer(answer.text(), answer.count, params);
        break;
    default:
        handled = false;
        return ERR_NOERROR;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4968::ApplySettingsValue(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    APPLY_INT_PARAM(parameters, "SA_Speed", m_Speed, 0, 4, "m_Speed= %d (from ", ApplyParam::NoOutput)
    ENDIF
    return ERR_NOERROR;
}

ERR_CODE SensorPRX4968::ApplyModelParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t code)
{
    switch (code) {
    case 0x085:
        APPLY_INT_PARAM(parameters, "SP_Speed", m_Speed, 0, 4, "m_Speed= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case 0x0E0:
        APPLY_INT_PARAM(parameters, "SP_OperationMode", m_OperationMode, 1, 2, "m_OperationMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        break;
    case 0x0F2:
        SetDataArrivingModeLogged(TimestampHelper::Stopped, classFuncParam.c_str());
        break;
    case kPRX4968SetCIMode4968:
        SetDataArrivingModeLogged(TimestampHelper::Continuous, classFuncParam.c_str());
        break;
    default:
        break;
    }
    return ERR_NOERROR;
}
