// The PRK4474 laser rangefinder on the Veltrane LDM301 module (type code
// 21): distance and speed, a decimal or hexadecimal line stream with a
// letter in front of every line, or binary frames of 7-bit byte groups.
// While the module streams distances every other command is preceded by
// the escape that stops the stream; while it streams speeds only the stop
// itself may be sent.
//
// Threads: the tracking flags and the format members are read by the
// stream converter on the data interface's reader thread; each is atomic
// and written only inside the command cycle.
#pragma once

#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

class SensorPRK4474 : public SensorVeltranePRK {
public:
    static constexpr int32 kType = 21;

    explicit SensorPRK4474(XJLogFileList& parentLogs);

    double CalcDatarate() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 BytesPerFrameFromSensor() override;
    int32 ValsPerFrameFromSensor() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;

    // The member reset of Open.
    void InitModel() override;
    // The next binary frame or text line of the pending bytes at position;
    // false when the conversion stops there (see VeltraneStream::BinaryPiece).
    bool ExtractBinaryFrame(XJBinaryBuffer& piece, const XJBinaryBuffer& pending, int32& position);
    void AppendBinaryValue(XJBinaryBuffer& out, const XJBinaryBuffer& piece, int32& position, uint8 tag);

    // A speed value leads the frames while either speed flag is set.
    bool SpeedActive() const { return m_SpeedMeasure.load() || m_SpeedTracking.load(); }

    // Members, in this order.
    std::atomic<bool> m_SpeedMeasure{false};
    std::atomic<bool> m_SpeedTracking{false};

private:
    // Bytes dropped by the last ExtractBinaryFrame (reader thread).
    int32 m_Dropped = 0;
};
