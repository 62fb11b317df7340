// The group's data path: the members' values gathered into one buffer per
// member, the check that they stay in step, and group frames assembled by
// the synchronisation mode.
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include "Platform/PlatformTime.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <limits>

double MultiSensor::NowMs()
{
    // The cycle of latest synchronisation must not jump with the wall clock.
    return double(Platform::MonotonicNs()) / 1e6;
}

// Gives the frame length that fits the values already buffered. The count stored with the buffer
// wins over the member's present one, because a member may change its output while old frames are
// still held. A negative stored count means none is fixed yet, and the member is asked. An empty
// slot yields 0, so callers must check before dividing.
int32 MultiSensor::MemberVals(int32 index) const
{
    ZKSensor* member = Member(index);
    if (!member) {
        return 0;
    }
    const int32 counted = index < int32(m_SensorData.size()) ? m_SensorData[size_t(index)].vals : -1;
    return counted >= 0 ? counted : member->ValsPerFrameForTransferData();
}

// Brings the buffer of one member into line with its current output. GetDataFromSlaves calls it
// before and after reading, since the layout can change at either point. Nothing happens while no
// frame length has been fixed for the buffer.
void MultiSensor::FollowMemberLayout(size_t index)
{
    ZKSensor* member = index < m_SensorInst.size() ? m_SensorInst[index] : nullptr;
    if (!member || index >= m_SensorData.size() || m_SensorData[index].vals < 0) {
        return;
    }
    MemberBuffer& buffer = m_SensorData[index];
    const int32 v = member->ValsPerFrameForTransferData();
    if (v == buffer.vals) {
        return;
    }
    // Its buffered values are in the old layout (the member has emptied its
    // ring buffer and reported the change itself).
    LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, "MultiSensor::GetDataFromSlaves",
                     "Values per frame of instance %d changed from %d to %d, %d buffered values dropped", int(index),
                     int(buffer.vals), int(v), int(buffer.Values()));
    // Old values must go before the new length is stored, otherwise the frame arithmetic would cut
    // them at the wrong places.
    buffer.Clear();
    buffer.vals = v;
    m_TotalValsPerFrame = 0;
    // The total is summed up again after buffer.vals is set, because MemberVals reads that field.
    for (size_t i = 0; i < m_SensorInst.size(); ++i) {
        m_TotalValsPerFrame += MemberVals(int32(i));
    }
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
}

// Tells how many values a member adds to one group frame. With a reference time only the master
// keeps its time stamp: a master with 4 values and a second member with 3 give 4 + 2 = 6 per group
// frame.
int32 MultiSensor::MemberValsPerGroupFrame(int32 index)
{
    if (!Member(index)) {
        return 0;
    }
    const int32 v = MemberVals(index);
    return m_GroupSyncMode == SyncRefTime && !IsRefTimeMaster(index) ? v - 1 : v;
}

// Tells how far the column moves on after a member. In reference time mode the master's time stamp
// is not counted either, since it belongs in the last column. With 4 and 3 values the members take
// 3 + 2 columns, and column 5 of the 6 is left for the time stamp.
int32 MultiSensor::MemberColumns(int32 index)
{
    if (!Member(index)) {
        return 0;
    }
    const int32 v = MemberVals(index);
    return m_GroupSyncMode == SyncRefTime ? v - 1 : v;
}

int32 MultiSensor::ValsPerFrameInRingBuffer()
{
    if (m_GroupSyncMode == SyncRefTime) {
        // One time stamp remains for the whole group, so every member but one loses a value: for
        // two members with 4 and 3 values this is 7 - 1 = 6, the same as the sum over
        // MemberValsPerGroupFrame.
        return m_TotalValsPerFrame - (int32(m_SensorInst.size()) - 1);
    }
    return m_TotalValsPerFrame;
}

