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

    HostedSensorBox(XJLogFileList& parentLogs, int32 hostedCount);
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

protected:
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

    const int32 m_HostedCount;
    mutable XJCriticalSection m_BoxLock;
    // Disconnected objects that child handles may still name (m_BoxLock).
    std::vector<ZKSensor*> m_Retired;
};
