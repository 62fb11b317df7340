#include "Src/Sensors/Dollar/QNV/SensorQNV8966.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(6, SensorQNV8966);

namespace {

namespace QNV8966Index {
// The family's codes, then the model's own.
using namespace QNVIndex;
constexpr SCmd_t SetSumFreq = 22;
constexpr SCmd_t GetSumFreq = 23;
constexpr SCmd_t SetDutyCycle = 24;
constexpr SCmd_t GetDutyCycle = 25;
constexpr SCmd_t SetThreshold = 52;
constexpr SCmd_t GetThreshold = 53;
constexpr SCmd_t SetAnalogOut = 132;
constexpr SCmd_t GetMemory = 178;
}  // namespace QNV8966Index

const SensorQNV::NumberAnswer kQNV8966Numbers[] = {
    {QNV8966Index::GetActiveSensor, "SA_Sensor", false, 0},
    {QNV8966Index::GetRange, "SA_Range", true, 0},
    {QNV8966Index::AcquireDarkSig, "SA_MinSRIndex", false, 0},
    {QNV8966Index::GetSRIndex, "SA_SRIndex", false, 0},
    {QNV8966Index::GetSumFreq, "SA_SumFreq", false, 0},
    {QNV8966Index::GetDutyCycle, "SA_DutyCycle", false, 0},
    {QNV8966Index::GetMeasureMode, "SA_MeasureMode", false, 0},
    {QNV8966Index::GetRefractIndex, "SA_RefractIndex", true, 0},
    {QNV8966Index::GetThreshold, "SA_Threshold", false, 0},
    {QNV8966Index::GetKeylock, "SA_Keylock", false, 0},
    {QNV8966Index::GetAveraging, "SA_Averaging", false, 0},
    {QNV8966Index::GetSpectralAv, "SA_SpectralAv", false, 0},
};

const SensorQNV::FormattedParam kQNV8966Formatted[] = {
    {QNV8966Index::SetActiveSensor, "SP_Sensor", "%d"},     {QNV8966Index::SetSRIndex, "SP_SRIndex", "%d"},
    {QNV8966Index::SetSumFreq, "SP_SumFreq", "%03d"},       {QNV8966Index::SetDutyCycle, "SP_DutyCycle", "%02d"},
    {QNV8966Index::SetMeasureMode, "SP_MeasureMode", "%d"}, {QNV8966Index::SetThreshold, "SP_Threshold", "%04d"},
    {QNV8966Index::SetKeylock, "SP_Keylock", "%d"},         {QNV8966Index::SetAveraging, "SP_Averaging", "%03d"},
    {QNV8966Index::SetSpectralAv, "SP_SpectralAv", "%03d"},
};

const SensorQNV::AnswerTimeout kQNV8966Timeouts[] = {
    {QNV8966Index::AcquireDarkSig, 4000.0},
    {QNV8966Index::FastDark, 6000.0},
    {QNV8966Index::GetCCD, 5000.0},
    {QNV8966Index::GetMemory, 5000.0},
};

// Restores the packet size and delay of the command interface on every way out.
class QNV8966PacketSettings {
public:
    QNV8966PacketSettings(HWInterface* hw, int32 size, int32 delay) : m_Hw(hw), m_Size(size), m_Delay(delay) {}
    ~QNV8966PacketSettings()
    {
        if (m_Hw) {
            ParamExchange restore;
            restore.SetParameter("IP_MaxPacketSize", int32_t(m_Size), true);
            restore.SetParameter("IP_PacketDelay", int32_t(m_Delay), true);
            m_Hw->ApplyHWParams(restore);
        }
    }
    QNV8966PacketSettings(const QNV8966PacketSettings&) = delete;
    QNV8966PacketSettings& operator=(const QNV8966PacketSettings&) = delete;
    // The caller restores (and checks) the settings itself.
    void Release() { m_Hw = nullptr; }

private:
    HWInterface* m_Hw;
    int32 m_Size;
    int32 m_Delay;
};

}  // namespace

SensorQNV8966::SensorQNV8966(XJLogFileList& parentLogs) : SensorQNV(parentLogs) {}

