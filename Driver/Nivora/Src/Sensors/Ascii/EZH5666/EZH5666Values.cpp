/*
 * Interprets one raw value by its output index and the interface it came over, without keeping any
 * state. Statistic indexes 85 to 93 first go through StatisticBase, because Scale and IsValid know
 * them only by the signal they describe. IsValid holds the raw limits that match the factors in
 * Scale, and IsError with ErrorValue handles the codes at the top of the RS-422 range. FixedName
 * and DistanceComponent supply the texts for the same index numbering.
 */
#include "Src/Sensors/Ascii/EZH5666/EZH5666Values.h"

namespace EZH5666Values {

namespace {

bool In(int32 x, int32 lo, int32 hi)
{
    return x >= lo && x <= hi;
}

// Colour components and minimal distances that carry a sign on RS-422.
bool SignedColour(int32 x)
{
    return In(x, 6, 13) || In(x, 15, 19) || In(x, 80, 82);
}

// Reads the low 18 bits as two's complement: 0x3FFFF becomes -1 and 0x20000 becomes -131072.
// Higher bits are ignored, so a raw value that is already negative also comes out right.
double Signed18(int32 raw)
{
    const int32 v = raw & 0x3FFFF;
    return double(v >= 0x20000 ? v - 0x40000 : v);
}

// The same for 11 bits: 0x7FF becomes -1, which Scale turns into -0.25 degrees.
double Signed11(int32 raw)
{
    const int32 v = raw & 0x7FF;
    return double(v >= 0x400 ? v - 0x800 : v);
}

}  // namespace

int32 StatisticBase(int32 statisticSignal, int32 x)
{
    // Other indexes pass unchanged, so callers can send every index through here.
    if (!In(x, 85, 93)) {
        return x;
    }
    if (In(statisticSignal, 1, 7)) {
        return 0;
    }
    if (In(statisticSignal, 8, 23)) {
        return 32;
    }
    switch (statisticSignal) {
    case 24:
        return 80;
    case 25:
        return 83;
    case 26:
        return 84;
    // Without a known signal (0 or -1) the index stays in 85 to 93, which IsValid then rejects on
    // both interfaces.
    default:
        return x;
    }
}

double Scale(int32 iface, int32 x, int32 raw)
{
    // Going through uint32 keeps a raw value with the top bit set positive (-1 becomes
    // 4294967295), and 64 bits leave room for the shifts below.
    const uint64 u = uint64(uint32(raw));
    if (iface == 1) {
        if (In(x, 0, 5) || x == 14 || x == 20) {
            return double(raw) / 512.0;
        }
        if (SignedColour(x)) {
            return Signed18(raw) / 512.0;
        }
        switch (x) {
        case 21:
            // Period to frequency: raw 2500 is 40000 ticks or 500000 ns, which gives 2000 Hz.
            // IsValid starts at 2500, so a valid value never makes the divisor zero.
            return 1000000.0 / (double(u << 4) * 12.5) * 1000.0;
        case 22:
            return double(u << 4) * 12.5 / 1000.0;
        case 23:
        case 24:
            return Signed11(raw) * 0.25;
        case 26:
            // The shift multiplies by 256 us, so raw 1 is 0.000256 s.
            return double(u << 8) / 1000000.0;
        default:
            break;
        }
        if (In(x, 28, 31)) {
            return double(raw) * 100.0 / 65535.0;
        }
        return double(raw);
    }
    if (iface == 2) {
        if (In(x, 0, 20) && x != 21) {
            return double(raw) / 1024.0;
        }
        if (In(x, 80, 82) || In(x, 32, 79)) {
            return double(raw) / 1024.0;
        }
        switch (x) {
        case 21:
            return 1000000.0 / (double(u) * 12.5) * 1000.0;
        case 22:
            // Only the low 22 bits are the time; IsValid allows flag bits above them. 40000 gives
            // 500 us.
            return double(u & 0x3FFFFF) * 12.5 / 1000.0;
        case 23:
        case 24:
            return double(raw) * 0.25;
        case 25:
        case 27:
            return double(u);
        case 26:
            return double(u) / 1000000.0;
        default:
            break;
        }
        if (In(x, 28, 31)) {
            return double(raw) * 100.0 / 65535.0;
        }
        return double(raw);
    }
    return double(raw);
}

bool IsValid(int32 iface, int32 x, int32 raw)
{
    const uint32 a = uint32(raw);
    if (iface == 1) {
        if (In(x, 0, 5)) {
            return a < 131072u;
        }
        if (In(x, 6, 13) || In(x, 15, 19) || In(x, 80, 82) || x == 25 || x == 26) {
            return a < 262144u;
        }
        if (x == 14 || x == 20) {
            // 184320 / 512 is 360, so an angle stays below a full turn; on Ethernet the same limit
            // is 368640 / 1024.
            return a < 184320u;
        }
        if (x == 21 || x == 22) {
            // These limits stand for 2000 Hz down to 20 Hz, or 500 us up to 50000 us.
            return a >= 2500u && a <= 250000u;
        }
        if (x == 23 || x == 24) {
            return a < 2048u;
        }
        if (x == 27 || In(x, 28, 31)) {
            return a < 65536u;
        }
        if (x == 83) {
            return a <= 16u;
        }
        if (x == 84) {
            return a >= 1u && a <= 16u;
        }
        return false;
    }
    if (iface == 2) {
        if (In(x, 0, 5)) {
            return a < 262144u;
        }
        if (In(x, 6, 13) || In(x, 15, 19)) {
            return In(raw, -262144, 262143);
        }
        if (x == 14 || x == 20) {
            return a < 368640u;
        }
        if (x == 21) {
            return a >= 40000u && a <= 4000000u;
        }
        if (x == 22) {
            const uint32 t = a & 0x3FFFFFu;
            // The time must be in range, bits 22 to 27 and 30 to 31 must be clear, and bits 28 and
            // 29 may be set.
            return t >= 40000u && t <= 4000000u && (a & 0x0FC00000u) == 0 && a <= 0x3FFFFFFFu;
        }
        if (x == 23 || x == 24) {
            return In(raw, -1024, 1023);
        }
        if (x == 25 || x == 26) {
            return true;
        }
        // 0x6220 is 0x0020 + 0x0200 + 0x2000 + 0x4000, the lines called Reserved in
        // GetSensorStateDescription.
        if (x == 27) {
            // The reserved state bits are clear.
            return (a & 0x6220u) == 0;
        }
        if (In(x, 28, 31)) {
            return a < 65536u;
        }
        if (In(x, 32, 82)) {
            return In(raw, -2097152, 2097151);
        }
        if (x == 83) {
            return a <= 16u;
        }
        if (x == 84) {
            return a >= 1u && a <= 16u;
        }
        return false;
    }
    return false;
}

bool IsError(int32 iface, int32 x, int32 raw)
{
    if (iface != 1) {
        return false;
    }
    // Signed colours (6 to 13, 15 to 19) are left out because their ordinary values reach these
    // codes: 262143 is -1/512 there. Counter and time stamp also use the full 18 bits.
    const bool kind = In(x, 0, 5) || x == 14 || In(x, 20, 24) || In(x, 28, 31) || In(x, 80, 84);
    return kind && raw >= 262073 && raw <= 262143;
}

double ErrorValue(int32 iface, int32 raw)
{
    // The first three codes keep their identity: 262073 gives -1e10 - 1 and 262075 gives -1e10 -
    // 3. All others share -1e10.
    if (iface == 1 && raw >= 262073 && raw <= 262075) {
        return -1e10 - double(raw - 262072);
    }
    return -1e10;
}

const char* FixedName(int32 x)
{
    // The position is the output index. Some texts are split after \xB0 because a hex escape would
    // otherwise swallow the digits that follow.
    static const char* const kNames[32] = {
        "Color XYZ (X)",
        "Color XYZ (Y)",
        "Color XYZ (Z)",
        "Color RGB (R)",
        "Color RGB (G)",
        "Color RGB (B)",
        "Color L*a*b* (L*)",
        "Color L*a*b* (a*)",
        "Color L*a*b* (b*)",
        "Color L*u*v* (L*)",
        "Color L*u*v* (u*)",
        "Color L*u*v* (v*)",
        "Color L*C*h\xC2\xB0 (L*)",
        "Color L*C*h\xC2\xB0 (C*)",
        "Color L*C*h\xC2\xB0 (h\xC2\xB0)",
        "Color L*a*b*99 (L*)",
        "Color L*a*b*99 (a*)",
        "Color L*a*b*99 (b*)",
        "Color L*C*h\xC2\xB0"
        "99 (L*)",
        "Color L*C*h\xC2\xB0"
        "99 (C*)",
        "Color L*C*h\xC2\xB0"
        "99 (h\xC2\xB0)",
        "Framerate",
        "Shuttertime",
        "Detector temperature",
        "Light source temperature",
        "Counter",
        "Timestamp",
        "State/Error",
        "Light sensor red",
        "Light sensor green",
        "Light sensor blue",
        "Light sensor brightness",
    };
    static const char* const kTail[14] = {
        "Minimal color distance (1)", "Minimal color distance (2)", "Minimal color distance (3)",
        "No. of detected color",      "No. of nearest color",       "Statistic Min (1)",
        "Statistic Min (2)",          "Statistic Min (3)",          "Statistic Max (1)",
        "Statistic Max (2)",          "Statistic Max (3)",          "Statistic Peak2Peak (1)",
        "Statistic Peak2Peak (2)",    "Statistic Peak2Peak (3)"};
    if (In(x, 0, 31)) {
        return kNames[x];
    }
    if (In(x, 80, 93)) {
        return kTail[x - 80];
    }
    return "";
}

const char* DistanceComponent(int32 valsPerDistance, int32 k)
{
    static const char* const kOne[1] = {"dE"};
    static const char* const kTwo[2] = {"dL*", "da*b*"};
    static const char* const kThree[3] = {"dL*", "da*", "db*"};
    // Checked before the arrays are indexed; a count of 0 or less therefore yields null for every
    // k.
    if (k < 0 || k >= valsPerDistance) {
        return nullptr;
    }
    switch (valsPerDistance) {
    case 1:
        return kOne[k];
    case 2:
        return kTwo[k];
    case 3:
        return kThree[k];
    default:
        return nullptr;
    }
}

}  // namespace EZH5666Values
