/*
 * Holds what the hardware interfaces share: a ring buffer for incoming bytes, timed waits that
 * read or search it, and two error holders, one for the caller's own operations and one for the
 * timer and thread cycles. Derived classes bring the data in through ReadFromHW or ReadThreadProc,
 * which do nothing here. InitBuffer has to come before OpenInterface, since it leaves an open
 * interface's buffer alone. StartDAQ lets the cycles work; CtrlDAQ (false, false) followed by
 * WaitWhileReading brings them to rest. Many calls end in VerifyNoHWError, so an error still held
 * from an earlier step makes them fail too.
 */
#include "Src/Interfaces/HWInterface.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformTimer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

// TIMERR_NOCANDO: the answer of the timer-period calls to a period outside
// the timer's range.
constexpr uint32 kTimerNoCanDo = 97;

// Both ends of the range are accepted. If the timer's range cannot be queried, the period counts
// as outside it.
bool TimerPeriodInRange(uint32 period)
{
    Platform::TimerCaps caps{};
    return Platform::TimeGetDevCaps(&caps) && period >= caps.periodMin && period <= caps.periodMax;
}

// A process asks Windows for a finer timer tick and gives it back later.
// Here the timer thread sleeps until absolute CLOCK_MONOTONIC due times,
// which the kernel's high-resolution timers meet to well below a
// millisecond, so a request only has to name a period the timer accepts.
// Windows also throttles the timer of background processes unless told
// otherwise; Linux has no such throttling, so nothing is switched off.
uint32 BeginTimerPeriod(uint32 period)
{
    return TimerPeriodInRange(period) ? 0 : kTimerNoCanDo;
}

// Keeps no count of begun periods, so it pairs with BeginTimerPeriod only in form and changes no
// state.
uint32 EndTimerPeriod(uint32 period)
{
    return TimerPeriodInRange(period) ? 0 : kTimerNoCanDo;
}

// Counts one timer or thread cycle for WaitWhileReading.
class ReadCycleCount {
public:
    // The default memory order matters: a cycle adds its count and then reads its flag, while the
    // stopping side clears the flag and then reads the count. With sequential consistency at least
    // one of them sees the other's write.
    explicit ReadCycleCount(std::atomic<int32>& count) : m_Count(count) { m_Count.fetch_add(1); }
    ~ReadCycleCount() { m_Count.fetch_sub(1); }
    ReadCycleCount(const ReadCycleCount&) = delete;
    ReadCycleCount& operator=(const ReadCycleCount&) = delete;

private:
    std::atomic<int32>& m_Count;
};

// Writes the time left back to the caller when a wait ends.
class RemainingTime {
public:
    // Has to be declared after the timer it refers to, so that it is destroyed first and still
    // reads a live timer. A null timeout is allowed and nothing is written then.
    RemainingTime(const XJExactTimeDiff& timer, double* timeout) : m_Timer(timer), m_Timeout(timeout) {}
    ~RemainingTime()
    {
        if (m_Timeout) {
            *m_Timeout = m_Timer.GetRemainingTime();
        }
    }
    RemainingTime(const RemainingTime&) = delete;
    RemainingTime& operator=(const RemainingTime&) = delete;

private:
    const XJExactTimeDiff& m_Timer;
    double* m_Timeout;
};

bool HasTimeLeft(const XJExactTimeDiff& timer)
{
    return timer.GetRemainingTime() > 0.0;
}

}  // namespace

// The interface logs through a list of its own, built from the owner's and deleted in the
// destructor. The two holders differ in how they treat a second error: the main one is set to keep
// the first, the asynchronous one to append different ones.
HWInterface::HWInterface(HWSensorHooks* owner, XJLogFileList& ownerLogs)
    : m_HWLogs(new XJLogFileList(ownerLogs)),
      m_Owner(owner),
      m_HWErrorMsgMain(&ownerLogs),
      m_HWErrorMsgAsync(&ownerLogs)
{
    m_HWErrorMsgMain.m_pOwnerLock = &m_ErrorLock;
    m_HWErrorMsgMain.m_DuplicateMode = ERRMSG_KEEP_FIRST;
    m_HWErrorMsgAsync.m_pOwnerLock = &m_ErrorLock;
    m_HWErrorMsgAsync.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
    ownerLogs.SetLogTypeName(HWLOG_MIDDLE, "Middle type");
    ownerLogs.SetLogTypeName(HWLOG_LOW, "Low type");
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWInterface::HWInterface", "this= %lpPtr, owner= %lpPtr", this, owner);
}

HWInterface::~HWInterface()
{
    // Only the base part is closed here; a derived class has to release its own in its own
    // destructor. This comes first because a thread cycle still uses the logs and error holders
    // taken apart below.
    HWInterface::Close();
    m_HWErrorMsgMain.m_pOwnerLock = nullptr;
    m_HWErrorMsgAsync.m_pOwnerLock = nullptr;
    delete m_HWLogs;
    m_HWLogs = nullptr;
}

void HWInterface::LogHW(unsigned type, unsigned level, const char* location, const char* format, ...)
{
    if (!m_HWLogs) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_HWLogs->LogV(type, level, location, format, args);
    va_end(args);
}

void HWInterface::LogHWData(unsigned type, unsigned level, const char* location, const char* tag, int count,
                            const void* data)
{
    if (m_HWLogs) {
        m_HWLogs->LogData(type, level, location, tag, count, data);
    }
}

