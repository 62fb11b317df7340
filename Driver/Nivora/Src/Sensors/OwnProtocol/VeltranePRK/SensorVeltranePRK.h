// SensorVeltranePRK: the base of the laser rangefinders built on Veltrane
// LDM distance modules (PRK4454, PRK442x, PRK4474). Commands are two-letter
// keywords with their parameters and CR (the escape byte alone stops a
// measurement stream); answers echo the keyword, carry the values and end
// in CR LF, or are "E" and a two-digit error number. After a tracking
// command the module streams lines or binary frames, which the data path
// turns into tagged records (VeltraneStream.h). The models supply the line
// classification and the stream converter, and tables of their autostart
// keywords, parameter-list lines, error numbers and echo answers.
//
// Threads: commands run on the caller's thread in the core's command
// cycle. The reader thread converts the stream under the data interface's
// buffer lock (m_DriverData is touched only under it) and reads the format
// members, which are atomic; the last valid values belong to the thread
// that transfers data.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <atomic>
#include <initializer_list>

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

    // A value of an answer: 'i' an int, 'd' a double, 'a' the autostart
    // keyword; skipBefore is a token passed over in front of it (null: none).
    // In a command: 'i' "%d", 'f' "%f", 'g' "%g".
    struct AnswerValue {
        char kind;
        const char* name;
        const char* skipBefore = nullptr;
    };
    // The values a setting sends and the answer time-out it needs (0: the default).
    struct CommandArgs {
        SCmd_t idx;
        AnswerValue values[4];
        double timeout = 0.0;
    };
    // The values of the echo answers of a setting and its query.
    struct EchoAnswer {
        SCmd_t set;
        SCmd_t get;
        AnswerValue values[4];
    };
    // A line of the parameter list by the mnemonic its key holds. A line
    // with a reader reads its values only where the reader returns true.
    struct ParameterLine {
        const char* mnemonic;
        AnswerValue values[4];
        bool (*reader)(const XJStringA& part, ParamExchange& paramsOut) = nullptr;
    };
    // An error number of the module and the value it stands for (shown: the
    // value's last digits, negative).
    struct ErrorNumber {
        int32 raw;
        int32 shown;
        const char* text;
    };
    // A table of a model: its rows and their count.
    template <class T>
    struct Rows {
        const T* rows = nullptr;
        int32 count = 0;
        constexpr Rows() = default;
        template <size_t N>
        constexpr Rows(const T (&array)[N]) : rows(array), count(int32(N))
        {
        }
    };
    // The stream's converter of a model (VeltraneStream's Convert functions).
    using StreamConverter = VeltraneStream::ConvertResult (*)(SensorVeltranePRK& sensor, const uint8* data,
                                                              int32 length, XJBinaryBuffer& out);
    // What a model's tables give the family code.
    struct Model {
        const char* className;
        // Autostart keywords by index (null: none at that index).
        Rows<const char*> autostart;
        Rows<ParameterLine> lines;
        // Lines looked up after the model's own (null: none).
        const Rows<ParameterLine>* sharedLines;
        // Settings and echo answers looked up before the family's.
        Rows<CommandArgs> commands;
        Rows<EchoAnswer> answers;
        // None: the core's error values.
        Rows<ErrorNumber> errorNumbers;
        // Set_Baudrate may go unechoed (ReadBaudrateAnswer); keptRate: a
        // failed change reports the kept rate in SA_SensorBaudrate.
        bool unechoedBaudrate;
        bool keptRate;
        // CA_MaximumDatarate of the properties.
        double maxDatarate;
        // The commands whose answers the model reads itself (ReadOwnAnswer).
        Rows<SCmd_t> ownAnswers;
        // The kind of a cut line or frame, and the stream's converter with the
        // growth of its records over the bytes read.
        int (*frameType)(SensorVeltranePRK& sensor, const XJBinaryBuffer& line);
        StreamConverter convert;
        int32 convertGrowth;
        // The model streams distances until StopTracking (m_DistanceTracking).
        bool tracksDistance;
    };
    // The lines of the LDM modules' parameter lists.
    static const Rows<ParameterLine> kModuleLines;

    SensorVeltranePRK(XJLogFileList& parentLogs, const Model& model);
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
    // Runs of whole record frames convert without the value loop, exactly as
    // ExtractRawValue and ScaleRawValue do it value by value; a model that
    // reads or scales its values otherwise must not leave these as they are.
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override;
    bool ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep, int32* rawValues,
                             double* scaledValues) override;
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
    virtual int GetFrameType(const XJBinaryBuffer& line);
    // Converts the kept rest and the new bytes into records in m_DriverData
    // (returned); what cannot be converted yet comes back in rest.
    virtual XJBinaryBuffer& ConvertASCII2Float(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest);
    // The autostart keyword at the cursor as its index in the model's list
    // (-1: none); the cursor moves past it.
    ERR_CODE InterpretAutostart(const char*& cursor, ParamExchange& paramsOut);
    // The lines of a parameter list (PA, PR) the model knows.
    ERR_CODE InterpretGetAllParameters(const char*& cursor, int32 length, ParamExchange& paramsOut);
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    // The data rate the line can carry at most, or desiredDatarate.
    double CalcDatarateOfBaudrate(double desiredDatarate);
    // The LDM modules' frames hold up to four values.
    int32 MaxValuesPerFrame() override;

    // Checks a complete answer against the command sent: its index and the
    // cursor of its first value (null: none).
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex,
                              const char** values);
    // After a time-out: an error answer ("E61".."E64") in the received bytes,
    // with the bytes in front of it discarded.
    bool RecoverErrorAnswer(ERR_CODE errorCode, ParamExchange& params);
    // The member reset of Open, then the model's own (InitModel).
    void Init();
    virtual void InitModel();

    // Outputs of the stream; read by the reader thread.
    std::atomic<int32> m_OutputContent{-1};
    std::atomic<int32> m_OutputFormat{-1};
    std::atomic<int32> m_TerminationChar{0};
    // By value position of a frame; the transferring thread only.
    double m_LastValid[4] = {0.0, 0.0, 0.0, 0.0};
    // Unconverted bytes between two data-path calls (data buffer lock).
    XJBinaryBuffer m_DriverData;
    // The bytes the pending -26 of the conversion tells lost (under m_IfLock).
    int64 m_SyncLostUntold = 0;
    XJStringA m_AutoAfterSensorCommand;
    std::atomic<double> m_ScalingFactor{1.0};
    // The distance stream of a model that tracks, and its averaging; read
    // by the data-rate check on the reader thread.
    std::atomic<bool> m_DistanceTracking{true};
    std::atomic<int32> m_Average{0};

