/*
 * Converts local calendar times, numbers and byte strings to text and back, and reads the clock
 * that supplies the times. Times are doubles in milliseconds since the epoch; the time formatters
 * add half a microsecond before splitting them, so that the truncation in microsecondsOf rounds.
 * The formatters write into buffers the caller has sized, mostly through writeFixedDigits and its
 * digit-pair table. The cached time formatters keep no state here: the caller owns cache and start
 * value and passes both again on the next call. Shared state is limited to the replaceable time
 * source and constant tables.
 */
#include "General/TextConversion.h"

#include "General/ProgramPlatform.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace TextConversionDetail {

// Null selects the platform clock. It is atomic so that one thread can swap the source while
// others read it.
std::atomic<double (*)()> g_timeSource{nullptr};

// "00" to "99", so that digits are written two at a time.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// value must be below 100, as it indexes the pair table directly. No terminator is written.
inline void writeTwo(char* out, unsigned value)
{
    std::memcpy(out, kDigitPairs.text + 2 * value, 2);
}

// Fills exactly digits characters from the right, with leading zeros and without a terminator: 705
// in 6 digits gives 000705. Digits that do not fit are dropped at the front, so 1234 in 3 digits
// gives 234; callers wanting the whole number take the width from digitCount.
inline void writeFixedDigits(char* out, std::uint64_t value, int digits)
{
    char* p = out + digits;
    while (digits >= 2) {
        p -= 2;
        writeTwo(p, static_cast<unsigned>(value % 100));
        value /= 100;
        digits -= 2;
    }
    if (digits == 1)
        *--p = static_cast<char>('0' + value % 10);
}

// Strips four digits per division, then settles the rest by comparison: 12345 becomes 1 with count
// 5. Zero counts as one digit, so it is still printed.
inline int digitCount(std::uint64_t value)
{
    int count = 1;
    while (value >= 10000) {
        value /= 10000;
        count += 4;
    }
    if (value >= 1000)
        return count + 3;
    if (value >= 100)
        return count + 2;
    if (value >= 10)
        return count + 1;
    return count;
}

// The nearest doubles of 10^k, k from -324 to 308, and 10^0 to 10^18 as
// integers.
struct PowersOfTen {
    static constexpr int kLowest = -324;
    static constexpr int kHighest = 308;
    double value[kHighest - kLowest + 1];
    std::uint64_t integer[19];

    PowersOfTen()
    {
        for (int k = kLowest; k <= kHighest; ++k) {
            char text[16];
            // Parsing each power gives the nearest double, whereas repeated multiplication would
            // pile up rounding errors. The text has no decimal point, so the locale's separator
            // cannot matter. 1e-324 lies below half the smallest denormal and becomes 0.
            std::snprintf(text, sizeof text, "1e%d", k);
            value[k - kLowest] = std::strtod(text, nullptr);
        }
        std::uint64_t power = 1;
        for (int k = 0; k < 19; ++k) {
            integer[k] = power;
            power *= 10;
        }
    }
    double operator()(int k) const { return value[k - kLowest]; }
};

// Built on the first call; the language makes the initialisation of a function's static
// thread-safe.
const PowersOfTen& powersOfTen()
{
    static const PowersOfTen powers;
    return powers;
}

// e with 10^e <= a < 10^(e+1), from three tenths of a's binary exponent.
int decimalExponent(double a, const PowersOfTen& p10)
{
    if (a == 0.0)
        return 0;
    int binary = 0;
    std::frexp(a, &binary);
    // frexp gives a >= 2^(binary-1), and log10(2) is about 0.301, so this estimate is close and
    // the two loops below correct it. For 1000, binary is 10, the estimate is 9 * 3 / 10 = 2, and
    // the first loop raises it to 3.
    int e = (binary - 1) * 3 / 10;
    if (e > PowersOfTen::kHighest)
        e = PowersOfTen::kHighest;
    if (e < PowersOfTen::kLowest)
        e = PowersOfTen::kLowest;
    while (e < PowersOfTen::kHighest && a >= p10(e + 1))
        ++e;
    while (e > PowersOfTen::kLowest && a < p10(e))
        --e;
    return e;
}

