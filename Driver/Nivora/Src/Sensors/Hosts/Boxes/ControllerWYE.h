// ControllerWYE (type 68): the WYE data-processing unit on the ASCII
// command set, over TCP/IP or USB (WinUSB). It has two channels, each with
// a sensor of the driver's other families behind it (hosted: a driver
// object of that sensor's own class, relayed through "TUNNEL1"/"TUNNEL2"),
// an encoder or nothing, and a value of its own. Each channel and the
// unit's calculation have an object in m_SensorInst that converts their
// values: a hosted sensor, or a light child object of type 49 (WYEEncoder,
// WYENoSensor, WYECalc) that is never opened and never handed out.
//
// Threads and locks: as every hosted-sensor box (HostedSensorBox). The
// output record, the frame layout and the channel modes are read by the
// data path and written by commands while the core holds the data
// interface's lock, or by the packet-header check under the same lock; all
// are atomic.
#pragma once

#include "Src/Sensors/Hosts/Boxes/HostedSensorBox.h"

#include <atomic>

class ControllerWYE : public HostedSensorBox {
public:
    enum WYEChannel : int32 { Channel1 = 0, Channel2 = 1 };
    enum Place : int32 { ChIdx1 = 0, ChIdx2 = 1, ChWYE = 2 };
    static constexpr int32 kKindCount = 21;
    static constexpr int32 FilterCount = 7;
    static constexpr int32 kChildType = 49;

    // The child objects: converters and placeholders of a place.
    class WYEChannelHelper : public SensorVQ {
    public:
        explicit WYEChannelHelper(XJLogFileList& logs) : SensorVQ(logs) {}
        bool IsInterfaceSupported(int32) override { return false; }
        int32 SensorType() override { return kChildType; }
        bool IsValidValue(int32, int32, double) override { return true; }
        double SensorUartClock() override { return 0.0; }
        // The value index is the output kind itself.
        int32 ValueOutputIndex(int32 valueIndex) override { return valueIndex; }
        double ScaleOutputValue(int32 rawValue, int32 valueIndex) override { return RawToScaled(rawValue, valueIndex); }
        double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
        void ClearOutputInfo() override {}
    };
    class WYECalc : public WYEChannelHelper {
    public:
        using WYEChannelHelper::WYEChannelHelper;
        const char* SensorTypeName() override { return "WYECalc"; }
        double RawToScaled(int32 rawValue, int32 kind) override;
        bool IsValidValue(int32 rawValue, int32 kind, double companion) override;
        bool IsRawErrorValue(int32 rawValue, int32 kind) override { return !IsValidValue(rawValue, kind, 0.0); }
        bool PlanValueScale(int32 kind, ValueScalePlan& plan) override;
        double RangeMin() const { return m_RangeMin.load(); }
        double RangeMax() const { return m_RangeMax.load(); }
        std::atomic<double> m_RangeMin{0.0};
        std::atomic<double> m_RangeMax{0.0};
    };
    class WYEEncoder : public WYEChannelHelper {
    public:
        using WYEChannelHelper::WYEChannelHelper;
        const char* SensorTypeName() override { return "WYEEncoder"; }
        double RawToScaled(int32 rawValue, int32) override { return double(uint32(rawValue)); }
        bool PlanValueScale(int32 kind, ValueScalePlan& plan) override;
    };
    class WYENoSensor : public WYEChannelHelper {
    public:
        using WYEChannelHelper::WYEChannelHelper;
        const char* SensorTypeName() override { return "WYENoSensor"; }
        double RawToScaled(int32 rawValue, int32) override { return double(uint32(rawValue)); }
        bool IsValidValue(int32 rawValue, int32 kind, double companion) override;
        bool IsRawErrorValue(int32 rawValue, int32 kind) override { return !IsValidValue(rawValue, kind, 0.0); }
        bool PlanValueScale(int32 kind, ValueScalePlan& plan) override;
    };

    explicit ControllerWYE(XJLogFileList& parentLogs);

    ERR_CODE Close() override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE IsSyncModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    void AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;
    void RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;

    // Output data: up to 21 values a frame, each converted by the object of
    // the place its kind belongs to.
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    // A value its place's object scales plans as that object does.
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    // The conversion of a raw value of an output kind.
    double RawToScaled(int32 rawValue, int32 kind) override;
    int32 SensorTimestampKind() override;
    double SensorTimestampPeriod() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    void CalcTransmittedData() override;

