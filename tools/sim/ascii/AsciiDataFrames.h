// The measurement data of the ASCII-command sensors as the device sends
// them: 3-byte groups and the variable format on a serial link, Ethernet
// packets (header kinds 2, 3 and 0) on the data port, and the video packet
// between 3-byte frames. Used by the prompt dialect's stream and by tests
// that hand-craft packets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NivoraSim {

// One 18-bit value as a 3-byte group; the first value of a frame has the
// marker 10 in its third byte, the others 11.
void Append3ByteValue(std::string& out, uint32_t value, bool first);
// One value in the variable format: bytes 7-bit groups, least significant
// first, bit 7 set on all but the last.
void AppendVariableValue(std::string& out, uint32_t value, int bytes);
// A whole Ethernet packet: header of kind (2 "SAEM", 3 "3AEM", 0 "DATA")
// with counter and frames, then the values (frames x valuesPerFrame,
// int32 little-endian). outWords: the header's output words (kinds 2, 3).
std::string EthernetPacket(int kind, uint32_t counter, const std::vector<int32_t>& values, int valuesPerFrame,
                           const std::vector<uint32_t>& outWords = {});
// A "3DIV" video packet (header kind 3): the output words, one frame of
// the video bytes as given (frame length = their count).
// The same with a header of kind 2 ("EDIV", two output words).
std::string EthernetVideoPacket2(uint32_t counter, const std::vector<uint32_t>& outWords, const std::string& video);
std::string EthernetVideoPacket3(uint32_t counter, const std::vector<uint32_t>& outWords, const std::string& video);
// A "DATA" packet (header kind 0) whose frames are the values (int32
// little-endian) after the video bytes; with video the packet holds one frame.
std::string EthernetDataPacket(uint32_t counter, const std::vector<int32_t>& values, int valuesPerFrame,
                               const std::string& video);
// The same packet appended to out.
void AppendEthernetDataPacket(std::string& out, uint32_t counter, const std::vector<int32_t>& values,
                              int valuesPerFrame, const std::string& video);
// A variable-format video block: every pixel value (14 bits) as two 7-bit
// groups, then the flags byte 0x12 that ends the block.
std::string VariableVideoBlock(const std::vector<uint16_t>& pixels);
// One measurement of a signal-processing controller HMQ8662 frame.
struct HMQ8662Measurement {
    uint16_t error;
    uint16_t state;
    int32_t value;
};
// One HMQ8662 frame: 4 unused bytes, the time stamp in µs (stamp < 0: none),
// then error word, state word and value (nm) of every measurement.
std::string HMQ8662Frame(int64_t stamp, const std::vector<HMQ8662Measurement>& measurements);
// The same frame appended to out, for a stream's inner loop.
void AppendHMQ8662Frame(std::string& out, int64_t stamp, const std::vector<HMQ8662Measurement>& measurements);
// An HMQ8662 packet: the magic (0xCDCDCDCD unless a test breaks it), 12
// unused bytes, frame length, frame count and the counter of the first
// frame (little-endian), then the frame bytes as given.
std::string HMQ8662Packet(uint16_t frameLen, uint16_t frames, uint32_t counter, const std::string& frameBytes,
                          uint32_t magic = 0xCDCDCDCDu);
// A serial video packet: FF FF 00 FF FF 00 00 00, the length, the bytes, FE FE 00 00.
std::string SerialVideoPacket(const std::string& pixels);

}  // namespace NivoraSim
