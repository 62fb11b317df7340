// ControllerHMQ8662: the signal-processing controller (type 32) on the ASCII
// command set. It computes up to six measurements and sends them as RS-422
// values or in Ethernet packets; the driver never asks what it sends but
// learns the output from the link the data arrive on and, on Ethernet, from
// the frame length of every packet header.
//
// Threads: the output flags and the value list are written by the reader
// thread of the data interface (header check) under its data lock and read
// by the conversions on the caller's thread; all of them are atomic.
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class ControllerHMQ8662 : public SensorVQ {
public:
    static constexpr int32 kMaxValues = 19;
    // Kinds of value (m_SelectedData): 0-5 measurement 1-6, 6-11 their state
    // words, 12-17 their error words, 18 the sensor time stamp.
    static constexpr int32 kTimestampKind = 18;
    // Command indices of the controller's own rows.
    static constexpr SCmd_t kSetSoftwareTriggerEnable = 233;
    static constexpr SCmd_t kGetSoftwareTriggerEnable = 60;
    static constexpr SCmd_t kSetSoftwareTrigger = 234;
    static constexpr SCmd_t kGetSoftwareTrigger = 235;
    static constexpr SCmd_t kSaveParameters = 616;
    static constexpr SCmd_t kLoadParametersHmq = 617;

    explicit ControllerHMQ8662(XJLogFileList& parentLogs);

    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    int32 MaxValuesPerFrame() override { return kMaxValues; }
    XJStringA DataConvHint() override { return XJStringA(); }
    int32 GetStoredSetupCount(XJStringA&, double*) override { return 20; }
    double SensorUartClock() override { return 0.0; }
    void ClearOutputInfo() override {}

    // Data path.
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    int32 InterpretHeader(const uint8* data, int32& dataLen, int32& videoLen, bool& outputChanged) override;
    int32 PrepareDataForRingBufferEth(RingFrameBatch& out, const uint8* data, int32 len) override;
    void CalcTransmittedData() override;
    int32 BytesPerFrameFromSensor() override;
    int32 BytesPerFrameInRingBuffer() override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    // IsValidValue and RawToScaled of a valid value as one plan, so that
    // whole frames convert without a call per value.
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    // Ethernet frames are the marker and little-endian words (ConvertFrames);
    // RS-422 frames 3-byte groups.
    bool FramesOfWords32() override { return m_DataOutInterface.load() == 2; }
    bool FramesOfGroups3() override { return m_DataOutInterface.load() == 1 && !m_VariableDecoder; }
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;

    // The kind of frame value j (-1: none).
    int32 KindOf(int32 valueIndex) const;
    uint32 OutputFlags() const { return m_Output.load(); }
    // The flags L stands for; true when any changed (each change logged).
    bool ApplyFrameLen(int32 frameLen);

    std::atomic<int32> m_SelectedData[kMaxValues];
    std::atomic<bool> m_SoftwareTriggerEnable{false};
    std::atomic<uint32> m_Output{0};
    std::atomic<double> m_RangeMin{-1.0};
    std::atomic<double> m_RangeMax{-1.0};

private:
    void ApplyTriggerEnable(ParamExchange& parameters, const XJStringA& classFuncParam, const char* name, bool& failed);
    // A header that cannot be taken: the whole block is dropped (-9).
    int32 DiscardBlock(int32& dataLen);
};
