#include "Base/XJFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The doubles nearest to 10^-324 .. 10^308 (the nearest to 10^-324 is 0).
const double kPowersOfTen[633] = {
    0.0,    1e-323, 1e-322, 1e-321, 1e-320, 1e-319, 1e-318, 1e-317, 1e-316, 1e-315, 1e-314, 1e-313, 1e-312, 1e-311,
    1e-310, 1e-309, 1e-308, 1e-307, 1e-306, 1e-305, 1e-304, 1e-303, 1e-302, 1e-301, 1e-300, 1e-299, 1e-298, 1e-297,
    1e-296, 1e-295, 1e-294, 1e-293, 1e-292, 1e-291, 1e-290, 1e-289, 1e-288, 1e-287, 1e-286, 1e-285, 1e-284, 1e-283,
    1e-282, 1e-281, 1e-280, 1e-279, 1e-278, 1e-277, 1e-276, 1e-275, 1e-274, 1e-273, 1e-272, 1e-271, 1e-270, 1e-269,
    1e-268, 1e-267, 1e-266, 1e-265, 1e-264, 1e-263, 1e-262, 1e-261, 1e-260, 1e-259, 1e-258, 1e-257, 1e-256, 1e-255,
    1e-254, 1e-253, 1e-252, 1e-251, 1e-250, 1e-249, 1e-248, 1e-247, 1e-246, 1e-245, 1e-244, 1e-243, 1e-242, 1e-241,
    1e-240, 1e-239, 1e-238, 1e-237, 1e-236, 1e-235, 1e-234, 1e-233, 1e-232, 1e-231, 1e-230, 1e-229, 1e-228, 1e-227,
    1e-226, 1e-225, 1e-224, 1e-223, 1e-222, 1e-221, 1e-220, 1e-219, 1e-218, 1e-217, 1e-216, 1e-215, 1e-214, 1e-213,
    1e-212, 1e-211, 1e-210, 1e-209, 1e-208, 1e-207, 1e-206, 1e-205, 1e-204, 1e-203, 1e-202, 1e-201, 1e-200, 1e-199,
    1e-198, 1e-197, 1e-196, 1e-195, 1e-194, 1e-193, 1e-192, 1e-191, 1e-190, 1e-189, 1e-188, 1e-187, 1e-186, 1e-185,
    1e-184, 1e-183, 1e-182, 1e-181, 1e-180, 1e-179, 1e-178, 1e-177, 1e-176, 1e-175, 1e-174, 1e-173, 1e-172, 1e-171,
    1e-170, 1e-169, 1e-168, 1e-167, 1e-166, 1e-165, 1e-164, 1e-163, 1e-162, 1e-161, 1e-160, 1e-159, 1e-158, 1e-157,
    1e-156, 1e-155, 1e-154, 1e-153, 1e-152, 1e-151, 1e-150, 1e-149, 1e-148, 1e-147, 1e-146, 1e-145, 1e-144, 1e-143,
    1e-142, 1e-141, 1e-140, 1e-139, 1e-138, 1e-137, 1e-136, 1e-135, 1e-134, 1e-133, 1e-132, 1e-131, 1e-130, 1e-129,
    1e-128, 1e-127, 1e-126, 1e-125, 1e-124, 1e-123, 1e-122, 1e-121, 1e-120, 1e-119, 1e-118, 1e-117, 1e-116, 1e-115,
    1e-114, 1e-113, 1e-112, 1e-111, 1e-110, 1e-109, 1e-108, 1e-107, 1e-106, 1e-105, 1e-104, 1e-103, 1e-102, 1e-101,
    1e-100, 1e-99,  1e-98,  1e-97,  1e-96,  1e-95,  1e-94,  1e-93,  1e-92,  1e-91,  1e-90,  1e-89,  1e-88,  1e-87,
    1e-86,  1e-85,  1e-84,  1e-83,  1e-82,  1e-81,  1e-80,  1e-79,  1e-78,  1e-77,  1e-76,  1e-75,  1e-74,  1e-73,
    1e-72,  1e-71,  1e-70,  1e-69,  1e-68,  1e-67,  1e-66,  1e-65,  1e-64,  1e-63,  1e-62,  1e-61,  1e-60,  1e-59,
    1e-58,  1e-57,  1e-56,  1e-55,  1e-54,  1e-53,  1e-52,  1e-51,  1e-50,  1e-49,  1e-48,  1e-47,  1e-46,  1e-45,
    1e-44,  1e-43,  1e-42,  1e-41,  1e-40,  1e-39,  1e-38,  1e-37,  1e-36,  1e-35,  1e-34,  1e-33,  1e-32,  1e-31,
    1e-30,  1e-29,  1e-28,  1e-27,  1e-26,  1e-25,  1e-24,  1e-23,  1e-22,  1e-21,  1e-20,  1e-19,  1e-18,  1e-17,
    1e-16,  1e-15,  1e-14,  1e-13,  1e-12,  1e-11,  1e-10,  1e-9,   1e-8,   1e-7,   1e-6,   1e-5,   1e-4,   1e-3,
    1e-2,   1e-1,   1e0,    1e1,    1e2,    1e3,    1e4,    1e5,    1e6,    1e7,    1e8,    1e9,    1e10,   1e11,
    1e12,   1e13,   1e14,   1e15,   1e16,   1e17,   1e18,   1e19,   1e20,   1e21,   1e22,   1e23,   1e24,   1e25,
    1e26,   1e27,   1e28,   1e29,   1e30,   1e31,   1e32,   1e33,   1e34,   1e35,   1e36,   1e37,   1e38,   1e39,
    1e40,   1e41,   1e42,   1e43,   1e44,   1e45,   1e46,   1e47,   1e48,   1e49,   1e50,   1e51,   1e52,   1e53,
    1e54,   1e55,   1e56,   1e57,   1e58,   1e59,   1e60,   1e61,   1e62,   1e63,   1e64,   1e65,   1e66,   1e67,
    1e68,   1e69,   1e70,   1e71,   1e72,   1e73,   1e74,   1e75,   1e76,   1e77,   1e78,   1e79,   1e80,   1e81,
    1e82,   1e83,   1e84,   1e85,   1e86,   1e87,   1e88,   1e89,   1e90,   1e91,   1e92,   1e93,   1e94,   1e95,
    1e96,   1e97,   1e98,   1e99,   1e100,  1e101,  1e102,  1e103,  1e104,  1e105,  1e106,  1e107,  1e108,  1e109,
    1e110,  1e111,  1e112,  1e113,  1e114,  1e115,  1e116,  1e117,  1e118,  1e119,  1e120,  1e121,  1e122,  1e123,
    1e124,  1e125,  1e126,  1e127,  1e128,  1e129,  1e130,  1e131,  1e132,  1e133,  1e134,  1e135,  1e136,  1e137,
    1e138,  1e139,  1e140,  1e141,  1e142,  1e143,  1e144,  1e145,  1e146,  1e147,  1e148,  1e149,  1e150,  1e151,
    1e152,  1e153,  1e154,  1e155,  1e156,  1e157,  1e158,  1e159,  1e160,  1e161,  1e162,  1e163,  1e164,  1e165,
    1e166,  1e167,  1e168,  1e169,  1e170,  1e171,  1e172,  1e173,  1e174,  1e175,  1e176,  1e177,  1e178,  1e179,
    1e180,  1e181,  1e182,  1e183,  1e184,  1e185,  1e186,  1e187,  1e188,  1e189,  1e190,  1e191,  1e192,  1e193,
    1e194,  1e195,  1e196,  1e197,  1e198,  1e199,  1e200,  1e201,  1e202,  1e203,  1e204,  1e205,  1e206,  1e207,
    1e208,  1e209,  1e210,  1e211,  1e212,  1e213,  1e214,  1e215,  1e216,  1e217,  1e218,  1e219,  1e220,  1e221,
    1e222,  1e223,  1e224,  1e225,  1e226,  1e227,  1e228,  1e229,  1e230,  1e231,  1e232,  1e233,  1e234,  1e235,
    1e236,  1e237,  1e238,  1e239,  1e240,  1e241,  1e242,  1e243,  1e244,  1e245,  1e246,  1e247,  1e248,  1e249,
    1e250,  1e251,  1e252,  1e253,  1e254,  1e255,  1e256,  1e257,  1e258,  1e259,  1e260,  1e261,  1e262,  1e263,
    1e264,  1e265,  1e266,  1e267,  1e268,  1e269,  1e270,  1e271,  1e272,  1e273,  1e274,  1e275,  1e276,  1e277,
    1e278,  1e279,  1e280,  1e281,  1e282,  1e283,  1e284,  1e285,  1e286,  1e287,  1e288,  1e289,  1e290,  1e291,
    1e292,  1e293,  1e294,  1e295,  1e296,  1e297,  1e298,  1e299,  1e300,  1e301,  1e302,  1e303,  1e304,  1e305,
    1e306,  1e307,  1e308,
};

