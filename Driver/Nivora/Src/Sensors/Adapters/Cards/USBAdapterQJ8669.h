// The USB interface adapter QJ8669 as a device of its own (type 36): opened
// on the "QJ8669_USB" interface on no channel (-1) or on channel 4, the
// external trigger inputs and receive lines, it takes the adapter's own
// commands (gates, timers, synchronisation master, routing of the transmit,
// trigger and external trigger lines, RS-422 output, LEDs, stored
// parameters, option) as binary blocks, and on channel 4 delivers the line
// states, one 8-bit value per frame.
//
// Driver setting: Set_Option is admitted only when the hidden parameter
// XP_Magic holds the option key. The key is m_OptionKey, kDefaultOptionKey
// unless Use_Defaults gives IP_OptionKey; Get_DrvSetting reports it as
// IA_OptionKey. XP_Magic itself, like every XP_ parameter, is never shown in
// logs.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class USBAdapterQJ8669 : public ZKSensor {
public:
    static constexpr int32 kTypeCode = 36;
    static constexpr int32 Ch_None = -1;
    static constexpr int32 Ch_Sensor1 = 0;
    static constexpr int32 Ch_Sensor4 = 3;
    static constexpr int32 Ch_Max = 4;
    // "OPT1".
    static constexpr int32 kDefaultOptionKey = 0x4F505431;

    explicit USBAdapterQJ8669(XJLogFileList& parentLogs);
    ~USBAdapterQJ8669() override;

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

    std::atomic<int32> m_ChannelNumber{Ch_None};
    int32 m_OptionKey = kDefaultOptionKey;
};