// ---------------------------------------------------------------------------
// Virtual operations with base behaviour.

void HWInterface::ReadThreadProc(int) {}

// The list is attached in three places, the interface's log and both error holders, and
// RemoveHWLogFile has to detach it from the same three.
void HWInterface::AddHWLogFile(XJLogFileList& logList)
{
    logList.SetLogTypeName(HWLOG_MIDDLE, "Middle type");
    logList.SetLogTypeName(HWLOG_LOW, "Low type");
    m_HWLogs->AddLogFiles(logList);
    m_HWErrorMsgMain.AddErrLogFile(&logList);
    m_HWErrorMsgAsync.AddErrLogFile(&logList);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWInterface::AddHWLogFile", "this= %lpPtr", this);
}

void HWInterface::RemoveHWLogFile(XJLogFileList& logList)
{
    m_HWErrorMsgMain.RemoveErrLogFile(&logList);
    m_HWErrorMsgAsync.RemoveErrLogFile(&logList);
    m_HWLogs->RemoveLogFiles(logList);
}

void HWInterface::LogDeviceInformation() {}

bool HWInterface::IsOpen() const
{
    return m_IsOpen.load();
}

// The base has no channel to guard; HWGeneric passes the lock on to its carrier.
void HWInterface::LockCommandChannel(bool) {}

// Both switches default to true, so unread bytes of an earlier exchange are gone before the next
// command and cannot be taken for its answer. With IP_ClearRingBuffer false nothing is cleared and
// IP_ClearTimestamp has no effect.
int HWInterface::PrepareSending(ParamExchange& params)
{
    static const char* const kLocation = "HWInterface::PrepareSending";
    bool clearRingBuf = true;
    bool clearTimestamp = true;
    CHECK_HARDWARE_ERROR(clearRingBuf = params.ExtractParameterBool("IP_ClearRingBuffer", true, m_HWErrorMsgMain);
                         clearTimestamp = params.ExtractParameterBool("IP_ClearTimestamp", true, m_HWErrorMsgMain));
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, clearRingBuf= %s, clearTimestamp= %s", this,
          BoolToText(clearRingBuf), BoolToText(clearTimestamp));
    if (clearRingBuf) {
        return ClearBuffers(false, clearTimestamp);
    }
    return VerifyNoHWError();
}

void HWInterface::SendDone(ParamExchange&, int) {}

// Only sets the flags. A cycle that has already passed its check runs to its end, so a caller that
// needs the read paths at rest calls WaitWhileReading afterwards.
bool HWInterface::CtrlDAQ(bool timerActive, bool threadActive)
{
    const bool oldTimer = m_TimerActive.load();
    const bool oldThread = m_ThreadActive.load();
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWInterface::CtrlDAQ",
          "this= %lpPtr, m_TimerActive: %s->%s, m_ThreadActive: %s->%s", this, BoolToText(oldTimer),
          BoolToText(timerActive), BoolToText(oldThread), BoolToText(threadActive));
    m_TimerActive.store(timerActive);
    m_ThreadActive.store(threadActive);
    return true;
}

// Waits without a time limit. It must not be called from inside a timer or thread cycle, whose own
// count would keep it waiting forever, nor with a lock held that a running cycle still needs.
bool HWInterface::WaitWhileReading()
{
    // The callbacks count themselves before they look at their flag, so a
    // cycle that saw the flag still set is counted here.
    while (m_ActiveReadCount.load() > 0) {
        SleepMs(10);
    }
    return true;
}

int HWInterface::ClearBuffers(bool, bool clearTimestamp)
{
    static const char* const kLocation = "HWInterface::ClearBuffers";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, clearTimestamp= %s", this,
          BoolToText(clearTimestamp));
    // Added to what the owner dropped of its own (a half frame) for the
    // same clear.
    const int32 cleared = DropRingBuffer(clearTimestamp, true);
    m_LastClearedBytes.fetch_add(cleared);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, cleared %d bytes, returned VerifyNoHWError()", cleared);
    return VerifyNoHWError();
}

// Empties the ring buffer and returns the number of bytes dropped. With asLoss and an owner, the
// owner works out the number from the buffer's content; otherwise it is the plain fill level.
int32 HWInterface::DropRingBuffer(bool clearTimestamp, bool asLoss)
{
    // Taken before the buffer's own locks. With both directions locked no byte can come in between
    // counting and clearing, and the timestamps are reset at the same moment as the data.
    XJAutoLock writeLock(m_BufferWriteLock);
    m_RingBuffer.Lock(XJRingBuffer::kLockBoth);
    if (clearTimestamp && m_Owner) {
        m_Owner->ResetTimestamps();
    }
    const int32 filled = m_RingBuffer.BufferFilled();
    // Has to be asked before Clear, while the bytes are still there for the owner to look at.
    const int32 cleared =
        asLoss && m_Owner && filled > 0 ? m_Owner->RingBytesOfDropped(m_RingBuffer, 0, filled) : filled;
    // An overflow before the clear (a command's on a link that carries
    // the data) is still a loss to tell; a caller that discards every
    // unread frame resets the count itself.
    const int32 lost = m_RingBuffer.GetLostBytes();
    m_RingBuffer.Clear();
    // With 40 bytes overwritten earlier and 100 unread ones dropped as no loss, the call returns
    // 100 and the lost count still reads 40.
    if (lost != 0) {
        m_RingBuffer.ExchangeLostBytes(lost);
    }
    m_RingBuffer.Unlock(XJRingBuffer::kLockBoth);
    return cleared;
}

