// SensorVeltranePRK: the base of the laser rangefinders built on Veltrane
// LDM distance modules (PRK4454, PRK442x, PRK4474). Commands are two-letter
// keywords with their parameters and CR (the escape byte alone stops a
// measurement stream); answers echo the keyword, carry the values and end
// in CR LF, or are "E" and a two-digit error number. After a tracking
// command the module streams lines or binary frames, which the data path
// turns into tagged records (VeltraneStream.h). The models supply the line
// classification, the stream converter and the parsing of their autostart
// keyword and parameter list.
//
// Threads: commands run on the caller's thread in the core's command
// cycle. The reader thread converts the stream under the data interface's
// buffer lock (m_DriverData is touched only under it) and reads the format
// members, which are atomic; the last valid values belong to the thread
// that transfers data.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class SensorVeltranePRK : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 85;
    static const SensorCmdEntry kCommandTable[kCommandCount];

    // Command indexes the family tests by value.
    enum Index : SCmd_t {
        DistanceTracking = 1,
        DistanceTracking7m = 2,
        DistanceTracking10Hz = 3,
        DistanceTracking50Hz = 4,
        DistanceTriggered = 5,
        DistanceMeasure = 6,
        SpeedMeasure = 7,
        SpeedTracking = 8,
        SetTriggerInput = 9,
        GetTriggerInput = 10,
        SetTriggerOutput = 11,
        GetTriggerOutput = 12,
        StopTracking = 15,
        SetOutputFormat = 16,
        GetOutputFormat = 17,
        SetTerminatingChar = 18,
        GetTerminatingChar = 19,
        SetScaleFactor = 22,
        GetScaleFactor = 23,
        SetOffset = 24,
        GetOffset = 25,
        CurrentDistAsOffset = 26,
        SetRemovalMeasVal = 27,
        GetRemovalMeasVal = 28,
        SetUnitBinary = 29,
        GetUnitBinary = 30,
        SetErrorMode = 32,
        SetAlarmStart = 34,
        SetAlarmHysteresis = 36,
        SetAlarmWidth = 38,
        SetRangeBegin4mA = 40,
        SetRangeEnd20mA = 42,
        SetMeasureWindow = 48,
        GetMeasureWindow = 49,
        SetAnalogOutLimits = 50,
        SetOut1Parameters = 52,
        SetOut2Parameters = 54,
        SetGain = 56,
        GetGain = 57,
        SetAverageValue = 64,
        GetAverageValue = 65,
        SetMeasureTime = 66,
        GetMeasureTime = 67,
        SetTriggerDelay = 68,
        GetTriggerDelay = 69,
        SetTriggerMode = 70,
        GetTriggerMode = 71,
        SetBaudrate = 72,
        GetBaudrate = 73,
        SetAutostart = 74,
        GetAutostart = 75,
        SetMeasFreq = 80,
        GetMeasFreq = 81,
        LaserOff = 88,
        LaserOn = 89,
        SetTimeCalibration = 90,
        GetTimeCalibration = 91,
        SetSelectedTarget = 94,
        GetSelectedTarget = 95,
        GetInfo = 96,
        GetAllParameters = 97,
        GetTemperature = 98,
        GetHWDiagnosis = 99,
        GetHelp = 100,
        ResetParameters = 112,
        TriggerColdStart = 113,
        GetAutoAfterSensorCommand = 252,
        SetAutoAfterSensorCommand = 253,
    };

    explicit SensorVeltranePRK(XJLogFileList& parentLogs);
    ~SensorVeltranePRK() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    // The last valid value of a value position of a frame (0..3).
    double LastValidValue(int32 position) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameInRingBuffer() override;
    int32 ValsPerFrameFromSensor() override;
    XJStringA DataConvHint() override;
    int32 FrameHeaderBytes() override;
    int32 FrameTrailerBytes() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // The kind of a cut line or binary frame (VeltraneStream::FrameKind).
    virtual int GetFrameType(const XJBinaryBuffer& line) = 0;
    // Converts the kept rest and the new bytes into records in m_DriverData
    // (returned); what cannot be converted yet comes back in rest.
    virtual XJBinaryBuffer& ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest) = 0;
    virtual ERR_CODE InterpretAutostart(const char*& cursor, ParamExchange& paramsOut) = 0;
    virtual ERR_CODE InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut) = 0;

    // Checks a complete answer against the command sent: its index and the
    // cursor of its first value (null: none).
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex,
                              const char** values);
    // After a time-out: an error answer ("E61".."E64") in the received bytes,
    // with the bytes in front of it discarded.
    bool RecoverErrorAnswer(ERR_CODE errorCode);
    // The member reset of Open.
    void Init();

    // Outputs of the stream; read by the reader thread.
    std::atomic<int32> m_OutputContent{-1};
    std::atomic<int32> m_OutputFormat{-1};
    std::atomic<int32> m_TerminationChar{0};
    // By value position of a frame; the transferring thread only.
    double m_LastValid[4] = {0.0, 0.0, 0.0, 0.0};
    // Unconverted bytes between two data-path calls (data buffer lock).
    XJBinaryBuffer m_DriverData;
    XJStringA m_AutoAfterSensorCommand;
    std::atomic<double> m_ScalingFactor{1.0};

protected:
    // The ring-buffer waits of ReadAnswer share one budget; these keep it.
    struct AnswerWait {
        double timeout = 0.0;
        double complete = 0.0;
        bool checkNoAnswer = false;
    };
    // Reads the budget and CP_CheckNoSensorAnswer (an error is returned).
    ERR_CODE BeginAnswerWait(ParamExchange& params, AnswerWait& wait);
    // Reads length bytes into SA_CompleteAnswer and leaves.
    ERR_CODE FinishAnswer(ParamExchange& params, AnswerWait& wait, int32 length, const char* location);
    // Waits for text; the error of a failed wait goes through OnReadAnswerError.
    ERR_CODE WaitText(ParamExchange& params, AnswerWait& wait, const char* text, bool deleteBefore, bool returnAtOther,
                      int* offset);
    // Hands the received bytes on to the core; used by the models' data path calls.
    bool ForwardToRingBuffer(const XJBinaryBuffer& records, HWInterface* source, double receiveTime);
    // A value of the answer with the missing-parameter error at location.
    bool ReadIntValue(const char*& cursor, ParamExchange& params, const char* name, const char* location);
    bool ReadDoubleValue(const char*& cursor, ParamExchange& params, const char* name, const char* location);
    ERR_CODE MissingParameter(const char* name, const char* location);
    // The data-arriving mode; logs and notes a change.
    void SetArrivingMode(int32 mode, const char* location);
};
