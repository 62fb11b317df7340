/*
 * Packs and unpacks three-word register records and works out the bits that registers 8, 12 and 16
 * need for a channel or the encoder. The Apply functions look a rule up through ConversionFor or
 * BaudBitsFor, then change the caller's register copies in place. Nothing here touches the card or
 * keeps state, so the caller reads the registers first and writes them back.
 */
#include "Src/Drivers/QJ8669Frames.h"

#include <algorithm>
#include <iterator>

namespace QJ8669 {

namespace {

void PutLe32(uint8* p, uint32 v)
{
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

uint32 GetLe32(const uint8* p)
{
    // The casts to uint32 come before the shifts: a plain uint8 would be promoted to signed int,
    // and a high top byte shifted by 24 would not fit.
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// Sensor types whose values the card converts with C and R set.
const int kConvertedTypes[] = {5,  8,  9,  26, 29, 30, 32, 35, 37, 38, 39, 41, 42, 44, 46,
                               47, 48, 51, 56, 58, 61, 62, 63, 64, 65, 66, 67, 68, 71};
// Sensors that run at the card's fixed 115200.
const int kFixed115200Types[] = {2, 23, 24, 61};
// Sensors that may ask for 115200 (firmware 1.2 and later).
const int k115200CapableTypes[] = {8,  9,  26, 29, 30, 32, 35, 37, 38, 39, 41, 42, 44, 46,
                                   47, 48, 51, 56, 58, 62, 63, 64, 65, 66, 67, 68, 71};

template <size_t N>
bool Contains(const int (&table)[N], int value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
}

struct BaudSetting {
    int rate;
    bool f;
    bool s;
};
const BaudSetting kBaudSettings[] = {
    {625000, false, false}, {687500, true, false}, {691200, true, false}, {115200, false, true}, {1250000, true, true},
};

void SetBit(uint32& reg, int bit, bool on)
{
    if (on) {
        reg |= 1u << bit;
    } else {
        // Clearing matters as much as setting, since the register copy may still hold the bit of
        // an earlier sensor type or rate.
        reg &= ~(1u << bit);
    }
}

}  // namespace

void EncodeRegisterRecord(const RegisterRecord& record, uint8 out[kRegisterRecordSize])
{
    PutLe32(out, record.offset);
    PutLe32(out + 4, record.width);
    PutLe32(out + 8, record.value);
}

RegisterRecord DecodeRegisterRecord(const uint8 in[kRegisterRecordSize])
{
    return RegisterRecord{GetLe32(in), GetLe32(in + 4), GetLe32(in + 8)};
}

bool ConversionFor(int sensorType, bool commandMode, ConversionBits& out)
{
    // The order decides: type 4 keeps its bits cleared even in command mode, while command mode
    // overrides the other types, including ones no table lists.
    if (sensorType == 4) {
        out = {false, false, false};
    } else if (commandMode) {
        out = {false, true, false};
    } else if (sensorType == 2 || sensorType == 23 || sensorType == 24) {
        out = {false, false, true};
    } else if (sensorType == 3) {
        out = {true, false, false};
    } else if (Contains(kConvertedTypes, sensorType)) {
        out = {true, true, false};
    } else {
        return false;
    }
    return true;
}

bool BaudBitsFor(int desiredRate, bool& f, bool& s)
{
    for (const BaudSetting& b : kBaudSettings) {
        if (b.rate == desiredRate) {
            f = b.f;
            s = b.s;
            return true;
        }
    }
    return false;
}

int RealBaudrate(int sensorType, int desiredRate, int fpgaVersion)
{
    if (Contains(kFixed115200Types, sensorType)) {
        return 115200;
    }
    if (sensorType == 5) {
        // Version 2 with 1250000 gives 1250000; version 1, or a request for 625000, gives 687500.
        return desiredRate == 1250000 && fpgaVersion >= 2 ? 1250000 : 687500;
    }
    if (Contains(k115200CapableTypes, sensorType)) {
        return desiredRate == 115200 && fpgaVersion >= 1 ? 115200 : 687500;
    }
    return 687500;
}

void ApplyConversionBits(uint32& reg8, uint32& reg12, int ch, int sensorType, bool commandMode)
{
    ConversionBits bits{};
    if (ch < 0 || ch > 3 || !ConversionFor(sensorType, commandMode, bits)) {
        return;
    }
    // For channel 2 this puts C in bit 10 of register 8, R in bit 6 and A in bit 10 of register
    // 12.
    SetBit(reg8, 8 + ch, bits.c);
    SetBit(reg12, 4 + ch, bits.r);
    SetBit(reg12, 8 + ch, bits.a);
}

void ApplyBaudBits(uint32& reg8, uint32& reg12, int ch, int desiredRate)
{
    bool f = false;
    bool s = false;
    if (ch < 0 || ch > 3 || !BaudBitsFor(desiredRate, f, s)) {
        return;
    }
    SetBit(reg8, 4 + ch, f);
    SetBit(reg12, 12 + ch, s);
}

uint32 EncoderSetupRegister(uint32 read, const EncoderSettings& s)
{
    // Bits 4-13 are cleared first so that old settings cannot mix with the new. Count mode 2,
    // switchAB, latch source 5 and load-on-reference 1 add 0x20, 0x40, 0xA00 and 0x1000, together
    // 0x1A60.
    uint32 reg = read & ~0x3FF0u;
    reg |= (uint32(s.cntMode) & 3u) << 4;
    reg |= (s.switchAB ? 1u : 0u) << 6;
    reg |= (s.invertAB ? 1u : 0u) << 7;
    reg |= (s.encoderInFifo ? 1u : 0u) << 8;
    reg |= (uint32(s.counterLatchSrc) & 7u) << 9;
    reg |= (uint32(s.cntLoadOnRef) & 3u) << 12;
    return reg;
}

}  // namespace QJ8669
