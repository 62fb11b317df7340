// SensorPRX8166 (type 29): laser-triangulation sensor on the ASCII command
// set with distance, thickness, statistic and additional outputs on RS-422
// and in Ethernet data packets, two video signals over Ethernet and a
// material table in the sensor.
//
// Threads: m_Output, m_MeasureMode and the frame layout are written by the
// command side while the core holds the data interface's lock around
// ApplySensorParams, and by the packet-header check in the reader thread
// under the same lock; all are atomic, so conversions never see a torn word.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class SensorPRX8166 : public SensorVQ {
public:
    enum OutputBit : uint32 {
        oDistance1 = 1u << 0,
        oDistance2 = 1u << 1,
        oDistance3 = 1u << 2,
        oDistance4 = 1u << 3,
        oAddIntensity = 1u << 4,
        oThickness12 = 1u << 5,
        oThickness13 = 1u << 6,
        oThickness14 = 1u << 7,
        oThickness23 = 1u << 8,
        oThickness24 = 1u << 9,
        oThickness34 = 1u << 10,
        oAddShutter = 1u << 11,
        oAddCounter = 1u << 12,
        oAddTimestamp = 1u << 13,
        oAddState = 1u << 14,
        oAddTrgCounter = 1u << 15,
        oAddTemperature = 1u << 16,
        oStatMin = 1u << 17,
        oStatMax = 1u << 18,
        oStatPeak2Peak = 1u << 19,
        oVideoRaw = 1u << 20,
        oVideoCorr = 1u << 21,
    };
    static constexpr int32 kSignalCount = 23;

    explicit SensorPRX8166(XJLogFileList& parentLogs);

    double SensorUartClock() override;
    double CalcSamplerate() override;
    int32 SyncModeValue() override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override;
    int32 MaxOutputIndex() override { return kSignalCount - 1; }
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;
    ERR_CODE GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout) override;
    // In automatic mode a measure-mode change re-reads the output selection
    // (and in video mode the video output) into SA_AutomaticSetupNivora.
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    int32 VideoSignalCount() override;
    int32 VideoSignalPixelCount(int32 signal) override;
    const char* VideoSignalAnswerName(int32 signal) override;
    // Video packets are kept while the selection holds a video signal.
    bool VideoSignalsSupported() override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    int32 GetActParamSetIndex(XJStringA& text, double* specialTimeout) override;
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;

    ERR_CODE SetMeasureMode(int32 mode, XJStringA* answer, double* specialTimeout);
    // The material table into a setup text ("Clear_MaterialTable" and one
    // "Edit_Material" per entry); false when the table could not be read.
    bool AddMaterialTable(XJStringA& text, double* specialTimeout);
    ERR_CODE InterpretGetMaterialTable(const char* text, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMaterialInfo(const char* text, int32 length, ParamExchange& params);

    // The output signal of frame position j (-1: none).
    int32 SignalOfPosition(int32 valueIndex) const;
    uint32 OutputFlags() const { return m_Output.load(); }
    int32 MeasureMode() const { return m_MeasureMode.load(); }

    std::atomic<int32> selectedData[kSignalCount];
    std::atomic<uint32> m_Output{0};
    std::atomic<bool> m_IsMastered{false};
    std::atomic<int32> m_UserLevel{-1};
    // The set command that restores the measure mode after video (command side).
    XJStringA m_CurrentMeasureModeCmd;

private:
    SCmd_t CommandOf(ParamExchange& params, XJStringA& name, XJStringA& keyword);
    bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text);
    void UpdateDataArrivingMode(const XJStringA& location);
    void CheckDataDependingOnMeasureMode();
    void ClearBit(uint32 bit, const char* location);
};