// Moves a waiting asynchronous error into out and returns its code, which leaves the holder free
// for the next one; 0 with out untouched means that none waits. Given the holder itself, as
// CheckAsyncError does, it only reports the code.
int HWInterface::CheckHWErrorAsync(ErrorMsg& out)
{
    if (&out == &m_HWErrorMsgAsync) {
        // Moving the holder into itself would drop its message.
        return out.GetErrorCode();
    }
    if (!m_HWErrorMsgAsync.HasError()) {
        return 0;
    }
    // Move takes out's owner lock, then the error lock.
    return out.Move(m_HWErrorMsgAsync);
}

// Without an override the waits below depend on bytes that something else puts into the ring
// buffer, such as the read thread.
void HWInterface::ReadFromHW(bool) {}

// HWGeneric calls this last, when its pointers are in place: from here on IsOpen is true and
// InitBuffer leaves the buffer as it is.
int HWInterface::OpenInterface(ParamExchange&)
{
    if (!m_IsOpen.load()) {
        m_IsOpen.store(true);
    }
    return VerifyNoHWError();
}

// Compares without extracting, so the parameters are still there for ApplyHWParams. One that is
// not found counts as unchanged; IP_MaxPacketSize 64 against a current 32 returns true at once.
bool HWInterface::ParametersChanged(ParamExchange& params)
{
    struct Member {
        const char* name;
        int32 value;
    };
    const Member members[] = {
        {"IP_MaxPacketSize", m_MaxPacketSize},
        {"IP_PacketDelay", m_PacketDelay},
        {"IP_TimerResolution", m_TimerResolution},
    };
    for (const Member& member : members) {
        const ParamExchange::Entry* entry = params.FindParameter(member.name, ParamExchange::INT32);
        if (entry && entry->GetInt() != member.value) {
            return true;
        }
    }
    return false;
}

int HWInterface::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWInterface::ApplyHWParams";
    // Written before the new values are read, so the IO_ entries hold the settings from before
    // this call, even if the new ones are refused.
    params.SetParameter("IO_MaxPacketSize", int32_t(m_MaxPacketSize), true);
    params.SetParameter("IO_PacketDelay", int32_t(m_PacketDelay), true);
    params.SetParameter("IO_TimerResolution", int32_t(m_TimerResolution), true);

    // Everything is read before anything changes, so a refused set leaves
    // the interface as it was.
    int32_t maxPacketSize = m_MaxPacketSize;
    int32_t packetDelay = m_PacketDelay;
    int32_t timerResolution = -1;
    bool hasMaxPacketSize = false;
    bool hasPacketDelay = false;
    bool hasTimerResolution = false;
    CHECK_HARDWARE_ERROR(
        hasMaxPacketSize =
            params.ExtractParameter("IP_MaxPacketSize", maxPacketSize, 1, 2147483647, m_HWErrorMsgMain, false);
        hasPacketDelay = params.ExtractParameter("IP_PacketDelay", packetDelay, 0, 2147483647, m_HWErrorMsgMain, false);
        hasTimerResolution =
            params.ExtractParameter("IP_TimerResolution", timerResolution, -1, 2147483647, m_HWErrorMsgMain, false));

    if (hasMaxPacketSize) {
        m_MaxPacketSize = maxPacketSize;
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_MaxPacketSize= %d", m_MaxPacketSize);
    }
    if (hasPacketDelay) {
        m_PacketDelay = packetDelay;
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_PacketDelay= %d", m_PacketDelay);
    }
    // -1 leaves the running period alone, 0 takes the one from GetMinTimerPeriod, and a positive
    // value is the period itself. The old period is ended first, because ResetTimerResolution
    // finds it in m_TimerResolution, which the new one overwrites.
    if (hasTimerResolution && timerResolution != -1) {
        ResetTimerResolution();
        SetNewTimerResolution(timerResolution);
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_TimerResolution= %d (%d)", timerResolution, m_TimerResolution);
        CHECK_HARDWARE_ERROR_TEXT("SetNewTimerResolution (timerResolution)");
    }
    return VerifyNoHWError();
}

// Can run more than once: HWGeneric's destructor closes, and the base destructor closes again. The
// second run finds the timer resolution at -1 and has no period to end. An error held from before
// is returned, although the interface is closed all the same.
int HWInterface::Close()
{
    static const char* const kLocation = "HWInterface::Close";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    ResetTimerResolution();
    // A suspended thread would neither stop nor run its last cycle.
    if (m_ReadThread.GetState() == XJThread::kStateSuspended) {
        m_ReadThread.Resume();
    }
    // The thread's stopping cycle still calls ReadThreadProc, so whatever a derived class uses
    // there has to stay alive until the thread has ended.
    m_ReadThread.Stop(kReadThreadStopMs);
    m_IsOpen.store(false);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave");
    return VerifyNoHWError();
}

// The error stays in the main holder, so later VerifyNoHWError calls fail as well until it is
// moved out.
int HWInterface::ReadAnswerFromSensor(XJBinaryBuffer&, int, double*)
{
    m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, "HWInterface::ReadAnswerFromSensor",
                              "This function is not supported for HWInterface base class");
    return VerifyNoHWError();
}

