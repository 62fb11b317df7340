// The rows of a class's command table by name, by command index and by pair
// number, built once per table: the look-ups of the command cycle and of the
// setup records scanned the table row by row (the ASCII command set's has
// over a thousand rows), several times for every command. The results are
// the scans' own: the first row in table order that matches, names compared
// exactly (letter case included).
//
// Threads: an index is built under a lock on first use of its table and
// never changes after; the tables are static and live as long as the
// process, so are their indexes.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <string_view>
#include <unordered_map>
#include <vector>

class CommandTableIndex {
public:
    // The index of table (size rows); the same object for every caller.
    static const CommandTableIndex& Of(const SensorCmdEntry* table, int32 size);

    // The first row named name whose type codes hold type; null when none.
    const SensorCmdEntry* Find(const char* name, int32 type) const;
    // The first row of that command index; null when none.
    const SensorCmdEntry* FindIndex(SCmd_t index) const;
    // The first row of that pair number whose type codes hold type; null when none.
    const SensorCmdEntry* FindPair(int32 pairNumber, int32 type) const;

private:
    CommandTableIndex(const SensorCmdEntry* table, int32 size);
    static bool Lists(const SensorCmdEntry& row, int32 type);
    // The first of rows that lists type, or null.
    const SensorCmdEntry* FirstListing(const std::vector<int32>& rows, int32 type) const;

    const SensorCmdEntry* m_Table;
    // Row numbers in table order.
    std::unordered_map<std::string_view, std::vector<int32>> m_ByName;
    std::unordered_map<SCmd_t, int32> m_ByIndex;
    std::unordered_map<int32, std::vector<int32>> m_ByPair;
};
