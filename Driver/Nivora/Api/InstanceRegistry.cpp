#include "Api/InstanceRegistry.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"

#include <cstring>
#include <vector>

namespace {

// Deeper nesting of children than any group or box builds.
constexpr int kMaxChildDepth = 16;

const char* const kReleaseLocation = "ReleaseSensorInstance";

}  // namespace

InstanceRegistry& InstanceRegistry::Instance()
{
    // Built on first use: after the library's load-time objects, so that it
    // goes before them and its sensors can still use them while closing.
    static InstanceRegistry registry;
    return registry;
}

InstanceRegistry::~InstanceRegistry()
{
    XJAutoLock registryLock(m_Lock);
    for (int32 i = int32(m_Slots.size()); i >= 1; --i)
        ReleaseSlot(i, true);
    m_Slots.clear();
}

int32 InstanceRegistry::AddSensor(ZKSensor* sensor, int32 parentHandle)
{
    XJAutoLock registryLock(m_Lock);
    return AddSlot(sensor, parentHandle);
}

int32 InstanceRegistry::AddSlot(ZKSensor* sensor, int32 parentHandle)
{
    std::lock_guard<std::mutex> slots(m_SlotLock);
    const size_t count = m_Slots.size();
    for (size_t i = 0; i < count; ++i) {
        SENSOR* record = m_Slots[i];
        if (!record) {
            m_Slots[i] = new SENSOR(sensor, parentHandle);
            return int32(i + 1);
        }
        if (!record->sensor.load()) {
            // The container was emptied when the slot was released.
            record->parentHandle.store(parentHandle);
            record->sensor.store(sensor);
            return int32(i + 1);
        }
    }
    m_Slots.reserve(count + 1);
    m_Slots.push_back(new SENSOR(sensor, parentHandle));
    return int32(count + 1);
}

SENSOR* InstanceRegistry::RecordAt(int32 handle) const
{
    std::lock_guard<std::mutex> slots(m_SlotLock);
    if (handle < 1 || size_t(handle) > m_Slots.size())
        return nullptr;
    return m_Slots[size_t(handle) - 1];
}

int32 InstanceRegistry::SlotCount() const
{
    std::lock_guard<std::mutex> slots(m_SlotLock);
    return int32(m_Slots.size());
}

SENSOR* InstanceRegistry::LockInstance(int32 handle)
{
    if (handle < 1)
        return nullptr;
    SENSOR* record = nullptr;
    {
        // Briefly: the wait for a busy (or closing) instance below must not
        // hold up lookups of other instances.
        XJAutoLock registryLock(m_Lock);
        record = RecordAt(handle);
    }
    if (!record)
        return nullptr;
    // Records outlive their slots' instances: re-checked under the lock.
    record->lock.Enter();
    if (!record->sensor.load()) {
        record->lock.Leave();
        return nullptr;
    }
    return record;
}

void InstanceRegistry::UpdateChildInstances(int32 handle, SENSOR* record)
{
    if (!record) {
        // Close or release of a real instance, its lock held: each child's
        // lock after it, and no m_Lock.
        for (int32 child = 1; child <= SlotCount(); ++child) {
            SENSOR* r = RecordAt(child);
            if (!r || child == handle || !r->sensor.load() || r->parentHandle.load() != handle)
                continue;
            XJAutoLock instanceLock(r->lock);
            if (r->sensor.load() && r->parentHandle.load() == handle)
                ReleaseLocked(child, r);
        }
        return;
    }

    // After a command, with the instance lock held: no m_Lock from here on.
    ParamExchange& params = record->parameters;
    ErrorMsgNoError ignored;
    ptr_t added = 0;
    if (params.ExtractParameter("CA_AddSensorPtr", added, ignored, false) && added) {
        params.RemoveParameter("CA_AddSensorPtr", ParamExchange::PTR);
        const int32 child = AddSlot(reinterpret_cast<ZKSensor*>(added), handle);
        params.SetParameter("SA_InstanceHandle", int32_t(child), true);
    }
    // "CA_RemoveSensorPtr" and numbered ones ("CA_RemoveSensorPtr2"): a box
    // that closes both its hosted sensors names both.
    std::vector<ptr_t> removedObjects;
    for (int i = params.GetParameterCount() - 1; i >= 0; --i) {
        const ParamExchange::Entry& e = params.GetParameterAt(i);
        if (e.m_Type != ParamExchange::PTR || !e.GetPtr() ||
            std::strncmp(e.m_Name.c_str(), "CA_RemoveSensorPtr", 18) != 0)
            continue;
        removedObjects.push_back(e.GetPtr());
        params.RemoveParameterAt(i);
    }
    ZKSensor* owner = record->sensor.load();
    for (ptr_t removed : removedObjects) {
        // The owner keeps the object until told below: the pointer is only compared.
        ZKSensor* gone = reinterpret_cast<ZKSensor*>(removed);
        for (int32 other = 1; other <= SlotCount(); ++other) {
            SENSOR* r = RecordAt(other);
            if (!r || r->sensor.load() != gone)
                continue;
            // The parent's lock before the child's, as everywhere: once it
            // is held no call through that handle is under way.
            XJAutoLock instanceLock(r->lock);
            if (r->sensor.load() == gone)
                DropInstance(other, r, 0);
        }
        if (owner)
            owner->ReleaseRemovedSensor(gone);
    }
}

