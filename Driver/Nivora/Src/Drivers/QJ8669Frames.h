// The kernel-driver protocol of the QJ8669 PCI card and its register rules,
// as pure functions: register records, command words, FIFO words, the value
// form handed to the sensor side, and the conversion and baud-rate bits that
// a channel's sensor type and desired rate call for.
#pragma once

#include "Src/Drivers/CardDevice.h"

#include "Platform/XJTypes.h"

#include <cstddef>

namespace QJ8669 {

// {5992E3E5-1655-427D-A04D-4416801EA4C8}
constexpr GUID kDeviceClass = {0x5992E3E5, 0x1655, 0x427D, {0xA0, 0x4D, 0x44, 0x16, 0x80, 0x1E, 0xA4, 0xC8}};
constexpr const char* kDevicePrefix = "qj8669-";

constexpr uint32 kIoctlWriteRegister = CardControlCode(0x8000, 0x800);
constexpr uint32 kIoctlReadRegister = CardControlCode(0x8000, 0x801);
constexpr uint32 kIoctlWriteCommand = CardControlCode(0x8000, 0x803);

constexpr uint32 kRegControl = 4;
constexpr uint32 kRegConfig = 8;
constexpr uint32 kRegChannelSetup = 12;
constexpr uint32 kRegEncoderSetup = 16;
constexpr uint32 kRegLoadLatch = 20;

// Register 4, written: command strobes.
constexpr uint32 kSystemReset = 0x100;
constexpr uint32 kClearCounter = 0x200;
constexpr uint32 kLoadCounter = 0x400;
constexpr uint32 kLatchCounter = 0x800;
constexpr uint32 kUnlockTraceC = 0x1000;
// Register 4, read: status bits.
constexpr int kBitGate = 6;
constexpr int kBitReference = 7;
constexpr int kBitRefMark1 = 11;
constexpr int kBitRefMark2 = 12;
// Register 8.
constexpr uint32 kConfigNoGate12 = 1u << 12;
constexpr uint32 kConfigNoGate34 = 1u << 13;
constexpr uint32 kConfigSensorReset12 = 1u << 14;
constexpr uint32 kConfigSensorReset34 = 1u << 15;

constexpr size_t kRegisterRecordSize = 12;
constexpr uint32 kRegisterWidth = 4;
// One ReadFile takes at most this many FIFO words.
constexpr size_t kFifoReadWords = 4096;
// Command bytes per write-command call.
constexpr size_t kCommandPieceBytes = 4096;

struct RegisterRecord {
    uint32 offset;
    uint32 width;
    uint32 value;
};

void EncodeRegisterRecord(const RegisterRecord& record, uint8 out[kRegisterRecordSize]);
RegisterRecord DecodeRegisterRecord(const uint8 in[kRegisterRecordSize]);

// One word per command byte: (channel & 3) << 16 | byte.
inline uint32 CommandWord(int channel, uint8 byte)
{
    return (uint32(channel) & 3u) << 16 | byte;
}

// FIFO words: payload in bits 0-15, channel in bits 16-17.
inline int FifoChannel(uint32 word)
{
    return int((word >> 16) & 3u);
}
inline uint16 FifoPayload(uint32 word)
{
    return uint16(word & 0xFFFFu);
}
// The little-endian uint32 the sensor-side decoder takes for one value:
// payload and channel under a fixed mark.
inline uint32 SensorValueWord(uint32 value)
{
    return 0xA5580000u | (value & 0x3FFFFu);
}

// Register 4 bits 13-14.
inline int FpgaVersionFromControl(uint32 control)
{
    return int((control >> 13) & 3u);
}

// Conversion bits C (register 8), R and A (register 12) of one channel;
// false when the sensor type leaves them as read.
struct ConversionBits {
    bool c;
    bool r;
    bool a;
};
bool ConversionFor(int sensorType, bool commandMode, ConversionBits& out);

// Baud bits F (register 8) and S (register 12); false for a rate the card
// has no setting for (the bits stay as read).
bool BaudBitsFor(int desiredRate, bool& f, bool& s);

// The rate the card really runs a channel at for its sensor type.
int RealBaudrate(int sensorType, int desiredRate, int fpgaVersion);

// Registers 8 and 12 with the conversion and baud bits of channel ch
// (0-3) replaced where the rules call for it.
void ApplyConversionBits(uint32& reg8, uint32& reg12, int ch, int sensorType, bool commandMode);
void ApplyBaudBits(uint32& reg8, uint32& reg12, int ch, int desiredRate);

struct EncoderSettings {
    int cntMode;  // 0-3
    bool switchAB;
    bool invertAB;
    bool encoderInFifo;
    int counterLatchSrc;  // 0-7
    int cntLoadOnRef;     // 0-3
};
// Register 16 with bits 4-13 replaced by the settings; the rest as read.
uint32 EncoderSetupRegister(uint32 read, const EncoderSettings& settings);

}  // namespace QJ8669