// Fresh values are fetched first, so that the check for equal pace judges the current fill and not
// that of the last call.
ERR_CODE MultiSensor::CheckDataConvPossible()
{
    SHOW_SENSOR_ERROR(GetDataFromSlaves());
    SHOW_SENSOR_ERROR(CheckSynchronizedData());
    return ZKSensor::CheckDataConvPossible();
}

// Moves what the members have ready into the group's buffers, in whole frames. Raw and scaled
// values are kept at equal length throughout. A member that fails ends the round; values already
// taken from earlier members stay buffered.
ERR_CODE MultiSensor::GetDataFromSlaves()
{
    static const char* const kLocation = "MultiSensor::GetDataFromSlaves";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_DATA, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    int32 total = 0;
    for (size_t i = 0; i < m_SensorInst.size() && i < m_SensorData.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        int32 avail = 0;
        if (member->DataAvail(avail) != 0) {
            GetSensorChError(int32(i));
            return ShowSensorError(__FILE__, __LINE__, "GetSensorChError (index)");
        }
        // The frame length must be settled here, since the capacity and the rounding to whole
        // frames below depend on it.
        FollowMemberLayout(i);
        if (avail <= 0) {
            continue;
        }
        MemberBuffer& buffer = m_SensorData[i];
        // New values are written at raw.data() + held, which is right only when the unread values
        // start at the front of the vectors.
        buffer.Compact();
        // At most a ring buffer's worth is held here; the rest waits in the
        // member's ring buffer, whose overflow report names any loss.
        const int32 v = MemberVals(int32(i));
        int32 capacity = std::numeric_limits<int32>::max();
        HWInterface* dataIf = member->DataHWDev();
        const int32 bytesPerFrame = member->BytesPerFrameInRingBuffer();
        if (dataIf && bytesPerFrame > 0 && v > 0) {
            // Converts the ring buffer size from bytes to values. 1000 bytes at 8 bytes per frame
            // and 4 values per frame give 125 * 4 = 500 values. At least one frame is allowed, so
            // a tiny ring buffer cannot block the member for good.
            capacity = std::max<int32>(v, dataIf->m_RingBuffer.Capacity() / bytesPerFrame * v);
        }
        const int32 held = buffer.Values();
        // Takes no more than fits and cuts to whole frames. With a capacity of 500, 480 values
        // held and 18 available, min(18, 20) = 18 is cut to 16 for 4 values per frame. If the
        // buffer is full, take is 0 or less and the member is passed over.
        int32 take = std::min(avail, capacity - held);
        if (v > 0) {
            take -= take % v;
        }
        if (take <= 0) {
            continue;
        }
        buffer.raw.resize(size_t(held + take));
        buffer.scaled.resize(size_t(held + take));
        int32 read = 0;
        double ts = 0.0;
        const ERR_CODE r =
            member->TransferData(buffer.raw.data() + held, buffer.scaled.data() + held, take, &read, &ts);
        // The reported count is forced into 0 to take before the vectors are shortened to it. This
        // comes before the error check, so a failed read leaves no unwritten values behind the
        // valid ones.
        read = std::max(0, std::min(read, take));
        buffer.raw.resize(size_t(held + read));
        buffer.scaled.resize(size_t(held + read));
        if (r != 0) {
            GetSensorChError(int32(i));
            return ShowSensorError(__FILE__, __LINE__, "GetSensorChError (index)");
        }
        // The output changed while the values were read: their layout is unknown.
        FollowMemberLayout(i);
        // After a change the buffer has been cleared, including the values just read. They must
        // not be counted in total, and their time stamp must not be stored.
        if (buffer.vals != v) {
            continue;
        }
        // 0.0 stands for no time stamp yet. Later reads append behind the first value and so leave
        // it alone; TransferData moves it on through Consume.
        if (buffer.firstTimestamp == 0.0) {
            buffer.firstTimestamp = ts;
        }
        total += read;
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_DATA, kLocation, "Read %d values from instance %d", int(read), int(i));
    }
    DataRead(total);
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_DATA, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Reports an overflow error when the members' buffers drift too far apart, measured in time, in
// frames, or both. Only a difference above the limit counts, and the time limit is tested first. A
// group without a first member is not checked.
ERR_CODE MultiSensor::CheckSynchronizedData()
{
    if (m_SensorInst.empty() || !m_SensorInst[0] || (m_MaxTimeRange < 0.0 && m_MaxFrameRange < 0)) {
        return VerifyNoSensorError();
    }
    int32 minFrames = std::numeric_limits<int32>::max();
    int32 maxFrames = std::numeric_limits<int32>::min();
    double minMs = std::numeric_limits<double>::max();
    double maxMs = -std::numeric_limits<double>::max();
    size_t minFramesAt = 0, maxFramesAt = 0, minMsAt = 0, maxMsAt = 0;
    for (size_t i = 0; i < m_SensorInst.size() && i < m_SensorData.size(); ++i) {
        ZKSensor* member = m_SensorInst[i];
        if (!member) {
            continue;
        }
        const int32 frames = m_SensorData[i].Frames(MemberVals(int32(i)));
        const double rate = member->m_TimestampHelper.ExpectedDatarate();
        const bool continuous =
            member->m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous && rate != 0.0;
        // Frame counts of members with different rates are not comparable, so they are turned into
        // milliseconds: 50 frames at 1000 per second are 50 ms, 120 frames at 2000 per second are
        // 60 ms, a difference of 10 ms against 70 frames. A member without a continuous rate
        // enters with 0 ms and still takes part in the comparison.
        const double ms = continuous ? frames * 1000.0 / rate : 0.0;
        if (frames < minFrames) {
            minFrames = frames;
            minFramesAt = i;
        }
        if (frames > maxFrames) {
            maxFrames = frames;
            maxFramesAt = i;
        }
        if (ms < minMs) {
            minMs = ms;
            minMsAt = i;
        }
        if (ms > maxMs) {
            maxMs = ms;
            maxMsAt = i;
        }
    }
    static const char* const kLocation = "MultiSensor::CheckSynchronizedData";
    if (m_MaxTimeRange >= 0.0 && maxMs - minMs > m_MaxTimeRange) {
        // The message names both ends of the range with positions counted from 1, as in the
        // command indexes.
        return m_SensorErrorMsg.SetError(
            ERR_OVERFLOW, kLocation,
            XJStringA::FormatS("Amount of buffered data in ring buffer differs between sensor %s at index %d and "
                               "sensor %s at index %d by %.15g milliseconds",
                               m_SensorInst[minMsAt]->SensorTypeName(), int(minMsAt + 1),
                               m_SensorInst[maxMsAt]->SensorTypeName(), int(maxMsAt + 1), maxMs - minMs));
    }
    if (m_MaxFrameRange >= 0 && maxFrames - minFrames > m_MaxFrameRange) {
        return m_SensorErrorMsg.SetError(
            ERR_OVERFLOW, kLocation,
            XJStringA::FormatS("Amount of buffered data in ring buffer differs between sensor %s at index %d and "
                               "sensor %s at index %d by %d frames",
                               m_SensorInst[minFramesAt]->SensorTypeName(), int(minFramesAt + 1),
                               m_SensorInst[maxFramesAt]->SensorTypeName(), int(maxFramesAt + 1),
                               int(maxFrames - minFrames)));
    }
    return VerifyNoSensorError();
}

