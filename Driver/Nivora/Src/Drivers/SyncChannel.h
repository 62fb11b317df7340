// One synchronisable channel of a multi-channel device. A master channel and
// its slaves hand their values over frame by frame and in step: a frame of
// the master goes out only together with one frame of every active slave,
// all with the same receive time. Subclasses decide where handed-over values
// go (AddValues) and which value opens a frame (IsFrameStart).
//
// Not locked by itself: the owning driver holds its data lock around every
// call and every change of the wiring.
#pragma once

#include "Src/Drivers/XJDrv.h"

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
class XJDrv::SyncChannel {
public:
    explicit SyncChannel(int32 slavePlaces)
        : m_SlavePlaces(slavePlaces > 0 ? slavePlaces : 0), m_SlaveList(size_t(m_SlavePlaces), nullptr)
    {
    }

    virtual ~SyncChannel()
    {
        // Leave no pointer to this channel behind in the wiring.
        if (m_Master) {
            m_Master->RemoveSlave(this);
        }
        for (SyncChannel* slave : m_SlaveList) {
            if (slave && slave->m_Master == this) {
                slave->m_Master = nullptr;
            }
        }
        m_Valid = false;
    }

    SyncChannel(const SyncChannel&) = delete;
    SyncChannel& operator=(const SyncChannel&) = delete;

    // The subclass's output store; false = full (the values are not kept).
    virtual bool AddValues(const T* values, size_t count) = 0;
    virtual bool IsFrameStart(T value) = 0;
    virtual void Reset()
    {
        m_ReceiveTime = 0.0;
        m_SyncBuffer.clear();
        m_WaitForFrameStart = true;
    }

    // One value from the device.
    bool AddValue(T value, double time)
    {
        if (!m_Valid) {
            return false;
        }
        if (m_Independent || !IsSynchronised()) {
            m_ReceiveTime = time;
            return AddValues(&value, 1);
        }
        if (m_WaitForFrameStart) {
            if (!IsFrameStart(value)) {
                return true;
            }
            m_WaitForFrameStart = false;
        }
        m_SyncBuffer.push_back(value);
        if (!m_Master) {
            Resync(this);
        } else if (CompleteFrames() > 1) {
            DropOldestFrame(this);
        }
        SyncChannel* master = m_Master ? m_Master : this;
        if (master->CompleteFrames() < 1) {
            return true;
        }
        for (SyncChannel* slave : master->m_SlaveList) {
            if (IsActiveSlave(slave) && slave->CompleteFrames() < 1) {
                return true;
            }
        }
        return HandOver(master, time);
    }

    // Frame starts in the sync buffer minus one: the newest frame stays
    // open until the next frame start arrives.
    int32 CompleteFrames()
    {
        if (!m_Valid) {
            return 0;
        }
        int32 starts = 0;
        for (T v : m_SyncBuffer) {
            if (IsFrameStart(v)) {
                ++starts;
            }
        }
        return starts > 0 ? starts - 1 : 0;
    }

    // A master or at least one active slave.
    bool IsSynchronised() const
    {
        if (m_Master) {
            return true;
        }
        for (SyncChannel* slave : m_SlaveList) {
            if (IsActiveSlave(slave)) {
                return true;
            }
        }
        return false;
    }

    // Wiring: the slave sits at the place of its own channel number.
    bool SetMaster(SyncChannel* master, int32 place)
    {
        if (!m_Valid || !master || master == this || place < 0 || place >= master->m_SlavePlaces) {
            return false;
        }
        ClearMaster();
        master->m_SlaveList[size_t(place)] = this;
        m_Master = master;
        return true;
    }
    void ClearMaster()
    {
        if (m_Master) {
            m_Master->RemoveSlave(this);
        }
        m_Master = nullptr;
    }
    bool HasAnySlave() const
    {
        return std::any_of(m_SlaveList.begin(), m_SlaveList.end(), [](SyncChannel* s) { return s != nullptr; });
    }

