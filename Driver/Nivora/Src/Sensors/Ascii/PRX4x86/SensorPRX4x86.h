// SensorPRX4x86: the laser-triangulation sensors on the ASCII command set
// (PRX4886, PRX4186, PRX4986). The family selects the values the sensor
// sends over RS-422 (m_Output), lays out the frame from them, scales each
// kind of value, reads the sensor's own time stamp, and builds and reads
// the commands whose parameters are keyword lists.
//
// Threads: the output selection and the value kinds are written by the
// command side under the data interface's data lock (answers are applied
// under it) and read by the conversion; both are atomic.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class SensorPRX4x86 : public SensorVQ {
public:
    // Bits of m_Output.
    enum OutputBit : uint32 {
        oDistance1 = 1u << 0,
        oAddIntensity = 1u << 1,
        oAddShutter = 1u << 2,
        oAddCounter = 1u << 3,
        oAddTimestamp = 1u << 4,
        oAddState = 1u << 5,
        oAddTemperature = 1u << 6,
        oDistanceRaw = 1u << 7,
        oVideoRaw = 1u << 8,
    };
    // Kinds of value (also their output index).
    enum ValueKind : int32 {
        kDistance = 0,
        kIntensity = 1,
        kShutter = 2,
        kCounter = 3,
        kTimestampLow = 4,
        kTimestampHigh = 5,
        kState = 6,
        kDistanceRaw = 7,
        kTemperature = 8,
    };
    static constexpr int32 kMaxValues = 9;

    // A model's output keyword lists: those of Set_OutputAdditional_RS422
    // and Set_Output_RS422, and those of the answers to their Get_ commands
    // and to Get_OutputInfo_RS422; optional names a flag both Set_ lists may
    // leave out (null: none).
    struct KeywordList {
        const MultiParamKeyword* entries;
        int32 count;
    };
    struct OutputLists {
        KeywordList additional;
        KeywordList output;
        KeywordList additionalAnswer;
        KeywordList outputAnswer;
        KeywordList infoAnswer;
        const char* optional;
    };

    explicit SensorPRX4x86(XJLogFileList& parentLogs);

    bool IsInterfaceSupported(int32 interfaceType) override;
    double RealSensorBaudrate(int32 nominalBaudrate) override;
    double CalcSamplerate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    double CalcDatarate() override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    double SensorUartClock() override;
    void CalcTransmittedData() override;
    int32 VideoSignalCount() override;
    const char* VideoSignalAnswerName(int32 signal) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    bool VideoSignalsSupported() override;
    void ClearOutputInfo() override;

    // The kind of frame value j (-1: none).
    int32 KindOf(int32 valueIndex) const;
    uint32 OutputFlags() const { return m_Output.load(); }
    bool IsMastered() const { return m_IsMastered.load(); }

    std::atomic<int32> m_ValueKind[kMaxValues];
    std::atomic<uint32> m_Output{0};
    std::atomic<bool> m_IsMastered{false};

protected:
    // Builds "keyword parameters" for the family's own rows; false when the
    // command is not one of them.
    bool BuildFamilyCommand(ParamExchange& params, const XJStringA& name, const XJStringA& keyword, XJStringA& text,
                            ERR_CODE& result);
    // The line of a multi-keyword command (entries end with the "NONE" entry).
    ERR_CODE BuildMultiKeywordCommand(ParamExchange& params, XJBinaryBuffer& command, const MultiParamKeyword* entries,
                                      int32 count);
    // The command name, its keyword and index; 0 when the model lacks it.
    SCmd_t CommandOf(ParamExchange& params, XJStringA& name, XJStringA& keyword);

    // The model's output lists (null: none of its own); BuildCommand and
    // InterpretGenericAnswer handle their commands first.
    const OutputLists* m_OutputLists = nullptr;
    // The top data rate the model reports (0: none of its own), whether its
    // data rate counts every value once (no resampling), and whether it
    // offers its video signals without a region of interest.
    int32 m_MaximumDatarate = 0;
    bool m_NoResampling = false;
    bool m_VideoWithoutROI = false;
    // The two Set_ output commands; handled is false for any other.
    ERR_CODE BuildOutputListCommand(ParamExchange& params, XJBinaryBuffer& command, const OutputLists& lists,
                                    bool& handled);
    // The answers of the three Get_ output commands; false for another name.
    bool InterpretOutputListAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                   const OutputLists& lists);
};