const int kPowerMin = -324;
const int kPowerMax = 308;

}  // namespace

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

bool IsNumberCharNoExp(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsDigitOrSign(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

char* UIntToHexText(char* out, unsigned value)
{
    if (!out)
        return nullptr;
    char tmp[16];
    int n = 0;
    do {
        tmp[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    out[n] = 0;
    return out;
}

double PowerOfTen(int k)
{
    k = std::min(std::max(k, kPowerMin), kPowerMax);
    return kPowersOfTen[k - kPowerMin];
}

int DecimalExponent(double x)
{
    if (!(x > 0))
        return 0;
    if (x >= kPowersOfTen[kPowerMax - kPowerMin])
        return kPowerMax;
    int k = static_cast<int>(std::floor(std::log10(x)));
    k = std::min(std::max(k, kPowerMin), kPowerMax);
    // log10 may be off by one near the powers; the table decides.
    while (k < kPowerMax && PowerOfTen(k + 1) <= x)
        ++k;
    while (k > kPowerMin && PowerOfTen(k) > x)
        --k;
    return k;
}

double MultiplyByPowerOfTen(double x, int k)
{
    // Steps keep each factor representable, so subnormal and huge values survive.
    while (k > 307) {
        x *= 1e308;
        k -= 308;
    }
    while (k < -307) {
        x *= 1e-307;
        k += 307;
    }
    return x * PowerOfTen(k);
}

double DivideByPowerOfTen(double x, int k)
{
    while (k > 307) {
        x /= 1e308;
        k -= 308;
    }
    while (k < -307) {
        x /= 1e-307;
        k += 307;
    }
    return x / PowerOfTen(k);
}

static int64 TruncateToInt64(double y)
{
    // Out-of-range conversions are undefined; saturate instead.
    if (std::isnan(y))
        return 0;
    if (y >= 9223372036854775807.0)
        return std::numeric_limits<int64>::max();
    if (y <= -9223372036854775808.0)
        return std::numeric_limits<int64>::min();
    return static_cast<int64>(y);
}

int64 ScaleAndRound(double x, int k)
{
    return TruncateToInt64(MultiplyByPowerOfTen(x, k) + 0.5);
}

// From 2^52 on a double has no fraction left to round.
static const double kNoFraction = 4503599627370496.0;

double FloorToDecimals(double x, int k)
{
    double p = PowerOfTen(k);
    double y = x * p;
    if (!(std::fabs(y) < kNoFraction))
        return x;
    return std::floor(y) / p;
}

double CeilToDecimals(double x, int k)
{
    double p = PowerOfTen(k);
    double y = x * p;
    if (!(std::fabs(y) < kNoFraction))
        return x;
    return std::ceil(y) / p;
}

double RoundToDecimals(double x, int k)
{
    double p = PowerOfTen(k);
    double y = std::fabs(x) * p;
    // Scaling a large value overflows (or leaves nothing to round): keep it as it is.
    if (!(y < kNoFraction))
        return x;
    double sign = x < 0 ? -1.0 : 1.0;
    return sign * std::floor(y + 0.5) / p;
}

int32 RoundToInt(double x)
{
    if (std::isnan(x))
        return 0;
    double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32>::min();
    return static_cast<int32>(r);
}

bool IsNearlyEqual(double a, double b, bool exact)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (exact) {
        uint64 ba, bb;
        std::memcpy(&ba, &a, sizeof ba);
        std::memcpy(&bb, &b, sizeof bb);
        return ba == bb;
    }
    if (std::isfinite(a) && std::isfinite(b)) {
        if ((a < 0) != (b < 0))
            return false;
        double diff = a - b;
        if (std::isfinite(diff))
            return std::fabs(diff) <= std::max(std::fabs(a), std::fabs(b)) * 2.220446049250313e-16;
    }
    return a == b;
}

bool IsGreater(double a, double b, bool exact)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    return a > b && !IsNearlyEqual(a, b, exact);
}

bool IsGreaterOrEqual(double a, double b, bool exact)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    return a > b || IsNearlyEqual(a, b, exact);
}

bool IsLess(double a, double b, bool exact)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    return a < b && !IsNearlyEqual(a, b, exact);
}

