// The PRX4566 laser-triangulation sensor (type code 2): long frames, up to
// 2500 values per second at four speeds, current, voltage or RS-422
// output, synchronisation or triggering, limits, and a video mode that
// sends the receiving line instead of measurements. The computer's port
// moves to 115200 Bd and back around the video mode and after
// "Set_Default".
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

class SensorPRX4566 : public SensorPRX {
public:
    static constexpr int32 kType = 2;

    explicit SensorPRX4566(XJLogFileList& parentLogs);

    double RealSensorBaudrate(int32 nominalBaudrate) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;
    bool CheckDataOn() override;
    double CalcSamplerate() override;
    double CalcDatarate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    ERR_CODE SetHWData(ParamExchange& params);
    double CalcDatarateOfBaudrate(double desiredDatarate);

    std::atomic<int32> m_Speed{-1};
    std::atomic<int32> m_ErrorOutput{-1};
    std::atomic<int32> m_SyncTriggerMode{-1};
    // The port's rate before the video mode moved it; -1 when not moved.
    std::atomic<int32> m_SavedBaudrate{-1};
    std::atomic<bool> m_VideoMode{false};
};

// The data rate the line carries for frames of bytesPerFrame at baudrate.
double PRXDatarateOfLine(double desired, double baudrate, int32 bitsPerByte, int32 bytesPerFrame);