// Decides whether a group frame may be released now. Only latest synchronisation ever holds back:
// it releases when the cycle time has passed, or earlier when a new frame has come in.
bool MultiSensor::IsOutputDue()
{
    if (m_GroupSyncMode != SyncLatest || NowMs() - m_LastTransferTime >= m_CycleTime) {
        return true;
    }
    // Within the cycle only a new frame releases a group frame.
    auto holdsNewFrame = [this](int32 index) {
        const int32 v = MemberVals(index);
        // More than one frame is needed because TransferData leaves the newest frame in the
        // buffer. With 4 values per frame, 4 held values are the frame already handed out, and 8
        // mean a new one.
        return index < int32(m_SensorData.size()) && v > 0 && m_SensorData[size_t(index)].Values() > v;
    };
    // -1 lets a new frame of any member release the output, 1 up to the member count names the
    // member that does. With other values only the cycle time releases.
    if (m_LatestSyncMaster == -1) {
        for (int32 i = 0; i < int32(m_SensorInst.size()); ++i) {
            if (holdsNewFrame(i)) {
                return true;
            }
        }
        return false;
    }
    if (m_LatestSyncMaster >= 1 && m_LatestSyncMaster <= int32(m_SensorInst.size())) {
        return holdsNewFrame(m_LatestSyncMaster - 1);
    }
    return false;
}

