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
#include <limits>

namespace LimitSimulation {

void generateTestData(double upperBound, double rangeStart, double rangeSpan, std::vector<double>& times,
                      std::vector<double>& values)
{
    times.clear();
    values.clear();
    const double fs = 10.0 * upperBound;
    // Until the bound of the dynamic cut-off is read there is no rate.
    if (!(fs > 0.0) || !std::isfinite(fs))
        return;
    const double count = std::trunc(10.0 * fs) + 1.0;
    const std::size_t n = static_cast<std::size_t>(std::min(count, double(kMaxSamples)));
    times.reserve(n);
    values.reserve(n);
    const double s = rangeStart;
    const double r = rangeSpan;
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
        times.push_back(1000.0 * t);
        values.push_back(v);
    }
}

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
    for (std::size_t i = 0; i + 1 < n; ++i) {
        detector[i] = last;
        low = std::min(low, signal[i]);
        high = std::max(high, signal[i]);
        if (times[i + 1] - times[start] > windowMs) {
            std::fill(minima.begin() + std::ptrdiff_t(start), minima.begin() + std::ptrdiff_t(i + 1), low);
            std::fill(maxima.begin() + std::ptrdiff_t(start), maxima.begin() + std::ptrdiff_t(i + 1), high);
            last = high - low;
            start = i + 1;
            low = DBL_MAX;
            high = -DBL_MAX;
        }
    }
    detector.resize(start);
    minima.resize(start);
    maxima.resize(start);
}

void dynamicHighPass(const std::vector<double>& times, const std::vector<double>& signal, double fc, double fs,
                     std::vector<double>& detector)
{
    detector.assign(times.size(), 0.0);
    const std::size_t n = std::min(times.size(), signal.size());
    if (n == 0 || !(fs > 0.0))
        return;
    const double y = 1.0 - std::cos(2.0 * M_PI * fc / fs);
    const double alpha = std::sqrt(y * y + 2.0 * y) - y;
    double lowPass = signal[0];
    for (std::size_t i = 0; i < n; ++i) {
        lowPass = (1.0 - alpha) * lowPass + alpha * signal[i];
        detector[i] = signal[i] - lowPass;
    }
}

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

void evaluateLimits(int limitType, const std::vector<double>& detector, double a, double b, double h,
                    std::vector<int>& states)
{
    states.clear();
    if (limitType < 1 || limitType > 4)
        return;
    states.reserve(detector.size());
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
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
            q = (lo + h < x && x < hi - h) ? 0 : ((x >= hi || x <= lo) ? 1 : q);
            break;
        default:
            q = (x < lo - h || x > hi + h) ? 0 : ((lo <= x && x <= hi) ? 1 : q);
            break;
        }
        states.push_back(q);
    }
}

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
                pending = false;
            }
            previous = s;
        }
        if (pending) {
            if (t - onset >= delayMs) {
                level = 1;
                holding = true;
                holdStart = t;
                pending = false;
            }
        } else {
            level = s;
        }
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

template <typename T>
std::vector<QPointF> decimate(const std::vector<double>& times, const std::vector<T>& values, double step)
{
    std::vector<QPointF> points;
    if (times.empty() || times.size() < values.size())
        return points;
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

std::vector<double> stateChangeTimes(const std::vector<QPointF>& points)
{
    std::vector<double> changes;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (int(points[i].y()) != int(points[i - 1].y()))
            changes.push_back(points[i].x());
    }
    return changes;
}

