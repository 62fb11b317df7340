// Driver of the Ethernet interface adapter QJ8662/ETH: up to eight serial
// sensors or encoder inputs plus the adapter's digital inputs behind one
// network address. The driver does not speak the adapter's protocol: it
// owns the adapter's sensor object (EthAdapterDevice.h), sends every
// adapter operation to it as a sensor command, tunnels the sensors'
// commands through it, and splits the 16-bit data words the object
// collects into nine channels.
//
// One driver serves one adapter address and is shared by every interface
// on it; the driver manager's read thread runs ReadData, GetReceivedData
// and ReadDataDone.
//
// Locks: m_PortLock is the register lock (every command to the adapter
// object, the take of its data and of its errors), m_CommandLock the data
// lock (the channels and their synchronisation wiring). Where both are held
// (ReadData, and interfaces that keep the register lock across a driver
// call) the register lock is taken first; the driver never calls the
// adapter object while it holds the data lock.
#pragma once

#include "Src/Drivers/EthAdapterDevice.h"
#include "Src/Drivers/SyncChannel.h"

#include "Base/XJEvent.h"

#include <memory>
#include <vector>

class QJ8662_EthDrv : public XJDrv {
public:
    // Channels 0..7 are adapter channels 1..8, channel 8 the adapter's own
    // digital inputs.
    static constexpr int kChannelCount = 9;
    static constexpr int kAdapterChannels = 8;
    static constexpr int kInputChannel = 8;
    static constexpr int kSlavePlaces = 9;
    // Longest wait of one read pass for the adapter's data.
    static constexpr uint32 kDataWaitMs = 15;

    enum ChannelMode {
        kModeUnused = 0,
        // Encoder words that the adapter object itself reads.
        kModeEncoder = 1,
        // Bytes for a sensor object, one per word.
        kModeSensor = 2,
        // The adapter's own input channel 8.
        kModeInput = 3
    };

    // Creates the adapter's sensor object with the driver's log list; null
    // when it cannot be created.
    typedef EthAdapterDevice* (*AdapterFactory)(XJLogFileList& logList);
    // Replaces the creation of adapter objects (tests, and the sensor core
    // once the adapter's sensor class exists); returns the previous one.
    static AdapterFactory SetAdapterFactory(AdapterFactory factory);

    class Channel : public XJDrv::SyncChannel<uint16> {
    public:
        Channel();
        // Appends all values to the output words.
        bool AddValues(const uint16* values, size_t count) override;
        // Bits 8..10 clear.
        bool IsFrameStart(uint16 value) override;
        void Reset() override;

        // The output words as bytes, one per word (the low byte); the
        // words are emptied.
        void TakeBytes();
        // Reads and clears the counts.
        void GetAsyncError(int32& lostFrames, int32& syncErrors, int32* repeatedFrames);
        void ClearOutput();
        // ReadDataDone's part: drops what this pass handed over (all words
        // when nobody asked for the channel).
        void EndPass();

        int32 m_ChannelMode = kModeUnused;
        int32 m_LostFrames = 0;
        int32 m_Baudrate = 0;
        int32 m_SyncErrors = 0;
        bool m_KeepChannelMode = false;
        std::vector<uint16> m_OutputWords;
        std::vector<uint8> m_OutputBytes;
        // What GetReceivedData handed to the read thread; only that thread
        // touches it, so a ClearData meanwhile cannot pull it away.
        std::vector<uint8> m_Delivered;
        // Whether GetReceivedData was asked for the channel in this pass, and
        // how many of the output words it handed over. ReadDataDone removes
        // only those: a ReadData from another thread (the adapter object's
        // clear) may have added words meanwhile that nobody has seen yet.
        bool m_AskedThisPass = false;
        size_t m_HandedOverWords = 0;
    };

    explicit QJ8662_EthDrv(XJLogFileList& logList);
    ~QJ8662_EthDrv() override;

