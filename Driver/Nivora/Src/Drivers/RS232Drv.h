// The driver of one serial port, shared by every serial interface on that
// port (several RS-485 sensors on one line). The serial manager's read thread
// runs its read cycle: PreReadData, ReadData, CheckError, delivery of
// m_Buffer to every user, ReadDataDone.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/XJEvent.h"
#include "Base/XJString.h"
#include "Platform/PlatformSerial.h"
#include "Src/Drivers/XJDrv.h"

#include <atomic>
#include <vector>

class ParamExchange;

class RS232Drv : public XJDrv {
public:
    // Bytes one read call takes at most.
    static constexpr int kReadChunk = 10240;
    // Pause before the second open attempt.
    static constexpr int kOpenRetryDelayMs = 200;

    explicit RS232Drv(XJLogFileList& logList);
    ~RS232Drv() override;

    bool PreReadData() override;
    void ReadData() override;
    void CheckError(ErrorMsg& out) override;
    // The channel is ignored: every user gets all of m_Buffer.
    const uint8* GetReceivedData(int channel, size_t& len, double& timestamp) override;
    // Only false has an effect: reading stops until the next write.
    void SlaveDataExpected(bool expected) override;
    void ReadDataDone() override;
    bool DeviceGone() const override { return m_Port.DeviceGone(); }

    // CP_Port (required): a device path or a bare name under /dev.
    bool OpenDevice(ParamExchange& params);
    // Restores the settings found at open and closes the port.
    void CloseDevice();
    bool IsPortOpen() const { return m_Port.IsOpen(); }

    bool GetRS232Params(Platform::SerialDcb* dcb, Platform::SerialTimeouts* timeouts, uint32* mask);
    bool SetRS232Params(Platform::SerialDcb* dcb, Platform::SerialTimeouts* timeouts, uint32* mask);
    // eventChar null: no event character.
    bool SetInterfaceParameters(int baudrate, uint8 byteSize, uint8 parity, uint8 stopBits, double readTimeout,
                                int toggleDTR, bool masterSlave, const char* eventChar);

    // Read time-out t in ms: 0 a read returns at once, above 0 it waits up
    // to t in total, below 0 it returns on the first byte after at most -t.
    // Any other form of the time-outs reads back as -1.
    double GetReadTimeout() const;
    // Changes only the stored copy.
    void SetReadTimeout(double timeoutMs);
    static void EncodeReadTimeout(double timeoutMs, Platform::SerialTimeouts& timeouts);
    static double DecodeReadTimeout(const Platform::SerialTimeouts& timeouts);

    bool WriteCmd(const uint8* data, int len, bool hideData);
    bool ClearBuffers(bool clearSendBuf, bool clearRecvBuf);
    // True sets, false resets m_WaitSlaveDataEvent.
    bool SetSlaveDataExpected(bool expected);
    // Waits for m_WaitSlaveDataEvent up to the read time-out; true when set.
    bool WaitForSlaveData();

    // From the current DCB.
    int GetBaudrate() const;
    int GetByteSize() const;
    int GetParity() const;
    int GetStopBits() const;
    // Counts only while the event mask holds the receive-flag bit; 0 for none.
    char GetEventChar() const;
    int GetToggleDTR() const { return m_ToggleDTR; }

    ErrorMsg& SettingsError() { return m_SettingsError; }
    // Errors that no caller's result shows (the read cycle's, the events');
    // the read cycle's CheckError hands them to the users. Errors of calls
    // that report failure stay in m_ErrorMsg for the caller to take.
    ErrorMsg& AsyncError() { return m_AsyncError; }
    XJEvent& WaitSlaveDataEvent() { return m_WaitSlaveDataEvent; }
    const XJStringA& GetPortName() const { return m_PortName; }

private:
    // The port lock for a caller other than the read thread. The lock is
    // not fair: the read thread, which takes it again a few microseconds
    // after it let it go, could keep a caller waiting for minutes on a
    // loaded machine. It waits instead while a caller wants the port.
    class CallerPortLock {
    public:
        explicit CallerPortLock(RS232Drv& drv) : m_Drv(drv)
        {
            m_Drv.m_PortWanted.fetch_add(1);
            m_Drv.m_PortLock.Enter();
        }
        ~CallerPortLock()
        {
            m_Drv.m_PortLock.Leave();
            m_Drv.m_PortWanted.fetch_sub(1);
        }
        CallerPortLock(const CallerPortLock&) = delete;
        CallerPortLock& operator=(const CallerPortLock&) = delete;

    private:
        RS232Drv& m_Drv;
    };

    bool OpenPort(const char* name);
    bool MasterSlaveActive() const { return IsMasterSlave() || m_WriteActive.load(); }
    // The last command was sent hidden: its answer (an echo of a password,
    // say) stays out of the receive dump until the next command.
    std::atomic<bool> m_HideReceived{false};
    // The absolute read time-out in whole ms (1 for an unknown form).
    uint32 ReadWaitMs() const;
    void NoteModemLines();

    Platform::SerialPort m_Port;
    // Guards the current settings copies, which callers read without the
    // port lock (a read call holds that for up to the read time-out). Taken
    // inside the port lock, before the error lock.
    mutable XJCriticalSection m_SettingsLock;
    bool m_DtrState = false;
    std::atomic<bool> m_DataInLastRead{true};
    std::atomic<bool> m_WriteActive{false};
    // Callers waiting for or holding the port lock (CallerPortLock).
    std::atomic<int> m_PortWanted{0};
    std::atomic<int> m_ToggleDTR{2};
    std::vector<uint8> m_Buffer;
    double m_DrvLastReceiveTime = 0.0;
    XJEvent m_ClearBufferEvent;
    XJEvent m_WaitSlaveDataEvent;
    Platform::SerialDcb m_SavedDcb;
    Platform::SerialDcb m_CurrentDcb;
    Platform::SerialTimeouts m_SavedTimeouts;
    Platform::SerialTimeouts m_CurrentTimeouts;
    uint32 m_SavedMask = 0;
    uint32 m_CurrentMask = 0;
    ErrorMsg m_SettingsError;
    ErrorMsg m_AsyncError;
    XJStringA m_PortName;
    bool m_NoModemLinesLogged = false;
    std::vector<uint8> m_ReadChunk;
};