// Counts the values that can be handed out as complete group frames. The member with the fewest
// buffered frames sets the number, except that reference time mode replaces it with a count of
// master frames.
int32 MultiSensor::ValuesAvailForTransferData()
{
    const int32 n = int32(std::min(m_SensorInst.size(), m_SensorData.size()));
    if (n == 0 || !IsOutputDue()) {
        return 0;
    }
    int32 frames = std::numeric_limits<int32>::max();
    for (int32 i = 0; i < n; ++i) {
        frames = std::min(frames, m_SensorData[size_t(i)].Frames(MemberVals(i)));
    }
    if (m_GroupSyncMode == SyncLatest) {
        // Latest synchronisation puts together only the newest state, so more than one frame is
        // never on offer.
        frames = std::min(frames, 1);
    }
    if (m_GroupSyncMode == SyncRefTime && frames > 0 && m_SyncMasterCh >= 1 && m_SyncMasterCh <= n) {
        // Only the master frames every other member has caught up with.
        double limit = std::numeric_limits<double>::max();
        for (int32 i = 0; i < n; ++i) {
            if (!IsRefTimeMaster(i)) {
                // The last value of a member's frame is its time stamp, so the smallest last value
                // marks the time all of them have reached. This point is reached only when each
                // buffer holds a frame.
                limit = std::min(limit, m_SensorData[size_t(i)].LastScaled());
            }
        }
        const int32 vMaster = MemberVals(m_SyncMasterCh - 1);
        // With master frames at times 10, 20, 30 and 40 and the other members at 35 and 32, the
        // limit is 32 and three master frames are released. This count may exceed the frames
        // another member holds, since members are matched by nearest time and not one to one. If
        // the master is the only member, the limit stays at its maximum and all its frames count.
        frames = vMaster > 0 ? m_SensorData[size_t(m_SyncMasterCh - 1)].CountUpTo(limit, vMaster) / vMaster : 0;
    }
    return frames * ValsPerFrameForTransferData();
}