void InstanceRegistry::DropInstance(int32 handle, SENSOR* record, int depth)
{
    // Children of a virtual child belong to its object, which goes with it.
    DropChildrenOf(handle, depth + 1);
    record->parameters.RemoveAll();
    std::lock_guard<std::mutex> slots(m_SlotLock);
    record->sensor.store(nullptr);
}

void InstanceRegistry::DropChildrenOf(int32 handle, int depth)
{
    if (depth > kMaxChildDepth)
        return;
    for (int32 child = 1; child <= SlotCount(); ++child) {
        SENSOR* r = RecordAt(child);
        if (!r || child == handle || r->parentHandle.load() != handle || !r->sensor.load())
            continue;
        XJAutoLock instanceLock(r->lock);
        if (r->sensor.load() && r->parentHandle.load() == handle)
            DropInstance(child, r, depth);
    }
}

ERR_CODE InstanceRegistry::ReleaseInstance(int32 handle)
{
    // The sensor's close may take long: no m_Lock over it, so that lookups
    // of other instances go on. The instance lock keeps the calls through
    // this handle out until the slot is free.
    SENSOR* record = LockInstance(handle);
    if (!record)
        return ERR_INSTANCE_NOT_EXIST;
    NivoraApi::InstanceGuard instanceLock(record);
    return ReleaseLocked(handle, record);
}

ERR_CODE InstanceRegistry::ReleaseLocked(int32 handle, SENSOR* record)
{
    record->Log(1, XJLOG_TRACE, kReleaseLocation, "Enter, instanceHandle= %u", unsigned(handle));

    ERR_CODE result = ERR_NOERROR;
    ZKSensor* sensor = record->sensor.load();
    const bool real = !record->IsVirtual();
    if (real) {
        UpdateChildInstances(handle, nullptr);
        result = sensor->Close();
        ParamExchange loggingOff;
        loggingOff.SetParameter("IP_EnableLogging", int32_t(0), true);
        const ERR_CODE logging = sensor->EnableLogging(loggingOff);
        if (result == ERR_NOERROR)
            result = logging;
    } else {
        DropChildrenOf(handle, 1);
    }
    // Emptied first, so that a record taken over at once starts empty.
    record->parameters.RemoveAll();
    // Deleted while the slot is still taken: no new instance gets the
    // record (and waits for its lock) before the object has gone.
    if (real)
        CloseAndDeleteSensor(sensor);
    std::lock_guard<std::mutex> slots(m_SlotLock);
    record->sensor.store(nullptr);
    return result;
}

void InstanceRegistry::ReleaseSlot(int32 handle, bool deleteRecord)
{
    XJAutoLock registryLock(m_Lock);
    SENSOR* record = RecordAt(handle);
    if (!record)
        return;
    ZKSensor* sensor = nullptr;
    bool owned = false;
    {
        std::lock_guard<std::mutex> slots(m_SlotLock);
        sensor = record->sensor.exchange(nullptr);
        owned = record->parentHandle.load() == 0;
        if (deleteRecord)
            m_Slots[size_t(handle) - 1] = nullptr;
    }
    if (sensor && owned)
        CloseAndDeleteSensor(sensor);
    if (deleteRecord)
        delete record;
}
