// MultiSensor: several sensors opened, commanded and read as one instance.
// Each member is an ordinary sensor object on its own interface; the group
// opens on the generic interface and only forwards to its members and to
// the device objects of the cards their interfaces sit on. Parameters and
// answers of member k carry "#k", "#Sk" and (card objects) "#Ik".
//
// Threads: everything runs on the caller's thread under the group's
// instance lock; the members keep their own interfaces, readers and locks.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <utility>
#include <vector>

class HWInterface;
class QJ8662_EthDrv;

// The values gathered from one member and not yet handed out.
struct MemberBuffer {
    std::vector<int32> raw;
    std::vector<double> scaled;
    // ms; 0 when the buffer is empty or no time stamp was taken yet.
    double firstTimestamp = 0.0;
    // Values at the front of raw and scaled already handed out: they are
    // removed once they outnumber the rest, so handing out frames in small
    // pieces does not move the whole buffer each time.
    int32 head = 0;
    // Values per frame of the member when its buffered values were taken,
    // -1 until Sync_Start counts them: the group frames are laid out by
    // these, not by what the member says now (its reader may change its
    // output at any time).
    int32 vals = -1;

    int32 Values() const { return int32(raw.size() < scaled.size() ? raw.size() : scaled.size()) - head; }
    // Whole frames of v values; 0 for an empty buffer or v < 1.
    int32 Frames(int32 v) const { return v > 0 ? Values() / v : 0; }

    void Clear();
    void Consume(int32 count, double ms);
    // Removes the values handed out: raw and scaled then hold only the rest.
    void Compact();
    // The values of the whole frames whose last scaled value is at most limit.
    int32 CountUpTo(double limit, int32 step) const;
    double LastScaled() const;
    // Frame k (0..frames-1): count values from pos + k * stride to col + k * step.
    void CopyFrames(int32* rawOut, double* scaledOut, int32 pos, int32 step, int32 col, int32 stride, int32 count,
                    int32 frames) const;
    // One member's stretch of the group frames in reference-time mode; the
    // index of the last member frame used.
    int32 CopyNearestFrames(int32* rawOut, double* scaledOut, int32 pos, int32 step, int32 col,
                            const MemberBuffer& master, int32 vMaster, int32 v, int32 frames) const;
};

class MultiSensor : public ZKSensor {
public:
    static constexpr int32 kType = 57;
    // Members a group may hold; more would only allocate.
    static constexpr int32 kMaxMembers = 256;

    enum SyncMode : int32 { SyncNone = 0, SyncDriver = 1, SyncLatest = 6, SyncManual = 7, SyncRefTime = 8 };

    explicit MultiSensor(XJLogFileList& parentLogs);
    ~MultiSensor() override;

    // Overrides of the core.
    bool IsInterfaceSupported(int32 interfaceType) override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 MaxValuesPerFrame() override { return m_TotalMaxValsPerFrame; }
    int32 BytesPerFrameFromSensor() override { return 0; }
    int32 ValsPerFrameInRingBuffer() override;
    int32 ValuesAvailForTransferData() override;
    ERR_CODE CheckDataConvPossible() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE IsSyncModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE Poll(int32* rawValues, double* scaledValues, int32 maxValues) override;
    ERR_CODE TransferData(int32* rawValues, double* scaledValues, int32 maxValues, int32* read,
                          double* timestamp) override;
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    void AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;
    void RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE Close() override;

    // Group object.
    void ResetGroup();
    ERR_CODE ExtractSensorType(ParamExchange& params, const char* number, int32& sensorType);
    ERR_CODE OpenHWInterfaceCh(int32 index);
    ZKSensor* FindHWIfInstance(HWInterface* hwInterface);
    ERR_CODE CheckSingleHWInterface();

    // Commands.
    ERR_CODE CallAnySensorWithCommand(ParamExchange& params, int32 sensorIndex, int32 interfaceIndex,
                                      double* specialTimeout);
    ERR_CODE GetGroupDrvSetting(ParamExchange& params);
    ERR_CODE GetDriverSetting(int32 index, ParamExchange& answer);
    // Error of member (or card object) at index, with its attribution; no
    // message: the object's own error text. code 0: the text as it is.
    ERR_CODE GetSensorChError(int32 index, ERR_CODE code = 0, const char* message = nullptr,
                              const char* argument = nullptr);
    ERR_CODE GetHWIfError(int32 index, ERR_CODE code = 0, const char* message = nullptr,
                          const char* argument = nullptr);