// Hands out the newest values without consuming them, so a later TransferData still delivers them.
// Unlike TransferData it gives all that was asked for or an error, never a shorter answer.
ERR_CODE MultiSensor::Poll(int32* rawValues, double* scaledValues, int32 maxValues)
{
    static const char* const kLocation = "MultiSensor::Poll";
    ClearUnreadErrors(kLocation, "", false);
    int32 avail = ValuesAvailForTransferData();
    SHOW_SENSOR_ERROR_TEXT("int32_t avail= ValuesAvailForTransferData()");
    // Members are read only if the buffers cannot serve the request, so a satisfied call may
    // return values older than what the members hold by now.
    if (avail < maxValues) {
        SHOW_SENSOR_ERROR(GetDataFromSlaves());
        SHOW_SENSOR_ERROR(CheckSynchronizedData());
        SHOW_SENSOR_ERROR(avail = ValuesAvailForTransferData());
        if (avail < maxValues) {
            return m_SensorErrorMsg.SetError(
                ERR_NO_SENSORDATA_AVAILABLE, kLocation,
                XJStringA::FormatS("At function Poll (%d), available: %d", int(maxValues), int(avail)));
        }
    }
    // Asked for after the fetch, because reading the members can change the frame length.
    const int32 V = ValsPerFrameForTransferData();
    // Nothing to hand out, nothing to divide by.
    if (maxValues <= 0 || V <= 0) {
        return VerifyNoSensorError();
    }
    if (maxValues % V != 0) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                         "Parameter maxValues must be multiple of values per frame");
    }
    const int32 n = int32(std::min(m_SensorInst.size(), m_SensorData.size()));
    const int32 availFrames = avail / V;
    const int32 wanted = maxValues / V;
    int32 step = 0;
    // The length of a group frame is the distance from one frame to the next in the output. Each
    // member writes its columns at this step, starting at col.
    for (int32 j = 0; j < n; ++j) {
        step += MemberValsPerGroupFrame(j);
    }
    int32 col = 0;
    const bool refTime = m_GroupSyncMode == SyncRefTime;
    const MemberBuffer* master = refTime ? &m_SensorData[size_t(m_SyncMasterCh - 1)] : nullptr;
    const int32 vMaster = refTime ? MemberVals(m_SyncMasterCh - 1) : 0;
    for (int32 j = 0; j < n; ++j) {
        const MemberBuffer& buffer = m_SensorData[size_t(j)];
        const int32 v = MemberVals(j);
        if (v <= 0) {
            continue;
        }
        if (refTime) {
            // The newest wanted of the released master frames, each with
            // the member frame nearest to it.
            buffer.CopyNearestFrames(rawValues, scaledValues, (availFrames - wanted) * vMaster, step, col, *master,
                                     vMaster, v, wanted);
        } else {
            // Members may hold different amounts, so each start is counted back from the member's
            // own end. With 22 values, 4 per frame and 2 frames wanted it is 20 - 8 = 12; the
            // incomplete rest is left out.
            buffer.CopyFrames(rawValues, scaledValues, buffer.Values() / v * v - v * wanted, step, col, v, v, wanted);
        }
        col += MemberColumns(j);
    }
    return VerifyNoSensorError();
}

