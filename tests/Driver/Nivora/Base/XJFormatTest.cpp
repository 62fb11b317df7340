/*
 * Checks number formatting, decimal scaling, rounding and tolerant comparison, mostly with tables
 * of inputs and exact expected results. Formatting tests go through one helper that also checks
 * the returned length, and random values are parsed back with strtod to bound the rounding error.
 * Much of the rest probes the edges of double and of the integer types: subnormals, the largest
 * finite value, infinities, NaN and results too large for their type.
 */
#include "Base/XJFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// The buffer is filled with X first, so a missing terminator makes strlen run past the returned
// length and the comparison fails. Tests that expect a refusal, with 0 returned and nothing
// written, therefore call DoubleToText directly.
std::string Text(double v, unsigned mode, int precision, bool comma = false, const char* suffix = nullptr,
                 int width = 0)
{
    char buffer[1024];
    std::memset(buffer, 'X', sizeof buffer);
    int n = DoubleToText(v, buffer, mode, comma, suffix, width, precision);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    return std::string(buffer, n);
}

// One table row, passed field by field to Text. Width pads only the number, and the suffix comes
// on top: -3.14 with width 8 and " mm" gives three spaces, the five characters of the number, then
// the suffix, 11 characters in all.
struct TextCase {
    double value;
    unsigned mode;
    int precision;
    bool comma;
    const char* suffix;
    int width;
    const char* expected;
};

TEST(XJFormatDoubleToText, Notations)
{
    // Ties go away from zero (2.5 becomes 3, -2.5 becomes -3), and a negative value that rounds to
    // zero keeps its sign. Digits beyond what a double carries are shown as zeros: the 24-digit
    // integer has 17 significant digits and then zeros, and 0.1 with 20 decimals shows none of its
    // binary error. In general notation the precision counts significant digits, and 0 still gives
    // one.
    const TextCase cases[] = {
        // fixed
        {3.14159, 0, 2, false, nullptr, 0, "3.14"},
        {3.14159, 0, 2, true, nullptr, 0, "3,14"},
        {3.14159, 0, 2, false, nullptr, 8, "    3.14"},
        {3.14159, 0, 2, false, " mm", 0, "3.14 mm"},
        {-3.14159, 0, 2, false, " mm", 8, "   -3.14 mm"},
        {-0.001, 0, 2, false, nullptr, 0, "-0.00"},
        {0.005, 0, 2, false, nullptr, 0, "0.01"},
        {2.5, 0, 0, false, nullptr, 0, "3"},
        {-2.5, 0, 0, false, nullptr, 0, "-3"},
        {0.0, 0, 3, false, nullptr, 0, "0.000"},
        {1e20, 0, 2, false, nullptr, 0, "100000000000000000000.00"},
        {123456789012345678901234.0, 0, 0, false, nullptr, 0, "123456789012345680000000"},
        {0.1, 0, 20, false, nullptr, 0, "0.10000000000000000000"},
        {0.000123, 0, 6, false, nullptr, 0, "0.000123"},
        {1e-300, 0, 2, false, nullptr, 0, "0.00"},
        // exponent
        {9.9996, 1, 3, false, nullptr, 0, "1.000e+01"},
        {1e-300, 1, 3, false, nullptr, 0, "1.000e-300"},
        {12345.678, 1, 2, false, nullptr, 0, "1.23e+04"},
        {-12345.678, 1, 2, true, nullptr, 12, "   -1,23e+04"},
        {0.0, 1, 2, false, nullptr, 0, "0.00e+00"},
        {5e-324, 1, 3, false, nullptr, 0, "4.941e-324"},
        {1.7976931348623157e308, 1, 3, false, nullptr, 0, "1.798e+308"},
        {2.0, 1, 0, false, " V", 0, "2e+00 V"},
        // general
        {0.0001234, 2, 3, false, nullptr, 0, "0.000123"},
        {123456.0, 2, 3, false, nullptr, 0, "1.23e+05"},
        {100.0, 2, 6, false, nullptr, 0, "100"},
        {0.5, 2, 0, false, nullptr, 0, "0.5"},
        {7.0, 2, 0, false, nullptr, 0, "7"},
        {1.0 / 3.0, 2, 40, false, nullptr, 0, "0.3333333333333333"},
        // automatic
        {0.0, 3, 0, false, nullptr, 0, "0"},
        {1234.5, 3, 0, false, nullptr, 0, "1234.5"},
        {12345678901.0, 3, 0, false, nullptr, 0, "12345678901"},
        {1.5e12, 3, 0, false, nullptr, 0, "1.5e+12"},
        {1e12, 3, 0, false, nullptr, 0, "1e+12"},
        {0.00001234, 3, 0, false, nullptr, 0, "0.00001234"},
        {1.2e-7, 3, 0, false, nullptr, 0, "1.2e-07"},
        {-5.0, 3, 0, false, nullptr, 0, "-5"},
        {0.1, 3, 0, true, nullptr, 0, "0,1"},
        {123456789.123456789, 3, 0, false, nullptr, 0, "123456789.1"},
        {1e-300, 3, 0, false, nullptr, 0, "1e-300"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " mode " << c.mode << " precision " << c.precision);
        EXPECT_EQ(Text(c.value, c.mode, c.precision, c.comma, c.suffix, c.width), c.expected);
    }
}

