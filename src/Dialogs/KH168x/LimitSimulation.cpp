/*
 * Computes the stages of a limit-monitoring simulation on plain vectors and reads recorded input
 * from text lines. generateTestData or loadProtocol fills a pair of times in milliseconds and
 * values; peakToPeak or dynamicHighPass can turn these into a detector series, which
 * evaluateLimits, applyTimeConditions and applyOutputType then turn into 0/1 states, one after the
 * other. decimateMinMax thins a series to points, and stateChangeTimes reads the switching times
 * from such points. The stages clear or refill their result vectors, so these can be reused
 * between calls. Times have to ascend, since windows, delay and hold are measured as differences
 * between them.
 */
#include "Dialogs/KH168x/LimitSimulation.h"

#include "DAQ/xjdatabuffer.h"
#include "General/TextConversion.h"
#include "General/UtilityHelper.h"

#include <QDateTime>
#include <QIODevice>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace LimitSimulation {

// Adds a decaying 1 Hz sine of amplitude r/4 and a faster sine of amplitude r/12 around the middle
// of the range. For a positive span this sum stays between s + r/6 and s + 5r/6, so only the
// plateau from 3 to 3.5 s and one single sample reach the ends of the range. With upperBound 100
// the rate is 1000, count is 10001 and that single sample is number 8000, at 8 s.
void generateTestData(double upperBound, double rangeStart, double rangeSpan, std::vector<double>& times,
                      std::vector<double>& values)
{
    times.clear();
    values.clear();
    const double fs = 10.0 * upperBound;
    // Until the bound of the dynamic cut-off is read there is no rate.
    if (!(fs > 0.0) || !std::isfinite(fs))
        return;
    // The added 1 is the sample at exactly 10 s. The number stays a double until it is limited, so
    // that a large rate is cut to kMaxSamples before the conversion to an integer.
    const double count = std::trunc(10.0 * fs) + 1.0;
    const std::size_t n = static_cast<std::size_t>(std::min(count, double(kMaxSamples)));
    times.reserve(n);
    values.reserve(n);
    const double s = rangeStart;
    const double r = rangeSpan;
    // The faster sine follows the upper bound up to 10 Hz: a bound of 4 gives 4 Hz, 200 gives 10
    // Hz. As the rate is ten times the bound, the sine gets at least ten samples per period.
    const double f2 = upperBound < 10.0 ? upperBound : 10.0;
    const std::size_t startSample = static_cast<std::size_t>(std::trunc(0.8 * count));
    const double twoPi = 2.0 * M_PI;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / fs;
        double v;
        if (i == startSample)
            v = s;
        else if (t >= 3.0 && t <= 3.5)
            v = s + r;
        else
            v = s + r / 2.0 + (r / 4.0) * (1.0 - 0.9 * double(i) / count) * std::sin(twoPi * t) +
                (r / 12.0) * std::sin(twoPi * f2 * t);
        // The formulas above use seconds, the stored times are milliseconds.
        times.push_back(1000.0 * t);
        values.push_back(v);
    }
}

// A window closes at sample i when the next sample lies more than windowMs after the window's
// first. With times 0, 1, 2 .. 6 and a window of 2, samples 0 to 2 and 3 to 5 form windows: the
// detector is 0 for the first three and carries the range of samples 0 to 2 for the next three,
// and the result has length 6.
void peakToPeak(const std::vector<double>& times, const std::vector<double>& signal, double windowMs,
                std::vector<double>& detector, std::vector<double>& minima, std::vector<double>& maxima)
{
    detector.assign(times.size(), 0.0);
    minima.assign(times.size(), 0.0);
    maxima.assign(times.size(), 0.0);
    const std::size_t n = std::min(times.size(), signal.size());
    std::size_t start = 0;
    double low = DBL_MAX;
    double high = -DBL_MAX;
    double last = 0.0;
    // Each step looks at times[i + 1], so the loop ends one sample early. Written as i + 1 < n it
    // also holds for n = 0, where n - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        detector[i] = last;
        low = std::min(low, signal[i]);
        high = std::max(high, signal[i]);
        if (times[i + 1] - times[start] > windowMs) {
            std::fill(minima.begin() + std::ptrdiff_t(start), minima.begin() + std::ptrdiff_t(i + 1), low);
            std::fill(maxima.begin() + std::ptrdiff_t(start), maxima.begin() + std::ptrdiff_t(i + 1), high);
            last = high - low;
            start = i + 1;
            // Back to the extremes, so that the first sample of the next window sets both low and
            // high.
            low = DBL_MAX;
            high = -DBL_MAX;
        }
    }
    // start is the first sample of the unfinished window. If no window was completed it is still 0
    // and all three results become empty.
    detector.resize(start);
    minima.resize(start);
    maxima.resize(start);
}