// Hands out the oldest group frames and consumes them. A shortage is no error: after one attempt
// to fetch more, the caller gets the whole frames there are, and read tells how many values that
// is, possibly 0.
ERR_CODE MultiSensor::TransferData(int32* rawValues, double* scaledValues, int32 maxValues, int32* read,
                                   double* timestamp)
{
    static const char* const kLocation = "MultiSensor::TransferData";
    ClearUnreadErrors(kLocation, "", false);
    if (read) {
        *read = 0;
    }
    // Without a synchronisation mode there is no rule for joining the members' frames, so the call
    // is refused before any buffer is touched.
    if (m_GroupSyncMode == SyncNone) {
        if (read) {
            *read = 0;
        }
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Syncronisation mode must be set before data can be read using TransferData");
    }
    int32 avail = ValuesAvailForTransferData();
    SHOW_SENSOR_ERROR_TEXT("int32_t avail= ValuesAvailForTransferData()");
    if (avail < maxValues) {
        SHOW_SENSOR_ERROR(GetDataFromSlaves());
        SHOW_SENSOR_ERROR(CheckSynchronizedData());
        SHOW_SENSOR_ERROR(avail = ValuesAvailForTransferData());
    }
    // Set after the availability was decided, because IsOutputDue measures the cycle from the
    // previous transfer. Set earlier, the cycle would seem to have just begun.
    m_LastTransferTime = NowMs();
    int32 count = std::min(avail, maxValues);
    const int32 V = ValsPerFrameForTransferData();
    if (count > 0 && V > 0) {
        // Only whole group frames leave: 16 values at 6 per frame become 12, that is 2 frames. The
        // rest stays buffered.
        count -= count % V;
        const int32 frames = count / V;
        const int32 n = int32(std::min(m_SensorInst.size(), m_SensorData.size()));
        int32 step = 0;
        for (int32 j = 0; j < n; ++j) {
            step += MemberValsPerGroupFrame(j);
        }
        // Used to move the buffers' first time stamp along with the consumed frames. With an
        // unknown rate of 0 the time stamps do not move.
        const double msPerFrame = m_GroupDatarate != 0.0 ? 1000.0 / m_GroupDatarate : 0.0;
        if (m_GroupSyncMode == SyncLatest) {
            // Each buffer keeps its newest frame only.
            for (int32 i = 0; i < n; ++i) {
                const int32 v = MemberVals(i);
                MemberBuffer& buffer = m_SensorData[size_t(i)];
                // Everything but the last complete frame is dropped: 22 values at 4 per frame give
                // 20 - 4 = 16, or 4 frames. The copy below can then start at offset 0 in every
                // mode.
                const int32 drop = v > 0 ? buffer.Values() / v * v - v : 0;
                buffer.Consume(drop, v > 0 ? (drop / v) * msPerFrame : 0.0);
            }
        }
        const bool refTime = m_GroupSyncMode == SyncRefTime;
        const int32 masterIndex = refTime ? m_SyncMasterCh - 1 : -1;
        const int32 vMaster = refTime ? MemberVals(masterIndex) : 0;
        int32 col = 0;
        for (int32 j = 0; j < n; ++j) {
            MemberBuffer& buffer = m_SensorData[size_t(j)];
            const int32 v = MemberVals(j);
            // The time stamp of the block is that of the first member. It has to be read before
            // Consume moves it, but after the older frames of latest synchronisation are dropped.
            if (j == 0 && timestamp) {
                *timestamp = buffer.firstTimestamp;
            }
            int32 used = frames;
            if (refTime) {
                // The number of frames used up can differ from the number written, since a slow
                // member's frame may be nearest to several master frames. Only the used ones are
                // consumed below.
                used = buffer.CopyNearestFrames(rawValues, scaledValues, 0, step, col,
                                                m_SensorData[size_t(masterIndex)], vMaster, v, frames);
            } else {
                buffer.CopyFrames(rawValues, scaledValues, 0, step, col, v, v, frames);
            }
            // In latest mode the frame stays, so a member with nothing new repeats its last values
            // in the next group frame.
            if (m_GroupSyncMode != SyncLatest) {
                // A non-master member keeps its last matched frame for the next call.
                buffer.Consume(v * used, used * msPerFrame);
            }
            col += MemberColumns(j);
        }
        if (refTime) {
            // Comes after the loop because the matching of each member reads the master's frames
            // from the start of its buffer. Removing them earlier would shift the reference for
            // the members that follow.
            m_SensorData[size_t(masterIndex)].Consume(frames * vMaster, frames * msPerFrame);
        }
    } else {
        count = 0;
    }
    if (read) {
        *read = count;
    }
    return VerifyNoSensorError();
}