// The base holds no command back, so the notice from HWAnswerTaken has nothing to release.
void HWInterface::AnswerReceived() {}

bool HWInterface::AbortRequested() const
{
    // Loaded once, so that the null test and the query use the same event even if another thread
    // exchanges the pointer. Without an event nothing counts as aborted.
    XJEvent* abort = m_AbortEvent.load();
    return abort && abort->IsSignalled();
}

int HWInterface::ReadAnswerDone()
{
    return VerifyNoHWError();
}

int HWInterface::GetBaudrate() const
{
    return 0;
}

int HWInterface::GetBitsPerCharacter() const
{
    return 0;
}

double HWInterface::GetSynchronizedDatarate() const
{
    return -1.0;
}

void HWInterface::SetDatarate(double) {}

bool HWInterface::IsDataChannelOpen() const
{
    return IsOpen();
}

bool HWInterface::InCommandMode() const
{
    return false;
}

// 120 dropped bytes count as 120 in command mode and as 0 otherwise. The base is never in command
// mode, so the result is 0 unless InCommandMode is overridden.
int32 HWInterface::SensorBytesOfDropped(int32 bytes)
{
    return InCommandMode() ? bytes : 0;
}

bool HWInterface::UsesSameDevice(const HWInterface*) const
{
    return false;
}

// ---------------------------------------------------------------------------
// Errors.

int HWInterface::VerifyNoHWError()
{
    // Held until the text is logged and the code is read, so that both belong to the same error.
    // The error is not cleared: each further call reports it again until it is moved out.
    XJAutoLock lock(m_ErrorLock);
    if (!m_HWErrorMsgMain.HasError()) {
        return 0;
    }
    LogHW(HWLOG_MIDDLE, XJLOG_CRITICAL, "HWInterface::VerifyNoHWError", "Unexpected error occured: %s",
          m_HWErrorMsgMain.m_ErrorText.c_str());
    return m_HWErrorMsgMain.GetErrorCode();
}

// A held error says more than the caller's code and goes first: with -7 held, FailedWith (-1)
// returns -7, and only with an empty holder -1.
int HWInterface::FailedWith(int code)
{
    const int held = VerifyNoHWError();
    return held != 0 ? held : code;
}

// The same test as in VerifyNoHWError, but the log names the source position and the statement
// that failed.
int HWInterface::CheckHardwareError(const char* file, int line, const char* statement)
{
    XJAutoLock lock(m_ErrorLock);
    if (!m_HWErrorMsgMain.HasError()) {
        return 0;
    }
    LogHW(HWLOG_MIDDLE, XJLOG_ERROR, "CHECK_HARDWARE_ERROR macro", "Error in file '%s' line %d at '%s', error text: %s",
          file, line, statement, m_HWErrorMsgMain.m_ErrorText.c_str());
    return m_HWErrorMsgMain.GetErrorCode();
}

int HWInterface::TakeHWError(ErrorMsg& out)
{
    // Synchronous errors are set only by the caller's own operations, so
    // the code read here is the one moved below.
    const int code = m_HWErrorMsgMain.GetErrorCode();
    if (!m_HWErrorMsgMain.HasError()) {
        return VerifyNoHWError();
    }
    // The move empties the holder, which is why the code had to be read before it.
    out.Move(m_HWErrorMsgMain);
    return code;
}

void HWInterface::ClearHWError()
{
    static const char* const kLocation = "HWInterface::ClearHWError";
    // Asking for asynchronous errors can bring up new ones in a subclass, so the passes are
    // limited; a device that fails constantly would otherwise keep the caller here. Each pass
    // moves one error into a fresh local, which is dropped with it.
    for (int pass = 0; pass < 5; ++pass) {
        ErrorMsg pending;
        CheckHWErrorAsync(pending);
        if (!pending.HasError()) {
            break;
        }
        LogHW(HWLOG_LOW, XJLOG_NOTICE, kLocation, "Clearing asynchronous error: %s", pending.m_ErrorText.c_str());
    }
    // The main holder comes second, so that an error set there while the asynchronous ones were
    // queried is cleared too.
    for (int pass = 0; pass < 5; ++pass) {
        ErrorMsg pending;
        if (m_HWErrorMsgMain.HasError()) {
            pending.Move(m_HWErrorMsgMain);
        } else {
            VerifyNoHWError();
        }
        if (!pending.HasError()) {
            break;
        }
        LogHW(HWLOG_LOW, XJLOG_NOTICE, kLocation, "Clearing synchronous error: %s", pending.m_ErrorText.c_str());
    }
}

void HWInterface::CheckAsyncError()
{
    {
        XJAutoLock lock(m_ErrorLock);
        // An error that already waits is left for its reader. The device is not asked again
        // meanwhile, and the warning below is not logged anew on every tick.
        if (m_HWErrorMsgAsync.HasError()) {
            return;
        }
    }
    // Not under the error lock: a subclass asks its device or driver here,
    // and the error lock is only ever held briefly.
    CheckHWErrorAsync(m_HWErrorMsgAsync);
    XJAutoLock lock(m_ErrorLock);
    if (m_HWErrorMsgAsync.HasError()) {
        LogHW(HWLOG_MIDDLE, XJLOG_WARNING, "HWInterface::CheckAsyncError", "Asynchronous error occured: %s",
              m_HWErrorMsgAsync.m_ErrorText.c_str());
    }
}

