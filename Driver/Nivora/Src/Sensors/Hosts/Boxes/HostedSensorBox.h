// HostedSensorBox: the part of a controller box (R-Pak, layerPROBE, WYE)
// that hosts sensors. Each channel may hold a driver object of the plugged-in
// sensor's own class, opened on the virtual interface of the box ("R-Pak",
// "WYE"): its command bytes come to SendCmdToSensor through the channel's
// send function, go to the box wrapped in its tunnel command, and the
// sensor's answer, cut out of the box's answer, is fed into the hosted
// object's receive path. The box's scan wait, its boot loader's bare CERR
// and its fixed-length JTAG answers are handled here too.
//
// Threads and locks: the box's own command exchanges and those of its
// hosted objects (their relay interface calls LockCommandExchange on the
// box) share m_BoxLock, taken before any command interface's lock. The
// slots change only under m_BoxLock. A replaced or closed hosted object is
// not deleted at once: it is disconnected from the box (its relay interface
// closed), named by CA_RemoveSensorPtr in the command's answer and deleted
// when the instance registry reports its child handles released
// (ReleaseRemovedSensor), or with the box.
#pragma once

#include "Platform/PlatformLock.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>
#include <vector>

class HostedSensorBox : public SensorVQ {
public:
    // Identification of a hosted sensor as the box reports it.
    struct SensorInfo {
        XJStringA m_SensorName;
        XJStringA m_SerialNumber;
        XJStringA m_ArticleNumber;
    };
    // "SensorName=…\r\nSerialNumber=…\r\nArticleNumber=…\r\n", empty fields left out.
    static XJStringA IdentificationText(const SensorInfo& info);

    static constexpr int32 kMaxHosted = 3;
    // The most values a frame of any box carries.
    static constexpr int32 kMaxBoxValues = 21;

    // What the steps all boxes share say and send that differs by model.
    struct BoxModel {
        const char* className;            // "ControllerRPak": the steps' locations
        const char* boxName;              // "R-Pak": the scan wait's messages
        const char* usbGuid;              // the WinUSB interface GUID
        const char* bootLoaderName;       // SA_Sensor of the boot loader's Get_Info
        const char* firmwareLine;         // the firmware line of CA_VersionDescription
        const char* scanNotSupported;     // why the box may not know Get_ScanStatus
        const char* bootloaderCERR;       // the error text of the boot loader's CERR
        int32 maxSyncMode;                // the highest SP_/SA_SyncMode
        bool keywordAloneWhenUnknown;     // a command the base cannot form goes as its keyword
        const char* hostedInfoLog[2][3];  // log prefixes of a channel's name, serial, article
        const char* locateContext[2];     // what an error after locating a channel's values names
        // The flag of the major signal's Update_Output_ command per data
        // output (1 RS-422, 2 Ethernet, 5 USB), null where the box has none.
        const char* majorSignalFlag[3];
        // The output scale the set-up reads back, and the location it runs under.
        const char* outputScaleCommand;
        const char* outputScaleLocation;
        // A cleared output flag is logged as an applied parameter too.
        bool logsClearedFlagApplied;
    };

    HostedSensorBox(XJLogFileList& parentLogs, int32 hostedCount, const BoxModel& model, int32 valueCount);
    ~HostedSensorBox() override;

    void LockCommandExchange(bool lock) override;
    void ReleaseRemovedSensor(ZKSensor* removed) override;
    ERR_CODE Close() override;
    // The hosted objects log into the box's files, the retired ones too:
    // they must drop a file before the box deletes it.
    void AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;
    void RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;

    // The hosted object of a channel (0-based), null when none.
    ZKSensor* HostedSensor(int32 channel) const;
    int32 HostedCount() const { return m_HostedCount; }

    // The send functions handed to hosted objects (IP_SendFunction); the
    // carrier must be a box (-1 otherwise).
    static int32 SendFunctionSensor1(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length);
    static int32 SendFunctionSensor2(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length);
    static int32 SendFunctionSensor3(HWSensorHooks* carrier, ParamExchange& params, const void* data, int32 length);