double protocolTimeToMilliSec(const std::string& text)
{
    // Only the exact fixed form: a longer text or a shifted field would be
    // read from the wrong positions.
    if (text.size() != 26 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || (text[19] != '.' && text[19] != ','))
        return std::numeric_limits<double>::quiet_NaN();
    // The local-time conversion is slow: done once per hour of the
    // recording, the minutes and below are added here.
    static thread_local std::string cachedHour;
    static thread_local double cachedHourMs = 0.0;
    if (text.compare(0, 13, cachedHour) != 0 || cachedHour.size() != 13) {
        const double hourMs = timestampTextToMilliSec(text.substr(0, 13) + ":00:00.000000");
        if (std::isnan(hourMs))
            return hourMs;
        cachedHour = text.substr(0, 13);
        cachedHourMs = hourMs;
    }
    static const int kDigits[] = {14, 15, 17, 18, 20, 21, 22, 23, 24, 25};
    int d[26] = {};
    for (const int position : kDigits) {
        const char c = text[std::size_t(position)];
        if (c < '0' || c > '9')
            return std::numeric_limits<double>::quiet_NaN();
        d[position] = c - '0';
    }
    int micro = 0;
    for (int position = 20; position < 26; ++position)
        micro = micro * 10 + d[position];
    return cachedHourMs + (d[14] * 10 + d[15]) * 60000.0 + (d[17] * 10 + d[18]) * 1000.0 + micro * 0.001;
}

namespace {

std::string trimmed(std::string text)
{
    trimLeft(text);
    trimRight(text);
    return text;
}

enum class TimeForm { None, DateAndTime, Timestamp };

}  // namespace

ProtocolResult loadProtocol(QIODevice& device, double fs, std::vector<double>& times, std::vector<double>& values)
{
    // Raw lines: the data are ASCII, only the header is decoded (UTF-8, for
    // units such as "µm").
    std::string line;
    char buffer[4096];
    const auto readLine = [&device, &line, &buffer]() {
        line.clear();
        for (;;) {
            const qint64 n = device.readLine(buffer, sizeof buffer);
            if (n <= 0)
                return !line.empty();
            line.append(buffer, std::size_t(n));
            if (line.back() == '\n')
                break;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return true;
    };
    ProtocolResult result;
    times.clear();
    values.clear();
    times.reserve(kMaxSamples);
    values.reserve(kMaxSamples);

    QString header;
    int linesRead = 0;
    bool haveData = false;
    while (readLine()) {
        ++linesRead;
        if (line.empty() || line[0] != '#') {
            haveData = true;
            break;
        }
        header = QString::fromStdString(line);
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
    std::vector<std::string> fields;
    std::string joined;
    TimeForm form = TimeForm::None;
    double firstTime = 0.0;
    for (int index = 0;; ++index) {
        if (index > 0 && !readLine())
            break;
        const std::string& text = line;
        const int count =
            separator.empty() ? (fields.assign(1, text), 1) : splitString(text, fields, separator, true, true);
        double time = 0.0;
        bool readable = std::size_t(count) > column;
        if (index == 0 && count >= 2) {
            const std::string second = trimmed(fields[1]);
            if (QTime::fromString(QString::fromStdString(second), Qt::TextDate).isValid())
                form = TimeForm::DateAndTime;
            else if (QDateTime::fromString(QString::fromStdString(fields[0]), Qt::ISODateWithMs).isValid())
                form = TimeForm::Timestamp;
        }
        if (form == TimeForm::DateAndTime) {
            // The recorder writes date and time as separate fields; joined
            // with the blank the fixed form has between them.
            if (count >= 2) {
                joined.assign(fields[0]);
                trimLeft(joined);
                trimRight(joined);
                joined += ' ';
                joined += fields[1];
                trimRight(joined);
                // Blanks ahead of the time of day go too.
                const std::size_t at = joined.find_first_not_of(" \t", joined.find(' '));
                if (at != std::string::npos && at > 0 && joined[at - 1] == ' ')
                    joined.erase(joined.find(' ') + 1, at - joined.find(' ') - 1);
                time = protocolTimeToMilliSec(joined);
            } else {
                time = std::numeric_limits<double>::quiet_NaN();
            }
        } else if (form == TimeForm::Timestamp) {
            time = count >= 1 ? protocolTimeToMilliSec(trimmed(fields[0])) : std::numeric_limits<double>::quiet_NaN();
        } else {
            time = fs > 0.0 ? double(values.size()) * 1000.0 / fs : std::numeric_limits<double>::quiet_NaN();
        }
        double value = 0.0;
        readable = readable && std::isfinite(time) && parseDoubleFast(fields[column].c_str(), value);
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
