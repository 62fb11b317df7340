// The instance handles of the driver API. A handle is its slot's index plus
// one; slots are never removed, so handles never shift, and a released
// handle is handed out again by the next creation. Records live until the
// registry goes, so a record found under a lock stays valid after it.
//
// Locks, in the order they are taken:
//   1. m_Lock, the registry lock (recursive): held only briefly, by lookups
//      to find a record and by creation, never while waiting for an
//      instance lock or over a sensor's close. A close or release takes the
//      instance lock alone, so that a sensor that is slow to close (a
//      connect to end, a thread to join) holds up no other instance.
//   2. The instance locks (SENSOR::lock, recursive), a parent's before its
//      children's.
//   3. m_SlotLock: the slot array and the records' sensor and parent
//      fields, held briefly and never while another lock is taken.
// A thread that holds an instance lock never takes m_Lock. The children a
// command answers and those of a closing or released instance are
// therefore registered and released through m_SlotLock and the children's
// own locks: a command can never wait on a close or a lookup that waits
// for that command's instance.
#pragma once

#include "Api/SensorRecord.h"
#include "Base/XJErrorCodes.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <mutex>
#include <vector>

class ZKSensor;

class InstanceRegistry {
public:
    InstanceRegistry() = default;
    // Clears virtual records, closes and deletes the sensors of real ones,
    // last slot first; takes no instance lock.
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // The registry of the loaded library, created on first use.
    static InstanceRegistry& Instance();

    // Registers the object in the first free slot (a new record, a free
    // record, or one appended); parentHandle 0 makes it a real instance
    // whose object the registry owns. Returns the handle.
    int32 AddSensor(ZKSensor* sensor, int32 parentHandle);

    // The record of a live instance with its lock held, or null (also for a
    // handle below 1, at once and without any lock).
    SENSOR* LockInstance(int32 handle);

    // With the instance's record, after a command (its lock held): registers
    // the object of a CA_AddSensorPtr answer as a virtual child (answering
    // SA_InstanceHandle) and releases the instances of a CA_RemoveSensorPtr
    // answer, whose object its owner has already deleted. Without a record
    // (the instance lock held, before its sensor closes): releases every
    // virtual child of the handle.
    void UpdateChildInstances(int32 handle, SENSOR* record);

    // ReleaseSensorInstance: children released, a real sensor closed, its
    // logging switched off, the container emptied, a real sensor deleted,
    // the slot freed. 0, the close or logging error, or
    // ERR_INSTANCE_NOT_EXIST.
    ERR_CODE ReleaseInstance(int32 handle);

    // Frees the slot under m_Lock (the teardown): a virtual record's object
    // is only forgotten, a real one's closed and deleted. With deleteRecord
    // the record goes too and the slot is left empty.
    void ReleaseSlot(int32 handle, bool deleteRecord);

    XJCriticalSection& Lock() { return m_Lock; }
    int32 SlotCount() const;

private:
    int32 AddSlot(ZKSensor* sensor, int32 parentHandle);
    SENSOR* RecordAt(int32 handle) const;
    // Clears the record's sensor (and the container), first releasing the
    // record's own children; the caller holds the record's lock.
    void DropInstance(int32 handle, SENSOR* record, int depth);
    void DropChildrenOf(int32 handle, int depth);
    // ReleaseInstance with the record's lock held.
    ERR_CODE ReleaseLocked(int32 handle, SENSOR* record);

    XJCriticalSection m_Lock;
    mutable std::mutex m_SlotLock;
    std::vector<SENSOR*> m_Slots;
};

namespace NivoraApi {

// Holds an instance lock from LockInstance to the end of the scope.
class InstanceGuard {
public:
    explicit InstanceGuard(SENSOR* record) : m_Record(record) {}
    ~InstanceGuard()
    {
        if (m_Record)
            m_Record->lock.Leave();
    }
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

private:
    SENSOR* m_Record;
};

}  // namespace NivoraApi