// a / 10^e, in [1, 10) up to rounding.
double mantissa(double a, int e, const PowersOfTen& p10)
{
    if (e >= 0)
        return a / p10(e);
    if (e >= -300)
        return a * p10(-e);
    // For the smallest denormals -e exceeds 308, the end of the table, so the scaling is done in
    // two steps, first by 10^300 and then by the rest: e = -310 multiplies by 1e300 and 1e10.
    return (a * 1e300) * p10(-e - 300);
}

// Right-aligns text with blanks to minWidth; a longer text is kept whole. The copy includes the
// terminator, which the returned length does not count.
int writeSpecial(char* buffer, const char* text, int minWidth)
{
    const int length = static_cast<int>(std::strlen(text));
    int pad = minWidth > length ? minWidth - length : 0;
    std::memset(buffer, ' ', static_cast<std::size_t>(pad));
    std::memcpy(buffer + pad, text, static_cast<std::size_t>(length) + 1);
    return pad + length;
}

// The local calendar time of whole seconds.
bool localCalendar(double seconds, std::tm& out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

// Writes the ten characters YYYY-MM-DD without a terminator. The year goes out as two pairs, 2024
// as 20 and 24; tm_mon counts from zero, hence the 1 added.
void writeDate(char* out, const std::tm& calendar)
{
    const int year = calendar.tm_year + 1900;
    writeTwo(out, static_cast<unsigned>(year / 100 % 100));
    writeTwo(out + 2, static_cast<unsigned>(year % 100));
    out[4] = '-';
    writeTwo(out + 5, static_cast<unsigned>(calendar.tm_mon + 1));
    out[7] = '-';
    writeTwo(out + 8, static_cast<unsigned>(calendar.tm_mday));
}

// Whole microseconds of a fraction of a second in [0, 1).
inline unsigned microsecondsOf(double seconds)
{
    const double fraction = seconds - std::floor(seconds);
    const long micro = static_cast<long>(fraction * 1e6);
    // The clamp keeps the value within six digits, since writeFixedDigits would silently drop a
    // seventh.
    return static_cast<unsigned>(micro < 0 ? 0 : (micro > 999999 ? 999999 : micro));
}

inline int digitAt(const char* text, int position)
{
    // The unsigned subtraction turns characters below '0' into huge values, so one comparison
    // rejects everything that is not a digit.
    const unsigned digit = static_cast<unsigned char>(text[position]) - static_cast<unsigned>('0');
    return digit <= 9 ? static_cast<int>(digit) : -1;
}

}  // namespace TextConversionDetail

namespace TCD = TextConversionDetail;

// --- Clock -----------------------------------------------------------------

double currentTimeMilliSec()
{
    // Relaxed order is enough, because nothing but the pointer itself is passed between threads.
    // The value of a replaced source is returned unscaled, so it has to deliver milliseconds.
    if (double (*source)() = TCD::g_timeSource.load(std::memory_order_relaxed))
        return source();
    // The factors make 10,000 ticks one millisecond.
    return static_cast<double>(ProgramPlatform::systemTimeTicks()) * 100.0 * 1e-6;
}

double currentTimeSec()
{
    return std::floor(currentTimeMilliSec() / 1000.0);
}

// startMilliSec has to come from currentTimeMilliSec; a start ahead of the clock gives a negative
// result.
double elapsedMilliSec(double startMilliSec)
{
    return currentTimeMilliSec() - startMilliSec;
}

// Affects every reader of the clock in the process until nullptr brings the platform clock back.
void setCurrentTimeSourceForTesting(double (*source)())
{
    TCD::g_timeSource.store(source);
}

// --- Time stamp text -------------------------------------------------------

