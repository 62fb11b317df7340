#include "Src/Core/CommandTableIndex.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

typedef std::pair<const SensorCmdEntry*, int32> TableKey;

struct Registry {
    std::mutex lock;
    std::map<TableKey, std::unique_ptr<const CommandTableIndex>> indexes;
};

}  // namespace

const CommandTableIndex& CommandTableIndex::Of(const SensorCmdEntry* table, int32 size)
{
    // The last table this thread looked at answers without the lock.
    thread_local TableKey lastKey{nullptr, -1};
    thread_local const CommandTableIndex* last = nullptr;
    const TableKey key(table, size);
    if (last && lastKey == key) {
        return *last;
    }
    // Never destroyed: a sensor may look a command up while statics go.
    static Registry* registry = new Registry;
    std::lock_guard<std::mutex> hold(registry->lock);
    std::unique_ptr<const CommandTableIndex>& index = registry->indexes[key];
    if (!index) {
        index.reset(new CommandTableIndex(table, size));
    }
    lastKey = key;
    last = index.get();
    return *last;
}

CommandTableIndex::CommandTableIndex(const SensorCmdEntry* table, int32 size) : m_Table(table)
{
    for (int32 i = 0; table && i < size; ++i) {
        const SensorCmdEntry& row = table[i];
        if (row.name) {
            m_ByName[std::string_view(row.name)].push_back(i);
        }
        m_ByIndex.emplace(row.index, i);
        m_ByPair[row.pairNumber].push_back(i);
    }
}

bool CommandTableIndex::Lists(const SensorCmdEntry& row, int32 type)
{
    for (int k = 0; k < SensorCmdEntry::kTypesScanned; ++k) {
        if (row.sensorTypes[k] == type) {
            return true;
        }
    }
    return false;
}

const SensorCmdEntry* CommandTableIndex::Find(const char* name, int32 type) const
{
    if (!name) {
        return nullptr;
    }
    const auto rows = m_ByName.find(std::string_view(name));
    return rows == m_ByName.end() ? nullptr : FirstListing(rows->second, type);
}

const SensorCmdEntry* CommandTableIndex::FindIndex(SCmd_t index) const
{
    const auto row = m_ByIndex.find(index);
    return row == m_ByIndex.end() ? nullptr : &m_Table[row->second];
}

const SensorCmdEntry* CommandTableIndex::FindPair(int32 pairNumber, int32 type) const
{
    const auto rows = m_ByPair.find(pairNumber);
    return rows == m_ByPair.end() ? nullptr : FirstListing(rows->second, type);
}

const SensorCmdEntry* CommandTableIndex::FirstListing(const std::vector<int32>& rows, int32 type) const
{
    for (const int32 i : rows) {
        if (Lists(m_Table[i], type)) {
            return &m_Table[i];
        }
    }
    return nullptr;
}
