// A device the driver does not know: the caller sends raw bytes with
// Cmd_Generic and chooses how an answer ends; the driver acquires frames of
// a caller-given number of values in the 3-byte value format of the maker's
// interface cards and adapters (6 data bits per byte, lowest first, marker
// bits 00, 01, 10 on a frame's first value and 00, 01, 11 on the others),
// passed on unscaled.
//
// Threads: m_ValsPerFrame is read by the reader thread while it counts the
// buffered frames; it changes only in Open and, under the data interface's
// data lock, in ApplySensorParams.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class SensorGeneric : public ZKSensor {
public:
    // How the answer of a Cmd_Generic ends (CP_SensorAnswerMode).
    enum class AnswerMode : int32 {
        // Everything that arrived within the answer time-out.
        Timeout = 0,
        // Everything up to and including CP_SensorAnswerEndChar.
        EndChar = 1,
    };

    static constexpr int32 kType = 49;
    static constexpr int32 kMaxValuesPerFrame = 32767;
    // The largest value of 18 bits.
    static constexpr int32 kMaxRawValue = 262143;

    explicit SensorGeneric(XJLogFileList& parentLogs);
    ~SensorGeneric() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 MaxValuesPerFrame() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override;
    bool FramesOfGroups3() override { return true; }
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 ValsPerFrameFromSensor() override;
    XJStringA DataConvHint() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // Values in one measurement frame; 0 = not set.
    std::atomic<int32> m_ValsPerFrame{0};
};
