// Number formatting and decimal helpers of the driver.
//
// Depends only on the string class and the standard library, so that other
// libraries can compile this file into their own copy.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

// Notations of DoubleToText.
enum XJDoubleTextMode : unsigned {
    XJDoubleText_Fixed = 0,     // fixed number of decimals
    XJDoubleText_Exponent = 1,  // mantissa with fixed digits and exponent
    XJDoubleText_General = 2,   // significant digits, trailing zeros trimmed
    XJDoubleText_Auto = 3,      // fixed for 1e-5 .. 1e10, else exponent; trimmed
};

// Character classes of number texts.
bool IsNumberChar(char c);       // digit or + - . E e
bool IsNumberCharNoExp(char c);  // digit or + - .
bool IsDigitOrSign(char c);      // digit or + -

// Lower-case hexadecimal text without leading zeros ("0" for 0); returns out.
char* UIntToHexText(char* out, unsigned value);

// Largest k with PowerOfTen(k) <= x for x > 0; 0 for 0 (and for anything not above 0).
int DecimalExponent(double x);
// 10^k from a table of the doubles nearest to 10^-324 .. 10^308 (k clamped to that range).
double PowerOfTen(int k);
// x * 10^k + 0.5 truncated toward zero; saturates at the int64 limits, NaN gives 0.
int64 ScaleAndRound(double x, int k);
// x / 10^k and x * 10^k; exponents beyond +-307 are applied in several steps.
double DivideByPowerOfTen(double x, int k);
double MultiplyByPowerOfTen(double x, int k);
// floor / ceil / half away from zero at k decimals.
double FloorToDecimals(double x, int k);
double CeilToDecimals(double x, int k);
double RoundToDecimals(double x, int k);
// Half away from zero; saturates at the int32 limits, NaN gives 0.
int32 RoundToInt(double x);

// Comparison with a tolerance of one unit in the last place (2^-52 relative).
// NaN never compares; with exact set, the bit patterns must be equal.
bool IsNearlyEqual(double a, double b, bool exact = false);
bool IsGreater(double a, double b, bool exact = false);
bool IsGreaterOrEqual(double a, double b, bool exact = false);
bool IsLess(double a, double b, bool exact = false);
bool IsLessOrEqual(double a, double b, bool exact = false);
// -1, 0 or 1; NaN sorts below every number, two NaNs are equal.
int CompareTolerant(double a, double b, bool exact = false);
// Widens a range whose ends are nearly equal by 2^-23 on both sides.
void WidenNearlyEqualRange(double& upper, double& lower);
// Appends the lowest decimal digit of value at buffer[length] and divides value by 10.
// With *trimming set, a 0 digit is dropped instead; any other digit clears *trimming.
void AppendLowestDigit(char* buffer, int& length, uint64& value, int* trimming);

XJStringA IntToString(unsigned value);
// Decimal text in a buffer shared by all calls of the calling thread.
const char* IntToTextStatic(int value);

// Non-negative value padded on the left with fill to at least width digits,
// zero-terminated; returns the length (0 for a null buffer).
int AppendPaddedInt(char* buffer, int value, int width, char fill);

// Renders value in one of the XJDoubleTextMode notations. Fixed: precision decimals;
// exponent: precision digits behind the point and "e+05"/"e-308"; general: precision
// significant digits, exponent form when the exponent is >= precision or < -4;
// automatic: 9 - min(e, 9) decimals for 1e-5 <= |value| < 1e11, else 5 exponent
// digits. General and automatic drop trailing zeros. At most 17 significant digits
// come from the value (further digits are zeros); rounding is half away from zero,
// and a negative value that rounds to zero keeps its sign ("-0.00").
// comma selects "," as decimal separator; suffix (may be null) follows the number;
// width is a minimum field width filled with blanks on the left. Returns the length,
// 0 for a null buffer, a mode above 3 or a negative width or precision.
// Non-finite values are written "inf", "-inf", "nan" or "-nan" (what strtod reads back).
// The caller sizes the buffer: at most 311 + precision characters in mode 0,
// 8 + precision in mode 1, 327 in mode 2 and 22 in mode 3, plus width, suffix and terminator.
int DoubleToText(double value, char* buffer, unsigned mode, bool comma, const char* suffix, int width, int precision);

// The names under which the plot library calls the same routines.
inline double RoundDecimals(double value, int decimals)
{
    return RoundToDecimals(value, decimals);
}
inline double ScaleDown10(double value, int exponent)
{
    return DivideByPowerOfTen(value, exponent);
}
inline double ScaleUp10(double value, int exponent)
{
    return MultiplyByPowerOfTen(value, exponent);
}
inline int FormatDouble(double value, char* buffer, unsigned mode, bool decimalComma, const char* suffix,
                        int minimumWidth, int decimals)
{
    return DoubleToText(value, buffer, mode, decimalComma, suffix, minimumWidth, decimals);
}
