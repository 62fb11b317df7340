#include "Src/Sensors/Generic/SensorGeneric.h"

#include "Base/XJExactTime.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>

NIVORA_REGISTER_SENSOR_CLASS(49, SensorGeneric);

namespace {

// Tells the command interface that the answer was taken, on every way out
// of the answer reading.
class AnswerTaken {
public:
    explicit AnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~AnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    AnswerTaken(const AnswerTaken&) = delete;
    AnswerTaken& operator=(const AnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

}  // namespace

SensorGeneric::SensorGeneric(XJLogFileList& parentLogs) : ZKSensor(parentLogs) {}

// The interfaces go while the class's frame operations still answer.
SensorGeneric::~SensorGeneric()
{
    ZKSensor::Close();
}

ERR_CODE SensorGeneric::DetectSensor(ParamExchange& params, bool findSimilarSensors, double*)
{
    // An unknown device has nothing to be asked: whatever answers is taken.
    return HandleDetectedDevice(params, XJStringA(), findSimilarSensors, true);
}

int32 SensorGeneric::MaxValuesPerFrame()
{
    return kMaxValuesPerFrame;
}

// Each value of a frame is an output of its own (Signal1 is output 0), so
// that a transfer selection keeps the values its description names.
int32 SensorGeneric::ValueOutputIndex(int32 valueIndex)
{
    return valueIndex;
}

double SensorGeneric::ScaleRawValue(int32 rawValue, int32, double)
{
    return double(rawValue);
}

// Every raw value as it is, none of them an error.
bool SensorGeneric::PlanValueScale(int32, ValueScalePlan& plan)
{
    plan = ValueScalePlan::Scaled(1.0, 1.0);
    return true;
}

bool SensorGeneric::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    return FrameDecoders::FindFrameStart3Byte(data, count, position, SensorType(), ValsPerFrameInRingBuffer());
}

// Frames that follow one another need no search, and runs of them are
// converted in bulk; the wide first group of codes 8 and 9 is left to it.
int32 SensorGeneric::FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame)
{
    const int32 values = ValsPerFrameInRingBuffer();
    const int32 type = SensorType();
    if (values < 1 || bytesPerFrame != 3 * values || ((type == 8 || type == 9) && values > 1)) {
        return 0;
    }
    return FrameDecoders::FramesAt3ByteGroups(data, count, position, values);
}

int32 SensorGeneric::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    companion = 0.0;
    return FrameDecoders::Decode3ByteValue(data, position);
}

int32 SensorGeneric::BytesPerFrameFromSensor()
{
    return 3 * ValsPerFrameFromSensor();
}

int32 SensorGeneric::ValsPerFrameFromSensor()
{
    return m_ValsPerFrame.load();
}

XJStringA SensorGeneric::DataConvHint()
{
    return XJStringA("Please call sensor command Use_Defaults (IP_ValuesPerFrame) or set parameter at OpenSensor.");
}

ERR_CODE SensorGeneric::GetTransmittedDataInfo(ParamExchange& params)
{
    int32 values = ValsPerFrameInRingBuffer();
    if (values < 0) {
        values = 0;
    }
    for (int32 i = 0; i < values; ++i) {
        AddTransmittedValueInfo(params, i + 1, i, 0, "Signal%d", i + 1, "", "", "", 0.0, double(kMaxRawValue),
                                double(kMaxRawValue), 0.0, double(kMaxRawValue));
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(values), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorGeneric::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    params.SetParameter("SA_ROICmd", XJStringA(), true);
    params.SetParameter("SA_ROIParameter", XJStringA(), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return ZKSensor::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorGeneric::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorGeneric::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    const AnswerTaken taken(cmd);
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const XJExactTimeDiff clock;
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    int32 mode = int32(AnswerMode::Timeout);
    SHOW_SENSOR_ERROR(params.ExtractParameter("CP_SensorAnswerMode", mode, int32(AnswerMode::Timeout),
                                              int32(AnswerMode::EndChar), m_SensorErrorMsg, false));

    double rest = completeTimeout;
    int32 answerLength = 0;
    if (mode == int32(AnswerMode::EndChar)) {
        XJBinaryBuffer endChars;
        SHOW_SENSOR_ERROR(params.ExtractParameter("CP_SensorAnswerEndChar", endChars, m_SensorErrorMsg, true));
        int offset = 0;
        const int waited = cmd->WaitForData(endChars, &rest, &offset, false, false, false);
        if (waited != 0) {
            return OnReadAnswerError(params, waited, "Waiting for end char", nullptr);
        }
        answerLength = offset + endChars.GetLength();
    } else {
        PauseMs(completeTimeout);
        rest = completeTimeout - clock.GetTimeDiff();
        answerLength = cmd->m_RingBuffer.BufferFilled();
    }

    // A raw command's answer is every byte the link brought up to its end,
    // frames of a running stream among them: the caller gets them here, and
    // what comes behind the end stays for the data calls. Nothing is lost
    // that a data call would have to tell.
    XJBinaryBuffer answer;
    int32 read = 0;
    const int result = cmd->ReadData(answer.GetBufferSetLength(answerLength), answerLength, &read, &rest, false);
    answer.SetLength(std::max(read, 0));
    params.SetParameter("SA_CompleteAnswer", answer, true);
    if (result != 0 || read < answerLength) {
        return OnReadAnswerError(params, result != 0 ? result : ERR_TIMEOUT_READING_FROM_SENSOR,
                                 "Reading sensor answer", &answer);
    }
    // What a reading that took longer than its time-out leaves is nothing, not a debt.
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, std::max(rest, 0.0));
}

ERR_CODE SensorGeneric::ApplySensorParams(ParamExchange& parameters)
{
    static const char* const kLocation = "SensorGeneric::ApplySensorParams";
    XJStringA classFuncParam;
    FormatApplyParams(classFuncParam, parameters, "SensorGeneric");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorGeneric\")");
    const ParamExchange::Entry* command = parameters.FindParameter("S_Command", ParamExchange::STRING);
    const int32 before = m_ValsPerFrame.load();
    if (command && command->m_StringValue == "Use_Defaults") {
        APPLY_INT_PARAM(parameters, "IP_ValuesPerFrame", m_ValsPerFrame, 0, kMaxValuesPerFrame,
                        "m_ValsPerFrame= %d (from ", ApplyParam::NoOutput)
        ApplyParam::MarkOutputChanged(*this);
        ENDIF
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned ZKSensor::ApplySensorParams");
    const ERR_CODE result = ZKSensor::ApplySensorParams(parameters);
    if (result != 0 && m_ValsPerFrame.load() != before) {
        // A refused Use_Defaults changes nothing, the frame layout included.
        m_ValsPerFrame.store(before);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "m_ValsPerFrame= %d again (command refused)",
                         int(before));
    }
    return result;
}

ERR_CODE SensorGeneric::Open(ParamExchange& params)
{
    if (IsSensorOpen()) {
        // The base refuses a second open; the open sensor keeps its frame layout.
        return ZKSensor::Open(params);
    }
    ClearUnreadErrors("SensorGeneric::Open", "Enter", false);
    m_ValsPerFrame.store(0);
    // The same limit as Use_Defaults: a larger count overflows the frame size.
    int32 values = 0;
    SHOW_SENSOR_ERROR(
        params.ExtractParameter("IP_ValuesPerFrame", values, 0, kMaxValuesPerFrame, m_SensorErrorMsg, false));
    m_ValsPerFrame.store(values);
    return ZKSensor::Open(params);
}