TEST(XJFormatDoubleToText, NonFiniteValuesReadBack)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Neither width, separator nor suffix apply to them.
    EXPECT_EQ(Text(inf, 0, 2, true, " mm", 10), "inf");
    EXPECT_EQ(Text(-inf, 3, 0), "-inf");
    EXPECT_EQ(Text(nan, 1, 3), "nan");
    // The sign of a NaN is kept in the text, although no comparison of values could show it.
    EXPECT_EQ(Text(-nan, 2, 3), "-nan");

    for (double v : {inf, -inf}) {
        const std::string t = Text(v, 3, 0);
        char* end = nullptr;
        EXPECT_EQ(std::strtod(t.c_str(), &end), v);
        // Stopping at the terminator shows that strtod accepted the whole text, with nothing left
        // over.
        EXPECT_EQ(*end, 0);
    }
    const std::string t = Text(nan, 3, 0);
    char* end = nullptr;
    EXPECT_TRUE(std::isnan(std::strtod(t.c_str(), &end)));
    EXPECT_EQ(*end, 0);
}

TEST(XJFormatDoubleToText, RefusesBadArguments)
{
    char buffer[64] = "untouched";
    EXPECT_EQ(DoubleToText(1.0, nullptr, 0, false, nullptr, 0, 2), 0);
    // 3 is the last valid mode. This call and the two after it get a usable buffer, so the final
    // check shows that a refused call writes nothing.
    EXPECT_EQ(DoubleToText(1.0, buffer, 4, false, nullptr, 0, 2), 0);
    EXPECT_EQ(DoubleToText(1.0, buffer, 0, false, nullptr, -1, 2), 0);
    EXPECT_EQ(DoubleToText(1.0, buffer, 0, false, nullptr, 0, -1), 0);
    EXPECT_STREQ(buffer, "untouched");
}

TEST(XJFormatDoubleToText, LongestTextsStayWithinTheirBounds)
{
    const double big = std::numeric_limits<double>::max();
    // The largest double has 309 integer digits, so the sign makes it 310 characters, within the
    // bound.
    EXPECT_LE(Text(-big, 0, 0).size(), 311u);
    EXPECT_EQ(Text(big, 0, 0).substr(0, 16), "1797693134862315");
    EXPECT_EQ(Text(big, 0, 0).size(), 309u);
    // Eight characters besides the decimals: sign, leading digit, point and the five of e+308.
    EXPECT_LE(Text(-big, 1, 17).size(), 8u + 17u);
    EXPECT_LE(Text(-5e-324, 2, 16).size(), 327u);
    EXPECT_LE(Text(-1.2345678901234567e-200, 3, 0).size(), 22u);
    EXPECT_LE(Text(-5e-324, 0, 400).size(), 311u + 400u);
}

