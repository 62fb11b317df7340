// SensorTBV8386 (type 37): the optical micrometer on the ASCII command set
// (46 mm, or 95 mm for the large variant). Edge, diameter, gap and segment
// values with additional and statistic values on RS-422 (3-byte frames) or
// in "3AEM" Ethernet packets, up to four video signals in "3DIV" packets.
//
// The driver mirrors the sensor's output selection in m_Output (bit p of
// the 64-bit word: word 0 bit p for p < 32, word 1 bit p - 32) and derives
// the frame layout m_TransmittedData from it.
//
// Threads: m_Output, m_MeasureMode, the layout and its count are written by
// commands (inside ApplySensorParams, which the core runs under the data
// interface's lock) and by the packet-header check of the reader thread
// (under the same lock); the layout writers take that lock themselves too,
// so no frame is cut while a list is half rebuilt. The conversion reads the
// atomic entries without it.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQMirror.h"

#include <atomic>

class SensorTBV8386 : public SensorVQMirrorOf<48> {
public:
    static constexpr int32 kType = 37;
    static constexpr int32 kFlagCount = 52;

    // Bit positions in m_Output.
    enum Flag : int32 {
        oEdgeA = 0,
        oEdgeB = 1,
        oDiff = 2,
        oCenter = 3,
        oAddCounter = 4,
        oAddTimestamp = 5,
        oAddState = 6,
        oAddNbrEdges = 7,
        oAddNbrPins = 8,
        oAddNbrGaps = 9,
        oStatMin = 10,
        oStatMax = 11,
        oStatPeak2Peak = 12,
        oStat2Min = 13,
        oStat2Max = 14,
        oStat2Peak2Peak = 15,
        oVideoRaw = 16,
        oVideoLight = 17,
        oVideoLightTable = 18,
        oVideoThreshold = 19,
        oSeg1EdgeA = 20,  // segment n, item k (EdgeA, EdgeB, Diff, Center): 20 + 4 (n - 1) + k
    };
    static constexpr int32 SegmentFlag(int32 segment, int32 item) { return 20 + 4 * (segment - 1) + item; }
    // The flag's member name ("oSeg3Center").
    static const char* FlagName(int32 flag);

    explicit SensorTBV8386(XJLogFileList& parentLogs);
    ~SensorTBV8386() override;

    double SensorUartClock() override;
    double CalcSamplerate() override;
    double CalcDatarateOfBaudrate(double desiredDatarate) override;
    int32 SyncModeValue() override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    int32 SensorTimestampKind() override;
    double SensorTimestampPeriod() override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override { return -1; }
    int32 FirstOutputOfKind2() override { return -1; }
    int32 EthernetHeaderKind() override { return 3; }
    int32 VideoSignalPixelCount(int32 signal) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;

    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE BaseParamsApplied(ERR_CODE result) override;
    void ClearOutputInfo() override;

    void ResetOutputState() override;
    // The value name of a signal code ("" for none).
    const char* SignalName(int32 code) const;
    // The signal code at a frame position (-1: none).
    int32 SignalOfPosition(int32 valueIndex) const { return OutputIndexAt(valueIndex); }
    ERR_CODE InterpretGetMeasDistTable(const char** cursor, int32 length, ParamExchange& params);
    void InterpretGetMeasDistInfo(const char** cursor, int32 length, ParamExchange& params);

    int32 MeasureMode() const { return m_MeasureMode.load(); }

    std::atomic<int32> m_LargeRange{0};

private:
    ERR_CODE ApplyOutputCommand(ParamExchange& params, const XJStringA& command, const XJStringA& location,
                                bool& handled) override;
    ERR_CODE ApplyAllParameters(ParamExchange& params, const XJStringA& location) override;
    int32 BuildLayout(int32* list) override;
    bool TakeHeader(const uint32* words, bool video) override;
    void UpdateDataArrivingMode(const XJStringA& location) override;
    bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text) override;
};