void milliSecToTimestampText(double milliSec, char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return;
    char text[32];
    if (milliSec < 0.0) {
        std::strcpy(text, "Error: Negative timestamp!");
    } else {
        // The half microsecond is added before the calendar split, so a rounding up at the end of
        // a second carries into seconds, minutes and date instead of stopping at .999999.
        const double x = (milliSec + 0.0005) / 1000.0;
        std::tm calendar{};
        if (!TCD::localCalendar(x, calendar)) {
            std::strcpy(text, "Error: Invalid timestamp!");
        } else {
            TCD::writeDate(text, calendar);
            text[10] = ' ';
            TCD::writeTwo(text + 11, static_cast<unsigned>(calendar.tm_hour));
            text[13] = ':';
            TCD::writeTwo(text + 14, static_cast<unsigned>(calendar.tm_min));
            text[16] = ':';
            TCD::writeTwo(text + 17, static_cast<unsigned>(calendar.tm_sec));
            text[19] = '.';
            TCD::writeFixedDigits(text + 20, TCD::microsecondsOf(x), 6);
            text[26] = '\0';
        }
    }
    const std::size_t length = std::strlen(text);
    // A small buffer gets the front part, still terminated: size 11 leaves just the date.
    const std::size_t copied = length < size ? length : size - 1;
    std::memcpy(buffer, text, copied);
    buffer[copied] = '\0';
}

// Reads the form milliSecToTimestampText writes, as local time. The separators are not checked, so
// a decimal comma passes as well as a point, and anything after the 26th character is ignored. NaN
// marks a text that is too short or has a non-digit where a digit belongs.
double timestampTextToMilliSec(std::string text)
{
    // Only what stands in the text is read: a short text or a non-digit at a
    // digit position is no time.
    static const int kDigitPositions[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22, 23, 24, 25};
    if (text.size() < 26)
        return std::numeric_limits<double>::quiet_NaN();
    const char* t = text.c_str();
    int digits[26] = {};
    for (int position : kDigitPositions) {
        digits[position] = TCD::digitAt(t, position);
        if (digits[position] < 0)
            return std::numeric_limits<double>::quiet_NaN();
    }
    std::tm calendar{};
    calendar.tm_year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3] - 1900;
    calendar.tm_mon = digits[5] * 10 + digits[6] - 1;
    calendar.tm_mday = digits[8] * 10 + digits[9];
    calendar.tm_hour = digits[11] * 10 + digits[12];
    calendar.tm_min = digits[14] * 10 + digits[15];
    calendar.tm_sec = digits[17] * 10 + digits[18];
    // -1 lets mktime find out whether daylight-saving time applies on that date; 0 would shift
    // summer times by the saving.
    calendar.tm_isdst = -1;
    int micro = 0;
    for (int position = 20; position < 26; ++position)
        micro = micro * 10 + digits[position];
    const std::time_t seconds = std::mktime(&calendar);
    return static_cast<double>(seconds) * 1000.0 + micro * 0.001;
}

// dateCache and output each need 11 bytes. The date is worked out afresh only when the time leaves
// the cached hour, because calendar conversion is the costly part; hourStart at 0 or below forces
// that. hour is written only on such a refresh and belongs with hourStart, in the form
// appendTimeOfDay takes them.
void formatDateCached(double milliSec, char* output, double& hourStart, char* dateCache, int& hour)
{
    const double t = milliSec + 0.0005;
    if (hourStart > 0.0 && hourStart < t && t < hourStart + 3600000.0) {
        std::memcpy(output, dateCache, 11);
        return;
    }
    std::tm calendar{};
    if (!TCD::localCalendar(t / 1000.0, calendar)) {
        // The cache, hourStart and hour stay untouched here, so a time without a calendar form
        // does not spoil them for the next call.
        std::memcpy(output, "0000-00-00", 11);
        return;
    }
    hour = calendar.tm_hour;
    // With minutes and seconds cleared, mktime yields the start of the local hour, also in zones
    // whose offset is not a whole number of hours.
    calendar.tm_min = 0;
    calendar.tm_sec = 0;
    // tm_isdst stays as localtime gave it, so the repeated hour at the end
    // of daylight-saving time keeps its own start.
    hourStart = static_cast<double>(std::mktime(&calendar)) * 1000.0;
    TCD::writeDate(dateCache, calendar);
    dateCache[10] = '\0';
    std::memcpy(output, dateCache, 11);
}

