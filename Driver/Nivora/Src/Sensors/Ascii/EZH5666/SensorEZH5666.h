// SensorEZH5666 (type 35): the colour measuring system on the ASCII command
// set. Colour values in seven colour spaces, the distances to the taught
// colours of its colour table, the number of the detected or nearest
// colour, statistics over one signal, status values, and in video mode
// four spectra of 256 pixels; 3-byte frames on RS-422, "SAEM"/"EDIV"
// packets on Ethernet.
//
// The driver mirrors the sensor's output selection in m_Output (bit p of
// the 64-bit word: word 0 bit p for p < 32, word 1 bit p - 32, the two
// 3-bit counts included) and derives the frame layout m_TransmittedData
// from it and from the delta mode and the statistic signal.
//
// Threads: m_Output, the modes and the layout are written by commands
// (inside ApplySensorParams, which the core runs under the data
// interface's lock) and by the packet-header check of the reader thread
// (under the same lock); the writers take that lock themselves too, so no
// frame is cut with a half-rebuilt layout. The conversion reads the atomic
// entries.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQMirror.h"

#include <atomic>

class SensorEZH5666 : public SensorVQMirrorOf<94> {
public:
    static constexpr int32 kType = 35;

    // Bit positions in m_Output.
    enum Flag : int32 {
        oColorXYZ = 0,
        oColorRGB = 1,
        oColorLAB = 2,
        oColorLUV = 3,
        oColorLCH = 4,
        oColorLAB99 = 5,
        oColorLCH99 = 6,
        oStatusFramerate = 7,
        oStatusShutter = 8,
        oStatusTempDetector = 9,
        oStatusTempLightSrc = 10,
        oStatusCounter = 11,
        oStatusTimestamp = 12,
        oStatusError = 13,
        oLightSensorRed = 14,
        oLightSensorGreen = 15,
        oLightSensorBlue = 16,
        oLightSensorBright = 17,
        oDistance1 = 18,  // oDistance1 .. oDistance16: 18 .. 33
        oMinDistance = 34,
        oDetectedID = 35,
        oMinDistID = 36,
        oValsPerDist = 37,  // 3 bits
        oStatMin = 40,
        oStatMax = 41,
        oStatPeak2Peak = 42,
        oValsPerStat = 43,  // 3 bits
        oVideoRaw = 46,
        oVideoDark = 47,
        oVideoLin = 48,
        oVideoLight = 49,
    };
    static constexpr int32 DistanceFlag(int32 n) { return oDistance1 + n - 1; }
    // The field's member name ("oDistance12").
    static const char* FlagName(int32 flag);

    explicit SensorEZH5666(XJLogFileList& parentLogs);
    ~SensorEZH5666() override;

    // Identity, properties, texts.
    double SensorUartClock() override { return 96000000.0; }
    int32 SyncModeValue() override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;

    // Frames and values.
    double CalcSamplerate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    int32 SensorTimestampKind() override;
    int32 EthernetHeaderKind() override { return 2; }
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    void ClearOutputInfo() override;

    // Video signals.
    int32 VideoSignalPixelCount(int32 signal) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;

    // Commands.
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;

    // Setup records: the colour table, the thresholds and the statistic signal.
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;

    // Deletes every colour of the table, by name in table order.
    ERR_CODE ClearColorTable(ParamExchange& params, double* specialTimeout);
    // The colour table's counts follow the delta mode and the statistic signal.
    void CheckImplicatedChanges(const char* location);
    // Values per distance and per statistic, from the modes (or the mirror).
    int32 ValsPerDistance() const;
    int32 ValsPerStatistic() const;
    // The table read into params ("SA_ColorTable", "SA_ColorName1", ...).
    ERR_CODE InterpretGetColorTable(ParamExchange& params, const char** cursor, int32 length);
    // Get_ColorTable run inside; false with the setup error line in text.
    bool GetColorNames(XJStringA& text, ParamExchange& table, double* specialTimeout);

    void ResetOutputState() override;
    int32 OutputField(int32 shift) const { return int32((m_Output.load() >> shift) & 7u); }

    std::atomic<int32> m_DistanceMode{-1};
    std::atomic<int32> m_DeltaMode{-1};
    std::atomic<int32> m_StatisticSignal{-1};
    // The Set_ command that restores the measure mode in force before video mode.
    XJStringA m_CurrentMeasureModeCmd;

private:
    void SetField(int32 shift, int32 value);
    int32 BuildLayout(int32* list) override;
    bool TakeHeader(const uint32* words, bool video) override;
    void UpdateDataArrivingMode(const XJStringA& location) override;
    void ModeCountsChanged(const char* location) override;
    bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text) override;
    ERR_CODE ApplyOutputCommand(ParamExchange& params, const XJStringA& command, const XJStringA& location,
                                bool& handled) override;
    ERR_CODE ApplyAllParameters(ParamExchange& params, const XJStringA& location) override;
};