// Runs a one-pole low-pass over the signal and keeps what the low-pass does not follow.
void dynamicHighPass(const std::vector<double>& times, const std::vector<double>& signal, double fc, double fs,
                     std::vector<double>& detector)
{
    detector.assign(times.size(), 0.0);
    const std::size_t n = std::min(times.size(), signal.size());
    if (n == 0 || !(fs > 0.0))
        return;
    // This smoothing factor puts the -3 dB point of the low-pass at fc. For fc = fs / 10, y is
    // about 0.191 and alpha about 0.456; for fc = 0 alpha is 0 and the low-pass stays at the first
    // sample.
    const double y = 1.0 - std::cos(2.0 * M_PI * fc / fs);
    const double alpha = std::sqrt(y * y + 2.0 * y) - y;
    // Starting at the first sample makes the detector begin at 0 instead of with a jump as high as
    // the signal's offset.
    double lowPass = signal[0];
    for (std::size_t i = 0; i < n; ++i) {
        lowPass = (1.0 - alpha) * lowPass + alpha * signal[i];
        detector[i] = signal[i] - lowPass;
    }
}

// Gives the levels at which evaluateLimits falls back to 0, so both must change together. Types 3
// and 4 look at the order of a and b, so that each level stays next to its own threshold: type 3
// with h = 1 gives 11 and 19 for a = 10, b = 20, and 19 and 11 for a = 20, b = 10.
HysteresisLevels hysteresisLevels(int limitType, double a, double b, double h)
{
    switch (limitType) {
    case 1:
        return {a - h, b};
    case 2:
        return {a + h, b};
    case 3:
        return b > a ? HysteresisLevels{a + h, b - h} : HysteresisLevels{a - h, b + h};
    case 4:
        return b > a ? HysteresisLevels{a - h, b + h} : HysteresisLevels{a + h, b - h};
    default:
        return {a, b};
    }
}

// The state becomes 1 at the threshold, returns to 0 only beyond the hysteresis and keeps its last
// value in between. Type 1 with a = 10 and h = 2 turns 9, 10, 9, 8, 7 into 0, 1, 1, 1, 0: the 8 is
// not yet below a - h.
void evaluateLimits(int limitType, const std::vector<double>& detector, double a, double b, double h,
                    std::vector<int>& states)
{
    states.clear();
    if (limitType < 1 || limitType > 4)
        return;
    states.reserve(detector.size());
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    // A series that begins inside the hysteresis zone counts as 0 until it reaches a threshold.
    int q = 0;
    for (const double x : detector) {
        switch (limitType) {
        case 1:
            q = x < a - h ? 0 : (x >= a ? 1 : q);
            break;
        case 2:
            q = x > a + h ? 0 : (x <= a ? 1 : q);
            break;
        case 3:
            // Type 3 is 1 outside the band and 0 well inside it. The inner zone vanishes when h is
            // half the band or more: with 10, 20 and h = 5 no x lies between 15 and 15, so a 1
            // then stays to the end.
            q = (lo + h < x && x < hi - h) ? 0 : ((x >= hi || x <= lo) ? 1 : q);
            break;
        default:
            // Type 4 is the reverse: 1 inside the band including its edges, 0 only more than h
            // outside it.
            q = (x < lo - h || x > hi + h) ? 0 : ((lo <= x && x <= hi) ? 1 : q);
            break;
        }
        states.push_back(q);
    }
}

