// The PCI interface card QJ8669 as a device of its own (type 10): opened on
// the "QJ8669" interface on no channel (-1) or on channel 3 (the default),
// which then carries the card's encoder, it takes the card's short command
// set as text ("index" and an argument) and delivers the encoder count,
// one 32-bit record per value. It derives the laser-triangulation family
// only for the family's frame handling on this interface; detection,
// properties, error texts, parameters and opening are the sensor core's.
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

#include <atomic>

class PCICardQJ8669 : public SensorPRX {
public:
    static constexpr int32 kTypeCode = 10;
    static constexpr int32 Ch_None = -1;
    static constexpr int32 Ch_Sensor1 = 0;
    static constexpr int32 Ch_Sensor3 = 2;
    static constexpr int32 Ch_Sensor4 = 3;

    explicit PCICardQJ8669(XJLogFileList& parentLogs);
    ~PCICardQJ8669() override;

    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    double LastValidValue(int32 outputIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    bool CheckOutputChangeInData(const uint8* data, int32 length, HWInterface* dataInterface) override;

    std::atomic<int32> m_ChannelNumber{Ch_None};
};
