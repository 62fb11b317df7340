// The TBV4868 optical micrometer (type code 25; the finder takes a TBV4886
// too): 36-byte frames on RS-232 (TBV4868Frames.h), parameter sets, the
// video signal in four blocks, and one value per frame in subpixels scaled
// with the pitch of parameter set 2.
//
// Threads: commands run on the caller's thread under the core's command
// lock; the conversion reads m_PixelPitch and writes m_LastScaledValue,
// both atomic.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class SensorTBV4868 : public ZKSensor {
public:
    static constexpr int32 kType = 25;
    static constexpr int32 kCommandCount = 15;
    static const SensorCmdEntry kCommandTable[kCommandCount];

    explicit SensorTBV4868(XJLogFileList& parentLogs);
    ~SensorTBV4868() override;

    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double LastValidValue(int32 outputIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    static int32 AnswerLength(SCmd_t cmdIdx);
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIdx,
                              const uint8** payload);
    ERR_CODE GetParamSet2(ParamExchange& params, XJStringA& answer, double* specialTimeout);
    ERR_CODE EnableDataOutput(ParamExchange& params, XJStringA& answer, double* specialTimeout);
    void ResetValues();

    std::atomic<int32> m_RS232Mode{-1};
    std::atomic<int32> m_SubPixel{0};
    std::atomic<double> m_PixelPitch{31.75};
    std::atomic<double> m_LastScaledValue{-1.0};

private:
    void SetDataArrivingModeFromOutput(const char* location);
};
