#include "Src/Sensors/ByteFrame/PRX/SensorPRX8866.h"

#include "Base/DriverUtil.h"
#include "Base/XJExactTime.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(5, SensorPRX8866);

namespace {

// The model's parameter words (family rows: code, parameter, ..., maximum).
const PRXCommandRow kPRX8866Rows[] = {
    {0x110, {"SP_TransmitIntensity"}, 0.0, 0.0, 1},
    {0x060, {"SP_Keylock"}, 0.0, 0.0, 1},
    {0x075, {"SP_AvIndex"}, 0.0, 0.0, 15},
    {0x07D, {"SP_AvType"}, 0.0, 0.0, 2},
};

// The ranges Get_Settings may report.
bool PRX8866KnownRange(uint32 range)
{
    static const uint32 kRanges[] = {2, 3, 5, 10, 20, 22, 30, 40, 50, 60, 75, 80, 100, 200, 500, 1000};
    for (uint32 r : kRanges) {
        if (r == range) {
            return true;
        }
    }
    return false;
}

}  // namespace

SensorPRX8866::SensorPRX8866(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    m_RawMin.store(0);
    m_RawMax.store(65520);
    m_ErrorRawMin.store(65522);
    m_ErrorRawMax.store(65535);
}

ERR_CODE SensorPRX8866::LogSensorInformation(XJStringA& text)
{
    return LogInfoAnswer("SensorPRX8866::LogSensorInformation", text, "Get_Version");
}

double SensorPRX8866::CalcSamplerate()
{
    static const double kRates[] = {10000.0, 5000.0, 2500.0, 20000.0};
    const int32 speed = m_Speed.load();
    if (speed >= 0 && speed <= 3) {
        m_Samplerate.store(kRates[speed]);
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorPRX8866::CalcSamplerate",
                     "this= %lpPtr, m_Speed= %d, return m_Samplerate (%.3f)", static_cast<void*>(this), int(speed),
                     m_Samplerate.load());
    return m_Samplerate.load();
}

double SensorPRX8866::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const double range = m_Range.load();
    if (outputIndex == 0) {
        return range != 0.0 ? (double(rawValue) * 1.02 / 65520.0 - 0.01) * range : double(rawValue);
    }
    if (outputIndex == 1) {
        return double(rawValue) * 100.0 / 65535.0;
    }
    return double(rawValue);
}

ERR_CODE SensorPRX8866::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8866::AutomaticSetup";
    LogSetupEnter(kLocation, mode, specialTimeout);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor command Get_Settings and possibly Get_Info");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Settings", answer, specialTimeout));
        if (m_Range.load() == 0.0) {
            SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_Info", answer, specialTimeout));
        }
    }
    if (mode & AUTO_SETUP_SENSOR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Dat_Out_On and Laser_On");
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Dat_Out_On", answer, specialTimeout));
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Laser_On", answer, specialTimeout));
    }
    return LeaveSetup(kLocation);
}

