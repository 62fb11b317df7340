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
    // The models that set m_AsciiTrailer end an ASCII value with one byte;
    // those that set m_OutputModes answer the trigger-mode queries from
    // m_OutputMode. The others keep the core's answers.
    int32 FrameTrailerBytes() override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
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
    // What the models set in their constructors: the class name of their
    // trace lines, and the two behaviours above.
    const char* m_ClassName = "SensorPRX";
    bool m_AsciiTrailer = false;
    bool m_OutputModes = false;
    // Both for the output-mode models (PRX4168, PRX4968).
    void SetOutputModeModel(const char* className);

    // The answer of the current command, checked; data points into bytes,
    // so the record is not copied.
    struct CheckedAnswer {
        CheckedAnswer() = default;
        CheckedAnswer(const CheckedAnswer&) = delete;
        CheckedAnswer& operator=(const CheckedAnswer&) = delete;
        XJBinaryBuffer bytes;
        int32 code = 0;
        int32 count = 0;
        const uint8* data = nullptr;
        const char* text() const { return reinterpret_cast<const char*>(data); }
    };
    ERR_CODE TakeCheckedAnswer(ParamExchange& params, CheckedAnswer& answer);
    // The answers of the long-frame models with "Get_Settings" (information,
    // settings, baud rate, defaults, video); rates are the sensor's rate
    // indexes. Any other code is left alone.
    ERR_CODE InterpretLongFrameAnswer(ParamExchange& params, const CheckedAnswer& answer, const int32* rates,
                                      int32 rateCount);
    // The trace lines that open InitAfterSensorCommand and AutomaticSetup.
    void LogInitEnter(const char* location, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                      const double* completeTimeout);
    void LogSetupEnter(const char* location, int32 mode, const double* specialTimeout);
    // Logs the leaving of an automatic setup; VerifyNoSensorError().
    ERR_CODE LeaveSetup(const char* location);
    // Logs the command's call and sends it, its answer lines into answer.
    ERR_CODE CallSetupCommand(const char* location, ParamExchange& params, const char* name, XJStringA& answer,
                              double* specialTimeout);
    // The automatic setup of most models: nivoraCommand for the Nivora part,
    // and for the sensor part (outputType >= 0) StartOutputOfSetup.
    ERR_CODE OneCommandSetup(const char* location, ParamExchange& params, int32 mode, XJStringA& answer,
                             double* specialTimeout, const char* nivoraCommand, int32 outputType);
    // "Get_Settings" with its lines appended to SA_AutomaticSetupNivora.
    ERR_CODE ReadSettingsInto(ParamExchange& params, const char* location, double* timeout);
    // "Get_Info" (and the second command) into the sensor information,
    // then the core's lines.
    ERR_CODE LogInfoAnswer(const char* location, XJStringA& text, const char* second = nullptr);
    // The error value text of the base with one line replaced, or text
    // appended when replaced is null.
    ERR_CODE EditErrorValueText(ParamExchange& params, const char* replaced, const char* text);
    // The codes of the models that tell a target's movement (-12, -13) and
    // an internal error (-50), and their lines.
    double MovingTargetErrorValue(int32 rawValue, int32 valueIndex, int32 mode);
    static constexpr const char* kMovingTargetErrorLines =
        "-12: Target moves towards the sensor\r\n-13: Target moves away from sensor\r\n-50: Internal error\r\n";
    // The rate of the output modes: every value (0), one each m_OutputTime
    // ms (1), none while triggered or unknown.
    double OutputModeSamplerate(double lineRate);
    // SA_ASCII, SA_Range and the output settings of a settings answer.
    ERR_CODE ApplyOutputAnswer(ParamExchange& parameters, const XJStringA& classFuncParam, int32 maxOutputType);
    // Set_ASCII, Set_OutputType, Set_OutputMode and Set_OutputTime.
    ERR_CODE ApplyOutputCommand(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t code,
                                int32 maxOutputType);
    // An optional 0/1 value that, when 1, means the sensor sends on its own;
    // on, when given, tells whether it was 1.
    ERR_CODE ApplyDataOutputStep(ParamExchange& parameters, const char* name, const XJStringA& classFuncParam,
                                 bool* on = nullptr);
    // The long frame of a command with "Set_Av", "Set_TeachValue", a row of
    // the model or one of the rows both output-mode models have; other codes
    // go to the core first.
    ERR_CODE BuildRowCommand(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code, const PRXCommandRow* rows,
                             size_t rowCount);
    // The long frame of a code with the words the model gathered (own);
    // otherwise Reset_Boot (0x0F0) waits for its answer and other codes go
    // to the core first.
    ERR_CODE FinishModelFrame(ParamExchange& params, XJBinaryBuffer& command, SCmd_t code,
                              const std::vector<int32>& words, bool own);
    // For the models with output modes: trigger mode is mode 2, or a mode
    // still unknown after "Get_Settings".
    ERR_CODE ReportTriggerMode(const char* location, ParamExchange& params, double* specialTimeout);
    // "Set_OutputMode" 0 unless the mode is 0 or 1 already.
    ERR_CODE LeaveTriggerMode(const char* location, ParamExchange& params, double* specialTimeout);
    // "Dat_Out_On", "Laser_On" and the output type of the model's digital
    // output: the sensor part of an automatic setup.
    ERR_CODE StartOutputOfSetup(const char* location, ParamExchange& params, XJStringA& answer, double* specialTimeout,
                                int32 outputType = 1);
    // The rate the data interface's line carries; the desired one without it.
    double LineSamplerate(const char* location, double desiredSamplerate);
    // The code of the command in params; ERR_NOERROR, or the error of an
    // unknown command.
    ERR_CODE CodeToBuild(const char* location, ParamExchange& params, SCmd_t& code);
    // The words of "Set_Av" and "Set_TeachValue"; false for another code.
    bool AveragingOrTeachWords(SCmd_t code, ParamExchange& params, std::vector<int32>& words);
    // Reads length answer bytes into answer and SA_CompleteAnswer; false,
    // with result the error of the read, when they did not all come (a
    // short read fails even when the read reported no error).
    bool ReadAnswerBytes(HWInterface* cmd, ParamExchange& params, int length, double& rest, const char* what,
                         XJBinaryBuffer& answer, ERR_CODE& result);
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
    ERR_CODE SetHWDataFromIndex(ParamExchange& params, const int32* rates, int32 count);
    // Sets the data-arriving mode; logs and notes a change.
    void SetDataArrivingModeLogged(int32 mode, const char* location);
};

// The sample rate the serial line carries: the desired rate divided by the
// smallest whole number that makes frames of bytesPerFrame fit into it.
double PRXSamplerateOfLine(double desired, double baudrate, int32 bitsPerByte, int32 bytesPerFrame);
