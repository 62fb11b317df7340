/*
 * Translates between the card's raw bytes, words and register values and typed structures, and
 * works out clock settings without touching the hardware. Kernel buffers go through Encode/Decode
 * pairs that share one little-endian layout, so a change to one side needs the same change to the
 * other. The baud-rate and timer calculations take clock frequencies from the caller and return
 * both the register values and the rates these really give, because integer divisors seldom hit a
 * request exactly. The register commands sit in one constant table that the lookup and size
 * functions read. Nothing here changes shared state, so calls need no order or lock.
 */
#include "Src/Drivers/QJ8662Registers.h"

#include <cmath>
#include <cstring>

namespace QJ8662 {

namespace {

// Writes the lowest byte first by shifting, so the buffer layout does not depend on the byte order
// or alignment rules of the host.
void PutLe32(uint8* p, uint32 v)
{
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

uint32 GetLe32(const uint8* p)
{
    // Each byte is widened to uint32 before its shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// trunc (x + 0.5) clamped into lo..hi, done in double so that no value
// overflows the integer conversion.
int RoundClamped(double x, int lo, int hi)
{
    const double t = std::trunc(x + 0.5);
    // The negated comparison also catches NaN, which fails every comparison and so ends up as lo
    // instead of reaching the int conversion.
    if (!(t >= lo)) {
        return lo;
    }
    if (t > hi) {
        return hi;
    }
    return int(t);
}

// Each row's name lists fix the argument and answer counts from which RegisterCommandBytes
// computes the buffer size, so adding a name changes the size a caller must supply. Lookup goes by
// number, not by position, so rows may be reordered but numbers must stay unique: the first match
// wins.
const RegisterCommand kRegisterCommands[] = {
    {16, "Use_Gate", "Use_Gate", "ch,enable", "", 0, 0, CmdRequirement::None, CmdChannel::Any},
    {17, "Set_TimerFrequency", "Set_TimerFrequency", "timer,frequency,ratio", "frequency,ratio", 2, 2,
     CmdRequirement::None, CmdChannel::None},
    {18, "Set_SyncMaster", "Set_SyncMaster", "sensorCh,syncMasterCh", "", 0, 0, CmdRequirement::None, CmdChannel::None},
    {32, "Set_EncoderInterpolation", "Set_EncoderInterpolation", "ch,interpolation", "", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {33, "Get_EncoderInterpolation", "Get_EncoderInterpolation", "ch", "interpolation", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {34, "Set_EncoderDirection", "Set_EncoderDirection", "ch,direction", "", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {35, "Get_EncoderDirection", "Get_EncoderDirection", "ch", "direction", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {36, "Set_EncoderMode", "Set_EncoderMode", "ch,mode", "", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {37, "Get_EncoderMode", "Get_EncoderMode", "ch", "mode", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {38, "Set_EncoderLatchSource", "Set_EncoderLatchSource", "ch,latchSrc", "", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {39, "Get_EncoderLatchSource", "Get_EncoderLatchSource", "ch", "latchSrc", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {40, "Set_EncoderPreload", "Set_EncoderPreload", "ch,val", "", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {48, "Set_DigitalOutSource", "Set_DigitalOutSource", "src1,src2,src3,src4", "", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    {49, "Get_DigitalOutSource", "Get_DigitalOutSource", "", "src1,src2,src3,src4", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    {50, "Set_TxDSource", "Set_TxDSource", "src1,src2,src3,src4,src5,src6", "", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {51, "Get_TxDSource", "Get_TxDSource", "", "src1,src2,src3,src4,src5,src6", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {52, "Set_TrgSource", "Set_TrgSource", "src1,src2,src3,src4,src5,src6", "", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {53, "Get_TrgSource", "Get_TrgSource", "", "src1,src2,src3,src4,src5,src6", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {54, "Set_DigitalInLatchSource", "Set_DigitalInLatchSource", "latchSrc", "", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    {55, "Get_DigitalInLatchSource", "Get_DigitalInLatchSource", "", "latchSrc", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    {56, "Set_PowerSwitch", "Set_PowerSwitch", "disablePower", "", 0, 0, CmdRequirement::HwRevision1, CmdChannel::None},
    {57, "Get_PowerError", "Get_PowerError", "", "error", 0, 0, CmdRequirement::HwRevision1, CmdChannel::None},
    {64, "Set_ADCLatchSource", "Set_ADCLatchSource", "ch,latchSrc", "", 0, 0, CmdRequirement::ADC, CmdChannel::ADC},
    {65, "Get_ADCLatchSource", "Get_ADCLatchSource", "ch", "latchSrc", 0, 0, CmdRequirement::ADC, CmdChannel::ADC},
    {80, "Get_FPGAVersion", "Get_FPGAVersion", "", "version", 0, 0, CmdRequirement::None, CmdChannel::None},
    {81, "Is_Channel56Available", "Is_Channel56Available", "", "avail", 0, 0, CmdRequirement::None, CmdChannel::None},
    {82, "Is_ADCAvailable", "Is_ADCAvailable", "", "avail", 0, 0, CmdRequirement::None, CmdChannel::None},
    {83, "Is_DigitalIOAvailable", "Is_DigitalIOAvailable", "", "avail", 0, 0, CmdRequirement::None, CmdChannel::None},
    {84, "Get_HWRevision", "Get_HWRevision", "", "revision", 0, 0, CmdRequirement::None, CmdChannel::None},
    {96, "Clear_Encoder", "Clear_Encoder", "ch", "", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {97, "Load_Encoder", "Load_Encoder", "ch", "", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {98, "Latch_Encoder", "Latch_Encoder", "ch", "", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {99, "EnableRef_Encoder", "EnableRef_Encoder", "ch", "", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {100, "Get_EncoderValue", "Get_EncoderValue", "ch", "value", 0, 0, CmdRequirement::None, CmdChannel::Encoder},
    {101, "Get_EncoderReference", "Get_EncoderReference", "ch", "firstRef,secondRef", 0, 0, CmdRequirement::None,
     CmdChannel::Encoder},
    {112, "Get_ADCValue", "Get_ADCValue", "ch", "adcValue", 0, 0, CmdRequirement::ADC, CmdChannel::ADC},
    {128, "Get_DigitalInValue", "Get_DigitalInValue", "", "in1,in2,in3,in4", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    // Its log line carries the other command's name, as ever.
    {129, "Get_RxDValue", "Get_DigitalInValue", "", "rxd1,rxd2,rxd3,rxd4,rxd5,rxd6", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {130, "Set_DigitalOutValue", "Set_DigitalOutValue", "out1,out2,out3,out4", "", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    {131, "Get_DigitalOutValue", "Get_DigitalOutValue", "", "out1,out2,out3,out4", 0, 0, CmdRequirement::DigitalIO,
     CmdChannel::None},
    {132, "Set_TxDValue", "Set_TxDValue", "txd1,txd2,txd3,txd4,txd5,txd6", "", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {133, "Get_TxDValue", "Get_TxDValue", "", "txd1,txd2,txd3,txd4,txd5,txd6", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {134, "Set_TrgValue", "Set_TrgValue", "trg1,trg2,trg3,trg4,trg5,trg6", "", 0, 0, CmdRequirement::None,
     CmdChannel::None},
    {135, "Get_TrgValue", "Get_TrgValue", "", "trg1,trg2,trg3,trg4,trg5,trg6", 0, 0, CmdRequirement::None,
     CmdChannel::None},
};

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

// Only byte 8 carries the overflow flag; bytes 9 to 11 of the record are ignored.
DataAvail DecodeDataAvail(const uint8 in[kDataAvailSize])
{
    return DataAvail{GetLe32(in), GetLe32(in + 4), in[8] != 0};
}

void EncodeDataAvail(const DataAvail& avail, uint8 out[kDataAvailSize])
{
    PutLe32(out, avail.words);
    PutLe32(out + 4, avail.lostBytes);
    // Written as a full 32-bit value so that bytes 9 to 11 are defined too; little-endian order
    // puts the 1 into byte 8, where DecodeDataAvail looks for it.
    PutLe32(out + 8, avail.fifoOverflow ? 1u : 0u);
}

TempSettings DecodeTempSettings(const uint8 in[kTempSettingsSize])
{
    return TempSettings{in[0] != 0, in[1], in[2]};
}

void EncodeTempSettings(const TempSettings& settings, uint8 out[kTempSettingsSize])
{
    out[0] = settings.interruptEnabled ? 1 : 0;
    // Just the low byte is kept, so an interval of 256 would be stored as 0; callers must stay
    // within 0-255.
    out[1] = uint8(settings.fifoTimerInterval);
    out[2] = uint8(settings.registerReadWidth);
}

// Bits 14-15 give the kind of source and bits 11-13 the number within that kind. For example
// 0x4800 has type 1 and sub 1, which is channel 7, the second encoder. Channel 9 is never
// returned, although it lies inside the channel range.
int DataWordChannel(uint16 word)
{
    const int type = word >> 14;
    const int sub = (word >> 11) & 7;
    switch (type) {
    case 0:
        return sub <= 5 ? sub : -1;
    case 1:
        return sub <= 1 ? kChEncoder1 + sub : -1;
    case 2:
        return sub == 0 ? kChDigitalIn : -1;
    default:
        return sub <= 1 ? kChADC1 + sub : -1;
    }
}

double QuartzFrequency(int factor, int hwRevision, int fpgaVersion)
{
    // Up to revision 2 both factors get the same clock, so the high factor brings no gain there.
    if (hwRevision <= 2) {
        return 40000000.0;
    }
    // The condition for 120 MHz must match SupportsHighBaudFactor; otherwise divisors would be
    // computed for a clock that the chosen factor does not have.
    return factor == 1 && fpgaVersion >= 10 ? 120000000.0 : 48000000.0;
}

bool SupportsHighBaudFactor(int hwRevision, int fpgaVersion)
{
    return hwRevision >= 3 && fpgaVersion >= 10;
}

// Computes the setting for both clocks, then picks one. With 48 MHz and 120 MHz and a request of
// 115200, d0 is 416 (about 115108 baud) and d1 is 1041 (about 115163 baud); with the high factor
// supported and no forcing, the register value becomes 1041 with bit 15 set, 0x8411. A rate of
// zero or less returns an all-zero setting.
BaudSetting CalcBaudSetting(double q0, double q1, int baudrate, int forceFactor, bool supportHigh)
{
    BaudSetting s{};
    if (baudrate <= 0) {
        return s;
    }
    // The register holds the divisor minus one, hence the - 1.0 here and the + 1 below. The limit
    // of 32767 keeps bit 15 free for the factor flag; rates too low for a clock end at its slowest
    // rate, which shows up as a large deviation.
    const int d0 = RoundClamped(q0 / baudrate - 1.0, 0, 32767);
    const int d1 = RoundClamped(q1 / baudrate - 1.0, 0, 32767);
    s.realRate[0] = q0 / (d0 + 1);
    s.realRate[1] = q1 / (d1 + 1);
    s.deviation[0] = std::fabs(s.realRate[0] - baudrate) / baudrate * 100.0;
    s.deviation[1] = std::fabs(s.realRate[1] - baudrate) / baudrate * 100.0;
    if (supportHigh) {
        if (forceFactor == -1) {
            // Above 4000 baud the high factor is taken whatever the deviations are. At or below
            // that it must be strictly closer, since the faster clock runs out of divisor range
            // first: 120 MHz / 32768 is about 3662 baud.
            s.highFactor = baudrate > 4000 || s.deviation[0] > s.deviation[1];
        } else {
            s.highFactor = forceFactor == 1;
        }
    }
    s.registerValue = s.highFactor ? uint16(d1 | 0x8000) : uint16(d0);
    return s;
}

// Tries each power-of-two prescaler and keeps the one whose best divisor comes closest. With a 24
// MHz clock, 100 Hz and ratio 0.5, k = 0 and 1 hit the divisor limit, k = 2 gives divisor 59999
// and exactly 100 Hz, and the ratio count becomes 30000 of 60000.
TimerSetting CalcTimerSetting(double clock, double frequency, double ratio)
{
    TimerSetting t{};
    // Handled apart because the search below divides by the frequency. Divisor and prescaler stay
    // 0, and the ratio is handed back as requested, with only zero or non-zero reflected in the
    // count.
    if (frequency == 0.0) {
        t.ratioCount = ratio != 0.0 ? 1 : 0;
        t.frequency = 0.0;
        t.ratio = ratio;
        return t;
    }
    double bestError = 0.0;
    int bestK = 0;
    int bestDivisor = 1;
    for (int k = 0; k <= 15; ++k) {
        const double scale = std::ldexp(1.0, k);
        const int divisor = RoundClamped(clock / frequency / scale - 1.0, 1, 65535);
        const double error = std::fabs(frequency - clock / (divisor + 1) / scale);
        // The strict comparison keeps the smallest prescaler on a tie, and with it the largest
        // divisor, which leaves the finest steps for the ratio.
        if (k == 0 || error < bestError) {
            bestError = error;
            bestK = k;
            bestDivisor = divisor;
        }
    }
    const int m = bestDivisor;
    t.divisor = uint16(m);
    t.prescaler = bestK;
    // Maps ratios 0 to 1 onto counts 1 to m, so neither end is reached exactly: ratio 0 still
    // yields 1 / (m + 1). The achieved ratio below is therefore computed from the count, not
    // copied from the request.
    t.ratioCount = uint16(RoundClamped((m - 1) * ratio + 1.0, 0, 65535));
    t.frequency = clock / (m + 1) / std::ldexp(1.0, bestK);
    t.ratio = double(t.ratioCount) / (m + 1);
    return t;
}

// Picks a piece size and pause that stay at or below the line speed. With 10 bits per character,
// 115200 baud is 11520 characters per second and gives 5 bytes per 1 ms, about half the line rate;
// 9600 baud gives 1 byte per 2 ms.
CommandPacing CalcCommandPacing(int baudrate, int bitsPerCharacter)
{
    if (baudrate <= 0 || bitsPerCharacter <= 0) {
        // No known line speed: nothing to pace by.
        return CommandPacing{2147483647, 0};
    }
    const int charsPerSecond = baudrate / bitsPerCharacter;
    if (charsPerSecond / 1000 > 1) {
        return CommandPacing{charsPerSecond / 2000, 1};
    }
    if (charsPerSecond / 1000 == 1) {
        return CommandPacing{1, 1};
    }
    // Rounds up to whole milliseconds, so that a character has left the line before the next one
    // follows; rounding down would send faster than the line. The 64-bit product keeps the sum
    // from overflowing.
    const int64 pause = (int64(bitsPerCharacter) * 1000 + baudrate - 1) / baudrate;
    return CommandPacing{1, int(pause)};
}

// Returns a pointer into the constant table, valid for the whole run and not to be freed, or null
// for an unknown number.
const RegisterCommand* FindRegisterCommand(int number)
{
    for (const RegisterCommand& c : kRegisterCommands) {
        if (c.number == number) {
            return &c;
        }
    }
    return nullptr;
}

int RegisterCommandCount()
{
    return int(sizeof(kRegisterCommands) / sizeof(kRegisterCommands[0]));
}

// The index must lie between 0 and RegisterCommandCount() - 1.
const RegisterCommand& RegisterCommandAt(int index)
{
    return kRegisterCommands[index];
}

// Counts commas plus one, so the lists must have no trailing comma; null and "" both count as 0.
int CountNames(const char* names)
{
    if (!names || !*names) {
        return 0;
    }
    int count = 1;
    for (const char* p = names; *p; ++p) {
        if (*p == ',') {
            ++count;
        }
    }
    return count;
}

// Integers take 4 bytes and doubles 8, after 4 bytes for the command number. Command 17 has three
// arguments, two of them doubles (20 bytes), and two double answers (16 bytes), so it needs 40
// bytes.
int RegisterCommandBytes(const RegisterCommand& command)
{
    const int args = CountNames(command.argNames);
    const int answers = CountNames(command.answerNames);
    const int argBytes = (args - command.argDoubles) * 4 + command.argDoubles * 8;
    const int answerBytes = (answers - command.answerDoubles) * 4 + command.answerDoubles * 8;
    return 4 + argBytes + answerBytes;
}

}  // namespace QJ8662