ERR_CODE SensorPRX8866::GetTransmittedDataInfo(ParamExchange& params)
{
    const double lo = RawToScaled(0, 0);
    const double hi = RawToScaled(65520, 0);
    AddTransmittedValueInfo(params, 1, 0, 1, "Distance", "", "", "mm", "", 0.0, 65535.0, 0.005 * (hi - lo), lo, hi);
    const bool intensity = m_TransmitIntensity.load();
    if (intensity) {
        AddTransmittedValueInfo(params, 2, 1, 0, "Intensity", "", "", "%", "", 0.0, 65535.0, 20.0, RawToScaled(0, 1),
                                RawToScaled(65520, 1));
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(intensity ? 2 : 1), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorPRX8866::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 20000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRX8866::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRX8866::BuildCommand";
    SCmd_t code = 0;
    if (const ERR_CODE r = CodeToBuild(kLocation, params, code)) {
        return r;
    }
    std::vector<int32> words;
    bool own = true;
    if (const PRXCommandRow* row = FindCommandRow(kPRX8866Rows, std::size(kPRX8866Rows), code)) {
        ReadCommandRow(params, *row, words);
    } else {
        own = false;
    }
    return FinishModelFrame(params, command, code, words, own);
}

bool SensorPRX8866::OnCardAtHighRate()
{
    return m_InterfaceType == 2 && m_HighBaudrate.load();
}

ERR_CODE SensorPRX8866::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRX8866::PrepareSending";
    int32 transmit = -1;
    if (cmdIdx == kTransmitIntensity) {
        SHOW_SENSOR_ERROR(transmit = params.ExtractParameter("SP_TransmitIntensity", 0, 1, m_SensorErrorMsg));
    }
    if (OnCardAtHighRate() && m_TransmitIntensity.load() && !(cmdIdx == kTransmitIntensity && transmit == 0)) {
        XJStringA name;
        params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true);
        XJStringA text;
        text.Format("%s: Sensor is transmitting intensity over QJ8669, only command Transmit_Intensity (0) is allowed",
                    name.c_str());
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, text);
    }
    SHOW_SENSOR_ERROR(SensorPRX::PrepareSending(params, cmdIdx));
    if (OnCardAtHighRate() && !m_TransmitIntensity.load() && cmdIdx == kTransmitIntensity && transmit == 1) {
        // The sensor answers no more: the card stays out of command mode.
        params.SetParameter("CP_SetCommandMode", int32_t(0), true);
        params.SetParameter("CP_CheckNoSensorAnswer", int32_t(1), true);
        params.SetParameter("IP_ClearReceiveBuffer", int32_t(0), true);
        params.SetParameter("IP_ClearRingBuffer", int32_t(0), true);
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX8866::SendDone(ParamExchange& params, int32 sendResult)
{
    static const char* const kLocation = "SensorPRX8866::SendDone";
    const ERR_CODE sent = ZKSensor::SendDone(params, sendResult);
    if (sent != 0) {
        return sent;
    }
    bool commandMode = true;
    SHOW_SENSOR_ERROR(commandMode = params.ExtractParameterBool("CP_SetCommandMode", true, m_SensorErrorMsg));
    if (!commandMode) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "CP_SetCommandMode if false, so clear FIFO");
        BusyWaitMs(0.2);
        HWInterface* cmd = CmdHWDev();
        if (cmd) {
            // The interface takes its clear flags at sending; the FIFO is
            // cleared here explicitly.
            if (cmd->ReadAnswerDone() != 0 || cmd->ClearBuffers(true, true) != 0) {
                const ERR_CODE code = cmd->TakeHWError(m_SensorErrorMsg);
                return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_CLEARING_BUFFER, kLocation, "");
            }
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX8866::OnReadAnswerError(ParamExchange& params, ERR_CODE error, const char* errMsg,
                                          const XJBinaryBuffer* answer)
{
    static const char* const kLocation = "SensorPRX8866::OnReadAnswerError";
    ErrorMsgNoError ignored;
    XJStringA command;
    params.ExtractParameter("S_Command", command, ignored, false);
    // The sensor answers the switch with its data instead: the answer is
    // made from the frame that was sent (answer flag, no data words).
    if (error == ERR_NO_ANSWER_RECEIVED && command == "Transmit_Intensity" &&
        params.ExtractParameterBool("SP_TransmitIntensity", false, ignored)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Transmit_Intensity, Enter, this= %lpPtr, error= %d, errMsg= %s", static_cast<void*>(this),
                         int(error), errMsg ? errMsg : "");
        XJBinaryBuffer sent;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", sent, m_SensorErrorMsg, true));
        std::string frame(sent.c_str(), size_t(sent.GetLength()));
        if (frame.compare(0, 4, "+++\r") == 0) {
            frame.erase(0, 4);
        }
        if (frame.size() >= 8) {
            frame.resize(8);
            frame[4] = char(0x90);
            frame[7] = 2;
            frame += "\x20\x20\r\n";
        }
        const XJBinaryBuffer made(frame.data(), int(frame.size()));
        if (answer) {
            const_cast<XJBinaryBuffer&>(*answer) = made;
        }
        params.SetParameter("SA_CompleteAnswer", made, true);
        m_FirstData.store(4 * made.GetLength());
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Bugfix for PRX8866, Leave, returned VerifyNoSensorError()");
        return VerifyNoSensorError();
    }
    return ZKSensor::OnReadAnswerError(params, error, errMsg, answer);
}

int32 SensorPRX8866::AverageIndex(const char* value)
{
    double n = 0.0;
    if (value[0] == 'P') {
        n = 32768.0;
    } else if (value[0] == 0x40) {
        n = 16384.0;
    } else {
        n = std::strtod(value, nullptr);
    }
    if (n == 3.0 || n == 5.0 || n == 7.0 || n == 9.0) {
        return int32((n - 3.0) / 2.0);
    }
    return n > 0.0 ? int32(std::log2(n) + 0.5) : 0;
}

void SensorPRX8866::ParseInfoText(const char* text, int32 length, ParamExchange& params)
{
    params.SetParameter("SA_Output_Analog", int32_t(0), true);
    params.SetParameter("SA_Output_Digital", int32_t(0), true);
    const XJStringA all(text, length);
    XJStringA key;
    XJStringA value;
    const char* cursor = nullptr;
    while (GetNextLine(all, cursor) && cursor) {
        const char* end = std::strchr(cursor, '\n');
        const XJStringA line(cursor, end ? int(end - cursor) : int(std::strlen(cursor)));
        if (!SplitKeyValue(line.c_str(), key, value, ":")) {
            continue;
        }
        const std::string k = key.c_str();
        if (k.find("PRX") != std::string::npos) {
            PRXFrames::ParseNameLine(k.c_str(), params);
        } else if (k == "Range") {
            params.SetParameter("SA_Range", std::strtod(value.c_str(), nullptr), true);
        } else if (k == "Option") {
            params.SetParameter("SA_Option", value, true);
        } else if (k == "SerialN") {
            params.SetParameter("SA_SerialNumber", value, true);
        } else if (k != "Average") {
            if (k.find("RS485") != std::string::npos) {
                params.SetParameter("SA_Output_Digital", int32_t(2), true);
            } else if (k.find("voltage") != std::string::npos) {
                params.SetParameter("SA_Output_Analog", int32_t(1), true);
            }
        } else {
            params.SetParameter("SA_AvIndex", AverageIndex(value.c_str()), true);
        }
    }
}