    static bool IsActiveSlave(const SyncChannel* slave) { return slave && !slave->m_Independent; }

    // The first frame of the channel to its output, with the given time.
    static bool TakeFrame(SyncChannel* channel, double time)
    {
        size_t end = 0;
        if (!channel->FirstFrameEnd(end)) {
            return false;
        }
        if (!channel->m_Independent) {
            channel->m_LastFrame.assign(channel->m_SyncBuffer.begin(), channel->m_SyncBuffer.begin() + long(end));
        }
        channel->m_ReceiveTime = time;
        bool result = channel->AddValues(channel->m_SyncBuffer.data(), end);
        // Removed also when the output refused it.
        channel->m_SyncBuffer.erase(channel->m_SyncBuffer.begin(), channel->m_SyncBuffer.begin() + long(end));
        return result;
    }

    // One frame of the master and one of each active slave, in place order;
    // a refusal stops the remaining slaves.
    static bool HandOver(SyncChannel* master, double time)
    {
        bool result = master->m_Independent ? true : TakeFrame(master, time);
        for (SyncChannel* slave : master->m_SlaveList) {
            if (!result) {
                break;
            }
            if (IsActiveSlave(slave)) {
                result = TakeFrame(slave, time);
            }
        }
        return result;
    }

    // Keeps a slave at most one complete frame ahead of its master.
    static void DropOldestFrame(SyncChannel* channel)
    {
        size_t end = 0;
        if (!channel->FirstFrameEnd(end)) {
            return;
        }
        if (!channel->m_Independent) {
            channel->m_LastFrame.assign(channel->m_SyncBuffer.begin(), channel->m_SyncBuffer.begin() + long(end));
        }
        channel->m_SyncBuffer.erase(channel->m_SyncBuffer.begin(), channel->m_SyncBuffer.begin() + long(end));
    }

    // A master two frames ahead: a slave that missed a frame repeats its
    // last one; a slave that never had one makes the master drop its oldest.
    static void Resync(SyncChannel* master)
    {
        if (master->CompleteFrames() <= 1) {
            return;
        }
        for (SyncChannel* slave : master->m_SlaveList) {
            if (IsActiveSlave(slave) && slave->CompleteFrames() == 0 && slave->m_LastFrame.empty()) {
                DropOldestFrame(master);
                return;
            }
        }
        for (SyncChannel* slave : master->m_SlaveList) {
            if (IsActiveSlave(slave) && slave->CompleteFrames() == 0 && !slave->m_LastFrame.empty() &&
                slave->IsFrameStart(slave->m_LastFrame.front())) {
                slave->m_SyncBuffer.insert(slave->m_SyncBuffer.begin(), slave->m_LastFrame.begin(),
                                           slave->m_LastFrame.end());
                ++slave->m_RepeatedFrames;
            }
        }
    }

    double m_ReceiveTime = 0.0;
    int32 m_SlavePlaces;
    bool m_Independent = false;
    bool m_WaitForFrameStart = true;
    std::vector<SyncChannel*> m_SlaveList;
    SyncChannel* m_Master = nullptr;
    std::vector<T> m_SyncBuffer;
    std::vector<T> m_LastFrame;
    double m_Datarate = -1.0;
    bool m_Valid = true;
    // Frames Resync repeated on this channel; the driver reads and clears
    // the count, so that repeated values never pass unmarked.
    int32 m_RepeatedFrames = 0;

private:
    // End of the first complete frame (the next frame start from the second
    // value on); false when there is none.
    bool FirstFrameEnd(size_t& end)
    {
        if (!m_Valid) {
            return false;
        }
        for (size_t i = 1; i < m_SyncBuffer.size(); ++i) {
            if (IsFrameStart(m_SyncBuffer[i])) {
                end = i;
                return true;
            }
        }
        return false;
    }

    void RemoveSlave(SyncChannel* slave)
    {
        for (SyncChannel*& s : m_SlaveList) {
            if (s == slave) {
                s = nullptr;
            }
        }
    }
};
