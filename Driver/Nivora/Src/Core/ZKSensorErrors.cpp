// Keeping, gathering, clearing and reporting the errors of a sensor object,
// its hardware interfaces and its reader threads.
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

ERR_CODE ZKSensor::VerifyNoSensorError()
{
    XJAutoLock lock(m_IfLock);
    if (!m_SensorErrorMsg.HasError()) {
        return ERR_NOERROR;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_CRITICAL, "ZKSensor::VerifyNoSensorError", "Unexpected error occured: %s",
                     m_SensorErrorMsg.m_ErrorText.c_str());
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE ZKSensor::ShowSensorError(const char* file, int line, const char* statement)
{
    XJAutoLock lock(m_IfLock);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, "SHOW_SENSOR_ERROR macro",
                     "Error in file '%s' line %d at '%s', error text: %s", file ? file : "", line,
                     statement ? statement : "", m_SensorErrorMsg.m_ErrorText.c_str());
    return m_SensorErrorMsg.GetErrorCode();
}

namespace {

// A synchronous error of the interface that this call may clear or take:
// none while a reopen on another thread holds it (that error is the
// reopen's answer, and its reason).
bool HasCallersHWError(const HWInterface* hw)
{
    return hw && !hw->IsHeldByReopen() && hw->m_HWErrorMsgMain.HasError();
}

}  // namespace

void ZKSensor::ClearUnreadErrors(const char* location, const char* text, bool includeAsync)
{
    // Logs the message the sensor record holds now and drops it. The texts
    // are made only then: the data path calls this for every transfer.
    auto dropHeld = [this, location, text](const char* format) {
        if (m_SensorErrorMsg.GetText().IsEmpty()) {
            return;
        }
        XJStringA where;
        if (text && *text) {
            where.Format("%s, %s", location ? location : "", text);
        } else {
            where = location ? location : "";
        }
        const XJStringA held = m_SensorErrorMsg.GetText();
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, where.c_str(), format, held.c_str());
        m_SensorErrorMsg.Clear();
    };

    dropHeld("Clearing unread error at sensor class: %s");
    if (!m_AsyncCollected.IsEmpty()) {
        m_AsyncCollected.Empty();
    }
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = DataHWDev();
    if (HasCallersHWError(cmd)) {
        cmd->TakeHWError(m_SensorErrorMsg);
        dropHeld("Clearing unread error at command hardware interface: %s");
    }
    if (HasCallersHWError(data)) {
        data->TakeHWError(m_SensorErrorMsg);
        dropHeld("Clearing unread error at data hardware interface: %s");
    }
    if (!includeAsync) {
        return;
    }
    m_SensorErrorMsg.Move(m_SensorErrorMsgAsync);
    dropHeld("Clearing unread asynchronous sensor error: %s");
    if (cmd) {
        cmd->CheckHWErrorAsync(m_SensorErrorMsg);
        dropHeld("Clearing unread asynchronous error at command hardware interface: %s");
    }
    if (data) {
        data->CheckHWErrorAsync(m_SensorErrorMsg);
        dropHeld("Clearing unread asynchronous error at data hardware interface: %s");
    }
}

namespace {

// The lines of an error text that keep says to keep, joined again.
template <typename Keep>
XJStringA KeptLines(const XJStringA& text, Keep keep)
{
    XJStringA kept;
    int start = 0;
    while (start < text.GetLength()) {
        int end = text.Find("\r\n", start);
        const int next = end < 0 ? text.GetLength() : end + 2;
        if (end < 0) {
            end = text.GetLength();
        }
        const XJStringA line = text.Mid(start, end - start);
        if (keep(line)) {
            if (!kept.IsEmpty()) {
                kept += XJStringA("\r\n");
            }
            kept += line;
        }
        start = next;
    }
    return kept;
}

}  // namespace

bool ZKSensor::DropAsyncLines(ERR_CODE code, const char* containing)
{
    XJAutoLock lock(m_IfLock);
    XJStringA& text = m_SensorErrorMsgAsync.m_ErrorText;
    const XJStringA head = XJStringA::FormatS("%d (", int(code));
    // Only those lines go; other asynchronous errors held with them stay
    // for the caller.
    bool dropped = false;
    const XJStringA kept = KeptLines(text, [&](const XJStringA& line) {
        if (line.Find(head.c_str()) == 0 && line.Find(containing) >= 0) {
            dropped = true;
            return false;
        }
        return !line.IsEmpty();
    });
    if (!dropped) {
        return false;
    }
    if (kept.IsEmpty()) {
        m_SensorErrorMsgAsync.Clear();
    } else {
        text = kept;
    }
    return true;
}

void ZKSensor::KeepWarningLines(ErrorMsg& message)
{
    XJAutoLock lock(m_IfLock);
    const XJStringA head = XJStringA::FormatS("%d (", int(ERR_WARNING));
    const XJStringA kept =
        KeptLines(message.m_ErrorText, [&](const XJStringA& line) { return line.Find(head.c_str()) == 0; });
    if (kept.IsEmpty()) {
        message.Clear();
    } else {
        message.m_ErrorText = kept;
    }
}