    // Data path.
    ERR_CODE GetDataFromSlaves();
    ERR_CODE CheckSynchronizedData();
    int32 MemberValsPerGroupFrame(int32 index);
    int32 MemberColumns(int32 index);
    bool IsRefTimeMaster(int32 index) const { return m_GroupSyncMode == SyncRefTime && m_SyncMasterCh == index + 1; }
    bool IsOutputDue();
    ERR_CODE SetParametersForTransmittedDataInfo(ParamExchange& inParams, ParamExchange& paramOut, int32 outParamIndex,
                                                 int32 sensorIndex, int32 valInFrame, bool masterChannel);

    // Synchronisation.
    ERR_CODE SyncStart();
    // SyncStart's work while the adapters' read threads rest; adapters lists
    // each adapter driver with its channels of the group.
    ERR_CODE SyncStartMembers(const std::vector<std::pair<QJ8662_EthDrv*, std::vector<int>>>& adapters);
    ERR_CODE SetLatestSync(ParamExchange& params);
    ERR_CODE SetManualSync(ParamExchange& params);
    ERR_CODE SyncStop();
    ERR_CODE SetDriverSync(ParamExchange& paramIn);
    ERR_CODE EnableDriverSync(int32 syncMaster);
    ERR_CODE DisableDriverSync();
    // Leaves in channels those that are no sensor channels of the card.
    ERR_CODE SetSyncMaster(std::vector<int32>& channels, int32 syncMaster);
    // The latch sources of the card's signal channels, all from sensor channel syncMaster.
    ERR_CODE SetLatchSource(const std::vector<int32>& channels, int32 syncMaster);
    ERR_CODE SetupGate(ParamExchange& paramIn);
    ERR_CODE UseGate(const std::vector<int32>& channels, bool useGate);
    ERR_CODE SetRefTimeSync(ParamExchange& paramExchange);
    ERR_CODE SetupReferenceTimestamp(ParamExchange& paramExchange);
    ERR_CODE EnableRefTS(ParamExchange& paramExchange);
    ERR_CODE VerifySameDatarate(double tolerance, int32 syncMasterChannel, double expected);
    ERR_CODE CalcIFCardChannel(std::vector<int32>& channels);
    ERR_CODE CalcIFCardChannel(int32 index, int32& channel);

    ZKSensor* Member(int32 index) const
    {
        return index >= 0 && index < int32(m_SensorInst.size()) ? m_SensorInst[size_t(index)] : nullptr;
    }

    // Members, in this order.
    int32 m_GroupSyncMode = SyncNone;
    std::vector<ZKSensor*> m_SensorInst;
    std::vector<ZKSensor*> m_HWIfInst;
    ZKSensor* m_FirstHWIfInst = nullptr;
    int32 m_TotalValsPerFrame = 0;
    int32 m_TotalMaxValsPerFrame = 0;
    std::vector<MemberBuffer> m_SensorData;
    double m_LastTransferTime = 0.0;
    double m_CycleTime = 2000.0;
    double m_GroupDatarate = 0.0;
    double m_MaxTimeRange = 200.0;
    int32 m_SyncMasterCh = 0;
    int32 m_MaxFrameRange = 1000;
    int32 m_LatestSyncMaster = -1;

private:
    // Values per frame of member index as buffered, 0 without a member.
    int32 MemberVals(int32 index) const;
    // A member whose values per frame are not those of its buffer: the
    // buffer is emptied and takes the new count, the group frame follows.
    void FollowMemberLayout(size_t index);
    // A command for the group's first card object; its error attributed.
    ERR_CODE SendCardCommand(const char* location, ParamExchange& command);
    bool IsCardSensorChannel(int32 channel, int32 syncMaster);
    // The group's clock of the cycle time (monotonic ms).
    static double NowMs();
    // Closes and deletes every member and card object; each shared card
    // object once.
    void CloseMembers();
    // Runs the command of work on obj and copies what it added to params
    // under name + suffix.
    ERR_CODE ForwardTo(ZKSensor* obj, ParamExchange& params, const char* suffixFormat, int32 number,
                       double* specialTimeout);
};
