// Base of every connection through which a sensor object talks to its
// device: the ring buffer of received bytes with its waits, the synchronous
// and asynchronous error holders, the timer and read-thread callbacks that
// fetch data, and the multimedia timer resolution an interface asks for.
//
// Received bytes enter m_RingBuffer only through the owner's
// ProcessReadDataToRingBuffer, under m_BufferWriteLock.
//
// Lock order, for the reader and for every caller alike: m_DeviceReadLock,
// then m_BufferWriteLock, then the ring buffer's write lock and then its
// read lock. A caller that needs the data lock while it counts or reads
// frames (the frame layout changes under it) takes it before the read
// lock, never inside. m_ErrorLock is the owner lock of both error holders
// and is held only briefly.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJEvent.h"
#include "Base/XJExactTime.h"
#include "Base/XJLogFile.h"
#include "Base/XJRingBuffer.h"
#include "Base/XJString.h"
#include "Base/XJThread.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"
#include "Src/Drivers/HWSensorHooks.h"

#include <atomic>

// Log types of the interface lines: operations, and the fine steps (read
// paths, waits, timer resolution).
constexpr unsigned HWLOG_MIDDLE = 2;
constexpr unsigned HWLOG_LOW = 4;

// Ends the calling operation when its extractions or the statement left a
// synchronous error: logs where it happened and returns the error's code.
// Use inside member functions of HWInterface and its subclasses.
#define CHECK_HARDWARE_ERROR(statement)                                                                                \
    do {                                                                                                               \
        statement;                                                                                                     \
        const int hwCheckedCode_ = CheckHardwareError(__FILE__, __LINE__, #statement);                                 \
        if (hwCheckedCode_ != 0) {                                                                                     \
            return hwCheckedCode_;                                                                                     \
        }                                                                                                              \
    } while (0)

// The same check after several extractions, with a text for the statement.
#define CHECK_HARDWARE_ERROR_TEXT(statementText)                                                                       \
    do {                                                                                                               \
        const int hwCheckedCode_ = CheckHardwareError(__FILE__, __LINE__, statementText);                              \
        if (hwCheckedCode_ != 0) {                                                                                     \
            return hwCheckedCode_;                                                                                     \
        }                                                                                                              \
    } while (0)

class HWInterface {
public:
    // Interface types as the sensor core's IP_Interface index counts them.
    static constexpr int32 kTypeNone = 0;
    static constexpr int32 kTypeRS232 = 1;
    static constexpr int32 kTypeQJ8669 = 2;
    static constexpr int32 kTypeTCPIP = 3;
    static constexpr int32 kTypeQJ8662 = 6;
    static constexpr int32 kTypeWinUSB = 7;
    static constexpr int32 kTypeQJ8669_USB = 8;
    static constexpr int32 kTypeGeneric = 9;
    static constexpr int32 kTypeQJ8662_ETH = 10;
    static constexpr int32 kTypeRPak = 11;
    static constexpr int32 kTypeWYE = 12;

    static constexpr int32 kMinRingBufferSize = 512;
    static constexpr int32 kMaxRingBufferSize = 1073741824;  // 1 GByte
    // Stop limit for the read thread at Close.
    static constexpr int kReadThreadStopMs = 10000;

    // The interface joins the owner's log files; owner may be null only in
    // tests that never need a call-back.
    HWInterface(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    // Performs the base Close. A subclass destructor must call its own Close
    // first, so that no timer or thread cycle still runs in the subclass.
    virtual ~HWInterface();
    HWInterface(const HWInterface&) = delete;
    HWInterface& operator=(const HWInterface&) = delete;

    // Virtual operations, in slot order.
    // One cycle of the read thread; mode 0 first, 1 running, 2 last call.
    virtual void ReadThreadProc(int mode);
    // "RS232", "TCP/IP", "WinUSB", "Generic", "QJ8669", "QJ8669_USB", ...
    virtual const char* GetInterfaceName() const = 0;
    virtual void AddHWLogFile(XJLogFileList& logList);
    virtual void RemoveHWLogFile(XJLogFileList& logList);
    virtual void LogDeviceInformation();
    virtual bool IsOpen() const;
    // Entered with true and left with false around each command exchange;
    // calls nest on one thread. Interfaces on a shared device serialise here.
    virtual void LockCommandChannel(bool lock);
    virtual int PrepareSending(ParamExchange& params);
    virtual void SendDone(ParamExchange& params, int sendResult);
    virtual bool CtrlDAQ(bool timerActive, bool threadActive);
    // After CtrlDAQ (false, false): once this returns, no timer or thread
    // read cycle runs until reading is switched on again.
    virtual bool WaitWhileReading();
    virtual int ClearBuffers(bool clearHWDevice, bool clearTimestamp);
    virtual int CheckHWErrorAsync(ErrorMsg& out);
    // Fetch what the device holds into the ring buffer now; timerCall is
    // true on the timer path, false when a wait finds too few bytes.
    virtual void ReadFromHW(bool timerCall);
    virtual int OpenInterface(ParamExchange& paramIn);
    virtual bool ParametersChanged(ParamExchange& params);
    virtual int ApplyHWParams(ParamExchange& params);
    virtual int Close();
    // Sends SP_CmdStr in pieces of at most m_MaxPacketSize bytes, m_PacketDelay ms apart.
    virtual int SendCmdToSensor(ParamExchange& params) = 0;
    virtual int ReadAnswerFromSensor(XJBinaryBuffer& answer, int answerLen, double* timeout);
    virtual void AnswerReceived();
    virtual int ReadAnswerDone();
    virtual int GetBaudrate() const;
    virtual int GetBitsPerCharacter() const;
    virtual double GetSynchronizedDatarate() const;
    virtual void SetDatarate(double datarate);
    virtual bool IsDataChannelOpen() const;
    virtual bool UsesSameDevice(const HWInterface* other) const;
    // Whether the device now hands over the sensor's bytes unconverted for
    // a command (an interface card in command mode), rather than in the
    // ring buffer's own frame units.
    virtual bool InCommandMode() const;
    // Of bytes a reader just took off the head of the ring buffer in front
    // of an answer, the ones the device handed over that way (the rest are
    // frames it had kept from before the command).
    virtual int32 SensorBytesOfDropped(int32 bytes);

    // Errors.
    int VerifyNoHWError();
    int TakeHWError(ErrorMsg& out);
    void ClearHWError();
    void CheckAsyncError();

    // Opening and acquisition control.
    int InitBuffer(ParamExchange& params);
    int SetBufSize(int size);
    int StartDAQ(ParamExchange& params);
    void SetNewTimerResolution(int ms);
    void ResetTimerResolution();

    // Reading the ring buffer. Time-outs are in ms, in and out: the time left
    // comes back (negative once it ran out). A time-out returns -8 and
    // -20 (early return on other data) without holding an error.
    // data may be null to skip bytes; a null timeout takes only what is there.
    int ReadData(void* data, int len, int* read, double* timeout, bool busyRead);
    int PeekData(void* data, int index, int len, double* timeout);
    int WaitForEnoughData(int len, double* timeout, bool busyRead);
    // The search starts at *pOffset (0 when null); on success *pOffset is the
    // match's position from the read position (0 after deleteBefore).
    int WaitForData(const XJBinaryBuffer& find, double* timeout, int* pOffset, bool deleteBefore,
                    bool returnAtAnyOtherData, bool busyRead);
    // The first listed text found wins; *pOffset is the position just behind
    // it, *pIndex (may be null) its index; *pOffset is -1 after a time-out.
    int WaitForAnyOf(const char* const* texts, int count, double* timeout, int* pOffset, int* pIndex, bool busyRead);
    void GetRingBufferTimestamps(XJReadTimestamps& out, int offset, int len);

    // Called by a subclass when the other side closed its connection.
    void InterfaceClosed();
    // The owner's verdict on such a close: the link is gone for good. Every
    // wait for its bytes, running or later, ends at once as a time-out.
    void EndWaitsForLostLink();
    bool IsLinkLost() const { return m_LinkLost.load(); }
    // The owner ended waits for an attempt it gave up and opens the
    // interface anew itself: its waits work again.
    void ResumeWaits() { m_LinkLost.store(false); }
    // An owner that reopens this interface on a thread of its own, beside
    // the caller's calls, marks the span: the synchronous error is then
    // the reopen's, and the caller's calls neither clear nor take it.
    void SetHeldByReopen(bool held) { m_HeldByReopen.store(held); }
    bool IsHeldByReopen() const { return m_HeldByReopen.load(); }

    // The abort of the search that probes through this interface (null:
    // none). While it is set every wait for the device ends at once as a
    // time-out: a stopped search must not sit out a silent port's answer
    // time. The event outlives the interface.
    void SetAbortEvent(XJEvent* event) { m_AbortEvent.store(event); }
    XJEvent* GetAbortEvent() const { return m_AbortEvent.load(); }
    bool AbortRequested() const;

    // Callback of the read thread (user data: the interface).
    static void StaticReadThread(void* hwInterface, volatile XJThreadState* state);
    // Callback of the periodic timer (user data: the interface).
    static void HWTimeProc(void* hwInterface);

    HWSensorHooks* GetOwner() const { return m_Owner; }
    XJLogFileList& GetLogList() { return *m_HWLogs; }
    int32 GetMaxPacketSize() const { return m_MaxPacketSize; }
    int32 GetPacketDelay() const { return m_PacketDelay; }
    int32 GetTimerResolution() const { return m_TimerResolution; }
    bool IsTimerActive() const { return m_TimerActive.load(); }
    bool IsThreadActive() const { return m_ThreadActive.load(); }
    bool ReportsLineErrors() const { return m_ReportLineErrors.load(); }
    void SetReportLineErrors(bool report) { m_ReportLineErrors.store(report); }
    int32 GetActiveReadCount() const { return m_ActiveReadCount.load(); }

protected:
    // The CHECK_HARDWARE_ERROR line; returns the held code, 0 when none.
    int CheckHardwareError(const char* file, int line, const char* statement);
    // The answer of a call whose step failed and set its error: the held
    // code, or code when another thread took the error meanwhile, so that
    // a failure is never taken for success.
    int FailedWith(int code);
    // Empties the ring buffer (an overflow before stays counted); returns
    // the unread bytes it dropped, which the caller counts (asLoss: as the
    // owner counts them lost, RingBytesOfDropped).
    int32 DropRingBuffer(bool clearTimestamp, bool asLoss = false);
    // Starts the read thread on StaticReadThread with this interface.
    bool StartReadThread(int priority, const char* name);
    void LogHW(unsigned type, unsigned level, const char* location, const char* format, ...);
    void LogHWData(unsigned type, unsigned level, const char* location, const char* tag, int count, const void* data);

    std::atomic<bool> m_IsOpen{false};
    // Read by the timer and thread callbacks; atomic together with
    // m_ActiveReadCount so that WaitWhileReading cannot miss a cycle.
    std::atomic<bool> m_TimerActive{false};
    std::atomic<bool> m_ThreadActive{false};
    std::atomic<bool> m_ReportLineErrors{true};
    std::atomic<XJEvent*> m_AbortEvent{nullptr};
    std::atomic<bool> m_LinkLost{false};
    std::atomic<bool> m_HeldByReopen{false};
    XJThread m_ReadThread;
    XJLogFileList* m_HWLogs;
    HWSensorHooks* m_Owner;

public:
    ErrorMsg m_HWErrorMsgMain;
    ErrorMsg m_HWErrorMsgAsync;
    XJRingBuffer m_RingBuffer;
    // Unread bytes the clears dropped since it was last set to 0, the
    // owner's half frames among them.
    std::atomic<int32> m_LastClearedBytes{0};
    // The same for bytes a card in command mode had handed over as the
    // sensor sent them: the sensor's frame units, not the ring buffer's.
    std::atomic<int32> m_LastClearedSensorBytes{0};

protected:
    int32 m_MaxPacketSize = 2147483647;
    int32 m_PacketDelay = 0;
    int32 m_TimerResolution = -1;
    std::atomic<int32> m_ActiveReadCount{0};

public:
    XJCriticalSection m_ErrorLock;
    XJCriticalSection m_BufferWriteLock;
    XJCriticalSection m_DeviceReadLock;

private:
    enum class WaitStep { Continue, TimedOut };
    // One pause between two looks at the ring buffer.
    WaitStep WaitStepOnce(XJExactTimeDiff& timer, bool busyRead);
    void DumpUnreadData(const char* location);
};