// ---------------------------------------------------------------------------
// Opening and acquisition control.

int HWInterface::InitBuffer(ParamExchange& params)
{
    // The read paths may be using the buffer of an open interface, so it is not resized and
    // IP_RingBufferSize is not even read.
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    int32_t ringBufSize = 0;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("IP_RingBufferSize", ringBufSize, kMinRingBufferSize,
                                                 kMaxRingBufferSize, m_HWErrorMsgMain, true));
    const int result = SetBufSize(ringBufSize);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWInterface::InitBuffer", "ringBufSize= %d", ringBufSize);
    return result;
}

int HWInterface::SetBufSize(int size)
{
    int32 result = 0;
    {
        // Covers only the resize. The error is set after its release, so this method never takes
        // the error lock inside the write lock.
        XJAutoLock writeLock(m_BufferWriteLock);
        result = m_RingBuffer.Resize(size);
    }
    if (result == XJRingBuffer::kErrorNoStorage) {
        m_HWErrorMsgMain.SetError(ERR_NOMEMORY, "HWInterface::SetBufSize", "");
    } else if (result == XJRingBuffer::kErrorCapacity) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, "HWInterface::SetBufSize", "");
    }
    return VerifyNoHWError();
}

// Only opens the gate for the cycles and starts no thread; that is StartReadThread's part. Without
// parameters both the timer and the thread are switched on.
int HWInterface::StartDAQ(ParamExchange& params)
{
    bool timerActive = true;
    bool threadActive = true;
    CHECK_HARDWARE_ERROR(timerActive = params.ExtractParameterBool("CP_TimerActive", true, m_HWErrorMsgMain);
                         threadActive = params.ExtractParameterBool("CP_ThreadActive", true, m_HWErrorMsgMain));
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWInterface::StartDAQ", "timerActive= %s, threadActive= %s",
          BoolToText(timerActive), BoolToText(threadActive));
    CtrlDAQ(timerActive, threadActive);
    return VerifyNoHWError();
}

void HWInterface::SetNewTimerResolution(int ms)
{
    static const char* const kLocation = "HWInterface::SetNewTimerResolution";
    // Keeps the request and not the resulting period: 0 stays 0, and ResetTimerResolution works
    // out the period anew. A period begun earlier has to be ended before this call, or its value
    // is lost.
    m_TimerResolution = ms;
    const int period = ms == 0 ? GetMinTimerPeriod() : ms;
    if (period <= 0) {
        return;
    }
    const uint32 result = BeginTimerPeriod(uint32(period));
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "timeBeginPeriod (%d) returned %u", period, result);
    if (result != 0) {
        // Nothing was begun, so nothing is to be ended later.
        m_TimerResolution = -1;
        m_HWErrorMsgMain.SetError(ERR_APPLYING_PARAMS, kLocation, "timeBeginPeriod failed");
    }
}

// -1 means that no period is begun, so a repeated call finds nothing to end.
void HWInterface::ResetTimerResolution()
{
    const int period = m_TimerResolution == 0 ? GetMinTimerPeriod() : m_TimerResolution;
    if (period > 0) {
        const uint32 result = EndTimerPeriod(uint32(period));
        LogHW(HWLOG_LOW, XJLOG_TRACE, "HWInterface::ResetTimerResolution", "timeEndPeriod (%d) returned %u", period,
              result);
    }
    m_TimerResolution = -1;
}

// ---------------------------------------------------------------------------
// Waits on the ring buffer.

HWInterface::WaitStep HWInterface::WaitStepOnce(XJExactTimeDiff& timer, bool busyRead)
{
    // Nothing more comes over a lost link; the time used up ends the
    // callers' retries as well.
    if (m_LinkLost.load()) {
        timer.Restart(0.0);
        return WaitStep::TimedOut;
    }
    if (!HasTimeLeft(timer)) {
        return WaitStep::TimedOut;
    }
    // An abort ends the wait as if its time had run out, so that callers
    // that go on while time is left end too.
    XJEvent* abort = m_AbortEvent.load();
    if (abort && abort->IsSignalled()) {
        timer.Restart(0.0);
        return WaitStep::TimedOut;
    }
    // Busy reading asks the device about once a millisecond from the caller's own thread, for data
    // that neither timer nor read thread brings in. Otherwise the wait sleeps until the buffer
    // signals data.
    if (busyRead) {
        timer.Sleep(1);
        ReadFromHW(false);
        return WaitStep::Continue;
    }
    bool aborted = false;
    if (!timer.WaitForEventOrAbort(m_RingBuffer.GetDataEvent(), abort, aborted)) {
        if (aborted) {
            timer.Restart(0.0);
            return WaitStep::TimedOut;
        }
        // Reports Continue although the time is up, so the caller looks at the buffer once more
        // and finds bytes that came at the last moment. The next step then ends the wait.
        if (!HasTimeLeft(timer)) {
            return WaitStep::Continue;
        }
        // No event to wait on (no storage yet) or a failed wait: pace the
        // looks instead of spinning.
        timer.Sleep(1);
    }
    return WaitStep::Continue;
}

