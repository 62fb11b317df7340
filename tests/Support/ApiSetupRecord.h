// Setup records through the library's exports, for the tests of a
// controller on its simulator as an outside program uses it: the record
// "Get_Setup" writes, "Set_Setup" of a record, and the round trip of a
// record saved before a list of changes.
#pragma once

#include "Support/AsciiControllerOnSim.h"
#include "Support/SetupRecordText.h"

#include <cstdint>
#include <string>
#include <vector>

// The record "Get_Setup" writes now, and that it had nothing to leave out.
std::string ApiCompleteSetupRecord(AsciiControllerOnSim& s);
// "Set_Setup" of the record; the command's result.
int32_t ApiLoadSetupRecord(AsciiControllerOnSim& s, const std::string& record);
// Each change (a command's parameter text) is a line of the record only
// after it was sent, and loading the record saved before the changes
// brings each of them back.
void ExpectApiSetupRecordHoldsChanges(AsciiControllerOnSim& s, const std::vector<const char*>& changes);