    // The steps both boxes take alike.
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE StartUpdateFirmware() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout) override;
    void ClearOutputInfo() override;
    double CalcSamplerate() override;
    // The frame's time stamp, when it carries one.
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    // The data header's output selection becomes the output record.
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    // The value id (R-Pak) or kind (WYE) at a frame position, -1 none.
    int32 ValueOutputIndex(int32 valueIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    int32 MaxValuesPerFrame() override { return m_ValueCount; }
    int32 MaxOutputIndex() override { return m_ValueCount - 1; }
    // The Ethernet frames: words, read as SensorVQ does.
    bool FramesOfWords32() override { return m_DataOutInterface.load() == 2; }
    // The boxes' serial timing.
    double SensorUartClock() override { return 48000000.0; }
    double BitsOfCharacter(int32 bits) override { return bits == 0 ? 0.0 : double(bits) + 1.0; }
    double ExtraCharacterTime() override { return 1.25e-7; }

    // Where the values of a channel lie in its object's frame.
    virtual void RetriveSensorParameters(int32 channel) = 0;

    // Relays one command of the hosted object of channel. 0 or an error code.
    ERR_CODE SendCmdToSensor(int32 channel, ParamExchange& params, const void* data, int32 length);

    // Makes the channel hold an object of the named class: an object of
    // another type is retired first (CA_RemoveSensorPtr into answers when
    // given); an empty name leaves the channel empty. A new object is opened
    // on the box's relay; when that fails it is deleted and the channel
    // stays empty. Returns the pending sensor error.
    ERR_CODE CheckSensorInst(int32 channel, const XJStringA& sensorName, ParamExchange* answers);
    // Disconnects the object of channel and keeps it until released.
    void RetireHostedSensor(int32 channel, ParamExchange* answers);

    SensorInfo m_SensorInfo[2];
    // The output record: bit n selects value n of the box's own numbering.
    std::atomic<uint32> m_Output{0};
    std::atomic<int32> m_SelectedData[kMaxBoxValues];

protected:
    // The hooks of the shared steps.
    // What a model resets on opening, besides the identification, the
    // trigger mode, the output record and the frame.
    virtual void ResetBeforeOpen() = 0;
    // Whether opening brings the command parser into step first.
    virtual bool StepsParserAfterOpen() = 0;
    // The hosted sensor of a channel that callers may reach, null when none.
    virtual ZKSensor* ChannelSensor(int32 channel) const { return HostedSensor(channel); }
    // Whether the frames come at the measuring rate (else on triggers or
    // synchronisation).
    virtual bool PacedByMeasRate(int32 triggerMode, int32 syncMode) const = 0;
    // Whether the automatic set-up looks at the laser of a channel.
    virtual bool ChannelRunsSensor(int32) const { return true; }
    // Before a USB reconnection: the channels' objects go, the hosted ones
    // named in answers.
    virtual void ReleaseChannelObjects(ParamExchange& answers);
    // The model's parameter text of a command; false when the SensorVQ
    // builder forms it.
    virtual bool BuildBoxText(ParamExchange& params, const XJStringA& name, XJStringA& text) = 0;
    // The model's answer of a command; handled false when SensorVQ reads it.
    virtual ERR_CODE InterpretBoxAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                        bool& handled) = 0;
    // The cached settings of the commands no other box shares.
    virtual ERR_CODE ApplyBoxParams(ParamExchange& params, const XJStringA& name, const XJStringA& classFuncParam,
                                    bool& recompute, bool& mark) = 0;
    // After the data output was applied from a command or an answer.
    virtual void DataOutputApplied() {}

    // "Class::method" for the model's shared steps.
    XJStringA ModelLocation(const char* method) const;
    // The entry line of InitAfterSensorCommand; the command's name.
    XJStringA LogCommandHookEnter(const char* location, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                  double* specialTimeout);
    // The model's output scale read back, its answer appended to
    // SA_AutomaticSetupNivora. 0 or the command's error.
    ERR_CODE AppendOutputScale(ParamExchange& params, const char* location, double* specialTimeout);
    ERR_CODE GetSensorInstance(ParamExchange& params);
    ERR_CODE BeginUSBReconnect(ParamExchange& params);
    ERR_CODE FinishUSBReconnect(ParamExchange& params);
    // The identification of a channel's hosted sensor into m_SensorInfo,
    // then its value positions.
    ERR_CODE ApplyHostedInfo(ParamExchange& params, const XJStringA& classFuncParam, int32 channel);
    // Get_AllParameters: sync and trigger mode, then the data output.
    ERR_CODE ApplyAllModes(ParamExchange& params, const XJStringA& classFuncParam);
    void UpdateDataArrivingMode(const XJStringA& location);
    // A scale range from the named parameters into lo and hi, the changes
    // logged with loFormat and hiFormat. 0 or the error.
    ERR_CODE ApplyScaleRange(ParamExchange& params, const XJStringA& classFuncParam, const char* loName,
                             const char* hiName, std::atomic<double>& lo, std::atomic<double>& hi, const char* loFormat,
                             const char* hiFormat);
    // Set_OutputScale_…: the range only in two-point mode (SP_OutputScaleMode
    // 1); a missing or mistyped mode stays pending for the base to report.
    ERR_CODE ApplyTwoPointScale(ParamExchange& params, const XJStringA& classFuncParam, std::atomic<double>& lo,
                                std::atomic<double>& hi, const char* loFormat, const char* hiFormat);
    // One output flag named name into bit: -1 failed (error pending), 0
    // absent or equal, 1 changed.
    int ApplyOutputFlag(ParamExchange& params, const XJStringA& location, const XJStringA& name, uint32 bit,
                        const char* member);
    // Whether the output record changed since the last frame was worked
    // out; a change restarts the frames' bookkeeping.
    bool TakeOutputChange();
    // The frame from the output record: bit n gives value frameOrder[n]
    // (n itself without an order).
    void SelectFrameValues(uint32 output, const int32* frameOrder);
    // The output selection word of a binary data header; false without one.
    bool ReadSelectionWord(const uint8* header, uint32& word);
    // Bit of output follows want; true (and logged) when it changed.
    bool FollowSelectionBit(uint32& output, int32 bit, bool want);
    // The output record follows the selection word: header bit n is output
    // bit headerBits[n] (-1 none; n itself without a map). True on a change.
    bool FollowSelectionWord(uint32 word, uint32& output, const int32* headerBits, int32 count);
    // All the model reads from the selection word into output (and its
    // own state); true on a change.
    virtual bool FollowModelSelection(uint32 word, uint32& output) = 0;
    // The value that carries the frame's time stamp (-1 none).
    virtual int32 TimestampValueId() const = 0;
    // The member name of output bit n ("oSen1Value").
    virtual const char* OutputMember(int32 n) const = 0;
    // Clears bit n of the output record.
    void ClearOutputBit(int32 n, const XJStringA& location);
    // The description of a hosted value from its object's (position p, 1-based).
    void ReadHostedDescription(ParamExchange& described, int32 p, XJStringA& rawName, XJStringA& scaledName,
                               XJStringA& rawUnit, XJStringA& scaledUnit, XJStringA& info, double& rawMin,
                               double& rawMax, double& viewRange, double& scaledMin, double& scaledMax);
    // The numbers of an answer into answerName; false with an error when missing.
    bool AnswerInt(ParamExchange& params, const char** cursor, const char* answerName, const char* location);
    bool AnswerDouble(ParamExchange& params, const char** cursor, const char* answerName, const char* location);
    // Scan_SensorN: the answer up to the scan's end read as channel's Get_Info.
    ERR_CODE InterpretScanAnswer(ParamExchange& params, const char** cursor, const XJStringA& name, int32 channel,
                                 const char* location);
    // A channel's identification answer into local; its error into params.
    ERR_CODE ReadChannelInfo(ParamExchange& params, const char** cursor, ParamExchange& local);
    virtual ERR_CODE InterpretChannelInfo(ParamExchange& params, const char** cursor, int32 channel) = 0;
    // Set_Default's answer: the port's rate after the defaults.
    ERR_CODE InterpretDefaultsAnswer(ParamExchange& params);
    XJStringA ChannelIdentification(int32 channel) const;

    const BoxModel& m_Model;
    const int32 m_ValueCount;

    // The class's name in locations ("ControllerRPak").
    virtual const char* BoxClassName() const = 0;
    // The tunnel command of a channel, its text parameter and its answer.
    virtual const char* RelayCommandName(int32 channel) const;
    virtual const char* RelayCommandParam(int32 channel) const;
    virtual const char* RelayAnswerParam(int32 channel) const;
    // The interface name the hosted objects open on ("R-Pak").
    virtual const char* RelayInterfaceName() const = 0;
    // Further open parameters of a hosted object.
    virtual void AddHostedOpenParams(int32 channel, ParamExchange& open);

    // Get_FirmwareVersion of a box: its Get_Info as CA_ versions; the boot
    // loader answers under bootLoaderName, firmwareLine is the box's line.
    ERR_CODE ReadFirmwareVersion(ParamExchange& params, double* specialTimeout, const char* location,
                                 const char* bootLoaderName, const char* firmwareLine);
    // Set_FactoryDefaults of a box: Set_Default of everything.
    ERR_CODE SetBoxFactoryDefaults(ParamExchange& params, double* specialTimeout, const char* location);
    // The hosted sensor's answer of a tunnel command into answerName.
    ERR_CODE InterpretTunnelAnswer(ParamExchange& params, const char** cursor, const char* answerName);
    // The fixed-length answers (JTAG) instead of reading up to the prompt;
    // false when the command has none.
    bool ReadFixedLengthAnswer(ParamExchange& params, ERR_CODE& result);
    // The box's boot loader answered "CERR\r\n->": -16 with SA_ErrorText
    // "CERR"; false for any other answer.
    bool CheckBootloaderAnswer(ParamExchange& params, ERR_CODE& result);
    // Asks Get_ScanStatus until the box reports 0, at most 20 s: 0, -8 on
    // time-out, -1 when the box does not know the command, else the error.
    ERR_CODE WaitScanActive(double* specialTimeout);
    // On a serial link: empty commands bring the box's command parser into
    // step; a box that stays silent still opens unless the caller's time
    // ran out (-8).
    ERR_CODE StepCommandParser(const char* location, double* specialTimeout);
    // Before a USB reconnection: the device instance of the command
    // interface as CA_InstanceNumber; refused on any other interface.
    ERR_CODE AnswerUSBInstance(const char* location, ParamExchange& params);
    // Unless the finder opens it or a firmware update runs: the wait for the
    // box's scan to end. The messages name the box; notSupported says why a
    // box may not know "Get_ScanStatus".
    ERR_CODE WaitScanAfterOpen(const char* location, ParamExchange& params, double* specialTimeout, const char* box,
                               const char* notSupported);

    // Guarded by m_BoxLock; read without it only on the caller's thread of
    // the box (conversions, descriptions), which also is the only writer.
    std::atomic<ZKSensor*> m_SensorInst[kMaxHosted];

private:
    static int32 Relay(HWSensorHooks* carrier, int32 channel, ParamExchange& params, const void* data, int32 length);
    void DeleteRetired(ZKSensor* sensor);
    // A log-file step (add or remove) on the hosted and the retired objects.
    void ForEachHostedAndRetired(void (ZKSensor::*step)(XJLogFileList&, bool), XJLogFileList& logList);

    const int32 m_HostedCount;
    mutable XJCriticalSection m_BoxLock;
    // Disconnected objects that child handles may still name (m_BoxLock).
    std::vector<ZKSensor*> m_Retired;
};
