// ControllerRPak (type 38): the R-Pak controller box on the ASCII command
// set, over RS-422 (a serial port), TCP/IP or USB (WinUSB). It hosts up to
// two sensors (HostedSensorBox): after opening it waits for the box's own
// sensor scan, and each scan or identification answer of a channel creates,
// keeps or replaces the driver object of the sensor found there, which
// callers reach as a child instance (Get_SensorInstance). Its frames carry
// the hosted sensors' values, scaled by those objects, beside the box's own
// value, counter, time stamp and digital ports.
//
// Threads: the output record, the variant, the data output and the scale
// range are read by the data path; the command side writes them while the
// core holds the data interface's lock around ApplySensorParams, and the
// packet-header check in the reader thread under the same lock. All are
// atomic.
#pragma once

#include "Src/Sensors/Hosts/Boxes/HostedSensorBox.h"

#include <atomic>

class ControllerRPak : public HostedSensorBox {
public:
    enum RPakType : int32 { RPak_Unknown = -1, RPak_Analog = 0, RPak_2A = 1 };
    enum RPakChannel : int32 { Sensor1 = 0, Sensor2 = 1 };
    // Bits of m_Output; bits 15-16 hold oRPakAddType.
    enum OutputBit : uint32 {
        oSen1Value = 1u << 0,
        oSen1Additional = 1u << 1,
        oSen1Intensity = 1u << 2,
        oSen1Shutter = 1u << 3,
        oSen1Reflectivity = 1u << 4,
        oSen2Value = 1u << 5,
        oSen2Additional = 1u << 6,
        oSen2Intensity = 1u << 7,
        oSen2Shutter = 1u << 8,
        oSen2Reflectivity = 1u << 9,
        oRPakValue = 1u << 10,
        oRPakAdditional = 1u << 11,
        oRPakCounter = 1u << 12,
        oRPakTimestamp = 1u << 13,
        oRPakDigital = 1u << 14,
    };
    static constexpr int32 kAddTypeShift = 15;
    static constexpr uint32 kAddTypeMask = 3u << kAddTypeShift;
    static constexpr int32 kValueCount = 15;

    explicit ControllerRPak(XJLogFileList& parentLogs);

    int32 RemoteInterfaceType() override;
    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE IsSyncModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    // A record opens with the box's identification: the variant decides the
    // forms of its output and resampling selections.
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool IsSetupRecordCommand(const XJStringA& command) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;

    // Output data: up to 15 values a frame, scaled by the hosted objects
    // for the sensors' values and by the box for its own.
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    // A hosted value plans as its object does, the box's own as RawToScaled.
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    // A sensor's main value (id 0 or 2) without its object.
    bool PlanMainWithoutObject(int32 id, ValueScalePlan& plan);
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    int32 SensorTimestampKind() override;
    double SensorTimestampPeriod() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    void CalcTransmittedData() override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    // A value of the frame order (id 0..14) scaled.
    double RawToScaled(int32 rawValue, int32 outputIndex) override;

    // Sets m_RPakType from SA_Sensor of an identification answer.
    void ExtractRPakType(ParamExchange& params);
    // The hosted value positions of a channel into m_HostedIndex.
    void RetriveSensorParameters(int32 channel) override;

    // The output word's value ids in frame order (bit order 0..14).
    static const int32 kFrameOrder[kValueCount];
    // Which of ids 5, 12, 13, 14 is the time stamp, counter or digital
    // ports for the variant and additional type (-1 none).
    int32 TimestampValueId() const override;
    int32 CounterValueId() const;
    int32 DigitalValueId() const;
    bool IsTemperatureValue(int32 valueId) const;
    static int32 HostedChannelOf(int32 valueId);
    // A sensor's value id: its channel's object (or null) and the value's
    // position in that object (-1 none); false for the box's own values.
    bool HostedValue(int32 valueId, ZKSensor*& hosted, int32& hostedIndex) const;

    std::atomic<int32> m_RPakType{RPak_Unknown};
    std::atomic<double> m_RPakRangeMin{0.0};
    std::atomic<double> m_RPakRangeMax{0.0};
    std::atomic<int32> m_HostedIndex[kValueCount];

protected:
    // Before a replay on a box whose variant no answer has named yet (a
    // record saved without its Get_Info line): asks for it.
    void IdentifyBeforeReplay(const XJStringA& command, double* specialTimeout);
    const char* BoxClassName() const override { return "ControllerRPak"; }
    const char* RelayInterfaceName() const override { return "R-Pak"; }
    // layerPROBE: its own names and command forms.
    virtual bool IsLayerProbe() const { return false; }
    virtual const char* ValueBaseName() const { return "R-Pak"; }

    void ResetBeforeOpen() override;
    // On a serial link (RS-422, or the 2A's USB output on one).
    bool StepsParserAfterOpen() override;
    bool PacedByMeasRate(int32 triggerMode, int32 syncMode) const override;
    // Identification answer of a channel (also after a scan).
    ERR_CODE InterpretChannelInfo(ParamExchange& params, const char** cursor, int32 channel) override;
    bool BuildBoxText(ParamExchange& params, const XJStringA& name, XJStringA& text) override;
    ERR_CODE InterpretBoxAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                bool& handled) override;
    ERR_CODE ApplyBoxParams(ParamExchange& params, const XJStringA& name, const XJStringA& classFuncParam,
                            bool& recompute, bool& mark) override;
    // The output flags of a Set_/Get_Output_* command for an interface
    // (1 RS-422, 2 Ethernet, 5 USB); flagOrder 1: the Get form's order.
    ERR_CODE ApplyOutputFlags(ParamExchange& params, const XJStringA& location, int32 interfaceKind, bool setCommand,
                              int32 flagOrder);
    const char* OutputMember(int32 n) const override;
    // The selection bits in header order, the additional type and the variant.
    bool FollowModelSelection(uint32 word, uint32& out) override;
    // A hosted value's description from its object (names prefixed by the
    // channel).
    ERR_CODE CalcSensorTransmittedDataInfo(int32 valueId, XJStringA& rawName, XJStringA& scaledName, XJStringA& rawUnit,
                                           XJStringA& scaledUnit, XJStringA& info, double& rawMin, double& rawMax,
                                           double& viewRange, double& scaledMin, double& scaledMax);
};