// A rising edge starts the delay; once it has passed, the output goes to 1 and the hold time
// begins. With a sample each millisecond, delay 2 and hold 3, the states 0, 1, 1, 1, 0, 0, 0
// become 0, 0, 0, 1, 1, 1, 0.
void applyTimeConditions(const std::vector<double>& times, const std::vector<int>& limitStates, double delayMs,
                         double holdMs, std::vector<int>& states)
{
    states.assign(limitStates.size(), 0);
    const std::size_t n = std::min(times.size(), limitStates.size());
    bool pending = false;
    bool holding = false;
    double onset = 0.0;
    double holdStart = 0.0;
    int level = 0;
    int previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int s = limitStates[i];
        const double t = times[i];
        if (s != previous) {
            if (s == 1 && !pending) {
                pending = true;
                onset = t;
            } else if (s == 0) {
                // A pulse that ends before its delay is dropped and does not reach the output.
                pending = false;
            }
            previous = s;
        }
        if (pending) {
            // Tested on the sample of the edge too, so a delay of 0 switches without losing a
            // sample.
            if (t - onset >= delayMs) {
                level = 1;
                holding = true;
                holdStart = t;
                pending = false;
            }
        } else {
            level = s;
        }
        // The hold counts from the moment of switching on, not from the falling edge: it is a
        // shortest on-time, and a longer pulse is not extended. With a hold of 0 it ends on the
        // same sample and level alone decides.
        if (holding && t - holdStart >= holdMs)
            holding = false;
        states[i] = holding ? 1 : level;
    }
}

void applyOutputType(int outputType, const std::vector<int>& timeConditionStates, std::vector<int>& output)
{
    output.clear();
    if (outputType == 0)
        return;
    const bool invert = outputType == 1 || outputType == 4 || outputType == 6;
    output.reserve(timeConditionStates.size());
    for (const int s : timeConditionStates)
        output.push_back(invert ? (s == 0 ? 1 : 0) : s);
}

namespace {

// Keeping both extremes of a block lets a short peak or a single 0/1 pulse survive the thinning.
// The values 3, 1, 5, 2 in one block give the points for 1 and 5; a constant block gives one
// point.
template <typename T>
std::vector<QPointF> decimate(const std::vector<double>& times, const std::vector<T>& values, double step)
{
    std::vector<QPointF> points;
    if (times.empty() || times.size() < values.size())
        return points;
    // A step of 2.7 becomes 2; one below 1 or not finite becomes 1, as a block of 0 would keep the
    // loop from advancing.
    const std::size_t block = static_cast<std::size_t>(std::max(1.0, std::trunc(std::isfinite(step) ? step : 1.0)));
    points.reserve(2 * (values.size() / block + 1));
    for (std::size_t first = 0; first < values.size(); first += block) {
        const std::size_t end = std::min(values.size(), first + block);
        std::size_t low = first;
        std::size_t high = first;
        for (std::size_t k = first + 1; k < end; ++k) {
            if (values[k] < values[low])
                low = k;
            if (values[k] > values[high])
                high = k;
        }
        // Emitted by index, so the x values of the points do not run backwards.
        const std::size_t a = std::min(low, high);
        const std::size_t b = std::max(low, high);
        points.emplace_back(times[a], double(values[a]));
        if (a != b)
            points.emplace_back(times[b], double(values[b]));
    }
    return points;
}

}  // namespace

std::vector<QPointF> decimateMinMax(const std::vector<double>& times, const std::vector<double>& values, double step)
{
    return decimate(times, values, step);
}

std::vector<QPointF> decimateMinMax(const std::vector<double>& times, const std::vector<int>& values, double step)
{
    return decimate(times, values, step);
}

// Takes the change at the later of the two points: levels 0, 0, 1, 1, 0 give the times of the
// third and fifth.
std::vector<double> stateChangeTimes(const std::vector<QPointF>& points)
{
    std::vector<double> changes;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (int(points[i].y()) != int(points[i - 1].y()))
            changes.push_back(points[i].x());
    }
    return changes;
}