void HWInterface::DumpUnreadData(const char* location)
{
    m_RingBuffer.Lock(XJRingBuffer::kLockRead);
    const int32 filled = m_RingBuffer.BufferFilled();
    XJBinaryBuffer unread;
    int32 copied = 0;
    if (filled > 0) {
        // Peeking leaves the bytes unread, so the dump does not disturb a later read. They are
        // copied under the lock and logged after it, which keeps the log output from holding up
        // other readers.
        m_RingBuffer.Peek(unread.GetBufferSetLength(filled), 0, filled, &copied);
    }
    m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
    LogHWData(HWLOG_LOW, XJLOG_DATA, location, "Ringbuffer contains <h>", copied, unread.c_str());
}

// Takes len bytes out of the buffer, in parts if they come in parts. After a timeout the bytes
// taken so far are gone from the buffer and their number is in *read, so a retry has to go on
// behind them. Null data discards the bytes, and a null timeout allows one look without waiting.
int HWInterface::ReadData(void* data, int len, int* read, double* timeout, bool busyRead)
{
    static const char* const kLocation = "HWInterface::ReadData";
    int localRead = 0;
    int& taken = read ? *read : localRead;
    taken = 0;
    const double timeoutMs = timeout ? *timeout : 0.0;
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "Enter, this= %lpPtr, len= %d, timeout= %.3f, busyRead= %s, m_RingBuffer.BufferFilled()= %d, "
          "m_RingBuffer.ReadIndex()= %d",
          this, len, timeoutMs, BoolToText(busyRead), m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex());
    if (len < 0) {
        len = 0;
    }
    XJExactTimeDiff timer(timeoutMs, 1);
    RemainingTime remaining(timer, timeout);
    // One poll before the first look finds data the device already has, even when the timeout is
    // zero.
    if (m_RingBuffer.BufferFilled() < len) {
        ReadFromHW(false);
    }
    uint8* dest = static_cast<uint8*>(data);
    for (;;) {
        int32 count = 0;
        // With len 10 and 4 bytes present the first pass takes 4; the next one writes from dest +
        // 4 and asks for 6.
        m_RingBuffer.Read(dest ? dest + taken : nullptr, len - taken, &count);
        taken += count;
        // The order counts: a complete read never waits, and a null timeout ends the loop before a
        // wait step.
        if (taken >= len || !timeout || WaitStepOnce(timer, busyRead) == WaitStep::TimedOut) {
            break;
        }
    }
    if (taken < len) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
              "Leave, *read= %d, m_Ringbuffer.BufferFilled()= %d, m_RingBuffer.ReadIndex()= %d, returned "
              "ERR_TIMEOUT_READING_FROM_SENSOR",
              taken, m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex());
        return ERR_TIMEOUT_READING_FROM_SENSOR;
    }
    if (data) {
        LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "<h>", taken, data);
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "Leave, *read= %d, m_Ringbuffer.BufferFilled()= %d, m_RingBuffer.ReadIndex()= %d", taken,
          m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex());
    // A complete read still returns an error that was held from before, with the bytes delivered.
    return VerifyNoHWError();
}

// Waits until the buffer reaches index + len and then copies without taking anything out: index 4
// with len 2 needs 6 unread bytes. After a timeout data is left untouched.
int HWInterface::PeekData(void* data, int index, int len, double* timeout)
{
    if (index < 0) {
        index = 0;
    }
    const int result = WaitForEnoughData(index + len, timeout, false);
    if (result != 0) {
        return result;
    }
    int32 copied = 0;
    m_RingBuffer.Peek(data, index, len, &copied);
    return VerifyNoHWError();
}

int HWInterface::WaitForEnoughData(int len, double* timeout, bool busyRead)
{
    static const char* const kLocation = "HWInterface::WaitForEnoughData";
    const double timeoutMs = timeout ? *timeout : 0.0;
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, len= %d, timeout= %.3f, busyRead= %s", this, len,
          timeoutMs, BoolToText(busyRead));
    XJExactTimeDiff timer(timeoutMs, 1);
    RemainingTime remaining(timer, timeout);
    if (m_RingBuffer.BufferFilled() < len) {
        ReadFromHW(false);
    }
    // The fill level is tested before the time, so enough data succeeds even with no time left.
    // Nothing is taken out of the buffer.
    while (m_RingBuffer.BufferFilled() < len && WaitStepOnce(timer, busyRead) == WaitStep::Continue) {
    }
    // Tested again, because bytes may have come between the last look and the end of the time.
    if (m_RingBuffer.BufferFilled() < len) {
        LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation,
              "Leave, m_RingBuffer.BufferFilled()= %d, m_RingBuffer.ReadIndex()= %d, returned "
              "ERR_TIMEOUT_READING_FROM_SENSOR",
              m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex());
        return ERR_TIMEOUT_READING_FROM_SENSOR;
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation,
          "Leave, m_RingBuffer.BufferFilled()= %d, m_RingBuffer.ReadIndex()= %d, returned VerifyNoHWError()",
          m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex());
    return VerifyNoHWError();
}

