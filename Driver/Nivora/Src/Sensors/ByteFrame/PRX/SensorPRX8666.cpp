#include "Src/Sensors/ByteFrame/PRX/SensorPRX8666.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

NIVORA_REGISTER_SENSOR_CLASS(4, SensorPRX8666);

namespace {

struct PRX8666Guard {
    std::mutex lock;
    std::vector<uint16> words;
};

PRX8666Guard& PRX8666GuardConfig()
{
    static PRX8666Guard guard;
    return guard;
}

bool PRX8666ParseGuard(const char* text, std::vector<uint16>& words)
{
    words.clear();
    if (!text) {
        return false;
    }
    const char* c = text;
    while (*c) {
        while (*c == ' ' || *c == ',' || *c == ';') {
            ++c;
        }
        if (!*c) {
            break;
        }
        char* end = nullptr;
        const unsigned long v = std::strtoul(c, &end, 0);
        if (end == c || v > 0xFFFF) {
            words.clear();
            return false;
        }
        words.push_back(uint16(v));
        c = end;
    }
    if (words.size() != size_t(SensorPRX8666::kGuardWordCount)) {
        words.clear();
        return false;
    }
    return true;
}

void PRX8666Word(std::string& frame, uint32 word)
{
    frame += char(word & 0xFF);
    frame += char((word >> 8) & 0xFF);
}

const char* PRX8666StatusText(uint32 status)
{
    switch (status) {
    case 1:
        return "Timeout";
    case 2:
        return "Wrong checksum";
    case 3:
        return "Too much data";
    case 4:
        return "Error writing to EEPROM";
    default:
        return nullptr;
    }
}

}  // namespace

SensorPRX8666::SensorPRX8666(XJLogFileList& parentLogs) : SensorPRX(parentLogs)
{
    m_Samplerate.store(kSamplerate);
    m_RawMin.store(0);
    m_RawMax.store(65534);
    m_ErrorRawMin.store(65535);
    m_ErrorRawMax.store(65535);
}

ERR_CODE SensorPRX8666::Open(ParamExchange& params)
{
    const ERR_CODE r = SensorPRX::Open(params);
    // Opening cleared the sample rate; the sensor measures at its one rate.
    if (r == ERR_NOERROR) {
        m_Samplerate.store(kSamplerate);
        CalcDatarate();
    }
    return r;
}

bool SensorPRX8666::SetEepromGuardWords(const std::vector<uint16>& words)
{
    if (!words.empty() && words.size() != size_t(kGuardWordCount)) {
        return false;
    }
    PRX8666Guard& guard = PRX8666GuardConfig();
    std::lock_guard<std::mutex> lock(guard.lock);
    guard.words = words;
    return true;
}

bool SensorPRX8666::GetEepromGuardWords(std::vector<uint16>& words)
{
    {
        PRX8666Guard& guard = PRX8666GuardConfig();
        std::lock_guard<std::mutex> lock(guard.lock);
        if (!guard.words.empty()) {
            words = guard.words;
            return true;
        }
    }
    return PRX8666ParseGuard(std::getenv(kGuardWordsVariable), words);
}

std::string SensorPRX8666::SetAvXFrame(int32 averagingIndex)
{
    const uint32 index = uint32(averagingIndex) & 0xFFFF;
    std::string frame;
    PRX8666Word(frame, 2);
    PRX8666Word(frame, 3);
    PRX8666Word(frame, index);
    PRX8666Word(frame, ((index + 1) & 0xFFFF) / 2);
    return frame;
}

std::string SensorPRX8666::SaveEepromFrame(const std::vector<uint16>& guardWords)
{
    std::string frame;
    PRX8666Word(frame, 9);
    PRX8666Word(frame, 9);
    for (uint16 w : guardWords) {
        PRX8666Word(frame, w);
    }
    return frame;
}

ERR_CODE SensorPRX8666::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8666::DetectSensor";
    ParamExchange local{XJStringA("Set_AvX")};
    local.SetParameter("SP_AvIndex", int32_t(1), true);
    const ERR_CODE r = CallSensorCmd(kLocation, params, local, specialTimeout);
    if (r != 0) {
        return r;
    }
    // The sensor has no identification: a valid status answer is the proof.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

double SensorPRX8666::ErrorValue(int32 rawValue, int32, int32)
{
    return rawValue == 65535 ? -10000000004.0 : -1e10;
}

ERR_CODE SensorPRX8666::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText", XJStringA("-4: No peak detected\r\n"), true);
    return ZKSensor::ErrorValueText(params);
}

double SensorPRX8666::RawToScaled(int32 rawValue, int32)
{
    const double range = m_Range.load();
    if (range == 0.0) {
        return double(rawValue);
    }
    return (double(rawValue) - 1638.0) / (65535.0 * 0.95) * range;
}

ERR_CODE SensorPRX8666::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 10000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorPRX::GetSensorProperties(params);
}

ERR_CODE SensorPRX8666::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRX8666::BuildCommand";
    XJStringA name;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", name, m_SensorErrorMsg, true));
    std::string frame;
    if (name == "Set_AvX") {
        const int32 index = params.ExtractParameterInt("SP_AvIndex", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("SP_AvIndex");
        frame = SetAvXFrame(index);
    } else if (name == "Save_EEPROM") {
        std::vector<uint16> guard;
        if (!GetEepromGuardWords(guard)) {
            return m_SensorErrorMsg.SetError(
                ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                "Save_EEPROM: the sensor's nine EEPROM guard words are not configured, nothing was sent");
        }
        frame = SaveEepromFrame(guard);
    } else {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, name);
    }
    command = XJBinaryBuffer(frame.data(), int(frame.size()));
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorPRX8666::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX8666::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const PRXAnswerTaken taken(cmd);
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    double rest = completeTimeout;
    XJBinaryBuffer answer;
    int read = 0;
    const int r = cmd->ReadData(answer.GetBufferSetLength(2), 2, &read, &rest, false);
    answer.SetLength(read > 0 ? read : 0);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Reading sensor answer", &answer);
    }
    params.SetParameter("SA_CompleteAnswer", answer, true);
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, rest > 0.0 ? rest : 0.0);
}

ERR_CODE SensorPRX8666::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRX8666::InterpretAnswer";
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    if (answer.GetLength() < 2) {
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_TOO_SHORT, kLocation, "");
    }
    const uint8* bytes = reinterpret_cast<const uint8*>(answer.c_str());
    const uint32 status = uint32(bytes[0]) | uint32(bytes[1]) << 8;
    if (const char* text = PRX8666StatusText(status)) {
        params.SetParameter("SA_ErrorText", XJStringA(text), true);
        XJStringA command;
        params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true);
        XJStringA message;
        message.Format("Sensor command (%s) failed at sensor!", command.c_str());
        return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, message);
    }
    return VerifyNoSensorError();
}