ERR_CODE SensorQNV8966::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV8966::DetectSensor";
    ParamExchange memory{XJStringA("Get_Memory")};
    memory.SetParameter("SP_Offset", int32_t(9000), true);
    memory.SetParameter("SP_Length", int32_t(16), true);
    if (CallSensorCmd(kLocation, params, memory, specialTimeout) != 0) {
        return ShowSensorError(__FILE__, __LINE__,
                               "CallSensorCmd (__CLASS_FUNC__, paramOut, localParamExchange, specialTimeout)");
    }
    ParamExchange version{XJStringA("Get_Version")};
    if (CallSensorCmd(kLocation, params, version, specialTimeout) != 0) {
        return ShowSensorError(__FILE__, __LINE__,
                               "CallSensorCmd (__CLASS_FUNC__, paramOut, localParamExchange, specialTimeout)");
    }
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

double SensorQNV8966::CalcSamplerate()
{
    const int32 index = m_SRIndex.load();
    switch (index) {
    case -1:
        m_Samplerate.store(0.0);
        break;
    case 0:
        m_Samplerate.store(m_FreeSR);
        break;
    case 3:
        m_Samplerate.store(30.0);
        break;
    case 4:
        m_Samplerate.store(100.0);
        break;
    case 5:
        m_Samplerate.store(300.0);
        break;
    case 6:
        m_Samplerate.store(1000.0);
        break;
    default:
        break;
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV8966::CalcSamplerate",
                     "this= %lpPtr, m_SRIndex= %d, return m_Samplerate (%.3f)", static_cast<void*>(this), int(index),
                     rate);
    return rate;
}

ERR_CODE SensorQNV8966::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return SetupWithReading("SensorQNV8966::AutomaticSetup", "Get_SpectralAv", params, mode, answer, specialTimeout);
}

ERR_CODE SensorQNV8966::GetSensorProperties(ParamExchange& params)
{
    return SetModelProperties(params, "RS232", 1000.0);
}

ERR_CODE SensorQNV8966::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    auto number = [&](const char* name) { return int(params.ExtractParameterInt(name, m_SensorErrorMsg)); };
    auto own = [&](SCmd_t index, XJStringA& text) {
        switch (index) {
        case QNV8966Index::FastDark: {
            int32 averaging = 0;
            int32 weighting = 0;
            params.ExtractParameter("SP_AveragingForDark", averaging, 1, 99, m_SensorErrorMsg, true);
            params.ExtractParameter("SP_Weighting", weighting, 1, 32767, m_SensorErrorMsg, true);
            text.Format("%02d,%03d", int(averaging), int(weighting));
            return true;
        }
        case QNV8966Index::SetAnalogOut:
            text.Format("%d,%d,%d,%d", number("SP_OutNr"), number("SP_SOD"), number("SP_0V"), number("SP_10V"));
            return true;
        case QNV8966Index::GetMemory:
            text.Format("%d,%d", number("SP_Offset"), number("SP_Length"));
            return true;
        case QNV8966Index::AcquireDarkSig:
        case QNV8966Index::GetCCD:
            return true;
        default:
            return false;
        }
    };
    return BuildModelCommand("SensorQNV8966::BuildCommand", params, command, kQNV8966Timeouts, kQNV8966Formatted, own);
}

