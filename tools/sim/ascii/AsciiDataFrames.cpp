#include "AsciiDataFrames.h"

namespace NivoraSim {

namespace {

// A word at a time: byte by byte, an unpaced stream's packets were the
// simulator's main cost and it, not the reader, set a run's pace.
void AppendU16(std::string& out, uint32_t v)
{
    const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    out.append(bytes, 2);
}

void AppendU32(std::string& out, uint32_t v)
{
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

}  // namespace

void Append3ByteValue(std::string& out, uint32_t value, bool first)
{
    const uint32_t v = value & 0x3FFFF;
    out += char(0x00 | (v & 0x3F));
    out += char(0x40 | ((v >> 6) & 0x3F));
    out += char((first ? 0x80 : 0xC0) | ((v >> 12) & 0x3F));
}

void AppendVariableValue(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        const uint8_t group = uint8_t((value >> (7 * i)) & 0x7F);
        out += char(i + 1 < bytes ? (group | 0x80) : group);
    }
}

std::string EthernetPacket(int kind, uint32_t counter, const std::vector<int32_t>& values, int valuesPerFrame,
                           const std::vector<uint32_t>& outWords)
{
    const uint32_t frames = valuesPerFrame > 0 ? uint32_t(values.size() / size_t(valuesPerFrame)) : 0;
    const uint32_t frameLen = uint32_t(valuesPerFrame) * 4;
    std::string out;
    out.reserve(32 + size_t(frames) * frameLen);
    if (kind == 0) {
        out += "DATA";
        out.append(8, '\0');
        AppendU32(out, 0);
        AppendU32(out, frameLen);
        AppendU32(out, frames);
        AppendU32(out, counter);
    } else {
        out += kind == 3 ? "3AEM" : "SAEM";
        out.append(8, '\0');
        const size_t words = kind == 3 ? 3 : 2;
        for (size_t i = 0; i < words; ++i) {
            AppendU32(out, i < outWords.size() ? outWords[i] : 0);
        }
        AppendU16(out, frameLen);
        AppendU16(out, frames);
        AppendU32(out, counter);
    }
    // The values written in place: appended one by one, they were most of
    // an unpaced stream's cost.
    const size_t count = size_t(frames) * size_t(valuesPerFrame);
    size_t at = out.size();
    out.resize(at + count * 4);
    for (size_t i = 0; i < count; ++i, at += 4) {
        const uint32_t v = uint32_t(values[i]);
        out[at] = char(v & 0xFF);
        out[at + 1] = char((v >> 8) & 0xFF);
        out[at + 2] = char((v >> 16) & 0xFF);
        out[at + 3] = char((v >> 24) & 0xFF);
    }
    return out;
}

std::string EthernetVideoPacket2(uint32_t counter, const std::vector<uint32_t>& outWords, const std::string& video)
{
    std::string out("EDIV");
    out.append(8, '\0');
    for (size_t i = 0; i < 2; ++i) {
        AppendU32(out, i < outWords.size() ? outWords[i] : 0);
    }
    AppendU16(out, uint32_t(video.size()));
    AppendU16(out, 1);
    AppendU32(out, counter);
    out += video;
    return out;
}

std::string EthernetVideoPacket3(uint32_t counter, const std::vector<uint32_t>& outWords, const std::string& video)
{
    std::string out("3DIV");
    out.append(8, '\0');
    for (size_t i = 0; i < 3; ++i) {
        AppendU32(out, i < outWords.size() ? outWords[i] : 0);
    }
    AppendU16(out, uint32_t(video.size()));
    AppendU16(out, 1);
    AppendU32(out, counter);
    out += video;
    return out;
}

std::string EthernetDataPacket(uint32_t counter, const std::vector<int32_t>& values, int valuesPerFrame,
                               const std::string& video)
{
    std::string out;
    out.reserve(28 + video.size() + values.size() * 4);
    AppendEthernetDataPacket(out, counter, values, valuesPerFrame, video);
    return out;
}

void AppendEthernetDataPacket(std::string& out, uint32_t counter, const std::vector<int32_t>& values,
                              int valuesPerFrame, const std::string& video)
{
    const uint32_t frames = valuesPerFrame > 0 ? uint32_t(values.size() / size_t(valuesPerFrame)) : 0;
    const size_t n = size_t(frames) * size_t(valuesPerFrame);
    // No reserve here: a batch reserves once, and a reserve of less than
    // the capacity gives the string new storage.
    out += "DATA";
    out.append(8, '\0');
    AppendU32(out, uint32_t(video.size()));
    AppendU32(out, uint32_t(valuesPerFrame) * 4);
    AppendU32(out, frames);
    AppendU32(out, counter);
    out += video;
    // Written in place: byte by byte, an unpaced stream's sender spent its
    // time here.
    const size_t at = out.size();
    out.resize(at + n * 4);
    char* p = &out[at];
    for (size_t i = 0; i < n; ++i, p += 4) {
        const uint32_t v = uint32_t(values[i]);
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
        p[2] = char((v >> 16) & 0xFF);
        p[3] = char((v >> 24) & 0xFF);
    }
}

std::string VariableVideoBlock(const std::vector<uint16_t>& pixels)
{
    std::string out;
    for (uint16_t v : pixels) {
        out += char(0x80 | (v & 0x7F));
        out += char((v >> 7) & 0x7F);
    }
    out += char(0x12);
    return out;
}

void AppendHMQ8662Frame(std::string& out, int64_t stamp, const std::vector<HMQ8662Measurement>& measurements)
{
    AppendU32(out, 0);
    if (stamp >= 0) {
        AppendU32(out, uint32_t(stamp));
    }
    for (const HMQ8662Measurement& m : measurements) {
        AppendU16(out, m.error);
        AppendU16(out, m.state);
        AppendU32(out, uint32_t(m.value));
    }
}

std::string HMQ8662Frame(int64_t stamp, const std::vector<HMQ8662Measurement>& measurements)
{
    std::string out;
    AppendHMQ8662Frame(out, stamp, measurements);
    return out;
}

std::string HMQ8662Packet(uint16_t frameLen, uint16_t frames, uint32_t counter, const std::string& frameBytes,
                          uint32_t magic)
{
    std::string out;
    AppendU32(out, magic);
    out.append(12, '\0');
    AppendU16(out, frameLen);
    AppendU16(out, frames);
    AppendU32(out, counter);
    out += frameBytes;
    return out;
}

std::string SerialVideoPacket(const std::string& pixels)
{
    std::string out("\xFF\xFF\x00\xFF\xFF\x00\x00\x00", 8);
    AppendU32(out, uint32_t(pixels.size()));
    out += pixels;
    out += std::string("\xFE\xFE\x00\x00", 4);
    return out;
}

}  // namespace NivoraSim