bool IsLessOrEqual(double a, double b, bool exact)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    return a < b || IsNearlyEqual(a, b, exact);
}

int CompareTolerant(double a, double b, bool exact)
{
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    if (IsNearlyEqual(a, b, exact))
        return 0;
    return a < b ? -1 : 1;
}

void WidenNearlyEqualRange(double& upper, double& lower)
{
    if (std::isfinite(upper) && std::isfinite(lower) && IsNearlyEqual(upper, lower, false)) {
        const double step = 1.0 / 8388608.0;  // 2^-23
        upper += step;
        lower -= step;
    }
}

void AppendLowestDigit(char* buffer, int& length, uint64& value, int* trimming)
{
    int digit = static_cast<int>(value % 10);
    value /= 10;
    if (trimming && *trimming) {
        if (digit == 0)
            return;
        *trimming = 0;
    }
    buffer[length++] = static_cast<char>('0' + digit);
}

XJStringA IntToString(unsigned value)
{
    return XJStringA::FormatS("%d", static_cast<int>(value));
}

const char* IntToTextStatic(int value)
{
    // One buffer per thread: callers keep the pointer only until their next call.
    static thread_local char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

static int DigitCount(uint64 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

int AppendPaddedInt(char* buffer, int value, int width, char fill)
{
    if (!buffer)
        return 0;
    int len = 0;
    uint64 magnitude = value < 0 ? static_cast<uint64>(-static_cast<int64>(value)) : static_cast<uint64>(value);
    if (value < 0)
        buffer[len++] = '-';
    int digits = DigitCount(magnitude);
    for (int i = digits; i < width; ++i)
        buffer[len++] = fill;
    for (int i = digits - 1; i >= 0; --i) {
        buffer[len + i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    len += digits;
    buffer[len] = 0;
    return len;
}

namespace {

// Decimal digits of v, no leading zeros (at least minDigits digits); returns the count.
int UInt64Digits(uint64 v, char* out, int minDigits)
{
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < minDigits)
        tmp[n++] = '0';
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

}  // namespace

int DoubleToText(double value, char* buffer, unsigned mode, bool comma, const char* suffix, int width, int precision)
{
    if (!buffer || mode > 3 || width < 0 || precision < 0)
        return 0;

    if (!std::isfinite(value)) {
        // The texts strtod reads back (the runtime's "%f" forms on this platform).
        const char* text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan") : (value < 0 ? "-inf" : "inf");
        int n = static_cast<int>(std::strlen(text));
        std::memcpy(buffer, text, n + 1);
        return n;
    }

    const bool negative = value < 0;
    const double x = std::fabs(value);
    int e = DecimalExponent(x);
    bool trim = false;
    bool exponent = false;
    int d = precision;

    switch (mode) {
    case XJDoubleText_Exponent:
        exponent = true;
        break;
    case XJDoubleText_General: {
        trim = true;
        const int p = precision;
        if (p == 0 && e == 0) {
            d = 0;
        } else if (e >= p || e < -4) {
            exponent = true;
            d = p - 1;
        } else {
            d = std::max(p, 1) - e - 1;
        }
        d = std::min(std::max(d, 0), 16);
        break;
    }
    case XJDoubleText_Auto:
        trim = true;
        if (e >= -5 && e <= 10) {
            d = 9 - std::min(std::max(e, 0), 9);
        } else {
            exponent = true;
            d = 5;
        }
        break;
    default:
        break;
    }

    // The number is: intDigits, intZeros zeros, [separator, fracDigits, fracZeros zeros], expText.
    char digits[24];
    const char* intDigits = digits;
    int intLen = 0;
    int intZeros = 0;
    const char* fracDigits = digits;
    int fracLead = 0;
    int fracLen = 0;
    int fracZeros = 0;
    char expText[8];
    int expLen = 0;
    char zeroDigit[1] = {'0'};

    if (!exponent) {
        // At most 17 significant digits come from the value.
        const int k = std::min(d, 17 - e);
        const uint64 n = static_cast<uint64>(ScaleAndRound(x, k));
        const int len = UInt64Digits(n, digits, 1);
        if (k >= 0) {
            if (len > k) {
                intLen = len - k;
                fracDigits = digits + intLen;
                fracLen = k;
            } else {
                // Integer part 0: the k fraction digits are the digits of n behind leading zeros.
                intDigits = zeroDigit;
                intLen = 1;
                fracLead = k - len;
                fracDigits = digits;
                fracLen = len;
            }
            fracZeros = d - k;
        } else {
            intLen = len;
            intZeros = n == 0 ? 0 : -k;
            fracZeros = d;
        }
    } else {
        const int k = std::min(d, 17);
        uint64 n = static_cast<uint64>(ScaleAndRound(x, k - e));
        // A carry of the rounding (9.99.. to 10.0..) moves the exponent.
        for (int guard = 0; guard < 4 && DigitCount(n) - 1 > k; ++guard) {
            ++e;
            n = static_cast<uint64>(ScaleAndRound(x, k - e));
        }
        const int len = UInt64Digits(n, digits, k + 1);
        intLen = len - k;
        fracDigits = digits + intLen;
        fracLen = k;
        fracZeros = d - k;
        const int ae = e < 0 ? -e : e;
        expLen = std::snprintf(expText, sizeof expText, "e%c%02d", e < 0 ? '-' : '+', ae);
    }

    if (trim) {
        fracZeros = 0;
        while (fracLen > 0 && fracDigits[fracLen - 1] == '0')
            --fracLen;
        if (fracLen == 0)
            fracLead = 0;
    }

    const int fracTotal = fracLead + fracLen + fracZeros;
    const int numberLen = intLen + intZeros + (fracTotal > 0 ? 1 + fracTotal : 0);
    const int total = (negative ? 1 : 0) + numberLen + expLen;
    const int pad = width > total ? width - total : 0;

    char* p = buffer;
    std::memset(p, ' ', pad);
    p += pad;
    if (negative)
        *p++ = '-';
    std::memcpy(p, intDigits, intLen);
    p += intLen;
    std::memset(p, '0', intZeros);
    p += intZeros;
    if (fracTotal > 0) {
        *p++ = comma ? ',' : '.';
        std::memset(p, '0', fracLead);
        p += fracLead;
        std::memcpy(p, fracDigits, fracLen);
        p += fracLen;
        std::memset(p, '0', fracZeros);
        p += fracZeros;
    }
    std::memcpy(p, expText, expLen);
    p += expLen;
    if (suffix) {
        const size_t s = std::strlen(suffix);
        std::memcpy(p, suffix, s);
        p += s;
    }
    *p = 0;
    return static_cast<int>(p - buffer);
}