namespace {

// The local-time conversion is slow: done once per hour of the recording,
// the minutes and below are added to it.
struct HourCache {
    // The 13 characters "YYYY-MM-DD hh" without a terminator, hence compared with memcmp.
    char hour[13] = {};
    bool valid = false;
    double hourMs = 0.0;
};

// Adds the parts below the hour to the cached hour: 14:05:07.250000 is the time of 14:00 plus
// 300000 + 7000 + 250 ms.
double protocolTimeToMilliSec(const char* text, std::size_t size, HourCache& cache)
{
    // Only the exact fixed form: a longer text or a shifted field would be
    // read from the wrong positions.
    if (size != 26 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':' ||
        (text[19] != '.' && text[19] != ','))
        return std::numeric_limits<double>::quiet_NaN();
    if (!cache.valid || std::memcmp(text, cache.hour, sizeof cache.hour) != 0) {
        const double hourMs = timestampTextToMilliSec(std::string(text, 13) + ":00:00.000000");
        if (std::isnan(hourMs))
            return hourMs;
        std::memcpy(cache.hour, text, sizeof cache.hour);
        cache.hourMs = hourMs;
        cache.valid = true;
    }
    // A character below '0' wraps to a huge unsigned number, so the single test for more than 9
    // rejects it as well.
    const auto digit = [text](int position) { return unsigned(text[position] - '0'); };
    const unsigned m1 = digit(14), m2 = digit(15), s1 = digit(17), s2 = digit(18);
    if (m1 > 9u || m2 > 9u || s1 > 9u || s2 > 9u)
        return std::numeric_limits<double>::quiet_NaN();
    unsigned micro = 0;
    for (int position = 20; position < 26; ++position) {
        const unsigned d = digit(position);
        if (d > 9u)
            return std::numeric_limits<double>::quiet_NaN();
        micro = micro * 10u + d;
    }
    return cache.hourMs + (m1 * 10u + m2) * 60000.0 + (s1 * 10u + s2) * 1000.0 + micro * 0.001;
}

}  // namespace

double protocolTimeToMilliSec(const std::string& text)
{
    // One cache per thread, so that concurrent callers need no lock.
    static thread_local HourCache cache;
    return protocolTimeToMilliSec(text.data(), text.size(), cache);
}

namespace {

std::string trimmed(std::string text)
{
    trimLeft(text);
    trimRight(text);
    return text;
}

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Chosen from the first data line and then kept for the whole file.
enum class TimeForm { None, DateAndTime, Timestamp };

// Lines out of large reads of the device: no copy and no allocation per
// line. A line is valid until the next call.
class LineReader {
public:
    explicit LineReader(QIODevice& device) : m_device(device) { m_buffer.resize(kChunk); }

    // Without the line end ("\n", and any "\r" or "\n" before it).
    bool next(const char*& begin, std::size_t& size)
    {
        // start is computed anew in each round, because fill moves the line and may reallocate the
        // buffer.
        for (;;) {
            const char* start = m_buffer.data() + m_start;
            const void* end = std::memchr(start, '\n', m_end - m_start);
            // At the end of the device a last line without "\n" is still delivered; only an empty
            // rest ends the reading.
            if (end || m_atEnd) {
                const std::size_t length =
                    end ? std::size_t(static_cast<const char*>(end) - start) : std::size_t(m_end - m_start);
                if (!end && length == 0)
                    return false;
                m_start += length + (end ? 1 : 0);
                std::size_t n = length;
                while (n > 0 && (start[n - 1] == '\r' || start[n - 1] == '\n'))
                    --n;
                begin = start;
                size = n;
                return true;
            }
            fill();
        }
    }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;

