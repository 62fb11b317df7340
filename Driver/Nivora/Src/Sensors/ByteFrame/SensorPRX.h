// SensorPRX: the base of the older laser-triangulation sensors that speak
// the byte-frame protocol behind the escape "+++\r" (PRXFrames.h). It owns
// the family's command table, the answer reading and checking, detection by
// "Get_Info", the value groups of the data stream (2-byte, 3-byte, ASCII or
// interface-card words), the scaling to millimetres with the error values,
// and the data-output pause around a baud-rate change.
//
// Threads: commands run on the caller's thread under the core's command
// lock. The reader thread calls ProcessReadDataToRingBuffer, CheckFrameStart
// and ExtractRawValue, the conversion ScaleRawValue; the members they read
// (raw ranges, m_LastValue, and the models' output settings) are atomic.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/ByteFrame/PRXFrames.h"

#include <atomic>
#include <cstddef>
#include <vector>

// What a model sends with one command: up to five required int32
// parameters as the frame's words, the default of CP_SleepBeforeSensorAnswer
// and the internal answer time-out (0: none).
struct PRXCommandRow {
    int32 code;
    const char* params[5];
    double sleepMs;
    double timeoutMs;
    // >= 0: the first parameter must lie in 0..maxFirst (else -18, clamped).
    int32 maxFirst;
};

// Tells the command interface that the answer was taken, on every way out
// of an answer reading.
class PRXAnswerTaken {
public:
    explicit PRXAnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~PRXAnswerTaken();
    PRXAnswerTaken(const PRXAnswerTaken&) = delete;
    PRXAnswerTaken& operator=(const PRXAnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

class SensorPRX : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 63;
    // The family's command table, shared by every model.
    static const SensorCmdEntry kCommandTable[kCommandCount];

    // Codes the base handles itself.
    static constexpr int32 kDatOutOff = 0x076;
    static constexpr int32 kDatOutOn = 0x077;
    static constexpr int32 kSetBaudrate = 0x080;
    static constexpr int32 kSetVideoMode = 0x102;

    explicit SensorPRX(XJLogFileList& parentLogs);
    ~SensorPRX() override;

    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double LastValidValue(int32 outputIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    // True when the block shows that the sensor's output configuration changed.
    virtual bool CheckOutputChangeInData(const uint8* data, int32 length, HWInterface* dataInterface);

    static void BuildShortCommandFrame(XJBinaryBuffer& out, uint8 command, int32 count, const uint8* data);
    static void BuildLongCommandFrame(XJBinaryBuffer& out, uint8 command, bool page2, int32 count, const int32* values);
    // Checks the answer against the current S_Command; the out values may be null.
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, int32* code, int32* count,
                              const uint8** data);
    static void ParseTabInfoAnswer(const char* text, int32 length, ParamExchange& params);
    void ParseInfoAnswer(const char* text, int32 length, ParamExchange& params);
    void ParseSettingsAnswer(const uint8* words, int32 count, ParamExchange& params);
    // "Set_OutputType" with SP_OutputType = outputType; the answer lines go to answer.
    ERR_CODE SetOutputType(ParamExchange& params, int32 outputType, XJStringA& answer, double* specialTimeout);

    // Writes the value to destination when there is one; returns it.
    static int32 StoreParamValue(int32 value, int32* destination);
    static float StoreParamValue(float value, float* destination);

    // The error value of the family's error codes (raw - m_ErrorRawMin =
    // 0, 2, 4, 6, 8); -1e10 for the rest.
    double FamilyErrorValue(int32 rawValue);

    std::atomic<int32> m_RawMin{0};
    std::atomic<int32> m_RawMax{0};
    std::atomic<int32> m_ErrorRawMin{0};
    std::atomic<int32> m_ErrorRawMax{0};
    std::atomic<double> m_LastValue[2];
    // The output settings of the models that have them; -1 until read.
    std::atomic<int32> m_OutputType{-1};
    std::atomic<int32> m_OutputMode{-1};
    std::atomic<int32> m_OutputTime{-1};

protected:
    // For the models with output modes: trigger mode is mode 2, or a mode
    // still unknown after "Get_Settings".
    ERR_CODE ReportTriggerMode(const char* location, ParamExchange& params, double* specialTimeout);
    // "Set_OutputMode" 0 unless the mode is 0 or 1 already.
    ERR_CODE LeaveTriggerMode(const char* location, ParamExchange& params, double* specialTimeout);
    // "Dat_Out_On", "Laser_On" and output type 1: the sensor part of an
    // automatic setup.
    ERR_CODE StartOutputOfSetup(const char* location, ParamExchange& params, XJStringA& answer, double* specialTimeout);
    // The rate the data interface's line carries; the desired one without it.
    double LineSamplerate(const char* location, double desiredSamplerate);
    // The code of the command in params; ERR_NOERROR, or the error of an
    // unknown command.
    ERR_CODE CodeToBuild(const char* location, ParamExchange& params, SCmd_t& code);
    // The words of "Set_Av" and "Set_TeachValue"; false for another code.
    bool AveragingOrTeachWords(SCmd_t code, ParamExchange& params, std::vector<int32>& words);
    // The short answer "QX" + flags + count + data into SA_CompleteAnswer.
    ERR_CODE ReadShortAnswer(ParamExchange& params, const char* location, const char* text);
    // An optional int32 answer of which only a value other than 0 counts
    // ("iVal= %d (from "); 0 when absent or 0, -1 when it could not be read.
    int32 ValueOnlyStep(ParamExchange& params, const char* name, int32 minValue, int32 maxValue, const char* location);
    // The model's row of a code, null when the code has none.
    static const PRXCommandRow* FindCommandRow(const PRXCommandRow* rows, size_t count, int32 code);
    // The row's defaults into the container and its parameters as words.
    void ReadCommandRow(ParamExchange& params, const PRXCommandRow& row, std::vector<int32>& words);
    // The long frame of a code with its words.
    static void FinishLongFrame(XJBinaryBuffer& out, int32 code, const std::vector<int32>& words);
    // IP_Baudrate of the sensor's rate index, on a serial link only.
    ERR_CODE SetHWDataFromIndex(ParamExchange& params, const int32* rates, int32 count, const char* indexText);
    // Sets the data-arriving mode; logs and notes a change.
    void SetDataArrivingModeLogged(int32 mode, const char* location);
};

// The sample rate the serial line carries: the desired rate divided by the
// smallest whole number that makes frames of bytesPerFrame fit into it.
double PRXSamplerateOfLine(double desired, double baudrate, int32 bitsPerByte, int32 bytesPerFrame);
