// Word protocol of the USB interface adapter QJ8669/USB: every 16-bit word
// on the FTDI byte stream (little-endian: tag byte first, then the payload)
// carries one payload byte and a tag that says where the byte belongs.
// Pure functions: building the messages to the adapter, sorting received
// words, checking register answers, and the adapter's baud-rate and timer
// arithmetic.
#pragma once

#include "Platform/XJTypes.h"

#include <cstddef>
#include <vector>

namespace QJ8669_USBFrames {

// Tag bits 7..6.
constexpr uint8 kKindData = 0;
constexpr uint8 kKindRegister = 1;

// Tag bits 5..3 of register words.
constexpr uint8 kRegTypeWrite = 0;
constexpr uint8 kRegTypeRead = 1;    // read request, and the read answer
constexpr uint8 kRegTypeUpdate = 2;  // masked update
constexpr uint8 kRegTypeStatus = 3;  // status notification (always register 26)

// Channels of the data words: 0..3 sensor channels, 4 the adapter's own data
// channel. Received register words go to the register channel.
constexpr int kSensorChannels = 4;
constexpr int kAdapterDataChannel = 4;
constexpr int kRegisterChannel = 5;
constexpr int kUnassignable = -1;

// Register addresses are even byte addresses 0..34.
constexpr uint16 kRegisterCount = 18;
constexpr uint16 kRegisterAddressEnd = 36;

// Sensor commands travel in pieces of at most this many bytes.
constexpr size_t kMaxCommandPiece = 255;

inline uint8 MakeTag(uint8 kind, uint8 channelOrType, uint8 index)
{
    return uint8(((kind & 3u) << 6) | ((channelOrType & 7u) << 3) | (index & 7u));
}
inline uint16 MakeWord(uint8 payload, uint8 tag)
{
    return uint16((uint16(payload) << 8) | tag);
}
inline uint8 Payload(uint16 word)
{
    return uint8(word >> 8);
}
inline uint8 Kind(uint16 word)
{
    return uint8((word >> 6) & 3u);
}
inline uint8 ChannelOrType(uint16 word)
{
    return uint8((word >> 3) & 7u);
}
inline uint8 Index(uint16 word)
{
    return uint8(word & 7u);
}
// Position 0 opens a frame.
inline bool IsFrameStart(uint16 word)
{
    return Index(word) == 0;
}
inline bool IsValidRegisterAddress(uint32 address)
{
    return address % 2 == 0 && address < kRegisterAddressEnd;
}

// Messages to the adapter, appended to out as stream bytes.
void AppendWriteRegister(std::vector<uint8>& out, uint16 address, uint16 value);                // 8 bytes
void AppendReadRequest(std::vector<uint8>& out, uint16 address);                                // 4 bytes
void AppendUpdateRegister(std::vector<uint8>& out, uint16 address, uint16 value, uint16 mask);  // 12 bytes
// One piece of a sensor command: byte i becomes a data word of the channel
// with position min(i, 7).
void AppendSensorCommand(std::vector<uint8>& out, int channel, const uint8* data, size_t len);

// Where a received word goes: 0..4 a data channel, kRegisterChannel for read
// answers and status notifications, kUnassignable for anything else.
int ClassifyWord(uint16 word);

struct RegisterAnswer {
    uint8 type = 0;  // kRegTypeRead or kRegTypeStatus
    uint16 address = 0;
    uint16 value = 0;
};
// A group of four register-channel words: read answer or status
// notification, every word of that type with index 0..3, and an even address
// below 36. False for anything else.
bool DecodeRegisterGroup(const uint16 words[4], RegisterAnswer& answer);

// Result of sorting the bytes of one read into words.
struct WordParse {
    size_t words = 0;         // words handed to onWord
    bool realigned = false;   // an unassignable word moved the parse by one byte
    size_t realignIndex = 0;  // word index of that word
    bool carry = false;       // a byte is left over for the next read
    uint8 carryByte = 0;      // the byte after the last word consumed
};

// Sorts count bytes into words and hands each to
// onWord (size_t wordIndex, uint16 word, int target), target as ClassifyWord.
// On the first unassignable word the parse moves on by one byte instead of
// two (the stream was one byte off), so the rest is read one byte later.
// Later unassignable words are reported and skipped whole. A byte that
// completes no word is carried into the next read.
template <typename OnWord>
WordParse ParseWords(const uint8* bytes, size_t count, OnWord&& onWord)
{
    WordParse result;
    size_t pos = 0;
    size_t wordIndex = 0;
    while (pos + 1 < count) {
        const uint16 word = uint16(bytes[pos] | (uint16(bytes[pos + 1]) << 8));
        const int target = ClassifyWord(word);
        onWord(wordIndex, word, target);
        ++wordIndex;
        if (target == kUnassignable && !result.realigned) {
            result.realigned = true;
            result.realignIndex = wordIndex - 1;
            pos += 1;
        } else {
            pos += 2;
        }
    }
    result.words = wordIndex;
    if (pos < count) {
        result.carry = true;
        result.carryByte = bytes[pos];
    }
    return result;
}

// Baud rates of the sensor lines and the RS-422 output come from 48 MHz
// through a 16-bit divider (the register holds divider - 1).
constexpr uint32 kBaudClock = 48000000;
constexpr uint32 kMinBaudrate = 1200;
constexpr uint32 kMaxBaudrate = 80000000;
// Divider and the rate it gives, for baud in kMinBaudrate..kMaxBaudrate;
// false (nothing computed) outside.
bool ComputeBaudDivider(uint32 baud, uint32& divider, uint32& realBaud);
// The rate a register value (divider - 1) gives.
uint32 BaudFromRegister(uint16 value);

// The two timers run from 24 MHz: frequency = 24 MHz / (clock + 1) / 2^n,
// pulse ratio = pwm / (clock + 1).
constexpr double kTimerClock = 24000000.0;
struct TimerSetting {
    uint16 clock = 0;
    int exponent = 0;
    uint16 pwm = 0;
    double frequency = 0.0;  // what the adapter will produce
    double ratio = 0.0;
};
// Best clock and exponent for the wanted frequency (the smallest error, the
// smaller exponent on equal errors), and the pulse width for ratio. Frequency
// 0 stops the timer (pwm 1 keeps the output high when ratio is not 0) and
// leaves frequency and ratio as given. False for a negative or non-finite
// frequency or a non-finite ratio.
bool ComputeTimer(double frequency, double ratio, TimerSetting& setting);
double TimerFrequency(uint16 clock, int exponent);
double TimerRatio(uint16 pwm, uint16 clock);

}  // namespace QJ8669_USBFrames