// Builds the description of a group frame from those of the members, in the column order the data
// has. A master with 4 values and a second member with 3 fill positions 1 to 3 and 4 to 5, and the
// master's time stamp follows at 6. The order of the calls matters, as the running totals serve as
// offsets.
ERR_CODE MultiSensor::GetTransmittedDataInfo(ParamExchange& paramOut)
{
    m_TotalMaxValsPerFrame = 0;
    int32 sum = 0;
    ParamExchange masterChannelParams;
    for (size_t j = 0; j < m_SensorInst.size(); ++j) {
        ZKSensor* member = m_SensorInst[j];
        if (!member) {
            continue;
        }
        const int32 sensorIndex = int32(j);
        ParamExchange localParamExchange(XJStringA("Get_TransmittedDataInfo"));
        if (member->RunTransmittedDataInfo(localParamExchange) != 0) {
            return GetSensorChError(sensorIndex);
        }
        int32 maxValuesPerFrame = 0;
        int32 valuesPerFrame = 0;
        SHOW_SENSOR_ERROR(maxValuesPerFrame =
                              localParamExchange.ExtractParameterInt("IA_MaxValuesPerFrame", m_SensorErrorMsg));
        SHOW_SENSOR_ERROR(valuesPerFrame =
                              localParamExchange.ExtractParameterInt("IA_ValuesPerFrame", m_SensorErrorMsg));
        const bool refTime = m_GroupSyncMode == SyncRefTime;
        // Both counts are lowered together, so the loop below never reaches the last value and the
        // index offsets of later members have no hole.
        if (refTime && !IsRefTimeMaster(sensorIndex)) {
            // Its time stamp is left out.
            --valuesPerFrame;
            --maxValuesPerFrame;
        }
        for (int32 valInFrame = 1; valInFrame <= valuesPerFrame; ++valInFrame) {
            if (refTime && IsRefTimeMaster(sensorIndex) && valInFrame == valuesPerFrame) {
                // The master's time stamp is parked under number 0 until the columns of all
                // members are known. Lowering valuesPerFrame also ends the loop, as this was its
                // last value.
                SHOW_SENSOR_ERROR(SetParametersForTransmittedDataInfo(localParamExchange, masterChannelParams, 0,
                                                                      sensorIndex, valInFrame, true));
                --valuesPerFrame;
                --maxValuesPerFrame;
            } else {
                const int32 outParamIndex = sum + valInFrame;
                SHOW_SENSOR_ERROR(SetParametersForTransmittedDataInfo(localParamExchange, paramOut, outParamIndex,
                                                                      sensorIndex, valInFrame, false));
            }
        }
        // Added only after the member's values are done, because
        // SetParametersForTransmittedDataInfo uses the total as the offset of the earlier members.
        m_TotalMaxValsPerFrame += maxValuesPerFrame;
        // A member without values in reference time mode arrives here with -1, which must not pull
        // back the positions of those after it.
        sum += std::max(0, valuesPerFrame);
    }
    if (m_GroupSyncMode == SyncRefTime && m_SyncMasterCh >= 1) {
        // Reads the parked entry back through valInFrame 0 and writes it behind the last member
        // column. From then on it counts as one more value of the group frame.
        SHOW_SENSOR_ERROR(
            SetParametersForTransmittedDataInfo(masterChannelParams, paramOut, sum + 1, m_SyncMasterCh - 1, 0, true));
        ++sum;
        ++m_TotalMaxValsPerFrame;
    }
    paramOut.SetParameter("IA_MaxValuesPerFrame", int32_t(m_TotalMaxValsPerFrame), true);
    paramOut.SetParameter("IA_ValuesPerFrame", int32_t(sum), true);
    return ZKSensor::GetTransmittedDataInfo(paramOut);
}