ERR_CODE SensorPRX8866::InterpretAnswer(ParamExchange& params)
{
    CheckedAnswer answer;
    if (const ERR_CODE r = TakeCheckedAnswer(params, answer)) {
        return r;
    }
    auto word = [&answer](int32 i) { return PRXFrames::WordAt(answer.data + 4 * i); };
    switch (answer.code) {
    case kGetInfo:
        ParseInfoText(answer.text(), 4 * answer.count, params);
        break;
    case kGetSettings: {
        if (answer.count < 10) {
            break;
        }
        static const char* const kNames[] = {"SA_Speed", "SA_AvIndex", "SA_ErrorHandler", "SA_AvType"};
        for (int i = 0; i < 4; ++i) {
            params.SetParameter(kNames[i], int32_t(word(i)), true);
        }
        const uint32 bits = word(4);
        float offset = 0.0f;
        std::memcpy(&offset, &bits, sizeof offset);
        params.SetParameter("SA_OffsetValue", double(offset), true);
        params.SetParameter("SA_ZeroPoint", int32_t(word(5)), true);
        if (PRX8866KnownRange(word(6))) {
            params.SetParameter("SA_Range", double(word(6)), true);
        }
        params.SetParameter("SA_Keylock", int32_t(word(7)), true);
        params.SetParameter("SA_DatOut", int32_t(word(8)), true);
        params.SetParameter("SA_LaserState", int32_t(word(9)), true);
        break;
    }
    case kGetVersion:
        if (answer.count >= 4) {
            params.SetParameter("SA_Softwareversion", XJStringA::FormatS("%u", unsigned(word(3))), true);
        }
        break;
    default:
        break;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX8866::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, parameters, "SensorPRX8866");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRX8866\")");
    if (code == kGetInfo || code == kGetSettings) {
        m_Speed.store(-1);
        APPLY_DBL_PARAM(parameters, "SA_Samplerate", m_Samplerate, 0.0, DBL_MAX, "m_Samplerate= %.3f (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_DBL_PARAM(parameters, "SA_Range", m_Range, 0.0, DBL_MAX, "m_Range= %.3f (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_Speed", m_Speed, 0, 3, "m_Speed= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (const ERR_CODE r = ApplyDataOutputStep(parameters, "SA_DatOut", classFuncParam)) {
            return r;
        }
    } else if (code == kTransmitIntensity) {
        bool transmit = false;
        if (parameters.ExtractParameter("SP_TransmitIntensity", transmit, m_SensorErrorMsg, false) &&
            transmit != m_TransmitIntensity.load()) {
            m_TransmitIntensity.store(transmit);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_TransmitIntensity= %s (from SP_TransmitIntensity), set m_OutputChanged to true",
                             transmit ? "true" : "false");
            m_SettingsChanged.store(true);
            m_OutputChanged.store(true);
            ApplyParam::MarkOutputChanged(*this);
        }
        SHOW_SENSOR_ERROR_TEXT("SP_TransmitIntensity");
        SetSensorDataChanged(parameters);
    }
    return SensorPRX::ApplySensorParams(parameters);
}

ERR_CODE SensorPRX8866::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_TransmitIntensity.store(false);
        m_HighBaudrate.store(false);
        m_Speed.store(-1);
    }
    const ERR_CODE r = SensorPRX::Open(params);
    if (r != 0) {
        return r;
    }
    HWInterface* data = DataHWDev();
    m_HighBaudrate.store(data && data->GetBaudrate() == 1250000);
    return VerifyNoSensorError();
}

bool SensorPRX8866::CheckOutputChangeInData(const uint8* data, int32 length, HWInterface*)
{
    // The QJ8669 card hands over its own value words, not 3-byte groups.
    if (!data || length <= 0 || m_SensorCommandDepth.load() >= 1 || m_InterfaceType == 2) {
        return false;
    }
    int32 position = 0;
    if (!FrameDecoders::FindFrameStart3Byte(data, length, position, SensorType(), 0)) {
        return false;
    }
    if (length - position < 6) {
        return false;
    }
    const bool intensity = (data[position + 5] & 0xC0) == 0xC0;
    if (intensity == m_TransmitIntensity.load()) {
        return false;
    }
    ApplyParam::MarkOutputChanged(*this);
    m_TransmitIntensity.store(intensity);
    return true;
}