int HWInterface::WaitForData(const XJBinaryBuffer& find, double* timeout, int* pOffset, bool deleteBefore,
                             bool returnAtAnyOtherData, bool busyRead)
{
    static const char* const kLocation = "HWInterface::WaitForData";
    const int findLength = find.GetLength();
    // Offsets count from the read position. On entry *pOffset is the first place to search; on
    // success it gets the start of the match, and after a timeout it keeps its value.
    const int firstStart = pOffset ? std::max(*pOffset, 0) : 0;
    const double timeoutMs = timeout ? *timeout : 0.0;
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation,
          "Enter, this= %lpPtr, find length= %d, start= %d, timeout= %.3f, deleteBefore= %s, "
          "returnAtAnyOtherData= %s, busyRead= %s",
          this, findLength, firstStart, timeoutMs, BoolToText(deleteBefore), BoolToText(returnAtAnyOtherData),
          BoolToText(busyRead));
    if (findLength <= 0) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "Nothing to wait for (empty search data)");
        return VerifyNoHWError();
    }
    XJExactTimeDiff timer(timeoutMs, 1);
    RemainingTime remaining(timer, timeout);
    const int32 filledAtEntry = m_RingBuffer.BufferFilled();
    int32 lostSeen = m_RingBuffer.GetLostBytes();
    int start = firstStart;
    if (filledAtEntry < start + findLength) {
        ReadFromHW(false);
    }
    for (;;) {
        m_RingBuffer.Lock(XJRingBuffer::kLockRead);
        // Taken before the search: the writer only adds bytes meanwhile, so
        // the search has looked at least this far.
        const int32 filled = m_RingBuffer.BufferFilled();
        const int32 position = m_RingBuffer.Find(find.c_str(), findLength, start);
        if (position >= 0) {
            int offset = position;
            // For a match at 7 the seven bytes before it are discarded, and the match then starts
            // at the read position, hence offset 0. The matched bytes stay in the buffer either
            // way.
            if (deleteBefore) {
                LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Overread %d bytes", position);
                m_RingBuffer.Read(nullptr, position, nullptr);
                offset = 0;
            }
            m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
            if (pOffset) {
                *pOffset = offset;
            }
            LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave, *pOffset= %d, returned VerifyNoHWError()", offset);
            return VerifyNoHWError();
        }
        m_RingBuffer.Unlock(XJRingBuffer::kLockRead);

        // Overwritten bytes shift every offset, including the caller's start, so the search begins
        // again at 0 then.
        const int32 lost = m_RingBuffer.GetLostBytes();
        if (lost != lostSeen) {
            // Unread bytes were overwritten: the positions moved.
            lostSeen = lost;
            start = 0;
        } else {
            // Steps back far enough for a match that has only partly arrived: with 100 bytes
            // filled and 4 to find, the next search starts at 95, so one that begins at 97 is
            // still seen. It never goes back before the caller's start.
            start = std::max(firstStart, std::max(filled - findLength - 1, 0));
        }
        // Bytes present at entry are not counted as other data. The test follows the search, so a
        // match wins over the early return.
        if (returnAtAnyOtherData && filled != filledAtEntry) {
            LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation,
                  "Leave, *pOffset= %d, m_RingBuffer.BufferFilled()= %d, m_RingBuffer.ReadIndex()= %d, "
                  "m_RingBuffer.WriteIndex()= %d, returned ERR_NO_ANSWER_RECEIVED",
                  pOffset ? *pOffset : 0, m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex(),
                  m_RingBuffer.WriteIndex());
            return ERR_NO_ANSWER_RECEIVED;
        }
        if (WaitStepOnce(timer, busyRead) == WaitStep::TimedOut) {
            break;
        }
    }
    // Asked first because the dump copies all unread bytes.
    if (m_HWLogs->IsLogging(HWLOG_LOW, XJLOG_DATA)) {
        DumpUnreadData(kLocation);
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation,
          "Leave, *pOffset= %d, m_RingBuffer.BufferFilled()= %d, m_RingBuffer.ReadIndex()= %d, "
          "m_RingBuffer.WriteIndex()= %d, returned ERR_TIMEOUT_READING_FROM_SENSOR",
          pOffset ? *pOffset : 0, m_RingBuffer.BufferFilled(), m_RingBuffer.ReadIndex(), m_RingBuffer.WriteIndex());
    return ERR_TIMEOUT_READING_FROM_SENSOR;
}

