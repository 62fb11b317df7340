// The sensor type codes as data: the class each code selects, the type name
// it answers, the texts a device of that class reports to the finder, the
// interface kinds the class accepts, its default answer time-out and the
// serial settings it accepts. Also the name table that turns a
// free text (type name, model, brand name with model number) into a code.
#pragma once

#include "Platform/XJTypes.h"
#include "Src/Core/SensorTypes.h"

// The accepted values of one serial setting, the default first.
struct SensorSerialList {
    const int32* values;
    int32 count;
};

// The settings of a serial line beside its baud rates.
struct SensorSerialLine {
    SensorSerialList byteSizes;
    SensorSerialList parities;
    SensorSerialList stopbits;
    SensorSerialList addresses;
};

struct SensorTypeInfo {
    int32 code;
    const char* className;
    const char* typeName;
    const char* baseClassName;
    // Identification lines separated by "\r\n"; a line beginning with '!'
    // excludes. Null: the class identifies itself by its type name.
    const char* browserNames;
    // Bit n set: "IP_Interface" index n is accepted.
    uint32 interfaces;
    // What a command waits for its answer when the caller names no time (ms).
    double answerTimeout;
    // Empty baud rates and a null line: the class lists no serial settings.
    SensorSerialList baudrates;
    const SensorSerialLine* line;
};

// The row of an assigned code; null for 0, 11, negative codes and codes
// above NUMBER_OF_SENSORS.
const SensorTypeInfo* FindSensorTypeInfo(int32 code);

// The type name of an assigned code, null otherwise.
const char* SensorTypeNameOf(int32 code);

// The identification texts of a row (its type name when it has none of its own).
const char* SensorBrowserNamesOf(const SensorTypeInfo& info);

// Whether the class of code accepts interface index interfaceIndex (1..12).
bool SensorTypeSupportsInterface(int32 code, int32 interfaceIndex);

struct SensorNameEntry {
    // One or more words separated by single blanks.
    const char* text;
    int32 code;
};

// The name table in lookup order.
const SensorNameEntry* SensorNameTable(int& count);

// Whether every word of entryText occurs in text, letters compared without
// regard to case (substring search, not whole words).
bool SensorNameEntryMatches(const char* entryText, const char* text);

// The code of the first name-table entry that matches text; 0 when none
// does (also for an empty or null text).
int32 SensorTypeCodeFromName(const char* text);