// Appends HH:MM:SS.ffffff, 15 characters and the terminator, so buffer must already hold a
// terminated string with that much room behind it. Minutes and seconds come from the distance to
// hourStart, the hour from the argument, so the two must describe the same hour.
void appendTimeOfDay(double milliSec, char* buffer, double hourStart, bool decimalComma, int hour)
{
    const double x = (milliSec - hourStart + 0.0005) / 1000.0;
    const long long total = static_cast<long long>(x);
    const unsigned micro = TCD::microsecondsOf(x);
    // Folded into 0 to 3599 so that minutes and seconds fit two digits each: 3725 becomes 125,
    // written as 02:05.
    const long long inHour = ((total % 3600) + 3600) % 3600;
    if (hour < 0) {
        std::tm calendar{};
        hour = TCD::localCalendar(milliSec / 1000.0, calendar) ? calendar.tm_hour : 0;
    }
    char* out = buffer + std::strlen(buffer);
    TCD::writeTwo(out, static_cast<unsigned>(hour % 100));
    out[2] = ':';
    TCD::writeTwo(out + 3, static_cast<unsigned>(inHour / 60));
    out[5] = ':';
    TCD::writeTwo(out + 6, static_cast<unsigned>(inHour % 60));
    out[8] = decimalComma ? ',' : '.';
    TCD::writeFixedDigits(out + 9, micro, 6);
    out[15] = '\0';
}

// cache needs 18 bytes, output 27. The prefix up to the minute is reused while the time stays
// within the minute that starts at minuteStart; only seconds and microseconds are computed on each
// call. With minuteStart 60000, a time of 72345.678 reuses the prefix and adds 12.345678. A
// minuteStart of 0 or below forces a refresh.
void formatTimestampCached(double milliSec, char* output, double& minuteStart, char* cache, bool decimalComma)
{
    const double t = milliSec + 0.0005;
    const double x = t / 1000.0;
    if (minuteStart <= 0.0 || t >= minuteStart + 60000.0 || minuteStart >= t) {
        std::tm calendar{};
        if (TCD::localCalendar(x, calendar)) {
            calendar.tm_sec = 0;
            TCD::writeDate(cache, calendar);
            cache[10] = ' ';
            TCD::writeTwo(cache + 11, static_cast<unsigned>(calendar.tm_hour));
            cache[13] = ':';
            TCD::writeTwo(cache + 14, static_cast<unsigned>(calendar.tm_min));
            cache[16] = ':';
            cache[17] = '\0';
            minuteStart = static_cast<double>(std::mktime(&calendar)) * 1000.0;
        }
    }
    std::memcpy(output, cache, 17);
    // Taken from the same rounded t as the microseconds, so both carry together. The limits below
    // keep the argument of writeTwo under 100.
    const long long seconds = static_cast<long long>((t - minuteStart) / 1000.0);
    TCD::writeTwo(output + 17, static_cast<unsigned>(seconds < 0 ? 0 : seconds % 100));
    output[19] = decimalComma ? ',' : '.';
    TCD::writeFixedDigits(output + 20, TCD::microsecondsOf(x), 6);
    output[26] = '\0';
}

// --- Numbers to text ---------------------------------------------------------