// The text read back lies within half a unit of the last shown digit.
TEST(XJFormatDoubleToText, RandomValuesReadBackWithinRounding)
{
    // A fixed seed makes the engine deliver the same sequence in each run, so a failure can be
    // repeated.
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i) {
        // Drawing the exponent separately spreads the values over many decades; a single uniform
        // range would yield hardly any small ones.
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        const int precision = i % 10;
        const double fixed = std::strtod(Text(v, 0, precision).c_str(), nullptr);
        // Half a unit of the last decimal, for example 0.005 at precision 2, plus a small share of
        // v for the rounding of the doubles themselves.
        EXPECT_LE(std::fabs(fixed - v), 0.5 * std::pow(10.0, -precision) * (1 + 1e-9) + std::fabs(v) * 1e-15)
            << v << " p" << precision;
        const double expo = std::strtod(Text(v, 1, precision).c_str(), nullptr);
        // Here the bound is relative, because the decimals belong to a mantissa of at least 1.
        // With precision 3, 9.9996 becomes 1.000e+01: the error is 0.0004 and about 0.005 is
        // allowed.
        EXPECT_LE(std::fabs(expo - v), std::fabs(v) * (0.5 * std::pow(10.0, -precision) + 1e-15) * 1.0000001)
            << v << " p" << precision;
        const double autoText = std::strtod(Text(v, 3, 0).c_str(), nullptr);
        // The larger bound counts: relative for larger values, absolute for small ones. At 1e-6
        // the relative part would be 1e-11, so 5e-10 applies.
        EXPECT_LE(std::fabs(autoText - v), std::max(std::fabs(v) * 1e-5, 5e-10)) << v;
    }
}

TEST(XJFormat, AppendPaddedIntAndHexText)
{
    char buffer[32];
    EXPECT_EQ(AppendPaddedInt(buffer, 7, 3, '0'), 3);
    EXPECT_STREQ(buffer, "007");
    // The width is a minimum: a longer number is written in full and the returned length says so.
    EXPECT_EQ(AppendPaddedInt(buffer, 12345, 2, '0'), 5);
    EXPECT_STREQ(buffer, "12345");
    EXPECT_EQ(AppendPaddedInt(buffer, 0, 1, '0'), 1);
    EXPECT_STREQ(buffer, "0");
    EXPECT_EQ(AppendPaddedInt(buffer, 42, 5, ' '), 5);
    EXPECT_STREQ(buffer, "   42");
    EXPECT_EQ(AppendPaddedInt(nullptr, 1, 1, '0'), 0);

    EXPECT_STREQ(UIntToHexText(buffer, 0), "0");
    EXPECT_STREQ(UIntToHexText(buffer, 0xBEEF), "beef");
    EXPECT_STREQ(UIntToHexText(buffer, 0xFFFFFFFFu), "ffffffff");
    EXPECT_EQ(UIntToHexText(nullptr, 5), nullptr);
}

TEST(XJFormat, CharacterClasses)
{
    for (char c : std::string("0123456789+-.Ee")) {
        EXPECT_TRUE(IsNumberChar(c)) << c;
    }
    EXPECT_FALSE(IsNumberChar('x'));
    // The comma is not a number character, although DoubleToText can write it as the decimal
    // separator.
    EXPECT_FALSE(IsNumberChar(','));
    EXPECT_TRUE(IsNumberCharNoExp('.'));
    EXPECT_FALSE(IsNumberCharNoExp('e'));
    EXPECT_TRUE(IsDigitOrSign('-'));
    EXPECT_FALSE(IsDigitOrSign('.'));
}