int HWInterface::WaitForAnyOf(const char* const* texts, int count, double* timeout, int* pOffset, int* pIndex,
                              bool busyRead)
{
    static const char* const kLocation = "HWInterface::WaitForAnyOf";
    int longest = 0;
    int shortest = 0;
    // Null and empty texts are skipped. A null array leaves longest at 0 and is refused below, so
    // the search loop can use texts without a test.
    for (int i = 0; texts && i < count; ++i) {
        const int length = texts[i] ? int(std::strlen(texts[i])) : 0;
        if (length > 0) {
            longest = std::max(longest, length);
            shortest = shortest == 0 ? length : std::min(shortest, length);
        }
    }
    if (longest == 0) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "Nothing to wait for (no text given)");
        return VerifyNoHWError();
    }
    XJExactTimeDiff timer(timeout ? *timeout : 0.0, 1);
    RemainingTime remaining(timer, timeout);
    int32 lostSeen = m_RingBuffer.GetLostBytes();
    // The offset is a result only: every wait looks from the read position.
    int start = 0;
    // Fewer bytes than the shortest text cannot hold a match, so the device is polled before the
    // first look.
    if (m_RingBuffer.BufferFilled() < shortest) {
        ReadFromHW(false);
    }
    for (;;) {
        m_RingBuffer.Lock(XJRingBuffer::kLockRead);
        const int32 filled = m_RingBuffer.BufferFilled();
        // The order of the texts decides, not their place in the buffer: for "OK" and "ERROR" the
        // data "ERROR OK" gives index 0 and offset 8, just behind the "OK". The bytes stay in the
        // buffer.
        for (int i = 0; i < count; ++i) {
            const int length = texts[i] ? int(std::strlen(texts[i])) : 0;
            if (length == 0) {
                continue;
            }
            const int32 position = m_RingBuffer.Find(texts[i], length, start);
            if (position >= 0) {
                m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
                if (pOffset) {
                    *pOffset = position + length;
                }
                if (pIndex) {
                    *pIndex = i;
                }
                return VerifyNoHWError();
            }
        }
        m_RingBuffer.Unlock(XJRingBuffer::kLockRead);

        const int32 lost = m_RingBuffer.GetLostBytes();
        // The step back follows the longest text, so that no text cut by the end of the data is
        // missed: 50 bytes with a longest text of 6 go on at 43. With no more bytes than that text
        // is long, the search starts over.
        if (lost != lostSeen || filled <= longest) {
            lostSeen = lost;
            start = 0;
        } else {
            start = filled - longest - 1;
        }
        if (WaitStepOnce(timer, busyRead) == WaitStep::TimedOut) {
            break;
        }
    }
    // -1 marks a timeout without a match, unlike WaitForData, which leaves the offset alone.
    if (pOffset) {
        *pOffset = -1;
    }
    return ERR_TIMEOUT_READING_FROM_SENSOR;
}

void HWInterface::GetRingBufferTimestamps(XJReadTimestamps& out, int offset, int len)
{
    // Holds the read position still, so that offset means the same bytes throughout the query.
    m_RingBuffer.Lock(XJRingBuffer::kLockRead);
    m_RingBuffer.GetTimestamps(out, offset, len);
    m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
}

// ---------------------------------------------------------------------------
// Connection state and the read paths.

void HWInterface::InterfaceClosed()
{
    static const char* const kLocation = "HWInterface::InterfaceClosed";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    // The owner first: a caller's step that finds the interface closed
    // must find the loss already known, so that it reports the loss and
    // not the closed interface.
    if (m_Owner) {
        m_Owner->InterfaceClosed(this);
    }
    // Only the flag changes here; the thread and the timer period stay until Close.
    m_IsOpen.store(false);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave");
}

void HWInterface::EndWaitsForLostLink()
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWInterface::EndWaitsForLostLink", "this= %lpPtr", this);
    // Set before the event is signalled, or a woken wait could miss the loss and go back to sleep.
    m_LinkLost.store(true);
    // A wait in progress sleeps on the data event: it wakes and sees the loss.
    m_RingBuffer.GetDataEvent().Set();
}

// The thread gets this object as its context, so the interface has to outlive it; Close stops it.
// A null name is allowed.
bool HWInterface::StartReadThread(int priority, const char* name)
{
    if (!m_ReadThread.Start(StaticReadThread, this, priority)) {
        return false;
    }
    if (name) {
        m_ReadThread.SetName(name);
    }
    return true;
}

void HWInterface::StaticReadThread(void* hwInterface, volatile XJThreadState* state)
{
    static const char* const kLocation = "HWInterface::StaticReadThread";
    HWInterface* hw = static_cast<HWInterface*>(hwInterface);
    if (!hw) {
        SleepMs(10);  // keeps a misconfigured thread from spinning
        return;
    }
    // Each call is one cycle, with the thread's state telling which. Without a state it counts as
    // an ordinary running cycle.
    const int mode = state ? state->load() : XJThread::kStateRunning;
    // The first and the last cycle only arm or cancel the device's reads;
    // they run even while reading is switched off, or an interface whose
    // thread starts before StartDAQ (or stops after CtrlDAQ (false, false))
    // would never arm its reads (or leave them pending on freed buffers).
    const bool armOrCancel = mode == XJThread::kStateStarting || mode == XJThread::kStateStopping;
    {
        // The inner block ends the count before the sleep below, so a thread that is switched off
        // does not hold up WaitWhileReading.
        ReadCycleCount cycle(hw->m_ActiveReadCount);
        if (hw->m_ThreadActive.load() || armOrCancel) {
            hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, hwInterface= %lpPtr, mode= %d", hw, mode);
            hw->ReadThreadProc(mode);
            // Follows each active cycle, so that an error raised in it is logged soon after and
            // not only when a caller asks.
            hw->CheckAsyncError();
            hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave");
            return;
        }
    }
    hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Sleep 10 ms because !ThreadActive(), hwInterface= %lpPtr, mode= %d",
              hw, mode);
    SleepMs(10);
}

void HWInterface::HWTimeProc(void* hwInterface)
{
    static const char* const kLocation = "HWInterface::HWTimeProc";
    HWInterface* hw = static_cast<HWInterface*>(hwInterface);
    if (!hw) {
        return;
    }
    // Counted before the flag is read (see WaitWhileReading). An inactive
    // interface returns at once: every interface of the process shares
    // this tick.
    ReadCycleCount cycle(hw->m_ActiveReadCount);
    if (!hw->m_TimerActive.load()) {
        return;
    }
    hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, hwInterface= %lpPtr", hw);
    // true marks the call as the timer's; the waits pass false when they poll from the caller's
    // thread.
    hw->ReadFromHW(true);
    hw->CheckAsyncError();
    hw->LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave");
}