int formatDouble(char* buffer, double value, int precision, bool decimalComma, int minWidth, bool exponent,
                 bool exactHalf)
{
    if (std::isnan(value))
        return TCD::writeSpecial(buffer, std::signbit(value) ? "-nan(ind)" : "nan", minWidth);
    if (std::isinf(value))
        return TCD::writeSpecial(buffer, value < 0 ? "-inf" : "inf", minWidth);

    const TCD::PowersOfTen& p10 = TCD::powersOfTen();
    const double a = std::fabs(value);
    // signbit rather than a comparison, so -0.0 and small negatives that round to zero keep their
    // minus.
    const bool negative = std::signbit(value);
    int e = TCD::decimalExponent(a, p10);
    // Fixed notation ends at e = 18 because values below 10^19 still fit the unsigned 64-bit
    // integer part. Precision is limited to 18 for the same reason, and because the integer table
    // ends there.
    const bool useExponent = exponent || e > 18 || e < -15;
    const int p = precision < 0 ? 0 : (precision > 18 ? 18 : precision);

    const double x = useExponent ? TCD::mantissa(a, e, p10) : a;
    std::uint64_t integerPart = static_cast<std::uint64_t>(x);
    const double fraction = x - static_cast<double>(integerPart);
    const std::uint64_t step = p10.integer[p];
    const double q = fraction * static_cast<double>(step);
    std::uint64_t r = static_cast<std::uint64_t>(q + 0.5);
    // Decimal halves are often stored slightly low: 1.005 with two decimals gives q =
    // 0.49999999999999, which rounds to 0 at first. Unless exactHalf is set, a remainder above
    // 0.49999 counts as a half, and the result is 1.01 instead of 1.00.
    if (q - static_cast<double>(r) > (exactHalf ? 0.5 : 0.49999))
        ++r;
    // Rounding can fill the fraction: 9.99 with one decimal gives r = 10, which becomes 0 with a
    // carry to 10.0. At precision 0, step is 1 and this carry does all the rounding.
    if (r >= step) {
        r -= step;
        ++integerPart;
    }
    // The carry can leave a two-digit mantissa; 10.0 is then written as 1.0 with the next
    // exponent.
    if (useExponent && integerPart >= 10) {
        integerPart = 1;
        ++e;
    }

    const int integerDigits = useExponent ? 1 : TCD::digitCount(integerPart);
    const int absExponent = e < 0 ? -e : e;
    // The length is needed before writing, as the padding stands in front. An exponent takes four
    // characters, as in e+05, or five from 100 on, as in e+100.
    const int length =
        (negative ? 1 : 0) + integerDigits + (p > 0 ? 1 + p : 0) + (useExponent ? (absExponent > 99 ? 5 : 4) : 0);
    char* out = buffer;
    if (minWidth > length) {
        std::memset(out, ' ', static_cast<std::size_t>(minWidth - length));
        out += minWidth - length;
    }
    if (negative)
        *out++ = '-';
    TCD::writeFixedDigits(out, integerPart, integerDigits);
    out += integerDigits;
    if (p > 0) {
        *out++ = decimalComma ? ',' : '.';
        TCD::writeFixedDigits(out, r, p);
        out += p;
    }
    if (useExponent) {
        *out++ = 'e';
        *out++ = e < 0 ? '-' : '+';
        const int exponentDigits = absExponent > 99 ? 3 : 2;
        TCD::writeFixedDigits(out, static_cast<std::uint64_t>(absExponent), exponentDigits);
        out += exponentDigits;
    }
    *out = '\0';
    return static_cast<int>(out - buffer);
}

// The separator precedes each value, the first included, and is followed by a blank and padding to
// three places: 5 and 1234 with ";" give ";   5; 1234". Each value needs up to six characters
// besides its separator. A count of 0 gives an empty string.
int formatUInt16Values(char* buffer, const std::uint16_t* values, int count, const char* separator)
{
    char* out = buffer;
    const std::size_t separatorLength = separator ? std::strlen(separator) : 0;
    for (int i = 0; i < count; ++i) {
        std::memcpy(out, separator, separatorLength);
        out += separatorLength;
        *out++ = ' ';
        const unsigned value = values[i];
        const int digits = TCD::digitCount(value);
        for (int pad = digits; pad < 3; ++pad)
            *out++ = ' ';
        TCD::writeFixedDigits(out, value, digits);
        out += digits;
    }
    *out = '\0';
    return static_cast<int>(out - buffer);
}