TEST(XJFormat, PowersAndDecimalExponent)
{
    EXPECT_EQ(PowerOfTen(0), 1.0);
    EXPECT_EQ(PowerOfTen(-3), 1e-3);
    EXPECT_EQ(PowerOfTen(308), 1e308);
    // Exponents above the range are held at 1e308 instead of giving infinity. Below -323 the
    // result is 0, since 1e-324 is less than half of the smallest subnormal.
    EXPECT_EQ(PowerOfTen(400), 1e308);
    EXPECT_EQ(PowerOfTen(-324), 0.0);
    EXPECT_EQ(PowerOfTen(-1000), 0.0);

    const struct {
        double x;
        int e;
    } cases[] = {
        {0.0, 0},
        {1.0, 0},
        {9.999, 0},
        {10.0, 1},
        {1e15, 15},
        {999999.9999, 5},
        {0.1, -1},
        {0.0999, -2},
        {1e-300, -300},
        {5e-324, -324},
        {1.7976931348623157e308, 308},
        {std::numeric_limits<double>::infinity(), 308},
    };
    // Zero has no decimal exponent and is given 0; infinity is treated like the largest finite
    // value.
    for (const auto& c : cases)
        EXPECT_EQ(DecimalExponent(c.x), c.e) << c.x;
    for (int k = -323; k <= 308; ++k) {
        EXPECT_EQ(DecimalExponent(PowerOfTen(k)), k);
        // The nearest double below a power of ten must already belong to the next lower decade:
        // just under 10 the exponent is 0, not 1. A plain rounded logarithm can miss this.
        EXPECT_EQ(DecimalExponent(std::nextafter(PowerOfTen(k), 0.0)), k - 1);
    }
}

TEST(XJFormat, ScalingAndRounding)
{
    EXPECT_EQ(ScaleAndRound(3.14159, 2), 314);
    EXPECT_EQ(ScaleAndRound(2.5, 0), 3);
    // The stored value is about 4.94e-324, so the scaled result is 49.4 and rounds to 49. The
    // factor 1e325 does not fit in a double, so it cannot be applied in one step.
    EXPECT_EQ(ScaleAndRound(5e-324, 325), 49);
    // Results beyond int64 stop at its limit, and NaN gives 0.
    EXPECT_EQ(ScaleAndRound(1e300, 10), std::numeric_limits<int64>::max());
    EXPECT_EQ(ScaleAndRound(std::nan(""), 0), 0);

    EXPECT_DOUBLE_EQ(MultiplyByPowerOfTen(5e-324, 330), 4.9406564584124654e6);
    // Dividing by 1e310 in one step would mean dividing by infinity and give 0.
    EXPECT_DOUBLE_EQ(DivideByPowerOfTen(1.5e300, 310), 1.5e-10);
    EXPECT_DOUBLE_EQ(DivideByPowerOfTen(1e-5, -310), 1e305);
    EXPECT_DOUBLE_EQ(ScaleDown10(1234.0, 3), 1.234);
    EXPECT_DOUBLE_EQ(ScaleUp10(1.234, 3), 1234.0);

    // 2.375 is exact in binary, so this is a true tie: 237.5 rounds to 238.
    EXPECT_DOUBLE_EQ(RoundToDecimals(2.375, 2), 2.38);
    EXPECT_DOUBLE_EQ(RoundToDecimals(-2.5, 0), -3.0);
    // Negative decimals round to the left of the point, here to hundreds.
    EXPECT_DOUBLE_EQ(RoundToDecimals(1234.0, -2), 1200.0);
    EXPECT_DOUBLE_EQ(RoundDecimals(-0.125, 2), -0.13);
    // Values that have no digits at that place are kept, not overflowed.
    EXPECT_EQ(RoundToDecimals(1e300, 10), 1e300);
    EXPECT_EQ(RoundToDecimals(-1e300, 10), -1e300);
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::nan(""), 2)));

    EXPECT_DOUBLE_EQ(FloorToDecimals(2.349, 2), 2.34);
    // Floor goes towards minus infinity: -234.1 becomes -235, not -234.
    EXPECT_DOUBLE_EQ(FloorToDecimals(-2.341, 2), -2.35);
    EXPECT_DOUBLE_EQ(CeilToDecimals(2.341, 2), 2.35);
    EXPECT_EQ(FloorToDecimals(1e300, 20), 1e300);
    EXPECT_EQ(CeilToDecimals(-1e300, 20), -1e300);

    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(2.4999), 2);
    // Out-of-range values stop at the int32 limits; converting them directly would be undefined
    // behaviour.
    EXPECT_EQ(RoundToInt(1e12), std::numeric_limits<int32>::max());
    EXPECT_EQ(RoundToInt(-1e12), std::numeric_limits<int32>::min());
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
}