    // Makes place channel (ChIdx1, ChIdx2, ChWYE) hold the object named by
    // SA_Sensor of params, or the place's default child without params.
    ERR_CODE CheckSensorInst(int32 channel, ParamExchange* params);
    // The same, the name from info, a retired object named in answers.
    ERR_CODE CheckSensorInst(int32 channel, ParamExchange* info, ParamExchange* answers);
    // Where the values of a place lie in its object's frame (m_ValInFrame).
    void RetriveSensorParameters(int32 channel) override;
    int32 ValInFrame(int32 kind) const;
    // The object of a place (null when empty).
    ZKSensor* PlaceObject(int32 place) const;
    WYECalc* Calc() const;
    static bool IsHostedSensor(ZKSensor* object) { return object && object->SensorType() != kChildType; }
    // Every SA_ name gets the suffix (SA_Sensor -> SA_Sensor1).
    static void AppendAnswerParamSuffix(ParamExchange& params, const char* suffix);
    // The hosted sensor's answer out of a tunnel answer (the cursor on the
    // character that opens it), with its prompt; the first output line
    // without RS422, wherever its text recurs, reads as RS422: the sensor's
    // link to the unit.
    static void ExtractTunnelAnswer(const char*& cursor, XJStringA& answer);
    // The send functions of the hosted objects; -1 for another carrier.
    static int32 SendFunctionChannel1(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length);
    static int32 SendFunctionChannel2(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length);
    using HostedSensorBox::WaitScanActive;

    std::atomic<int32> m_ChannelMode[2];
    std::atomic<int32> m_ValInFrame[kKindCount];
    const char* m_sFilterModes[FilterCount];

protected:
    const char* BoxClassName() const override { return "ControllerWYE"; }
    const char* RelayInterfaceName() const override { return "WYE"; }
    void AddHostedOpenParams(int32 channel, ParamExchange& open) override;

    void ResetBeforeOpen() override;
    // Over USB only.
    bool StepsParserAfterOpen() override { return RemoteInterfaceType() == 4; }
    // Untriggered, and without synchronisation or on the internal one.
    bool PacedByMeasRate(int32 triggerMode, int32 syncMode) const override
    {
        return triggerMode == 0 && (syncMode == 0 || syncMode == 1);
    }
    // Child objects are never handed out.
    ZKSensor* ChannelSensor(int32 channel) const override;
    // Only a channel in sensor mode has a laser to switch on.
    bool ChannelRunsSensor(int32 channel) const override { return m_ChannelMode[channel].load() == 1; }
    // Children go at once; hosted sensors wait for their handles.
    void ReleaseChannelObjects(ParamExchange& answers) override;
    ERR_CODE InterpretChannelInfo(ParamExchange& params, const char** cursor, int32 channel) override;
    bool BuildBoxText(ParamExchange& params, const XJStringA& name, XJStringA& text) override;
    ERR_CODE InterpretBoxAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                bool& handled) override;
    ERR_CODE ApplyBoxParams(ParamExchange& params, const XJStringA& name, const XJStringA& classFuncParam,
                            bool& recompute, bool& mark) override;
    // The calculation object converts with the unit's data output.
    void DataOutputApplied() override;
    // The 21 output flags from the SP_ or SA_ names of an interface suffix.
    ERR_CODE ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix, const char* suffix);
    const char* OutputMember(int32 n) const override;
    // Header bit n is kind n.
    bool FollowModelSelection(uint32 word, uint32& out) override;
    // The unit's time stamp is kind 10.
    int32 TimestampValueId() const override { return 10; }
    ERR_CODE ChannelAfterModeChange(ParamExchange& params, int32 channel, double* specialTimeout);
    bool CalcSensorTransmittedDataInfo(int32 kind, XJStringA& rawName, XJStringA& scaledName, XJStringA& rawUnit,
                                       XJStringA& scaledUnit, XJStringA& info, double& rawMin, double& rawMax,
                                       double& viewRange, double& scaledMin, double& scaledMax);
    // The child object named (WYECalc, WYEEncoder, WYENoSensor), null for another name.
    ZKSensor* MakeChild(const XJStringA& name);
    // Deletes a child of a place at once; a hosted sensor is retired.
    void RemovePlaceObject(int32 place, ParamExchange* answers);
    static int32 PlaceOfKind(int32 kind);
};