// The leading blank is not counted in minWidth: 7 with width 3, fill '0' and the blank gives "
// 007" and returns 4.
int formatUInt16(char* buffer, std::uint16_t value, int minWidth, char fill, bool leadingBlank)
{
    char* out = buffer;
    if (leadingBlank)
        *out++ = ' ';
    const int digits = TCD::digitCount(value);
    for (int pad = digits; pad < minWidth; ++pad)
        *out++ = fill;
    TCD::writeFixedDigits(out, value, digits);
    out += digits;
    *out = '\0';
    return static_cast<int>(out - buffer);
}

int formatInt64(char* buffer, std::int64_t value, int minWidth, char fill, bool shortOverflow)
{
    char* out = buffer;
    // The smallest value is handled apart, since callers may want it shown as an overflow mark
    // instead of a number.
    if (value == std::numeric_limits<std::int64_t>::min()) {
        const char* text = shortOverflow ? " overflow" : "-9223372036854775808";
        const int length = static_cast<int>(std::strlen(text));
        for (int pad = length; pad < minWidth; ++pad)
            *out++ = fill;
        std::memcpy(out, text, static_cast<std::size_t>(length) + 1);
        return static_cast<int>(out - buffer) + length;
    }
    const bool negative = value < 0;
    // Negated as unsigned, where wrapping is defined.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int digits = TCD::digitCount(magnitude);
    const int length = digits + (negative ? 1 : 0);
    const int pad = minWidth > length ? minWidth - length : 0;
    // Zeros go between sign and digits, other fill characters before the sign: -42 in width 5
    // gives -0042 with '0' and "  -42" with blanks.
    if (fill == '0') {
        if (negative)
            *out++ = '-';
        std::memset(out, '0', static_cast<std::size_t>(pad));
        out += pad;
    } else {
        std::memset(out, fill, static_cast<std::size_t>(pad));
        out += pad;
        if (negative)
            *out++ = '-';
    }
    TCD::writeFixedDigits(out, magnitude, digits);
    out += digits;
    *out = '\0';
    return static_cast<int>(out - buffer);
}

// --- Text to numbers ---------------------------------------------------------

bool parseDoubleFast(const char* text, double& out)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    const char* start = p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    double result = 0.0;
    while (static_cast<unsigned>(*p - '0') <= 9u) {
        result = result * 10.0 + (*p - '0');
        ++p;
    }
    if (*p == '.' || *p == ',') {
        ++p;
        double fraction = 0.0;
        double scale = 1.0;
        while (static_cast<unsigned>(*p - '0') <= 9u) {
            fraction = fraction * 10.0 + (*p - '0');
            // The repeated factor 0.1 is inexact, so the last bits can differ from those of
            // strtod. This is the price of the speed.
            scale *= 0.1;
            ++p;
        }
        result += fraction * scale;
    }
    out = negative ? -result : result;
    return p != start;
}

bool parseInt32Fast(const char* text, std::int32_t& out)
{
    out = 0;
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (;;) {
        const unsigned first = static_cast<unsigned>(p[0] - '0');
        if (first > 9u)
            break;
        // Reading p[1] is within the text, because p[0] is a digit and so not the terminator.
        const unsigned second = static_cast<unsigned>(p[1] - '0');
        if (second <= 9u) {
            // 21474836 is the largest value that can take two more digits and stay near the 32-bit
            // limit. It may still reach 2147483699, which the 64-bit magnitude holds and the check
            // after the loop catches.
            if (magnitude > 21474836) {
                overflow = true;
                break;
            }
            magnitude = magnitude * 100 + first * 10 + second;
            p += 2;
        } else {
            if (magnitude > 214748364) {
                overflow = true;
                break;
            }
            magnitude = magnitude * 10 + first;
            break;
        }
    }
    // The last step can still carry the magnitude past the 32-bit range.
    if (magnitude > std::numeric_limits<std::int32_t>::max())
        overflow = true;
    if (!overflow) {
        out = static_cast<std::int32_t>(magnitude);
        return negative;
    }
    if (!negative) {
        out = std::numeric_limits<std::int32_t>::max();
        return false;
    }
    if (magnitude == std::numeric_limits<std::int32_t>::max()) {
        out = -std::numeric_limits<std::int32_t>::max();
        return true;
    }
    out = std::numeric_limits<std::int32_t>::min();
    return false;
}