ERR_CODE SensorQNV8966::InterpretAnswer(ParamExchange& params)
{
    ModelAnswer a;
    bool done = false;
    const ERR_CODE r = InterpretModelAnswer("SensorQNV8966::InterpretAnswer", params, kQNV8966Numbers, true, a, done);
    if (done) {
        return r;
    }
    const XJStringA& answer = a.complete;
    const int32 position = a.position;
    const int32 end = a.end;
    const char* cursor = a.cursor;
    switch (a.index) {
    case QNV8966Index::GetStatus:
        return InterpretGetStatus(cursor, end - position - 7, params);
    case QNV8966Index::GetVersion: {
        const char* lineEnd = std::strstr(cursor, "\r\n");
        params.SetParameter("SA_Version", lineEnd ? XJStringA(cursor, int(lineEnd - cursor)) : XJStringA(cursor), true);
        break;
    }
    case QNV8966Index::GetAnalogOut:
        if (InterpretAnalogOut(cursor, params) != 0) {
            return ShowSensorError(__FILE__, __LINE__, "InterpretAnalogOut (params, paramExchange)");
        }
        break;
    case QNV8966Index::GetCCD:
        params.SetParameter("SA_CCD", XJBinaryBuffer(answer.c_str() + position, 2 * PixelCount()), true);
        break;
    case QNV8966Index::GetMemory: {
        int32 requested = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_Length", requested, m_SensorErrorMsg, true));
        const QNVFrames::AnswerCheck layout =
            QNVFrames::CheckAnswer(answer.c_str(), end, "DEB", a.index, PixelCount(), CCDFrameBytes());
        // Never more than the device echoed, nor than was asked for.
        const int64 words = std::max<int64>(0, std::min<int64>(layout.blockWords, requested));
        params.SetParameter("SA_DEB", XJBinaryBuffer(answer.c_str() + layout.blockStart, int(2 * words)), true);
        break;
    }
    default:
        break;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV8966::InterpretGetStatus(const char*& cursor, int32 length, ParamExchange& params)
{
    m_StatusAvd = 0;
    m_StatusAvs = 0;
    return InterpretStatus("SensorQNV8966::InterpretGetStatus", cursor, length, params);
}

ERR_CODE SensorQNV8966::InterpretStatusKey(const char* location, const char* key, const char*& cursor,
                                           ParamExchange& params, bool& known)
{
    known = true;
    if (std::strcmp(key, "AVD") == 0 || std::strcmp(key, "AVS") == 0) {
        int32& factor = key[2] == 'D' ? m_StatusAvd : m_StatusAvs;
        if (!ParseDecimalInt(cursor, factor)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, location, key[2] == 'D' ? "after AVD" : "after AVS");
        }
    } else if (std::strcmp(key, "ANA") == 0) {
        if (InterpretAnalogOut(cursor, params) != 0) {
            return ShowSensorError(__FILE__, __LINE__, "InterpretAnalogOut (params, paramExchange)");
        }
        SkipToStatusKey(cursor);
    } else {
        known = false;
    }
    return ERR_NOERROR;
}

ERR_CODE SensorQNV8966::FinishStatus(const char* location, ParamExchange& params)
{
    // The averaging the device really applies: a product beyond int32 is
    // no averaging this device can have.
    const int64 product = int64(m_StatusAvd) * int64(m_StatusAvs);
    if (product > INT32_MAX || product < INT32_MIN) {
        return m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, location,
            XJStringA::FormatS("Averaging AVD %d x AVS %d in sensor answer is out of range", int(m_StatusAvd),
                               int(m_StatusAvs)));
    }
    if (product > 65535) {
        params.SetParameter("SA_Averaging", int32_t(product), true);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV8966::InterpretAnalogOut(const char*& cursor, ParamExchange& params)
{
    return ReadAnalogOuts("SensorQNV8966::InterpretAnalogOut", cursor, params);
}

ERR_CODE SensorQNV8966::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorQNV8966");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorQNV8966\")");
    CONFOCAL_APPLY_BEGIN;
    if (const ERR_CODE r = ApplyAveragingParams(parameters, classFuncParam, index)) {
        return r;
    }
    if (const ERR_CODE r = ApplyRateIndex(parameters, classFuncParam, index, 3, 6)) {
        return r;
    }
    switch (index) {
    case QNV8966Index::SetSumFreq:
        CONFOCAL_APPLY_I2D_PARAM(parameters, "SP_SumFreq", m_FreeSR, INT32_MIN, INT32_MAX,
                                 "m_FreeSR= %.1f, m_SRIndex= 0 (from ");
        m_SRIndex.store(0);
        SetSensorDataChanged(parameters);
        break;
    case QNV8966Index::GetSumFreq:
        CONFOCAL_APPLY_I2D_PARAM(parameters, "SA_SumFreq", m_FreeSR, INT32_MIN, INT32_MAX, "m_FreeSR= %.1f (from ");
        break;
    default:
        break;
    }
    return SensorQNV::ApplySensorParams(parameters);
}

ERR_CODE SensorQNV8966::UploadCalibTable(ParamExchange& params, double* specialTimeout)
{
    const ERR_CODE r = UploadDltPacket(params, specialTimeout);
    // The caller sees the packet settings in force, also after a refusal.
    if (HWInterface* cmd = CmdHWDev()) {
        ParamExchange probe;
        cmd->ApplyHWParams(probe);
        ErrorMsgNoError ignored;
        int32 value = 0;
        if (probe.ExtractParameter("IO_MaxPacketSize", value, ignored, false)) {
            params.SetParameter("IO_MaxPacketSize", int32_t(value), true);
        }
        if (probe.ExtractParameter("IO_PacketDelay", value, ignored, false)) {
            params.SetParameter("IO_PacketDelay", int32_t(value), true);
        }
    }
    return r;
}

