// SensorQNV8916 (type code 7): the confocal controller with a 1024-pixel
// line on RS-232 or on TCP/IP, where commands and measured values use two
// connections. It switches the PC port with its own baud rate, reads out
// its dark signal, white reference, normalised signal and calibration
// table, and uploads the table block-wise (the base's upload).
#pragma once

#include "Src/Sensors/Dollar/QNV/SensorQNV.h"

#include <atomic>

class SensorQNV8916 : public SensorQNV {
public:
    explicit SensorQNV8916(XJLogFileList& parentLogs);

    int32 NumHWDev() override;
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    double CalcSamplerate() override;
    int32 MaxValuesPerFrame() override { return 8; }
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    int32 PixelCount() override { return 1024; }
    int32 CCDFrameBytes() override { return 2 * 1024 + 2 * 1024 + 7; }
    // No spectral averaging: the averaging alone divides the sample rate.
    double AveragedDatarate() override;

    ERR_CODE InterpretGetStatus(const char*& cursor, int32 length, ParamExchange& params);

    // The serial rate in use (0 on TCP/IP), and the interfaces of the open.
    std::atomic<int32> m_Baudrate{0};
    std::atomic<int32> m_NumHWDev{1};
};
