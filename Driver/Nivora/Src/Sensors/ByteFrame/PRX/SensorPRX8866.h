// The PRX8866 laser-triangulation sensor (type code 5): long command frames
// of the family, 3-byte value groups with an optional intensity after each
// distance, 691200, 1250000 or 115200 Bd. Over the QJ8669 card at 1250000 Bd
// the sensor stops answering while it sends intensity: then only
// Transmit_Intensity (0) may be sent.
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

#include <atomic>

class SensorPRX8866 : public SensorPRX {
public:
    static constexpr int32 kType = 5;
    static constexpr int32 kGetInfo = 0x049;
    static constexpr int32 kGetSettings = 0x04A;
    static constexpr int32 kGetVersion = 0x149;
    static constexpr int32 kTransmitIntensity = 0x110;
    static constexpr int32 kResetBoot = 0x0F0;

    explicit SensorPRX8866(XJLogFileList& parentLogs);

    ERR_CODE LogSensorInformation(XJStringA& text) override;
    double CalcSamplerate() override;
    int32 MaxValuesPerFrame() override { return 2; }
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    int32 BytesPerFrameFromSensor() override { return 3 * ValsPerFrameFromSensor(); }
    int32 ValsPerFrameFromSensor() override { return m_TransmitIntensity.load() ? 2 : 1; }
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    using SensorPRX::OnReadAnswerError;
    ERR_CODE OnReadAnswerError(ParamExchange& params, ERR_CODE error, const char* errMsg,
                               const XJBinaryBuffer* answer) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    bool CheckOutputChangeInData(const uint8* data, int32 length, HWInterface* dataInterface) override;

    // The answer parameters of an information text.
    static void ParseInfoText(const char* text, int32 length, ParamExchange& params);
    // The averaging index of an "Average" value.
    static int32 AverageIndex(const char* value);

    std::atomic<bool> m_TransmitIntensity{false};
    // The data interface ran at 1250000 Bd when the sensor was opened.
    std::atomic<bool> m_HighBaudrate{false};
    std::atomic<int32> m_Speed{-1};

private:
    // On the QJ8669 card at 1250000 Bd.
    bool OnCardAtHighRate();
};