// Copies the description of one value from inParams, where it has number valInFrame, to paramOut
// under outParamIndex. It adapts index and name to the group and picks up the group's data rate on
// the way.
ERR_CODE MultiSensor::SetParametersForTransmittedDataInfo(ParamExchange& inParams, ParamExchange& paramOut,
                                                          int32 outParamIndex, int32 sensorIndex, int32 valInFrame,
                                                          bool masterChannel)
{
    auto in = [valInFrame](const char* pattern) { return XJStringA::FormatS(pattern, int(valInFrame)); };
    auto out = [outParamIndex](const char* pattern) { return XJStringA::FormatS(pattern, int(outParamIndex)); };
    ErrorMsg& err = m_SensorErrorMsg;

    int32 valIndex = 0;
    SHOW_SENSOR_ERROR(valIndex = inParams.ExtractParameterInt(in("IA_Index%d").c_str(), err));
    XJStringA rawName;
    XJStringA scaledName;
    SHOW_SENSOR_ERROR(rawName = inParams.ExtractParameter(in("IA_Raw_Name%d").c_str(), err));
    SHOW_SENSOR_ERROR(scaledName = inParams.ExtractParameter(in("IA_Scaled_Name%d").c_str(), err));
    if (m_GroupSyncMode == SyncRefTime && IsRefTimeMaster(sensorIndex) && masterChannel) {
        // The shared time stamp gets index -1 and keeps its plain name, since it stands for the
        // whole group and not for one member.
        paramOut.SetParameter(out("IA_Index%d").c_str(), int32_t(-1), true);
        paramOut.SetParameter(out("IA_Raw_Name%d").c_str(), rawName, true);
        paramOut.SetParameter(out("IA_Scaled_Name%d").c_str(), scaledName, true);
    } else {
        // The index is shifted by the maximum frame lengths of the members before: value index 1
        // of the second member becomes 4 if the first one counts 3. The names get the member's
        // position, such as "#2_" in front, so equal names of two members stay distinct.
        paramOut.SetParameter(out("IA_Index%d").c_str(), int32_t(valIndex + m_TotalMaxValsPerFrame), true);
        paramOut.SetParameter(out("IA_Raw_Name%d").c_str(),
                              XJStringA::FormatS("#%d_%s", int(sensorIndex + 1), rawName.c_str()), true);
        paramOut.SetParameter(out("IA_Scaled_Name%d").c_str(),
                              XJStringA::FormatS("#%d_%s", int(sensorIndex + 1), scaledName.c_str()), true);
    }
    for (const char* pattern :
         {"IA_Raw_RangeMin%d", "IA_Raw_RangeMax%d", "IA_Scaled_RangeMin%d", "IA_Scaled_RangeMax%d", "IA_ViewRange%d"}) {
        double value = 0.0;
        SHOW_SENSOR_ERROR(value = inParams.ExtractParameterDbl(in(pattern).c_str(), err));
        paramOut.SetParameter(out(pattern).c_str(), value, true);
    }
    for (const char* pattern : {"IA_Raw_Unit%d", "IA_Scaled_Unit%d", "IA_AdditionalInfo%d"}) {
        XJStringA value;
        SHOW_SENSOR_ERROR(value = inParams.ExtractParameter(in(pattern).c_str(), err));
        paramOut.SetParameter(out(pattern).c_str(), value, true);
    }
    double rawDatarate = 0.0;
    double scaledDatarate = 0.0;
    SHOW_SENSOR_ERROR(rawDatarate = inParams.ExtractParameterDbl(in("IA_Raw_Datarate%d").c_str(), err));
    SHOW_SENSOR_ERROR(scaledDatarate = inParams.ExtractParameterDbl(in("IA_Scaled_Datarate%d").c_str(), err));
    paramOut.SetParameter(out("IA_Raw_Datarate%d").c_str(), rawDatarate, true);
    paramOut.SetParameter(out("IA_Scaled_Datarate%d").c_str(), scaledDatarate, true);

    if (sensorIndex == 0 && valInFrame == 1) {
        // The first value of the first member sets the rate for the group, against which the
        // values that follow are compared. TransferData derives the milliseconds per frame from
        // it.
        m_GroupDatarate = scaledDatarate;
    }
    if (scaledDatarate == m_GroupDatarate) {
        m_TimestampHelper.SetDataArrivingMode(TimestampHelper::Continuous);
        m_TimestampHelper.m_ExpectedDatarate.store(m_GroupDatarate);
    } else {
        m_TimestampHelper.m_ExpectedDatarate.store(0.0);
    }

    bool majorSignal = false;
    SHOW_SENSOR_ERROR(majorSignal = inParams.ExtractParameterBool(in("IA_MajorSignal%d").c_str(), err));
    // Read as a flag but written as the number 0 or 1.
    paramOut.SetParameter(out("IA_MajorSignal%d").c_str(), int32_t(majorSignal ? 1 : 0), true);
    return VerifyNoSensorError();
}
