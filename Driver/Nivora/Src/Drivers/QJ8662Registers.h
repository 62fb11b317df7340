// The kernel-driver protocol of the QJ8662 PCI card and its calculations, as
// pure functions: control codes and their buffers, data words and command
// words, the clocks, baud-rate divisors, timer settings, the pacing of
// command bytes at low baud rates and the layout of register commands.
#pragma once

#include "Src/Drivers/CardDevice.h"

#include "Platform/XJTypes.h"

#include <cstddef>

namespace QJ8662 {

// {8451B751-6122-4B95-B45A-C66CA2FE5340}
constexpr GUID kDeviceClass = {0x8451B751, 0x6122, 0x4B95, {0xB4, 0x5A, 0xC6, 0x6C, 0xA2, 0xFE, 0x53, 0x40}};
constexpr const char* kDevicePrefix = "qj8662-";

constexpr uint32 kIoctlWriteRegister = CardControlCode(0x8000, 0x800);
constexpr uint32 kIoctlReadRegister = CardControlCode(0x8000, 0x801);
constexpr uint32 kIoctlDataAvail = CardControlCode(0x8000, 0x802);
constexpr uint32 kIoctlClearKernelBuffer = CardControlCode(0x8000, 0x803);
constexpr uint32 kIoctlGetTempSettings = CardControlCode(0x8000, 0x808);
constexpr uint32 kIoctlSetTempSettings = CardControlCode(0x8000, 0x809);

constexpr size_t kRegisterRecordSize = 12;
constexpr uint32 kRegisterWidth = 2;
constexpr size_t kDataAvailSize = 12;
constexpr size_t kTempSettingsSize = 3;

constexpr int kChannelCount = 12;
constexpr int kSensorChannelCount = 6;
constexpr int kChEncoder1 = 6;
constexpr int kChEncoder2 = 7;
constexpr int kChDigitalIn = 8;
constexpr int kChADC1 = 10;
constexpr int kChADC2 = 11;

// Register offsets.
constexpr int kRegCommand = 2;
constexpr int kRegChannelUse = 4;
constexpr int kRegDivisor0 = 8;  // + 2 * channel
constexpr int kRegEncoder1Config = 20;
constexpr int kRegEncoder2Config = 22;
constexpr int kRegEncoder1Low = 24;    // 24/26 encoder 1, 28/30 encoder 2
constexpr int kRegTimer1Divisor = 32;  // divisor / ratio count: 32/34, 36/38, 40/42
constexpr int kRegADC1 = 32;
constexpr int kRegADC2 = 34;
constexpr int kRegStatus = 36;
constexpr int kRegInputs = 38;
constexpr int kRegPrescaler = 44;
constexpr int kRegOutputValues = 46;
constexpr int kRegOutputSources = 48;
constexpr int kRegTriggerSources = 50;
constexpr int kRegADCLatch = 52;
constexpr int kRegParity = 54;
constexpr int kLastRegister = 54;

// Register 2 strobes.
constexpr uint16 kStrobeClearEncoder1 = 0x0001;
constexpr uint16 kStrobeLoadEncoder1 = 0x0002;
constexpr uint16 kStrobeLatchEncoder1 = 0x0004;
constexpr uint16 kStrobeRefEncoder1 = 0x0008;
constexpr uint16 kStrobeStartADC1 = 0x0100;
constexpr uint16 kStrobeClearFifo = 0x0400;

struct RegisterRecord {
    uint32 offset;
    uint32 width;
    uint32 value;
};
void EncodeRegisterRecord(const RegisterRecord& record, uint8 out[kRegisterRecordSize]);
RegisterRecord DecodeRegisterRecord(const uint8 in[kRegisterRecordSize]);

struct DataAvail {
    uint32 words;       // 16-bit words waiting
    uint32 lostBytes;   // lost by the kernel ring buffer
    bool fifoOverflow;  // the byte at offset 8
};
DataAvail DecodeDataAvail(const uint8 in[kDataAvailSize]);
void EncodeDataAvail(const DataAvail& avail, uint8 out[kDataAvailSize]);

struct TempSettings {
    bool interruptEnabled;
    int fifoTimerInterval;  // 0-255
    int registerReadWidth;  // 0-2
};
TempSettings DecodeTempSettings(const uint8 in[kTempSettingsSize]);
void EncodeTempSettings(const TempSettings& settings, uint8 out[kTempSettingsSize]);

// The channel 0-11 a data word belongs to, -1 for a synchronisation error.
int DataWordChannel(uint16 word);
// Bits 8-10 clear: the word may begin a frame.
inline bool IsFrameStartWord(uint16 word)
{
    return (word & 0x0700u) == 0;
}
// Channel select bits 8-13 and the byte.
inline uint16 CommandWord(int channel, uint8 byte)
{
    return uint16(((1u << channel) << 8) | byte);
}
// A data word of a sensor channel (type 0) with the byte; frameStart false
// sets bit 8.
inline uint16 SensorDataWord(int channel, uint8 byte, bool frameStart)
{
    return uint16((uint32(channel) & 7u) << 11 | (frameStart ? 0u : 0x100u) | byte);
}

// Register 36.
inline int FpgaVersionFromStatus(uint16 status)
{
    return (status >> 8) & 0x3F;
}
inline int HwRevisionFromStatus(uint16 status)
{
    return (status >> 14) & 3;
}

// Clock of the normal (factor 0) or the high (factor 1) baud-rate factor.
double QuartzFrequency(int factor, int hwRevision, int fpgaVersion);
bool SupportsHighBaudFactor(int hwRevision, int fpgaVersion);

struct BaudSetting {
    uint16 registerValue;  // divisor, bit 15 for the high factor
    bool highFactor;
    double realRate[2];   // with the normal and the high factor
    double deviation[2];  // percent
};
// forceFactor -1 chooses, 0 or 1 forces (when the high factor is supported).
BaudSetting CalcBaudSetting(double q0, double q1, int baudrate, int forceFactor, bool supportHigh);

struct TimerSetting {
    uint16 divisor;
    int prescaler;  // exponent 0-15
    uint16 ratioCount;
    double frequency;  // achieved
    double ratio;      // achieved
};
// clock is the timer clock (half the normal quartz frequency).
TimerSetting CalcTimerSetting(double clock, double frequency, double ratio);

// Pieces and pauses of a command when the caller set neither: at low baud
// rates the card's small send buffer must not overrun.
struct CommandPacing {
    int pieceSize;
    int pauseMs;
};
CommandPacing CalcCommandPacing(int baudrate, int bitsPerCharacter);

// The register commands: numbers, argument and answer layouts.
enum class CmdRequirement { None, DigitalIO, ADC, HwRevision1 };
enum class CmdChannel { None, Any, Encoder, ADC };
struct RegisterCommand {
    int number;
    const char* name;
    const char* logName;      // the name the log line shows
    const char* argNames;     // comma-separated, "" for none
    const char* answerNames;  // comma-separated, "" for none
    int argDoubles;           // trailing arguments that are doubles
    int answerDoubles;        // answers that are doubles (all, when not 0)
    CmdRequirement requirement;
    CmdChannel channel;  // the kind of the first argument when it is a channel
};
const RegisterCommand* FindRegisterCommand(int number);
int RegisterCommandCount();
const RegisterCommand& RegisterCommandAt(int index);
int CountNames(const char* names);
// Bytes the command buffer needs: number, arguments and room for the answers.
int RegisterCommandBytes(const RegisterCommand& command);

}  // namespace QJ8662