void ZKSensor::ReturnCollectedAsyncWarnings()
{
    XJAutoLock lock(m_IfLock);
    const XJStringA head = XJStringA::FormatS("%d (", int(ERR_WARNING));
    const XJStringA back = KeptLines(m_SensorErrorMsg.m_ErrorText, [&](const XJStringA& line) {
        return line.Find(head.c_str()) == 0 && m_AsyncCollected.Find(line.c_str()) >= 0;
    });
    m_AsyncCollected.Empty();
    if (back.IsEmpty()) {
        return;
    }
    XJStringA& async = m_SensorErrorMsgAsync.m_ErrorText;
    if (async.IsEmpty()) {
        async = back;
    } else {
        XJStringA joined = back;
        joined += XJStringA("\r\n");
        joined += async;
        async = joined;
    }
}

ERR_CODE ZKSensor::CollectErrors(bool reportOverflow, bool checkAsync)
{
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__, "m_SensorErrorMsg");
    }
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = DataHWDev();
    if (HasCallersHWError(cmd)) {
        return cmd->TakeHWError(m_SensorErrorMsg);
    }
    if (HasCallersHWError(data)) {
        return data->TakeHWError(m_SensorErrorMsg);
    }
    if (checkAsync) {
        const XJStringA async = m_SensorErrorMsgAsync.GetText();
        if (!async.IsEmpty()) {
            m_AsyncCollected += async;
            m_AsyncCollected += XJStringA("\r\n");
        }
        m_SensorErrorMsg.Move(m_SensorErrorMsgAsync);
        SHOW_SENSOR_ERROR_TEXT("m_SensorErrorMsg.Move (m_SensorErrorMsgAsync)");
        if (cmd) {
            cmd->CheckHWErrorAsync(m_SensorErrorMsg);
            SHOW_SENSOR_ERROR_TEXT("CmdHWDev()->CheckHWErrorAsync (m_SensorErrorMsg)");
        }
        if (data) {
            data->CheckHWErrorAsync(m_SensorErrorMsg);
            SHOW_SENSOR_ERROR_TEXT("DataHWDev()->CheckHWErrorAsync (m_SensorErrorMsg)");
        }
    }

    CollectDataLoss(reportOverflow);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__, "m_SensorErrorMsg.SetError (ERR_WARNING, ...)");
    }
    return VerifyNoSensorError();
}

ERR_CODE ZKSensor::CollectDataLoss(bool reportOverflow)
{
    static const char* const kLocation = "ZKSensor::CollectErrors";
    HWInterface* data = DataHWDev();
    const int32 overflowNow = data ? data->m_RingBuffer.ExchangeLostBytes(0) : 0;
    if (overflowNow != 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "overflow= %d", int(overflowNow));
        StreamCutByLoss();
    }
    // Summed without wrapping: a caller that only polls for long keeps
    // adding to it.
    auto sum = [](int32 a, int32 b) { return int32(std::min<int64>(int64(a) + int64(b), INT32_MAX)); };
    const int32 syncLost = m_SyncLost;
    if (!reportOverflow) {
        // Lost values are news for the caller's next data call, whatever
        // collects in between; here they are only logged.
        int32 kept = m_OverflowKept.load();
        while (overflowNow != 0 && !m_OverflowKept.compare_exchange_weak(kept, sum(kept, overflowNow))) {
        }
        kept = sum(kept, overflowNow);
        const int32 loss = sum(kept, syncLost);
        if (loss == 0 || m_KeptLossLogged.exchange(loss) == loss) {
            return ERR_NOERROR;
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "Clearing overflow warning: %s",
                         DataLossText(kept, syncLost, 0, XJStringA()).c_str());
        return ERR_NOERROR;
    }
    m_KeptLossLogged.store(0);
    const int32 overflow = sum(m_OverflowKept.exchange(0), overflowNow);
    // Frames the clear before a command dropped are a loss of their own,
    // not an overflow: they are reported with the commands' names.
    XJStringA clearedBy;
    const int32 cleared = TakeCommandClear(clearedBy);
    int64 counterValues = 0;
    const int64 counterFrames = TakeFramesLost(counterValues);
    const XJStringA uncounted = TakeUncountedLoss();
    if (overflow == 0 && syncLost == 0 && cleared == 0 && counterFrames == 0 && uncounted.IsEmpty()) {
        return ERR_NOERROR;
    }
    m_SyncLost = 0;
    XJStringA text = DataLossText(overflow, syncLost, cleared, clearedBy, &m_LossNamedAhead);
    if (counterFrames > 0) {
        // Frames the sensor counted and never sent, beside what was lost here.
        auto capped = [](int64 n) { return int(std::min<int64>(n, INT32_MAX)); };
        if (!text.IsEmpty()) {
            text += " ";
        }
        text.FormatAppend("Packet counter does not match. Lost (%d frames, %d values)", capped(counterFrames),
                          capped(counterValues));
    }
    if (!uncounted.IsEmpty()) {
        if (!text.IsEmpty()) {
            text += " ";
        }
        text += uncounted;
    }
    return m_SensorErrorMsg.SetError(ERR_WARNING, kLocation, text);
}

