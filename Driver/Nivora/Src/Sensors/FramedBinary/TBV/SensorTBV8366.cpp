#include "Src/Sensors/FramedBinary/TBV/SensorTBV8366.h"

#include "Src/Core/SensorFactory.h"

#include <vector>

NIVORA_REGISTER_SENSOR_CLASS(8, SensorTBV8366);

SensorTBV8366::SensorTBV8366(XJLogFileList& parentLogs) : SensorTBV(parentLogs)
{
    m_Range.store(34.0);
}

int32 SensorTBV8366::MaxValuesPerFrame()
{
    return 2;
}

double SensorTBV8366::Scale(int32 raw)
{
    return double(raw) * 34.4386 / 65519.0 - 0.2221;
}

double SensorTBV8366::RawToScaled(int32 rawValue, int32)
{
    return Scale(rawValue);
}

ERR_CODE SensorTBV8366::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    const TBVFrames::Layout* layout = nullptr;
    switch (code) {
    case kSwitchEdge:
        layout = &TBVFrames::kSwitchEdge;
        break;
    case kWriteOptionData:
        layout = &TBVFrames::kOptionData;
        // The port settings are checked before anything goes out, so that the
        // sensor never takes a rate the port cannot follow.
        SHOW_SENSOR_ERROR(SetHWData(params));
        break;
    case kWriteMeasProgData:
        layout = &TBVFrames::kMeasProgData;
        break;
    default:
        return SensorTBV::BuildCommand(params, command);
    }
    std::vector<int32> words;
    TBVFrames::EncodePayload(*layout, params, m_SensorErrorMsg, words);
    if (code != kSwitchEdge) {
        SetInternalAnswerTimeout(params, 1500.0, 0);
    }
    MakeCommandFrame(command, uint8(code & 0xFF), uint8((code >> 8) & 0xFF), int32(words.size()), words.data());
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorTBV8366::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorTBV8366::InterpretAnswer";
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t code = 0;
    int32 words = 0;
    const uint8* payload = nullptr;
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &code, &words, &payload));
    const TBVFrames::Layout* layout = nullptr;
    switch (code) {
    case kGetInfo:
        layout = &TBVFrames::kInfo;
        break;
    case kReadOptionData:
    case kReadOptionFlash:
        layout = &TBVFrames::kOptionData;
        break;
    case kReadMeasProgData:
        layout = &TBVFrames::kMeasProgData;
        break;
    case kReadMinMax:
    case kReadMinMaxReset:
        layout = &TBVFrames::kMinMax;
        break;
    default:
        return SensorTBV::InterpretAnswer(params);
    }
    // Nothing is read beyond the answer.
    if (!TBVFrames::DecodePayload(*layout, payload, words, params)) {
        return m_SensorErrorMsg.SetError(
            ERR_SENSOR_ANSWER_TOO_SHORT, kLocation,
            XJStringA::FormatS("%d answer words, %d expected", int(words), int(layout->words)));
    }
    if (layout == &TBVFrames::kMinMax) {
        params.SetParameter("SA_MinScaled", Scale(params.FindParameter("SA_MinRaw")->GetInt()), true);
        params.SetParameter("SA_MaxScaled", Scale(params.FindParameter("SA_MaxRaw")->GetInt()), true);
    }
    return VerifyNoSensorError();
}