protected:
    // Tells the command interface that the answer was taken, on every way out.
    class AnswerTaken {
    public:
        explicit AnswerTaken(HWInterface* hw) : m_Hw(hw) {}
        ~AnswerTaken();
        AnswerTaken(const AnswerTaken&) = delete;
        AnswerTaken& operator=(const AnswerTaken&) = delete;

    private:
        HWInterface* m_Hw;
    };
    // The ring-buffer waits of ReadAnswer share one budget; these keep it.
    struct AnswerWait {
        double timeout = 0.0;
        double complete = 0.0;
        bool checkNoAnswer = false;
    };
    // A text a reading waits for, the bytes in front of it dropped or kept,
    // and the error text of its time-out.
    struct WaitStep {
        const char* text;
        bool deleteBefore;
        const char* error;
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
    // The commands whose answers the model reads itself, after the common
    // start (interface, answer-taken guard, wait budget) of ReadAnswer.
    virtual bool ReadsOwnAnswer(SCmd_t idx);
    virtual ERR_CODE ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location);
    // The family's answers, past the model's.
    ERR_CODE ReadFamilyAnswer(ParamExchange& params);
    ERR_CODE InterpretFamilyAnswer(ParamExchange& params);
    // The data-arriving mode; logs and notes a change.
    void SetArrivingMode(int32 mode, const char* location);
    // DistanceTracking (on) or StopTracking: the tracking flag, its log line
    // and the arriving mode.
    void SetDistanceTracking(bool on, const char* location, const char* logText);

    // The waits of steps in turn from offset on; the first that fails is the error.
    ERR_CODE WaitSteps(ParamExchange& params, AnswerWait& wait, std::initializer_list<WaitStep> steps, int& offset);
    // The identification: one of two texts, then the line's end.
    ERR_CODE ReadIdentification(ParamExchange& params, AnswerWait& wait, const char* const (&texts)[2],
                                const char* error, const char* location);
    // Trigger_ColdStart: "reset device", then the text the restart ends with.
    ERR_CODE ReadColdStart(ParamExchange& params, AnswerWait& wait, const char* last, const char* error,
                           const char* location);
    // Set_Baudrate: the echo, or the command sent standing in for it when the
    // module answers at the new rate only.
    ERR_CODE ReadBaudrateAnswer(ParamExchange& params, const char* location);
    // An answer that stood in for the echo counts when Get_Info answers at the
    // new rate; otherwise the port goes back (and with reportKeptRate so does
    // SA_SensorBaudrate) and the time-out is the error.
    ERR_CODE InterpretBaudrateAnswer(ParamExchange& params, const char* location, bool reportKeptRate);
    // The complete answer, checked against the command; cursor at its values.
    ERR_CODE CheckedAnswer(ParamExchange& params, XJBinaryBuffer& answer, const char*& cursor);
    // The row of idx, null where there is none.
    static const EchoAnswer* FindEchoAnswer(const EchoAnswer* rows, int32 count, SCmd_t idx);
    // The values of an echo answer into SA_ parameters.
    ERR_CODE InterpretEchoAnswer(ParamExchange& params, const EchoAnswer& row, const char* location);
    // Reads the values in turn; false (the error set) at the first missing one.
    bool ReadValues(const char*& cursor, ParamExchange& params, const AnswerValue (&values)[4], const char* location);
    // While streaming, StopTracking goes first (reason: the log line); the
    // stop takes IP_ClearSendBuffer as given or, with copyClearSend false, as a flag.
    ERR_CODE StopTrackingFirst(ParamExchange& params, const char* location, const char* reason, bool copyClearSend);
    // What arrived before a stop stays for the data path unless told otherwise.
    static void KeepDataAtStop(ParamExchange& params, SCmd_t cmdIdx);
    // StopTracking: waits for the stream to end without reading anything;
    // streamWait gives the wait while the stream runs at rate; flushStream
    // drops the unconverted rest afterwards.
    ERR_CODE StopWait(ParamExchange& params, AnswerWait& wait, const char* location,
                      double (*streamWait)(double waitMs, double rate), bool flushStream);
    // The format, terminator, measuring frequency and average of a setting
    // (the data changed), query or parameter list.
    ERR_CODE ApplyStreamMembers(ParamExchange& params, const XJStringA& classFuncParam, SCmd_t idx, int32 maxFrequency,
                                const char* frequencyLog, int32 maxAverage);
    // The kept rest and the new bytes through the model's converter into m_DriverData.
    XJBinaryBuffer& ConvertPending(const uint8* srcBuf, int32 srcLen, XJBinaryBuffer& rest, int32 growth,
                                   const char* location, StreamConverter convert);
    // The end of CalcDatarate: the desired rate as far as the line carries it.
    double SetDesiredDatarate(double desired, const char* location);
    // The keyword, its parameters and CR.
    ERR_CODE AssembleCommand(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& args);
    // The family's settings and commands (ERR_FUNCTION_NOT_SUPPORTED: none).
    ERR_CODE BuildFamilyCommand(ParamExchange& params, XJBinaryBuffer& command);
    // A model's command line; a command not its own (own false) goes to the
    // family's builder first, whose result stands unless it does not know it.
    ERR_CODE FinishModelCommand(ParamExchange& params, XJBinaryBuffer& command, bool own, const XJStringA& keyword,
                                const XJStringA& args);

    const Model& m_Model;
    // The log location of the data path's conversion, made once.
    const XJStringA m_ConvertLocation;
    // Set_Baudrate was not echoed: the answer stands in for it until the
    // module answers at the new rate.
    bool m_BaudrateStandIn = false;
};
