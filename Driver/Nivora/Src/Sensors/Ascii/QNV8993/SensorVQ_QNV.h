// SensorVQ_QNV: the multi-peak confocal controllers on the ASCII command set
// (QNV8993, QNV8934, QNV8904, QNV8954): up to six peaks, fifteen
// thicknesses, statistics and additional values over RS-422 or Ethernet,
// and over Ethernet six video signals. The class keeps the controller's
// output selection (m_Output), turns it into the frame layout
// (m_SelectedData) and checks and scales every value of a frame.
//
// Threads: commands run on the caller's thread; the header of every
// Ethernet packet is checked on the interface's reader thread. The output
// selection, measure mode, peak count and the layout change only under the
// data interface's m_BufferWriteLock (the core holds it around
// ApplySensorParams, the reader around the header check, and this class
// around its own writes and around frame conversion), so a frame is never
// converted with a half-rebuilt layout.
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

// A model's validity limits of the values it decides itself.
struct VqqModelLimits {
    uint32 trigDiffMax;        // k = 37, both interfaces
    uint32 rateRs422[2];       // k = 38 on RS-422
    uint32 rateEth[2];         // k = 38 on Ethernet
    uint32 shutterNibbleLow;   // k = 27 on Ethernet: top nibble in low..9 or 14..15
    uint32 shutterNibbleHigh;  // upper end of the first nibble range
};

class SensorVQ_QNV : public SensorVQ {
public:
    static constexpr int32 kMaxValues = 39;
    enum Queue : int32 { Ch1 = 0 };
    enum RangeBound : int32 { LOWER = 0, UPPER = 1 };

    // m_Output word 1, bit by bit as the controller's header carries it.
    enum Word1Bit : uint32 {
        oDistance1 = 1u << 0,
        oUnlinMode = 1u << 6,
        oAddIntensity = 1u << 7,
        oThickness12 = 1u << 8,  // .. oThickness56 = 1u << 22
        oAddShutter = 1u << 23,
        oAddCounter = 1u << 24,
        oAddTimestamp = 1u << 25,
        oAddState = 1u << 26,
        oAddTrgTimeDiff = 1u << 27,
        oAddMeasrate = 1u << 28,
        oAddEncoder1 = 1u << 29,  // .. oAddEncoder3 = 1u << 31
    };
    // m_Output word 2.
    enum Word2Bit : uint32 {
        oStatMin = 1u << 0,
        oStatMax = 1u << 1,
        oStatPeak2Peak = 1u << 2,
        oVideoRaw = 1u << 3,  // .. oVideoThreshold = 1u << 8
        kVideoBits = 0x1F8u,
    };

    struct OutputSelection {
        std::atomic<uint32> m_Word1{0};
        std::atomic<uint32> m_Word2{0};
    };
    struct ChannelSensorInfo {
        std::atomic<double> m_Range[2] = {};
        XJStringA m_SensorName;
        XJStringA m_SerialNumber;
    };

    explicit SensorVQ_QNV(XJLogFileList& parentLogs);
    ~SensorVQ_QNV() override;

    // Construction, opening, texts and hooks (SensorVQ_QNV.cpp).
    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    double SensorUartClock() override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    int32 SyncModeValue() override;
    int32 FramesInBytes(int32 bytes, int32 bytesPerFrame) override;
    // "SensorName=..\r\nSerialNumber=..\r\n" of the head.
    XJStringA SensorInfoText();

    // Command lines and answers (SensorVQ_QNVBuild.cpp, SensorVQ_QNVAnswer.cpp).
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE InterpretGetMaterialInfo(const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMaterialTable(const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetSensorTable_QNV(const char** cursor, int32 length, ParamExchange& params);

    // Output selection, layout, values (SensorVQ_QNVOutput.cpp).
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    void ClearOutputInfo() override;
    void CalcTransmittedData() override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout) override;
    double CalcSamplerate() override;
    int32 MaxValuesPerFrame() override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    // One value in one pass over the pinned layout: validity, scaling or
    // the error value.
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    // The Ethernet frames: words, read as SensorVQ does.
    bool FramesOfWords32() override { return m_DataOutInterface.load() == 2; }
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override;
    // Conversion under the data lock: the layout stays whole while frames
    // are turned into values.
    ERR_CODE TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read,
                          double* timestamp) override;
    ERR_CODE Poll(int32* rawValues, double* scaledValues, int32 wanted) override;

    // The rules of a raw value of an output index on an interface (1 RS-422,
    // 2 Ethernet) with the selection word 1: the base rules, the model's
    // limits first.
    bool IsValidRawOfOutput(uint32 raw, int32 outputIndex);
    bool IsValidRaw(uint32 raw, int32 outputIndex, int32 ifc, uint32 word1) const;
    static double ScaledRaw(int32 rawValue, int32 outputIndex, int32 ifc, uint32 word1, double range);
    // The output index at a frame position, -1 outside the layout.
    int32 OutputAt(int32 valueIndex) const
    {
        return valueIndex >= 0 && valueIndex < kMaxValues ? m_SelectedData[valueIndex].load() : -1;
    }

    // Video signals (SensorVQ_QNVVideo.cpp).
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    int32 VideoSignalCount() override;
    const char* VideoSignalAnswerName(int32 signal) override;
    bool VideoSignalsSupported() override;

    // Answers and set commands into the members (SensorVQ_QNVApply.cpp).
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;

    // Members (see the file header for the lock).
    std::atomic<int32> m_SelectedData[kMaxValues];
    std::atomic<int32> m_NumberOfPeaks{-1};
    OutputSelection m_Output;
    ChannelSensorInfo m_SensorInfo[1];
    int32 m_DefaultTimerResolution = -1;
    // The model's limits (none: the base rules only).
    const VqqModelLimits* m_ModelLimits = nullptr;

private:
    // The last packet header whose check changed and logged nothing, with
    // the selection it found: the next packet of a stream has the same
    // header, and a check then only repeats itself (reader thread).
    struct QuietHeader {
        bool valid = false;
        uint8 kind = 0;
        uint32 flags[2] = {0, 0};
        uint32 word1 = 0;
        uint32 word2 = 0;
        int32 mode = 0;
        int32 peaks = 0;
    };
    bool IsQuietHeader(uint8 kind, uint32 flags1, uint32 flags2) const;
    QuietHeader m_QuietHeader;

protected:
    // The model's limits of the trigger time difference and the measuring
    // rate (raw ranges of the value descriptions).
    int32 TriggerDiffLimit();
    void MeasrateLimits(int32& low, int32& high);
    ERR_CODE ApplyAllParameters(ParamExchange& parameters, const XJStringA& location);
    ERR_CODE ApplyOutputStems(ParamExchange& parameters, const XJStringA& location, SCmd_t index, bool& handled);
    void ApplyArrivingMode(const XJStringA& location);
    // The line of keyword and text; the held error code.
    ERR_CODE AssembleLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text);
};
