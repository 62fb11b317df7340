// The PCI or PCIe interface card QJ8662 as a device of its own (type 22):
// opened on the "QJ8662" interface on no channel (-1) or on a signal
// channel of the card (6 and 7 the encoders, 8 the digital inputs, 9 the
// receive lines read as inputs, 10 and 11 the ADCs), it takes the card's own
// commands as binary blocks and delivers the channel's values, one per
// frame of tagged words. Use_Defaults sets the encoder count factors
// (IP_Encoder1CountFactor, IP_Encoder2CountFactor) and the ADC range codes
// (IP_ADC1Range, IP_ADC2Range) with which the values are scaled; every
// opening starts again from 1.0 and code 3 (-10 to 10 V).
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class PCICardQJ8662 : public ZKSensor {
public:
    static constexpr int32 kTypeCode = 22;
    static constexpr int32 Ch_None = -1;
    static constexpr int32 Ch_Sensor1 = 0;
    static constexpr int32 Ch_Sensor6 = 5;
    static constexpr int32 Ch_Encoder1 = 6;
    static constexpr int32 Ch_Encoder2 = 7;
    static constexpr int32 Ch_DigitalIn = 8;
    static constexpr int32 Ch_RxDIn = 9;
    static constexpr int32 Ch_ADC1 = 10;
    static constexpr int32 Ch_ADC2 = 11;
    static constexpr int32 Ch_Max = 11;

    explicit PCICardQJ8662(XJLogFileList& parentLogs);
    ~PCICardQJ8662() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // Volts of an ADC value of channel 10 or 11 at that ADC's range code.
    double ADCToVolts(int32 channel, int32 raw);
    // An encoder count of channel 6 or 7 (unsigned) times its count factor;
    // other channels unscaled.
    double ScaleEncoderCount(int32 channel, int32 raw);

    // Members, in this order.
    std::atomic<double> m_EncoderCountFactor[2];
    std::atomic<int32> m_ChannelNumber{Ch_None};
    std::atomic<int32> m_ADCRange[2];
};
