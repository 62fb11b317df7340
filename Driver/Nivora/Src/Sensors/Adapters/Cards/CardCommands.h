// The command sets of the interface-card device objects as data, and the two
// encodings their hardware interfaces take:
//
// - the binary block of the USB adapter QJ8669 and the PCI card QJ8662: the
//   command index as a 32-bit little-endian integer, then one word per sent
//   value (int32 little endian, or a 64-bit IEEE double written little
//   endian) and one zero word per value the card is to return. The card
//   returns the block in the same layout with the placeholders filled in.
// - the text of the PCI card QJ8669: the index in decimal, and for
//   commands with an argument one space and the argument.
//
// Everything here is a pure function of a row, a parameter container and
// bytes; the device objects add the parts that need a sensor.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJString.h"
#include "Src/Core/ZKSensor.h"

#include <cstddef>
#include <vector>

namespace CardCommands {

// What a word of the block is.
enum class Word : uint8 {
    None = 0,      // unused field slot
    Int,           // sent int32, read with the field's range
    Double,        // sent double, read with the field's range
    IntAnswer,     // int32 placeholder; its returned value becomes the field's SA_ parameter
    DoubleAnswer,  // double placeholder
};

// One parameter, or a numbered group of parameters, of a command row. A
// group's name holds one "%d" filled with first, first + 1, ...
struct Field {
    Word word = Word::None;
    const char* name = nullptr;
    double low = 0.0;
    double high = 0.0;
    int count = 1;
    int first = 0;
};

constexpr int kMaxFields = 8;

struct Row {
    SCmd_t index;
    const char* command;
    Field fields[kMaxFields];
};

// One word of a row's block (the groups expanded).
struct Slot {
    Word word;
    XJStringA name;
    double low;
    double high;
};

// Index of the two commands the sensor core answers without the card.
constexpr SCmd_t kGetDrvSetting = 254;
constexpr SCmd_t kUseDefaults = 255;

// The three command tables.
extern const Row kUSBAdapterQJ8669Rows[];
extern const size_t kUSBAdapterQJ8669RowCount;
extern const Row kPCICardQJ8662Rows[];
extern const size_t kPCICardQJ8662RowCount;
extern const Row kPCICardQJ8669Rows[];
extern const size_t kPCICardQJ8669RowCount;

const Row* FindRow(const Row* rows, size_t count, SCmd_t index);
// The words of the block after the command index, in order.
std::vector<Slot> Slots(const Row& row);
// Bytes of the whole block, command index included.
int BlockBytes(const Row& row);
// The sensor core's command table for the rows, each row for one type code.
std::vector<SensorCmdEntry> CommandEntries(const Row* rows, size_t count, int32 typeCode);

// The block of a command. Every sent value is read as a required int32 or
// double with its row's range; a missing or out-of-range value is reported
// into err (the container's texts) and the building goes on with the value
// clamped into the range. Returns the first error of the call, or 0.
ERR_CODE BuildBlock(const Row& row, ParamExchange& params, ErrorMsg& err, XJBinaryBuffer& block);

// Sets, replacing, the SA_ parameters of the answer words of a returned
// block. A block shorter than the row's layout sets nothing and fails with
// -17 (ERR_SENSOR_ANSWER_TOO_SHORT) at location; nothing past the block is
// read.
ERR_CODE ReadBlock(const Row& row, const XJBinaryBuffer& block, ParamExchange& params, ErrorMsg& err,
                   const char* location);

// Words of a block by position after the command index (0 = the first word
// of the parameter block); false when the block does not reach them.
bool BlockInt(const Row& row, const XJBinaryBuffer& block, int slot, int32& value);

// Little-endian words.
void AppendInt32LE(XJBinaryBuffer& out, int32 value);
void AppendDoubleLE(XJBinaryBuffer& out, double value);
uint32 ReadUInt32LE(const uint8* bytes);
double ReadDoubleLE(const uint8* bytes);

// The text of a QJ8669 card command: "%d" of the index, then " " and the
// argument; the six commands that return a value take 15 spaces.
ERR_CODE BuildQJ8669Text(const Row& row, ParamExchange& params, ErrorMsg& err, XJStringA& text);
// The answer name of the QJ8669 card for an answer index, or null.
const char* QJ8669AnswerName(int32 index);
// The first line of an answer split at its first space into index and
// value, both trimmed decimal integers; false when the index part is empty
// or either part is no number.
bool ParseQJ8669Answer(const char* text, int32& index, int32& value);

// Volts of a 16-bit ADC value for a range code: 0 is 0 to 5 V, 1 is 0 to
// 10 V, 2 is -5 to 5 V, 3 is -10 to 10 V; any other code leaves the value.
double ADCToVolts(int32 rangeCode, int32 raw);

}  // namespace CardCommands
