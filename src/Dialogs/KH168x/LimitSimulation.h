// The KH168x limit-monitoring simulation as pure functions over vectors: the
// generated or recorded input, the detector, limit, time-condition and
// output stages, and the min/max decimation that the page's plots draw.
// No widget and no sensor call; the page feeds in its settings.
#pragma once
#include <QPointF>
#include <QString>
#include <QStringList>
#include <vector>

class QIODevice;

namespace LimitSimulation {

// 10 s at 80000 samples per second: the most either input holds.
constexpr int kMaxSamples = 800001;

// Ten seconds of test signal at fs = 10 x upperBound over the measuring
// range (start, span). An upper bound of 0 or less gives an empty input.
void generateTestData(double upperBound, double rangeStart, double rangeSpan, std::vector<double>& times,
                      std::vector<double>& values);

// Each sample carries the peak-to-peak value of the complete window before
// its own; the samples after the last complete window are dropped, the
// window extremes are cut to the same length.
void peakToPeak(const std::vector<double>& times, const std::vector<double>& signal, double windowMs,
                std::vector<double>& detector, std::vector<double>& minima, std::vector<double>& maxima);
// First-order high-pass at fc for the rate fs; detector has the length of
// times. A rate of 0 or less leaves it at 0.
void dynamicHighPass(const std::vector<double>& times, const std::vector<double>& signal, double fc, double fs,
                     std::vector<double>& detector);

// The two hysteresis line levels for a limit type above 0.
struct HysteresisLevels {
    double a = 0.0;
    double b = 0.0;
};
HysteresisLevels hysteresisLevels(int limitType, double a, double b, double h);
// 0/1 state per detector value; empty for limit type 0 (or any unknown type).
void evaluateLimits(int limitType, const std::vector<double>& detector, double a, double b, double h,
                    std::vector<int>& states);
// Delay and hold in milliseconds; the result has the length of limitStates.
void applyTimeConditions(const std::vector<double>& times, const std::vector<int>& limitStates, double delayMs,
                         double holdMs, std::vector<int>& states);
// Output type 0 gives an empty series; 1, 4 and 6 invert, others copy.
void applyOutputType(int outputType, const std::vector<int>& timeConditionStates, std::vector<int>& output);

// Blocks of step samples (step at least 1): the first minimum and first
// maximum of each, in index order. Empty when times is shorter than values.
std::vector<QPointF> decimateMinMax(const std::vector<double>& times, const std::vector<double>& values, double step);
std::vector<QPointF> decimateMinMax(const std::vector<double>& times, const std::vector<int>& values, double step);
// Times of the points after the first whose integer value differs from the
// previous point's.
std::vector<double> stateChangeTimes(const std::vector<QPointF>& points);

// A protocol file read into the input series.
struct ProtocolResult {
    enum Status { Loaded, NoHeader, NoDistanceColumn };
    Status status = NoHeader;
    QString separator;
    int distanceColumn = -1;
    int unit = 1;                // ChannelInfos::Unit of the distance column
    double unitFactor = 1.0;     // millimetres to that unit
    QList<int> unreadableLines;  // line numbers in the file, from 1
};
// Reads header and data lines from the device (at most kMaxSamples values).
// Without a time column the n-th value is at n x 1000 / fs ms; with fs 0 or
// less such a file loads nothing.
ProtocolResult loadProtocol(QIODevice& device, double fs, std::vector<double>& times, std::vector<double>& values);
// The protocol time text "YYYY-MM-DD hh:mm:ss.uuuuuu" (a comma before the
// microseconds allowed) in ms; NaN unless it is exactly that form.
double protocolTimeToMilliSec(const std::string& text);

}  // namespace LimitSimulation
