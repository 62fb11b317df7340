#include "Src/Drivers/QJ8669_USBFrames.h"

#include <cmath>

namespace QJ8669_USBFrames {

namespace {

void AppendWord(std::vector<uint8>& out, uint8 tag, uint8 payload)
{
    out.push_back(tag);
    out.push_back(payload);
}

void AppendRegisterWords(std::vector<uint8>& out, uint8 type, const uint16* values, int count)
{
    uint8 index = 0;
    for (int i = 0; i < count; ++i) {
        AppendWord(out, MakeTag(kKindRegister, type, index++), uint8(values[i] & 0xFF));
        AppendWord(out, MakeTag(kKindRegister, type, index++), uint8(values[i] >> 8));
    }
}

}  // namespace

void AppendWriteRegister(std::vector<uint8>& out, uint16 address, uint16 value)
{
    const uint16 values[2] = {address, value};
    AppendRegisterWords(out, kRegTypeWrite, values, 2);
}

void AppendReadRequest(std::vector<uint8>& out, uint16 address)
{
    AppendRegisterWords(out, kRegTypeRead, &address, 1);
}

void AppendUpdateRegister(std::vector<uint8>& out, uint16 address, uint16 value, uint16 mask)
{
    const uint16 values[3] = {address, value, mask};
    AppendRegisterWords(out, kRegTypeUpdate, values, 3);
}

void AppendSensorCommand(std::vector<uint8>& out, int channel, const uint8* data, size_t len)
{
    out.reserve(out.size() + 2 * len);
    for (size_t i = 0; i < len; ++i) {
        AppendWord(out, MakeTag(kKindData, uint8(channel), uint8(i < 7 ? i : 7)), data[i]);
    }
}

int ClassifyWord(uint16 word)
{
    const uint8 kind = Kind(word);
    const uint8 sub = ChannelOrType(word);
    if (kind == kKindData) {
        return sub <= kAdapterDataChannel ? int(sub) : kUnassignable;
    }
    if (kind == kKindRegister && (sub == kRegTypeRead || sub == kRegTypeStatus)) {
        return kRegisterChannel;
    }
    return kUnassignable;
}

bool DecodeRegisterGroup(const uint16 words[4], RegisterAnswer& answer)
{
    const uint8 type = ChannelOrType(words[0]);
    if (type != kRegTypeRead && type != kRegTypeStatus) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (Kind(words[i]) != kKindRegister || ChannelOrType(words[i]) != type || Index(words[i]) != i) {
            return false;
        }
    }
    const uint16 address = uint16((uint16(Payload(words[1])) << 8) | Payload(words[0]));
    if (!IsValidRegisterAddress(address)) {
        return false;
    }
    answer.type = type;
    answer.address = address;
    answer.value = uint16((uint16(Payload(words[3])) << 8) | Payload(words[2]));
    return true;
}

bool ComputeBaudDivider(uint32 baud, uint32& divider, uint32& realBaud)
{
    if (baud < kMinBaudrate || baud > kMaxBaudrate) {
        return false;
    }
    divider = uint32(double(kBaudClock) / double(baud) + 0.5);
    realBaud = divider > 0 ? uint32(double(kBaudClock) / double(divider) + 0.5) : 0;
    return true;
}

uint32 BaudFromRegister(uint16 value)
{
    return uint32(double(kBaudClock) / (double(value) + 1.0) + 0.5);
}

double TimerFrequency(uint16 clock, int exponent)
{
    if (clock == 0 && exponent == 0) {
        return 0.0;
    }
    return kTimerClock / (double(clock) + 1.0) / std::ldexp(1.0, exponent);
}

double TimerRatio(uint16 pwm, uint16 clock)
{
    return double(pwm) / (double(clock) + 1.0);
}

bool ComputeTimer(double frequency, double ratio, TimerSetting& setting)
{
    if (!std::isfinite(frequency) || frequency < 0.0 || !std::isfinite(ratio)) {
        return false;
    }
    if (frequency == 0.0) {
        setting.clock = 0;
        setting.exponent = 0;
        setting.pwm = ratio != 0.0 ? 1 : 0;
        setting.frequency = frequency;
        setting.ratio = ratio;
        return true;
    }
    double bestError = 0.0;
    int bestExponent = -1;
    uint16 bestClock = 1;
    for (int n = 0; n <= 15; ++n) {
        // Limited before the conversion, so no frequency overflows it.
        double c = kTimerClock / frequency / std::ldexp(1.0, n) - 1.0 + 0.5;
        c = c < 1.0 ? 1.0 : (c > 65535.0 ? 65535.0 : std::floor(c));
        const uint16 clock = uint16(c);
        const double error = std::fabs(frequency - kTimerClock / (double(clock) + 1.0) / std::ldexp(1.0, n));
        if (bestExponent < 0 || error < bestError) {
            bestError = error;
            bestExponent = n;
            bestClock = clock;
        }
    }
    double pwm = (double(bestClock) - 1.0) * ratio + 1.0 + 0.5;
    pwm = pwm < 0.0 ? 0.0 : (pwm > 65535.0 ? 65535.0 : std::floor(pwm));
    setting.clock = bestClock;
    setting.exponent = bestExponent;
    setting.pwm = uint16(pwm);
    setting.frequency = kTimerClock / (double(bestClock) + 1.0) / std::ldexp(1.0, bestExponent);
    setting.ratio = double(setting.pwm) / (double(bestClock) + 1.0);
    return true;
}

}  // namespace QJ8669_USBFrames