    void fill()
    {
        // Keep the unfinished line at the front; grow for a line longer than the buffer.
        const std::size_t rest = m_end - m_start;
        std::memmove(m_buffer.data(), m_buffer.data() + m_start, rest);
        m_start = 0;
        m_end = rest;
        if (m_buffer.size() - m_end < kChunk / 2)
            m_buffer.resize(m_buffer.size() * 2);
        const qint64 n = m_device.read(m_buffer.data() + m_end, qint64(m_buffer.size() - m_end));
        // A read error ends the input just like the end of the file.
        if (n <= 0)
            m_atEnd = true;
        else
            m_end += std::size_t(n);
    }

    QIODevice& m_device;
    std::vector<char> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
};

// A view into the reader's buffer, without a terminator and valid only as long as the line.
struct Field {
    const char* text;
    std::size_t size;
};

// As splitString with the separator as a whole and empty parts dropped
// (the search goes on one character after a separator found), into views.
int splitFields(const char* text, std::size_t length, const std::string& separator, std::vector<Field>& fields)
{
    fields.clear();
    if (separator.empty()) {
        fields.push_back({text, length});
        return 1;
    }
    const char first = separator[0];
    const std::size_t width = separator.size();
    std::size_t position = 0;
    while (position <= length) {
        std::size_t end = position;
        for (;;) {
            const void* hit = end < length ? std::memchr(text + end, first, length - end) : nullptr;
            if (!hit) {
                end = length;
                break;
            }
            end = std::size_t(static_cast<const char*>(hit) - text);
            if (width == 1 || (end + width <= length && std::memcmp(text + end, separator.data(), width) == 0))
                break;
            ++end;
        }
        if (end > position)
            fields.push_back({text + position, end - position});
        position = end + 1;
    }
    return int(fields.size());
}

// parseDoubleFast on the field alone: the character after it may be a digit
// or a decimal sign of the next field.
bool parseField(const Field& field, double& value)
{
    char small[64];
    if (field.size < sizeof small) {
        std::memcpy(small, field.text, field.size);
        small[field.size] = '\0';
        return parseDoubleFast(small, value);
    }
    return parseDoubleFast(std::string(field.text, field.size).c_str(), value);
}

// The time field keeps its leading blanks here, as joinedTime reduces them itself.
Field trimmedField(Field field, bool left)
{
    while (left && field.size > 0 && isBlank(*field.text)) {
        ++field.text;
        --field.size;
    }
    while (field.size > 0 && isBlank(field.text[field.size - 1]))
        --field.size;
    return field;
}

// The recorder writes date and time as separate fields: joined with the
// blank the fixed form has between them (the date trimmed, the time
// trimmed at its end, the blanks ahead of the time of day made one).
double joinedTime(Field date, Field time, std::string& spare, HourCache& hours)
{
    date = trimmedField(date, true);
    time = trimmedField(time, false);
    const std::size_t total = date.size + (time.size > 0 ? 1 + time.size : 0);
    char small[64];
    char* out = small;
    if (total >= sizeof small) {
        spare.resize(total);
        out = &spare[0];
    }
    std::memcpy(out, date.text, date.size);
    std::size_t n = date.size;
    if (time.size > 0) {
        out[n++] = ' ';
        std::memcpy(out + n, time.text, time.size);
        n += time.size;
    }
    if (const void* hit = std::memchr(out, ' ', n)) {
        const std::size_t blank = std::size_t(static_cast<const char*>(hit) - out);
        std::size_t at = blank;
        while (at < n && (out[at] == ' ' || out[at] == '\t'))
            ++at;
        // A run of blanks that ends in a tab is left alone; the check of the fixed form then
        // rejects the text.
        if (at < n && out[at - 1] == ' ') {
            std::memmove(out + blank + 1, out + at, n - at);
            n -= at - blank - 1;
        }
    }
    return protocolTimeToMilliSec(out, n, hours);
}

}  // namespace

