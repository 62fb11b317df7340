// SensorBKT (type 61): the multi-channel colour sensor on the ASCII command
// set. One controller with 7 to 28 measuring channels; each channel gives
// three colour values in one colour space for all channels, and can add a
// temperature, a wavelength and a time stamp. 3-byte frames on RS-232/422.
//
// A value's output index is 6 * (channel - 1) + kind: kinds 0..2 the colour
// values, 3 temperature, 4 wavelength, 5 time stamp. m_Output holds one bit
// per channel (its three colour values) and one bit each for the three
// extra kinds of all transmitted channels; m_TransmittedData is the frame
// layout derived from it.
//
// Threads: m_Output, the colour space and the layout are written by
// commands (ApplySensorParams, under the data interface's lock held by the
// core); the conversion reads the atomic entries.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class SensorBKT : public SensorVQ {
public:
    static constexpr int32 kType = 61;
    static constexpr int32 kMaxValues = 168;
    static constexpr int32 kChannels = 28;
    // Bits of m_Output beyond the channel bits 0..27.
    enum Flag : int32 { oTemperature = 28, oWavelength = 29, oTimestamp = 30 };
    // The marker of setup lines that only travel inside the driver.
    static constexpr const char* kRemoveMarker = "__REMOVE_AFTER_RESTORESETUP__";

    explicit SensorBKT(XJLogFileList& parentLogs);
    ~SensorBKT() override;

    // Identity, properties, texts.
    double SensorUartClock() override { return 0.0; }
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;

    // Frames and values.
    double CalcSamplerate() override;
    double CalcDatarate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    int32 MaxValuesPerFrame() override { return kMaxValues; }
    int32 MaxOutputIndex() override { return kMaxValues - 1; }
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;

    // Commands.
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;

    // Setup records.
    bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;

    // The per-channel setting writers of a setup record.
    bool AddIntegrationTime(XJStringA& text, double* specialTimeout);
    bool AddGain(XJStringA& text, double* specialTimeout);
    bool AddAveraging(XJStringA& text, double* specialTimeout);
    bool AddWhitecorrFactorForRestore(XJStringA& text, double* specialTimeout);
    bool AddDarkcorrOffsetForRestore(XJStringA& text, double* specialTimeout);

    ERR_CODE GetFirmwareVersion(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetFactoryDefaults(ParamExchange& params, double* specialTimeout);
    // The channel keyword of SP_Channel ("ALL", "CH01".."CH28").
    ERR_CODE AddChannelParameter(ParamExchange& params, XJStringA& text);
    // The start of one answer line: keyword, channel, and the rest of the
    // line when rest is given. -15 without an error when the keyword differs.
    ERR_CODE InterpretChannelLine(ParamExchange& params, const char** cursor, const char* keyword, int32& channel,
                                  XJStringA* rest);

    // Clears the mirror: layout -1, no bit, channel count and colour space unknown.
    void ResetOutputState();
    int32 OutputIndexAt(int32 position) const;
    uint32 OutputBits() const { return m_Output.load(); }
    int32 TransmittedCount() const { return m_ValsPerFrameFromSensor.load(); }
    // The member name of bit b ("oCh05", "oTemperature").
    static XJStringA BitName(int32 bit);

    std::atomic<int32> m_TransmittedData[kMaxValues];
    std::atomic<int32> m_ChannelCount{-1};
    std::atomic<int32> m_ColorSpace{-1};
    std::atomic<uint32> m_Output{0};
    std::atomic<bool> m_IsInBootloader{false};
    // Name suffix of colour value 1..3 (rows) per colour space -1..4 (columns).
    static const char* const m_ColorNameSuffix[3][6];

private:
    // Reads the channel count when no answer told it yet; false with the
    // setup error line in text when it stays unknown.
    bool LearnChannelCount(XJStringA& text, double* specialTimeout);
    // The answer of getCommand for all channels; false with the setup error
    // line in text (also while the channel count is unknown).
    bool ReadAllChannels(XJStringA& text, const char* location, const char* getCommand, ParamExchange& answer,
                         double* specialTimeout);
    // One per-channel integer setting into the setup text.
    bool AddChannelSetting(XJStringA& text, const char* location, const char* getCommand, const char* answerStem,
                           const char* setCommand, const char* setParam, double* specialTimeout);
    // One per-channel correction triple into the setup text, marked for removal.
    bool AddCorrectionTriple(XJStringA& text, const char* location, const char* getCommand, const char* answerStem,
                             const char* setCommand, const char* setStem, double* specialTimeout);
    // Bits of m_Output from the 31 output flags (prefix "SP_Output" / "SA_Output").
    ERR_CODE ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix, bool& failed);
    ERR_CODE ApplyOutputInfo(ParamExchange& params, const XJStringA& location, bool& failed);
};
