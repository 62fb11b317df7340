// SensorQNV: the family base of the older confocal chromatic controllers
// (QNV8966, QNV8916; the QNV89x4 pair builds on it as well): the 116-row
// command table of "$" + three-letter keyword commands, the "$"-framed
// answers (reading and check), detection by "Get_Version", the pending
// trigger, the output selection and the 16-bit measured-value frames with
// their description and scaling, the data-rate estimate and the block-wise
// calibration-table upload. Abstract: the models give PixelCount,
// CCDFrameBytes, their command texts and answers (QNVFrames.h holds the
// byte-level rules).
//
// Threads: commands run on the caller's thread under the API's instance
// lock. The data interface's reader thread runs the frame search
// (CheckFrameStart, m_AsciiSyncBytes) and DataRead (m_TriggerPending,
// m_SensorCommandDepth) and reads the frame size; those members are atomic.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>
#include <functional>

// The family's command codes (rows of kCommandTable) the models share.
namespace QNVIndex {
constexpr SCmd_t SetActiveSensor = 1;
constexpr SCmd_t GetActiveSensor = 2;
constexpr SCmd_t GetRange = 3;
constexpr SCmd_t AcquireDarkSig = 4;
constexpr SCmd_t FastDark = 5;
constexpr SCmd_t SetSRIndex = 16;
constexpr SCmd_t GetSRIndex = 17;
constexpr SCmd_t SetFreeSR = 18;
constexpr SCmd_t GetFreeSR = 19;
constexpr SCmd_t SetExposure = 20;
constexpr SCmd_t GetExposure = 21;
constexpr SCmd_t SetMeasureMode = 48;
constexpr SCmd_t GetMeasureMode = 49;
constexpr SCmd_t SetRefractIndex = 50;
constexpr SCmd_t GetRefractIndex = 51;
constexpr SCmd_t SetKeylock = 56;
constexpr SCmd_t GetKeylock = 57;
constexpr SCmd_t SetAveraging = 80;
constexpr SCmd_t GetAveraging = 81;
constexpr SCmd_t SetSpectralAv = 82;
constexpr SCmd_t GetSpectralAv = 83;
constexpr SCmd_t Continue = 96;
constexpr SCmd_t StartTrigger = 97;
constexpr SCmd_t SingleShotTrg = 99;
constexpr SCmd_t GetStatus = 112;
constexpr SCmd_t GetVersion = 113;
constexpr SCmd_t SetOutputData = 128;
constexpr SCmd_t GetOutputData = 129;
constexpr SCmd_t SetAscii = 130;
constexpr SCmd_t SetBinary = 131;
constexpr SCmd_t GetAnalogOut = 133;
constexpr SCmd_t SetBaudrate = 146;
constexpr SCmd_t GetCCD = 176;
constexpr SCmd_t GetDarkSig = 179;
constexpr SCmd_t GetCalibTable = 182;
constexpr SCmd_t UploadCalibTable = 253;
}  // namespace QNVIndex