XJStringA ZKSensor::DataLossText(int32 overflow, int32 syncLost, int32 cleared, const XJStringA& clearedBy,
                                 double* namedAhead)
{
    const int32 bytesPerFrame = BytesPerFrameInRingBuffer();
    const int32 valsPerFrame = ValsPerFrameInRingBuffer();
    // A loss that ended inside a value named it whole: the rest of that
    // value, which the next loss begins with, is not named again.
    const double ahead = namedAhead && bytesPerFrame > 0 ? *namedAhead : 0.0;
    // A part of a frame counts as a lost value.
    auto lostValues = [bytesPerFrame, valsPerFrame, ahead](double bytes) {
        return int32(std::max(bytes - ahead, 0.0) * double(valsPerFrame) / double(bytesPerFrame) + 0.9999);
    };
    if (namedAhead) {
        const double total = double(overflow) + double(syncLost) + double(cleared);
        *namedAhead = bytesPerFrame <= 0 ? 0.0
                      : total < ahead
                          ? ahead - total
                          : double(lostValues(total)) * double(bytesPerFrame) / double(valsPerFrame) - (total - ahead);
    }
    XJStringA text;
    if (overflow == 0 && syncLost == 0) {
        // Only the commands' clear to report.
    } else if (bytesPerFrame == 0) {
        if (syncLost == 0) {
            text.Format("Ringbuffer overflow: %d bytes.", int(overflow));
        } else if (overflow == 0) {
            text.Format("Synchronization lost: %d bytes.", int(syncLost));
        } else {
            text.Format("Ringbuffer overflow: %d bytes, synchronization lost: %d bytes.", int(overflow), int(syncLost));
        }
    } else if (syncLost == 0) {
        text.Format("Ringbuffer overflow: %d bytes, complete: %d values.", int(overflow), int(lostValues(overflow)));
    } else if (overflow == 0) {
        text.Format("Synchronization lost: %d bytes, complete: at least %d values.", int(syncLost),
                    int(lostValues(syncLost)));
    } else {
        text.Format("Ringbuffer overflow: %d bytes, synchronization lost: %d bytes, complete: at least %d values.",
                    int(overflow), int(syncLost), int(lostValues(double(overflow) + double(syncLost))));
    }
    if (cleared == 0) {
        return text;
    }
    if (!text.IsEmpty()) {
        text += " ";
    }
    if (bytesPerFrame == 0) {
        text.FormatAppend("Unread data cleared before command %s: %d bytes.", clearedBy.c_str(), int(cleared));
        return text;
    }
    // The losses follow each other in the stream: a frame the overflow cut
    // and the clear took the rest of is named once, with the overflow.
    const double before = double(overflow) + double(syncLost);
    text.FormatAppend("Unread data cleared before command %s: %d bytes, complete: %d values.", clearedBy.c_str(),
                      int(cleared), int(lostValues(before + double(cleared)) - lostValues(before)));
    return text;
}

int32 ZKSensor::GetError(XJStringA& text)
{
    // Not while an update command's error waits in the record to be moved.
    XJAutoLock updateTurn(UpdateCommandTurn());
    text.Empty();
    const ERR_CODE code = CollectErrors(false, true);
    if (code == 0) {
        return 0;
    }
    // Held across the copy and the clearing, so that a message another
    // thread sets meanwhile is either copied or left for the next call.
    XJAutoLock lock(m_IfLock);
    text = m_SensorErrorMsg.m_ErrorText;
    m_SensorErrorMsg.Clear();
    ClearUnreadErrors("ZKSensor::GetError", "", true);
    return code;
}

ERR_CODE ZKSensor::SetError(const char* text)
{
    ClearUnreadErrors("ZKSensor::SetError", "Enter", false);
    return m_SensorErrorMsg.Error_SetText(text ? text : "");
}

ERR_CODE ZKSensor::SetError(int32 code, const char* location, const char* text)
{
    ClearUnreadErrors("ZKSensor::SetError", "Enter", false);
    return m_SensorErrorMsg.SetError(code, location, text);
}

ERR_CODE ZKSensor::ErrorValueText(ParamExchange& params)
{
    XJStringA lines;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_SensorErrorValueText", lines, m_SensorErrorMsg, false));
    lines.Insert(0, "0: Unknown sensor error value\r\n");
    params.SetParameter("SA_SensorErrorValueText", lines, true);
    return VerifyNoSensorError();
}