    void AddDrvLogFile(XJLogFileList& list, bool typeNameOnly) override;
    void RemoveDrvLogFile(XJLogFileList& list) override;
    void ReadData() override;
    void CheckError(ErrorMsg& err) override;
    const uint8* GetReceivedData(int channel, size_t& len, double& timestamp) override;
    void ReadDataDone() override;

    // CP_RemoteAddr (required), CP_ConnectTimeout and CP_RemotePort (the
    // command port, when not the adapter's own); creates and opens the
    // adapter object. False with the reason in m_ErrorMsg.
    bool OpenDevice(ParamExchange& params);
    void CloseDevice();
    bool HasAdapter() const { return m_Adapter != nullptr; }

    void ClearData(int ch);
    // Empties the given channels at once: no frame handed over to all of
    // them lands in some but not the others. They take words again from
    // the start of one tick, so that their first frames are of one tick.
    void ClearChannels(const std::vector<int>& channels);
    void SetupChannel(int ch, int mode);
    // Sends the channel's mode to the adapter unless the channel keeps the
    // adapter's mode; a refusal goes into m_ErrorMsg.
    void CtrlDAQ(int ch);
    bool CheckChannelMode(int ch, bool keep);
    // False when the adapter refused the rate (the reason in m_ErrorMsg);
    // the old rate stays.
    bool SetBaudrate(int ch, int baudrate);
    int GetBaudrate(int ch);
    XJStringA GetInfo();
    bool TunnelCmd(int ch, const XJBinaryBuffer& cmd);
    bool QJ8662_EthCmd(ParamExchange& params);
    // Reads and clears the channel's counts; repeatedFrames (when given)
    // gets the frames a slave repeated to keep in step.
    void GetAsyncError(int ch, int32& lostFrames, int32& syncErrors, int32* repeatedFrames = nullptr);
    bool SetSyncMasterChannel(int ch, int masterCh);
    bool IsSynchronized(int ch);
    void SetSyncBypass(int ch, bool bypass);
    void SetDatarate(int ch, double datarate);
    // The data rate stored for the channel, -1.0 when none (the adapter
    // object reads it for its latch sources 4..7).
    double GetDatarate(int ch);
    double GetSyncMasterDatarate(int ch);
    double GetDatarateOfLatchSrc(int ch);

    // For tests and diagnostics.
    int32 GetChannelMode(int ch);
    bool GetKeepChannelMode(int ch);
    size_t GetOutputSize(int ch);
    XJEvent* GetDataAvailEvent() const { return m_DataAvailEvent; }

private:
    static bool IsChannel(int ch) { return ch >= 0 && ch < kChannelCount; }
    static bool IsAdapterChannel(int ch) { return ch >= 0 && ch < kAdapterChannels; }
    // The adapter object's error text after a failed command, read under
    // the error's lock.
    XJStringA AdapterErrorText();
    // Puts a failed command's error into m_ErrorMsg; what names the command
    // when the adapter left no text.
    void ReportAdapterError(const char* location, const XJStringA& adapterText, const char* what);
    // Under the register lock.
    int32 AdapterCommand(ParamExchange& params);
    // The channel of a data word; -1 for a word that belongs to none.
    static int WordChannel(uint16 word);
    void DetachSlaves(int ch);

    // Under the data lock: true while the word is to be dropped because its
    // channel waits for the next tick after ClearChannels.
    bool WaitsForTick(int ch, uint16 word);

    std::unique_ptr<EthAdapterDevice> m_Adapter;
    XJEvent* m_DataAvailEvent = nullptr;
    Channel m_Channels[kChannelCount];
    std::vector<uint16> m_RawData;
    // Channels emptied together that wait for the next tick. A read pass may
    // end inside a tick: the adapter sends the channels of one tick in
    // channel order, so a tick starts at a frame start of the lowest of them,
    // or (when that one is silent) at a frame start of a channel not above
    // the one of the frame start before.
    bool m_TickWait[kChannelCount] = {};
    int m_TickLead = -1;
    int m_TickPrevious = -1;
};