TEST(XJFormat, TolerantComparisons)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const double one = 1.0;
    const double next = std::nextafter(1.0, 2.0);
    const struct {
        double a, b;
        bool exact, equal;
    } cases[] = {
        {one, next, false, true},
        {one, next, true, false},
        {one, 1.0 + 1e-12, false, false},
        {0.0, -0.0, false, true},
        {0.0, -0.0, true, false},
        {1e-300, -1e-300, false, false},
        {inf, inf, false, true},
        {inf, -inf, false, false},
        {nan, nan, false, false},
        {nan, nan, true, false},
        {1e308, 1.0000000000000002e308, false, true},
        {-1e308, 1e308, false, false},
    };
    // Exact mode is stricter than the == operator: it tells 0.0 from -0.0, and NaN still equals
    // nothing. The tolerant mode accepts neighbouring doubles but not a difference of 1e-12 at
    // 1.0. It scales with the values, so 1e-300 and -1e-300 stay different.
    for (const auto& c : cases)
        EXPECT_EQ(IsNearlyEqual(c.a, c.b, c.exact), c.equal) << c.a << " " << c.b << " exact " << c.exact;

    // The tolerance also covers the ordering: next is larger than one by a single step, which
    // counts as equal, so it is not greater and one is still greater or equal.
    EXPECT_FALSE(IsGreater(next, one));
    EXPECT_TRUE(IsGreaterOrEqual(one, next));
    EXPECT_TRUE(IsGreater(1.1, 1.0));
    EXPECT_FALSE(IsLess(one, next));
    EXPECT_TRUE(IsLessOrEqual(next, one));
    EXPECT_TRUE(IsLess(1.0, 1.1));
    EXPECT_FALSE(IsGreaterOrEqual(nan, 1.0));
    EXPECT_FALSE(IsLessOrEqual(1.0, nan));

    // NaN sorts below everything, even minus infinity, and equals itself here, so a pair with NaN
    // still gets a consistent order.
    EXPECT_EQ(CompareTolerant(nan, -inf), -1);
    EXPECT_EQ(CompareTolerant(-inf, nan), 1);
    EXPECT_EQ(CompareTolerant(nan, nan), 0);
    EXPECT_EQ(CompareTolerant(one, next), 0);
    EXPECT_EQ(CompareTolerant(1.0, 2.0), -1);
    EXPECT_EQ(CompareTolerant(2.0, 1.0), 1);

    double upper = 5.0, lower = 5.0;
    // Equal bounds are pushed apart by 1/8388608 (2 to the power -23) on each side, which leaves a
    // range that is not empty. Bounds that clearly differ stay as they are.
    WidenNearlyEqualRange(upper, lower);
    EXPECT_EQ(upper, 5.0 + 1.0 / 8388608.0);
    EXPECT_EQ(lower, 5.0 - 1.0 / 8388608.0);
    upper = 6.0;
    lower = 5.0;
    WidenNearlyEqualRange(upper, lower);
    EXPECT_EQ(upper, 6.0);
    EXPECT_EQ(lower, 5.0);
    upper = inf;
    lower = inf;
    WidenNearlyEqualRange(upper, lower);
    EXPECT_EQ(upper, inf);
}

TEST(XJFormat, SmallConversions)
{
    char buffer[32];
    int length = 0;
    uint64 value = 1200;
    int trimming = 1;
    // Four calls on 1200: two zeros are skipped, 2 is stored and ends the trimming, then 1 is
    // stored. Each call also divides the value by ten.
    for (int i = 0; i < 4; ++i)
        AppendLowestDigit(buffer, length, value, &trimming);
    // Trailing zeros dropped while trimming, then the digits lowest first.
    ASSERT_EQ(length, 2);
    EXPECT_EQ(std::string(buffer, 2), "21");
    EXPECT_EQ(trimming, 0);
    EXPECT_EQ(value, 0u);

    length = 0;
    value = 10;
    // Without a trimming flag a trailing zero is stored like any other digit.
    AppendLowestDigit(buffer, length, value, nullptr);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(buffer[0], '0');

    EXPECT_STREQ(IntToString(42).c_str(), "42");
    EXPECT_STREQ(IntToTextStatic(-17), "-17");
}

}  // namespace
