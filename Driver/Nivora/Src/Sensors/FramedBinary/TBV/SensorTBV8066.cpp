#include "Src/Sensors/FramedBinary/TBV/SensorTBV8066.h"
#include "Src/Sensors/FramedBinary/TBV/TBV8066Frames.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"

#include <vector>

NIVORA_REGISTER_SENSOR_CLASS(9, SensorTBV8066);

SensorTBV8066::SensorTBV8066(XJLogFileList& parentLogs) : SensorTBV(parentLogs)
{
    m_Range.store(40.0);
}

int32 SensorTBV8066::MaxValuesPerFrame()
{
    return 4;
}

double SensorTBV8066::Scale(int32 raw)
{
    return double(raw) * 40.824 / 65519.0 - 0.4204872;
}

double SensorTBV8066::RawToScaled(int32 rawValue, int32)
{
    return Scale(rawValue);
}

ERR_CODE SensorTBV8066::Open(ParamExchange& params)
{
    if (!IsSensorOpen()) {
        m_MeasMode.store(-1);
    }
    return SensorTBV::Open(params);
}

double SensorTBV8066::CalcDatarate()
{
    const int32 mode = m_MeasMode.load();
    if (mode >= 0 && mode <= 3) {
        return SensorTBV::CalcDatarate();
    }
    // Triggered programs (and an unknown one) have no steady rate.
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorTBV8066::CalcDatarate",
                     "this= %lpPtr, m_MeasMode= %d, return SetDatarate (0.0)", static_cast<void*>(this), int(mode));
    return SetDatarate(0.0, false);
}

ERR_CODE SensorTBV8066::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    const TBVFrames::Layout* layout = nullptr;
    switch (code) {
    case kSwitchEdge:
        layout = &TBV8066Frames::kSwitchEdge;
        break;
    case kWriteOptionData:
        // The port takes the new serial settings once the sensor has
        // answered (the family's InterpretAnswer).
        layout = &TBV8066Frames::kOptionData;
        break;
    case kWriteMeasProgData:
        layout = &TBV8066Frames::kMeasProgData;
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

ERR_CODE SensorTBV8066::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorTBV8066::InterpretAnswer";
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t code = 0;
    int32 words = 0;
    const uint8* payload = nullptr;
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &code, &words, &payload));
    const TBVFrames::Layout* layout = nullptr;
    switch (code) {
    case kGetInfo:
        layout = &TBV8066Frames::kInfo;
        break;
    case kReadOptionData:
    case kReadOptionFlash:
        layout = &TBV8066Frames::kOptionData;
        break;
    case kReadMeasProgData:
        layout = &TBV8066Frames::kMeasProgData;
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

ERR_CODE SensorTBV8066::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorTBV8066");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorTBV8066\")");
    if (cmdIndex == kReadMeasProgData || cmdIndex == kWriteMeasProgData) {
        const char* name = cmdIndex == kReadMeasProgData ? "SA_MeasMode" : "SP_MeasMode";
        APPLY_INT_PARAM(parameters, name, m_MeasMode, 0, 7, "m_MeasMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetDataArrivingModeLogged(m_MeasMode.load() >= 4 ? TimestampHelper::SingleTriggered
                                                         : TimestampHelper::Continuous,
                                  classFuncParam.c_str());
    } else if (cmdIndex == 0xFE) {
        parameters.SetParameter("IA_MeasMode", int32_t(m_MeasMode.load()), true);
    }
    return SensorTBV::ApplySensorParams(parameters);
}
