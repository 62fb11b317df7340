// Byte images of a bus sensor's data blocks (fixed part and variable part,
// little endian), for block maps of the simulated sensor: what a sensor of
// the maker keeps, written out field by field from the block layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NivoraSim {
namespace ZKbusImages {

typedef std::vector<uint8_t> Bytes;

// 0x10: identification and the supported block indices.
struct Manage {
    uint8_t version = 1;
    uint8_t endian = 0;
    uint16_t software = 0x1361;
    int32_t article = 4711;
    int32_t option = 0;
    int32_t serial = 12345678;
    int32_t boardArticle = 815;
    std::string name = "ZKbus sim";
    uint8_t channels = 1;
    Bytes blocks;
};
Bytes ManageImage(const Manage& m);

// 0xF2 / 0xF3.
struct Bootloader {
    uint8_t version = 1;
    uint16_t software = 0x1041;
    int32_t article = 4711;
    int32_t option = 0;
    int32_t serial = 12345678;
    int32_t baudrate = 115200;
    Bytes blocks;
};
Bytes BootloaderImage(const Bootloader& b);

// 0x20-0x3F, one page.
struct Sensor {
    uint8_t version = 3;
    uint8_t page = 1;
    uint8_t pageMax = 1;
    uint8_t unit = 1;
    int32_t article = 2000;
    int32_t serial = 3000;
    float nominalRange = 10.0f;
    float nominalOffset = 0.0f;
    float realRange = 10.0f;
    float realOffset = 0.0f;
    std::string material = "steel";
    std::string name = "Channel";
    Bytes special;
};
Bytes SensorImage(const Sensor& s);

// 0x50.
struct ElecFix {
    uint8_t version = 4;
    uint16_t trigger = 0x003F;
    int32_t minRefresh = 100;
    int32_t hardDelay = 0;
    uint16_t filter = 0x003F;
    float maxResponseRead = 0.0f;
    float maxResponseWrite = 0.0f;
    float maxDownTime = 0.0f;
    float maxBusyTime = 0.0f;
};
Bytes ElecFixImage(const ElecFix& e);

// 0x60.
struct ElecLive {
    uint8_t version = 3;
    uint8_t valueConf = 0;
    uint16_t trigger = 0;
    int32_t baudrate = 115200;
    uint16_t filter = 0;
    uint32_t filterValue = 1;
    uint32_t refreshUs = 1000;
    uint16_t precision = 0;
};
Bytes ElecLiveImage(const ElecLive& e);

// 0xB0.
struct Function {
    uint8_t version = 3;
    uint8_t commands = 0;
    uint8_t actual = 0;
    uint8_t possibleCommands = 0x0F;
    uint8_t possibleFunctions = 0x03;
    uint16_t continuous = 0;
};
Bytes FunctionImage(const Function& f);

// 0x70-0x7F.
struct ValueEntry {
    uint8_t sensorBlock = 0x20;
    uint8_t format = 5;
    uint8_t page = 1;
    uint8_t factor = 0;
    int32_t min = 0;
    int32_t max = 0;
};
struct ValueConf {
    uint8_t version = 3;
    uint8_t stateBytes = 0;
    uint8_t counterType = 0;
    uint8_t countType = 0;
    uint8_t fill = 0;
    uint8_t valuesPerArray = 1;
    // Announced entry count; -1: the number of entries.
    int announced = -1;
    std::vector<ValueEntry> entries;
};
Bytes ValueConfImage(const ValueConf& v);

// 0xC0-0xC7, one page.
struct ConfEntry {
    std::string name;
    uint16_t id = 0;
    uint8_t unit = 16;
    uint8_t type = 0;
    uint8_t bytes = 1;
    uint8_t pad = 0;
    uint32_t minRaw = 0;
    uint32_t maxRaw = 0;
};
struct ConfDescr {
    uint8_t version = 2;
    uint8_t page = 1;
    uint8_t pageMax = 1;
    uint8_t paramPage = 1;
    uint8_t padBytes = 0;
    int announced = -1;
    std::vector<ConfEntry> entries;
};
Bytes ConfDescrImage(const ConfDescr& c);

// 0xC8-0xCF, one page: the fixed part, then data as given (pad bytes included).
struct ConfParam {
    uint8_t version = 2;
    uint8_t page = 1;
    uint8_t pageMax = 1;
    Bytes data;
};
Bytes ConfParamImage(const ConfParam& c);

// 0x15, 0x16, 0x13.
Bytes UserLevelImage(uint8_t level, const std::string& name, bool changeable);
Bytes PasswordImage();
Bytes DiagnosticImage(uint8_t page, uint8_t pageMax, const std::string& text);

// Little-endian helpers.
void Put16(Bytes& out, uint16_t v);
void Put32(Bytes& out, uint32_t v);
void PutFloat(Bytes& out, float v);
void PutText(Bytes& out, const std::string& text, size_t width);
uint32_t Float32Bits(float v);

// The block map text of the simulator for the blocks given (index, page, image).
struct MapBlock {
    uint8_t index;
    uint8_t page;
    Bytes bytes;
};
std::string MapText(const std::vector<MapBlock>& blocks);

// A measuring sensor: three channels (20h int32 with fixed-point factor 3,
// 21h int16 raw 0..1000 over range 10 from -5, 22h uint32), two state bytes,
// a one-byte counter, two frames per block; ElecFix version 4 (down time
// 2000 ms, busy time 100 ms), ElecLive 1000 Hz, FunctionBlock version 3
// with every command and function. Blocks in the order 10h 20h 21h 22h 50h
// 60h 70h B0h.
std::vector<MapBlock> MeasuringSensor();

}  // namespace ZKbusImages
}  // namespace NivoraSim

namespace NivoraSim {
namespace ZKbusImages {

// Inclination sensors: one channel, their configuration descriptions
// (C0h) and parameter values (C8h-CAh), block maps of sensors/OAL3564.txt
// and sensors/OAL3368.txt. The OAL3564 describes only its filter block; the
// program installs the rest. Its angle lies in block D7h at offset 48.
std::vector<MapBlock> OAL3564Sensor();
// The OAL3368 measures the signals its list (parameter 50560, offset 20 of
// C8h) selects: signal n has sensor block 1Fh + n and, in value
// configuration 70h, the entry OAL3368SignalEntry(n) (thousandths of the
// signal's unit, int32). It measures at 500 Hz.
std::vector<MapBlock> OAL3368Sensor();
ValueEntry OAL3368SignalEntry(int signal);

}  // namespace ZKbusImages
}  // namespace NivoraSim

namespace NivoraSim {
namespace ZKbusImages {

// Inductive controller GJP5xxx with a GUW-4D sensor: the sensor settings
// (32775-32782), the two adjustment points (32783-32788), the status and
// control word (32803) and the raw value (32804) described in two pages of
// block C0h, their values in block C8h page 1; map of sensors/GJP5xxx.txt.
std::vector<MapBlock> GJP5xxxSensor();

}  // namespace ZKbusImages
}  // namespace NivoraSim