class SensorQNV : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 116;
    static const SensorCmdEntry kCommandTable[kCommandCount];
    static constexpr int32 kMaxOutputs = 16;

    explicit SensorQNV(XJLogFileList& parentLogs);
    ~SensorQNV() override;

    // ZKSensor operations.
    void DataRead(int32 bytes) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcDatarate() override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    double LastValidValue(int32 outputIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame) override;
    bool FramesOfWords16BE() override { return !m_Ascii.load(); }
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 ValsPerFrameFromSensor() override;
    XJStringA DataConvHint() override;
    int32 FrameHeaderBytes() override;
    int32 FrameTrailerBytes() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // Pixels of the controller's line sensor, and bytes of a "CCD" answer.
    virtual int32 PixelCount() = 0;
    virtual int32 CCDFrameBytes() = 0;
    virtual ERR_CODE UploadCalibTable(ParamExchange& params, double* specialTimeout);

    // Checks the answer of the current S_Command; index and dataStart (behind
    // "$" and the keyword) may be null.
    ERR_CODE CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* index, const char** dataStart);
    // Reads the output selection at cursor into the frame layout; nameFormat
    // ("SA_X%d") writes each number as an answer parameter.
    ERR_CODE InterpretOutputData(const char*& cursor, ParamExchange& params, const char* nameFormat);
    // The transmitted-data description is stale: recounted and fetched again
    // before the next conversion, the ring buffer kept.
    void MarkOutputDataStale();

    // The status answer of "Get_Status" at cursor (length bytes): the
    // numbered keys, ASC/BIN, SOD and SCA; a model's own keys go to
    // InterpretStatusKey, and FinishStatus ends the answer.
    ERR_CODE InterpretStatus(const char* location, const char*& cursor, int32 length, ParamExchange& params);
    // A key the family does not know: known true when the model read it.
    virtual ERR_CODE InterpretStatusKey(const char* location, const char* key, const char*& cursor,
                                        ParamExchange& params, bool& known);
    virtual ERR_CODE FinishStatus(const char* location, ParamExchange& params);
    // Past a list the status gave: on to the next key's capital letter.
    static void SkipToStatusKey(const char*& cursor);
    // The code and keyword of the command in params, with the answer time-out
    // of its row in timeouts; ERR_NOERROR, or the error of an unknown command.
    struct AnswerTimeout {
        SCmd_t index;
        double ms;
    };
    ERR_CODE CodeToBuild(const char* location, ParamExchange& params, XJStringA& keyword, SCmd_t& index,
                         const AnswerTimeout* timeouts, size_t count);
    template <size_t N>
    ERR_CODE CodeToBuild(const char* location, ParamExchange& params, XJStringA& keyword, SCmd_t& index,
                         const AnswerTimeout (&timeouts)[N])
    {
        return CodeToBuild(location, params, keyword, index, timeouts, N);
    }
    // A setting sent as one formatted int32 parameter.
    struct FormattedParam {
        SCmd_t index;
        const char* name;
        const char* format;
    };
    // A model's command line: the answer time-out of its row, then the
    // model's own parameters (modelText false: none of its own), else the
    // refraction index, the output selection or one formatted number.
    ERR_CODE BuildModelCommand(const char* location, ParamExchange& params, XJBinaryBuffer& command,
                               const AnswerTimeout* timeouts, size_t timeoutCount, const FormattedParam* formatted,
                               size_t formattedCount,
                               const std::function<bool(SCmd_t index, XJStringA& text)>& modelText);
    template <size_t T, size_t F>
    ERR_CODE BuildModelCommand(const char* location, ParamExchange& params, XJBinaryBuffer& command,
                               const AnswerTimeout (&timeouts)[T], const FormattedParam (&formatted)[F],
                               const std::function<bool(SCmd_t index, XJStringA& text)>& modelText)
    {
        return BuildModelCommand(location, params, command, timeouts, T, formatted, F, modelText);
    }

    // An answer that is one number; skip: echoed parameter digits in front of it.
    struct NumberAnswer {
        SCmd_t index;
        const char* name;
        bool isDouble;
        int32 skip;
    };
    // The checked answer of a model's command; values are read at cursor.
    struct ModelAnswer {
        XJStringA complete;
        // The answer cut before its closing part, where the model reads so.
        XJStringA cut;
        SCmd_t index = 0;
        // Of the data behind "$" and the keyword, and the answer's length.
        int32 position = 0;
        int32 end = 0;
        const char* cursor = nullptr;
    };
    // Checks the answer and reads it where it is one of numbers or the output
    // selection: done, with the result to return; else the model reads it.
    ERR_CODE InterpretModelAnswer(const char* location, ParamExchange& params, const NumberAnswer* numbers,
                                  size_t count, bool cutClosing, ModelAnswer& answer, bool& done);
    template <size_t N>
    ERR_CODE InterpretModelAnswer(const char* location, ParamExchange& params, const NumberAnswer (&numbers)[N],
                                  bool cutClosing, ModelAnswer& answer, bool& done)
    {
        return InterpretModelAnswer(location, params, numbers, N, cutClosing, answer, done);
    }
    // The properties of a model on its interfaces (a line each, each flagged),
    // at its maximum data rate and the row's baud rates.
    ERR_CODE SetModelProperties(ParamExchange& params, const char* interfaces, double maxDatarate);

    // The automatic setup of the family, then in Nivora mode the answer of
    // the model's reading command appended to answer.
    ERR_CODE SetupWithReading(const char* location, const char* reading, ParamExchange& params, int32 mode,
                              XJStringA& answer, double* specialTimeout);

    // The answer of one upload command (keyword "LDC", "DLT"): -16 with
    // SA_ErrorText when the device refused it.
    ERR_CODE CheckUploadAnswer(ParamExchange& params, const XJBinaryBuffer& answer, const char* keyword);

    // The step of CalcDatarate for a serial link (bytes of a frame against
    // the baud rate of the data interface).
    double CalcDatarateOfBaudrate(double desiredDatarate);
    // The data rate the averaging leaves of the sample rate.
    virtual double AveragedDatarate();

    // Members, in this order.
    double m_LastScaledValue[kMaxOutputs];
    double m_RefractIndex = 1.0;
    double m_FreeSR = 0.0;
    std::atomic<int32> m_MeasureMode{0};
    std::atomic<int32> m_Average{0};
    std::atomic<int32> m_SpectralAv{0};
    std::atomic<int32> m_SRIndex{-1};
    std::atomic<int32> m_ValsPerFrame{0};
    uint8 m_OutputIndex[kMaxOutputs];
    std::atomic<int32> m_AsciiSyncBytes{0};
    XJStringA m_OutputDataText;
    std::atomic<bool> m_TriggerPending{false};

protected:
    // The core's SendDone; newRate when it sent Set_Baudrate on a serial
    // link, whose answer comes at the new rate (after a short wait here).
    ERR_CODE SendDoneBeforeNewRate(ParamExchange& params, int32 sendResult, bool& newRate);
    // The six analog-output numbers (SA_0_SOD .. SA_1_10V), comma-separated.
    ERR_CODE ReadAnalogOuts(const char* location, const char*& cursor, ParamExchange& params);
    // Set_SRIndex (marks the data changed), Get_SRIndex and the index of
    // Get_Status within the model's bounds; 0 or the error path's code.
    ERR_CODE ApplyRateIndex(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index, int32 minIndex,
                            int32 maxIndex);
    // Set/Get_Averaging and Set/Get_SpectralAv of the models that keep them
    // (a new value marks the data changed); 0 or the error path's code.
    ERR_CODE ApplyAveragingParams(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index);
    // Applies the data-arriving mode; a change is logged and counts as a
    // changed setting.
    void ApplyDataArrivingMode(const XJStringA& location, int32 mode);
};