ERR_CODE SensorQNV8966::UploadDltPacket(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV8966::UploadCalibTable";
    XJBinaryBuffer table;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CalibTable", table, m_SensorErrorMsg, true));
    double fullRange = 0.0;
    SHOW_SENSOR_ERROR(
        params.ExtractParameter("SP_FullRange", fullRange, double(FLT_MIN), double(FLT_MAX), m_SensorErrorMsg, true));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, SP_FullRange= %.3f",
                     static_cast<void*>(this), fullRange);
    bool hide = false;
    SHOW_SENSOR_ERROR(hide = params.ExtractParameterBool("CP_HideAtLogging", false, m_SensorErrorMsg));
    if (!hide) {
        LogSensorData(SENSORLOG_MIDDLE, kLocation, "SP_CalibTable <h>", table.GetLength(), table.c_str());
    }
    const int32 points = PixelCount() / 2;
    if (table.GetLength() != 4 * points) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Length of parameter SP_CalibTable (%d) is not correct (%d expected)!",
                               int(table.GetLength()), int(4 * points)));
    }
    ParamExchange active{XJStringA("Get_ActiveSensor")};
    if (CallSensorCmd(kLocation, params, active, specialTimeout) != 0) {
        return ShowSensorError(__FILE__, __LINE__,
                               "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange, specialTimeout)");
    }
    int32 sensor = 0;
    SHOW_SENSOR_ERROR(active.ExtractParameter("SA_Sensor", sensor, m_SensorErrorMsg, true));

    XJBinaryBuffer packet;
    int32 badPoint = -1;
    if (QNVFrames::BuildDltPacket(reinterpret_cast<const uint8*>(table.c_str()), points, sensor, fullRange, packet,
                                  &badPoint) != 0) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Point %d of parameter SP_CalibTable does not fit the full range (%.3f)!", int(badPoint),
                               fullRange));
    }

    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    ParamExchange local;
    local.SetParameter("SP_CmdStr", packet, true);
    SetInternalAnswerTimeout(local, specialTimeout ? *specialTimeout : 1000.0, 0);
    local.SetParameter("IP_MaxPacketSize", int32_t(1), true);
    local.SetParameter("IP_PacketDelay", int32_t(1), true);
    local.SetParameter("S_Command", XJStringA("Cmd_Generic"), true);
    if (cmd->ApplyHWParams(local) != 0) {
        cmd->TakeHWError(m_SensorErrorMsg);
        return ShowSensorError(__FILE__, __LINE__, "CmdHWDev ()->ApplyHWParams (localParamExchange)");
    }
    int32 packetSize = 0;
    int32 packetDelay = 0;
    const bool noted = local.ExtractParameter("IO_MaxPacketSize", packetSize, m_SensorErrorMsg, true) &&
                       local.ExtractParameter("IO_PacketDelay", packetDelay, m_SensorErrorMsg, true);
    // The settings in force before come back whatever follows.
    QNV8966PacketSettings restore(noted ? cmd : nullptr, packetSize, packetDelay);
    SHOW_SENSOR_ERROR_TEXT("localParamExchange.ExtractParameter (\"IO_MaxPacketSize\")");
    local.RemoveParameter("IP_MaxPacketSize");
    local.RemoveParameter("IP_PacketDelay");
    if (CallSensorCmd(kLocation, params, local, nullptr) != 0) {
        return ShowSensorError(__FILE__, __LINE__, "CallSensorCmd (__CLASS_FUNC__, paramExchange, localParamExchange)");
    }
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SHOW_SENSOR_ERROR(CheckUploadAnswer(params, answer, "DLT"));
    params.SetParameter("SA_CompleteAnswer", answer, true);
    restore.Release();
    ParamExchange back;
    back.SetParameter("IP_MaxPacketSize", int32_t(packetSize), true);
    back.SetParameter("IP_PacketDelay", int32_t(packetDelay), true);
    if (cmd->ApplyHWParams(back) != 0) {
        cmd->TakeHWError(m_SensorErrorMsg);
        return ShowSensorError(__FILE__, __LINE__, "CmdHWDev ()->ApplyHWParams (localParamExchange)");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}