// Values past 32 bits wrap modulo 2^32, so "4294967296" gives 0. A text without digits leaves 0
// and still returns true.
bool parseUIntSimple(const char* text, std::uint32_t& out)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    out = 0;
    while (static_cast<unsigned>(*p - '0') <= 9u) {
        out = out * 10u + static_cast<std::uint32_t>(*p - '0');
        ++p;
    }
    return true;
}

// Gives the same results as parseUIntSimple, wrapping included, but takes two digits per step:
// "123" is read as 12, then 12 * 10 + 3.
bool parseUIntFast(const char* text, std::uint32_t& out)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    out = 0;
    for (;;) {
        const unsigned first = static_cast<unsigned>(p[0] - '0');
        if (first > 9u)
            break;
        const unsigned second = static_cast<unsigned>(p[1] - '0');
        if (second > 9u) {
            out = out * 10u + first;
            break;
        }
        out = out * 100u + first * 10u + second;
        p += 2;
    }
    return true;
}

// --- Byte strings -----------------------------------------------------------

int splitString(const std::string& text, std::vector<std::string>& parts, const std::string& delimiter,
                bool wholeDelimiter, bool skipEmpty)
{
    const std::string& separator = delimiter.empty() ? std::string("\r\n") : delimiter;
    const std::size_t length = text.size();
    std::size_t position = 0;
    int count = 0;
    // The bound includes length, so a delimiter at the end is followed by one last empty part, and
    // an empty text is one empty part; skipEmpty drops both.
    while (position <= length) {
        std::size_t end = wholeDelimiter ? text.find(separator, position) : text.find_first_of(separator, position);
        if (end == std::string::npos)
            end = length;
        if (end > position || !skipEmpty) {
            if (static_cast<std::size_t>(count) < parts.size())
                parts[static_cast<std::size_t>(count)].assign(text, position, end - position);
            else
                parts.emplace_back(text, position, end - position);
            ++count;
        }
        position = end + 1;
    }
    return count;
}

// Empty parts are kept, so there is always one part more than delimiters, and an empty text gives
// one empty part.
std::vector<std::string> splitByChar(std::string text, char delimiter)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        if (end == std::string::npos) {
            parts.emplace_back(text, start);
            return parts;
        }
        parts.emplace_back(text, start, end - start);
        start = end + 1;
    }
}

void trimLeft(std::string& text)
{
    std::size_t first = 0;
    // The cast is needed because isspace is undefined for negative char values, which bytes above
    // 127 can be.
    while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    text.erase(0, first);
}

void trimRight(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    text.erase(end);
}

void replaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    // An empty search text is found at every position, so the loop would not end.
    if (search.empty())
        return;
    std::size_t position = 0;
    while ((position = text.find(search, position)) != std::string::npos) {
        text.replace(position, search.size(), replacement);
        // Skips the inserted text, so replacing "a" by "aa" ends and replacements are not searched
        // again.
        position += replacement.size();
    }
}

// Binary search in the first n elements, which must be ascending. With 1, 3, 3, 7 and x = 3 it
// returns 1, the first of the equal ones; n means that all are smaller, and -1 that n is negative
// or exceeds the vector.
std::int32_t findFirstNotLess(const std::vector<double>& sorted, std::int32_t n, double x)
{
    if (n < 0 || sorted.size() < static_cast<std::size_t>(n))
        return -1;
    std::int32_t low = 0;
    std::int32_t high = n;
    // Each step at least halves the range, so 30 steps empty any range shorter than 2^30.
    for (int step = 0; step < 30 && low < high; ++step) {
        const std::int32_t middle = low + (high - low) / 2;
        if (sorted[static_cast<std::size_t>(middle)] < x)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