// The last '#' line ahead of the data is the header, and the first column with a known unit in
// brackets is the distance. The data lines are then read in the time form that the first of them
// shows.
ProtocolResult loadProtocol(QIODevice& device, double fs, std::vector<double>& times, std::vector<double>& values)
{
    // Raw lines: the data are ASCII, only the header is decoded (UTF-8, for
    // units such as "µm").
    LineReader reader(device);
    const char* line = nullptr;
    std::size_t size = 0;
    ProtocolResult result;
    times.clear();
    values.clear();
    times.reserve(kMaxSamples);
    values.reserve(kMaxSamples);

    QString header;
    int linesRead = 0;
    bool haveData = false;
    while (reader.next(line, size)) {
        ++linesRead;
        if (size == 0 || line[0] != '#') {
            haveData = true;
            break;
        }
        header = QString::fromUtf8(line, int(size));
    }
    if (header.isNull() || !haveData) {
        result.status = ProtocolResult::NoHeader;
        return result;
    }

    result.separator = UtilityHelper::detectCsvSeparator(header);
    const QStringList columns =
        result.separator.isEmpty() ? QStringList{header} : header.split(result.separator, Qt::KeepEmptyParts);
    static const QRegularExpression unitPattern(QStringLiteral("\\s\\(([^)]+)\\)"));
    for (int c = 0; c < columns.size() && result.distanceColumn < 0; ++c) {
        QRegularExpressionMatchIterator it = unitPattern.globalMatch(columns.at(c));
        while (it.hasNext()) {
            const int unit = ChannelInfos::unitFromString(it.next().captured(1));
            if (unit >= 0) {
                result.distanceColumn = c;
                result.unit = unit;
                break;
            }
        }
    }
    if (result.distanceColumn < 0) {
        result.status = ProtocolResult::NoDistanceColumn;
        return result;
    }
    result.status = ProtocolResult::Loaded;
    result.unitFactor = UtilityHelper::getDistanceUnitFactor(ChannelInfos::Millimeter, result.unit);

    const std::string separator = result.separator.toStdString();
    const std::size_t column = static_cast<std::size_t>(result.distanceColumn);
    std::vector<Field> fields;
    fields.reserve(16);
    std::string joined;
    HourCache hours;
    TimeForm form = TimeForm::None;
    double firstTime = 0.0;
    for (int index = 0;; ++index) {
        // The first data line has already been read by the header loop.
        if (index > 0 && !reader.next(line, size))
            break;
        const int count = splitFields(line, size, separator, fields);
        double time = 0.0;
        bool readable = std::size_t(count) > column;
        if (index == 0 && count >= 2) {
            const std::string second = trimmed(std::string(fields[1].text, fields[1].size));
            if (QTime::fromString(QString::fromStdString(second), Qt::TextDate).isValid())
                form = TimeForm::DateAndTime;
            else if (QDateTime::fromString(QString::fromUtf8(fields[0].text, int(fields[0].size)), Qt::ISODateWithMs)
                         .isValid())
                form = TimeForm::Timestamp;
        }
        if (form == TimeForm::DateAndTime) {
            time =
                count >= 2 ? joinedTime(fields[0], fields[1], joined, hours) : std::numeric_limits<double>::quiet_NaN();
        } else if (form == TimeForm::Timestamp) {
            if (count >= 1) {
                const Field stamp = trimmedField(fields[0], true);
                time = protocolTimeToMilliSec(stamp.text, stamp.size, hours);
            } else {
                time = std::numeric_limits<double>::quiet_NaN();
            }
        } else {
            // Counts the values loaded, so an unreadable line leaves no gap: at 1000 samples per
            // second the third value is at 2 ms.
            time = fs > 0.0 ? double(values.size()) * 1000.0 / fs : std::numeric_limits<double>::quiet_NaN();
        }
        double value = 0.0;
        // The column test comes first and guards the access to fields[column].
        readable = readable && std::isfinite(time) && parseField(fields[column], value);
        if (!readable) {
            // Without a rate there is no time base: nothing to report per line.
            if (form != TimeForm::None || fs > 0.0)
                result.unreadableLines.append(linesRead + index);
        } else {
            // Times count from the first sample loaded.
            if (values.empty() && form != TimeForm::None)
                firstTime = time;
            times.push_back(time - firstTime);
            values.push_back(value);
            if (values.size() >= std::size_t(kMaxSamples))
                break;
        }
    }
    return result;
}

}  // namespace LimitSimulation
