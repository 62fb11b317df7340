// The answer table of the LPA class: each row stands for the command of its
// code, on the transport the code belongs to.
#include "Src/Sensors/OwnProtocol/LPA/LPACommandTable.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The command-table record of code on the transport the code belongs to.
const SensorCmdEntry* CommandOf(SCmd_t code)
{
    const uint32 variant = code >= SensorLPA::cSerialOffset ? SensorLPA::kSerialVariant : SensorLPA::kHttpVariant;
    const int32 type = int32(variant | uint32(SensorLPA::kTypeCode));
    for (int32 i = 0; i < kLPACommandTableSize; ++i) {
        const SensorCmdEntry& entry = kLPACommandTable[i];
        if (entry.index != code) {
            continue;
        }
        for (int32 slot : entry.sensorTypes) {
            if (slot == type) {
                return &entry;
            }
        }
    }
    return nullptr;
}

TEST(SensorLPAAnswerTable, EveryRowNamesTheCommandOfItsCodeOnce)
{
    ASSERT_GT(kLpaAnswerRowCount, 0u);
    std::set<SCmd_t> seen;
    for (size_t i = 0; i < kLpaAnswerRowCount; ++i) {
        const LpaAnswerRow& row = kLpaAnswerRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(seen.insert(row.code).second) << "code " << row.code << " has two rows";
        ASSERT_NE(row.interpret, nullptr);
        const SensorCmdEntry* command = CommandOf(row.code);
        ASSERT_NE(command, nullptr) << "no command of code " << row.code;
        EXPECT_STREQ(command->name, row.name) << "code " << row.code;
        EXPECT_EQ(FindLpaAnswerRow(row.code), &row);
    }
}

}  // namespace
