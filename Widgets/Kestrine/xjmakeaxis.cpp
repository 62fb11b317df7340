/*
 * Turns an axis range into tick values, positions as fractions of the axis, sub-ticks and label
 * texts. The setters store normalised settings and drop the cached range; Calculate then picks a
 * step through ChooseStep, fills the parallel tick arrays with SetTick, places the sub-ticks and
 * thins out the ends. The counting methods leave their grid in m_firstInnerTick and m_tickStep,
 * which GridTick reads later, so the chosen step has to be the last one counted. Times are in ms
 * UTC, but their grid is laid in local time. Time labels are formatted inside Calculate because
 * that can remove ticks, whereas number labels wait for GetLabel.
 */
#include "xjmakeaxis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

using XJAxisFoundation::Text;

namespace {

constexpr double kHour = 3600000.0;
constexpr double kMinute = 60000.0;
constexpr double kSecond = 1000.0;
constexpr double kDay = 86400000.0;
constexpr double kWeek = 7 * kDay;
// A fixed length of 365 days: grids built on it count days and do not follow leap years.
constexpr double kYear = 365 * kDay;

// Row of stepTable() whose steps are scaled by powers of ten. The other rows hold fixed lengths in
// ms.
constexpr int kNumericRow = 1;

struct StepEntry
{
    double step;            // ms, or the mantissa in the numeric row
    // N parts mean N - 1 sub-ticks. The descending order matters, since CountSubTicks takes the
    // first candidate that fits its limit.
    std::vector<int> parts; // sub-tick candidates: parts of one interval, most first
};

using Row = std::vector<StepEntry>;

const std::vector<int> kParts100 = {100, 50, 25, 20, 10, 5, 4, 2, 1};
const std::vector<int> kParts200 = {100, 50, 40, 25, 20, 10, 8, 5, 4, 2, 1};

// The row index is the unit number that TimePattern::Units reports, so rows cannot be reordered on
// their own. The table is built once, on first use, and pointers into it stay valid.
const std::vector<Row>& stepTable()
{
    static const std::vector<Row> table = [] {
        std::vector<Row> t(12);
        t[0] = {{1 * kYear, {12, 6, 4, 2, 1}}, {10 * kYear, {10, 5, 2, 1}},    {100 * kYear, {10, 5, 2, 1}},
                {1000 * kYear, {10, 5, 2, 1}}, {10000 * kYear, {10, 5, 2, 1}}, {100000 * kYear, {10, 5, 2, 1}}};
        // Three mantissas are enough, as CountNumericTicks multiplies them by powers of ten: 0.2
        // also stands for 2, 20 and so on.
        t[1] = {{0.1, {10, 5, 2, 1}}, {0.2, {4, 2, 1}}, {0.5, {5, 1}}};
        t[2] = {{1 * kHour, {12, 6, 4, 3, 2, 1}},
                {3 * kHour, {6, 3, 1}},
                {6 * kHour, {6, 3, 1}},
                {12 * kHour, {12, 6, 3, 1}}};
        t[3] = {{1 * kHour, {12, 6, 4, 3, 2, 1}}, {3 * kHour, {6, 3, 1}}, {6 * kHour, {6, 3, 1}}};
        t[4] = {{1 * kMinute, {6, 5, 4, 2, 1}},          {2 * kMinute, {4, 2, 1}},   {5 * kMinute, {5, 1}},
                {10 * kMinute, {10, 5, 2, 1}},           {15 * kMinute, {15, 3, 1}}, {20 * kMinute, {20, 10, 4, 2, 1}},
                {30 * kMinute, {30, 15, 10, 6, 3, 2, 1}}};
        t[5] = {{1 * kSecond, {10, 5, 2, 1}},
                {2 * kSecond, {4, 2, 1}},
                {5 * kSecond, {5, 1}},
                {10 * kSecond, {10, 5, 2, 1}},
                {15 * kSecond, {15, 5, 3, 1}},
                {20 * kSecond, {20, 10, 4, 2, 1}},
                {30 * kSecond, {30, 15, 10, 6, 3, 2, 1}}};
        t[6] = {{1, {100, 50, 25, 10, 5, 2, 1}},
                {2, {4, 2, 1}},
                {5, {5, 1}},
                {10, {10, 5, 2, 1}},
                {20, {20, 10, 4, 2, 1}},
                {50, {50, 25, 10, 5, 2, 1}},
                {100, kParts100},
                {200, kParts200},
                {500, kParts100}};
        t[7] = {{0.001, {100, 50, 25, 10, 5, 2, 1}},
                {0.002, {4, 2, 1}},
                {0.005, {5, 1}},
                {0.01, {10, 5, 2, 1}},
                {0.02, {20, 10, 4, 2, 1}},
                {0.05, {50, 25, 10, 5, 2, 1}},
                {0.1, kParts100},
                {0.2, kParts200},
                {0.5, kParts100},
                {1, kParts200},
                {2, kParts200},
                {5, kParts200},
                {10, kParts200},
                {20, kParts200},
                {50, kParts200},
                {100, kParts200},
                {200, kParts200},
                {500, kParts200}};
        t[8] = {{1 * kDay, {24, 12, 8, 4, 2, 1}}, {2 * kDay, {2, 1}}, {7 * kDay, {7, 1}}};
        t[9] = {{30 * kDay, {1}}, {90 * kDay, {3, 1}}, {180 * kDay, {6, 3, 1}}};
        t[10] = {{1 * kDay, {24, 12, 8, 4, 2, 1}}, {2 * kDay, {4, 2, 1}},          {5 * kDay, {5, 1}},
                 {10 * kDay, {10, 5, 2, 1}},       {20 * kDay, {20, 10, 4, 2, 1}}, {50 * kDay, {50, 25, 10, 5, 2, 1}},
                 {100 * kDay, kParts100},          {200 * kDay, kParts200}};
        t[11] = {{1 * kWeek, {7, 1}},
                 {2 * kWeek, {2, 1}},
                 {5 * kWeek, {5, 1}},
                 {10 * kWeek, {10, 5, 2, 1}},
                 {20 * kWeek, {20, 10, 4, 2, 1}},
                 {50 * kWeek, {50, 25, 10, 5, 2, 1}}};
        return t;
    }();
    return table;
}

// Finds the sub-tick candidates of a step, or null when the unit or step is not in the table.
const std::vector<int>* subTickParts(int unit, double step)
{
    if (unit < 0 || unit >= int(stepTable().size()))
        return nullptr;
    for (const StepEntry& e : stepTable()[unit]) {
        // Exact comparison of doubles works here because callers pass a step taken from this same
        // table.
        if (e.step == step)
            return &e.parts;
    }
    return nullptr;
}

bool isWhole(double v)
{
    return std::floor(v) == v;
}

// Offset of local time from UTC at a UTC instant, in ms (summer time included).
double localOffsetMs(double utcMs)
{
    // Rounding down keeps times before 1970 in their own second: -500 ms gives -1, not 0.
    const double seconds = std::floor(utcMs / 1000.0);
    // Written as a negated comparison so that NaN is caught too; converting such values to time_t
    // would be undefined.
    if (!(std::fabs(seconds) < 1e15))
        return 0;
    const time_t t = time_t(seconds);
    struct tm broken;
    if (!localtime_r(&t, &broken))
        return 0;
    return double(broken.tm_gmtoff) * 1000.0;
}

// A local wall-clock time (ms, counted as if it were UTC) back to UTC.
double localToUtc(double localMs)
{
    // The offset depends on the UTC instant, which is not known yet. The first lookup treats the
    // local time as UTC to get near it, the second uses the offset at that estimate. At UTC+2,
    // 12:00 gives a guess of 10:00, whose offset then yields 10:00.
    const double guess = localMs - localOffsetMs(localMs);
    return localMs - localOffsetMs(guess);
}

} // namespace

XJMakeAxis::XJMakeAxis(const char* name)
    : m_name(name && *name ? name : "XJMakeAxis")
{
}

XJMakeAxis::~XJMakeAxis() = default;

double XJMakeAxis::GetTimeFormatMaxSpan(int index) const
{
    if (index < 0 || index >= int(m_timeFormats.size()))
        return 0;
    return m_timeFormats[index].maxSpan;
}

double XJMakeAxis::GetTickValue(int index) const
{
    return index >= 0 && index < int(m_tickValues.size()) ? m_tickValues[index] : 0;
}

int XJMakeAxis::GetTickDecimals(int index) const
{
    return index >= 0 && index < int(m_tickDecimals.size()) ? m_tickDecimals[index] : 0;
}

// Forces the next Calculate to do its work. A range of 0 to 0 can never match a valid request,
// because Calculate demands min < max.
void XJMakeAxis::Invalidate()
{
    m_cachedMin = 0;
    m_cachedMax = 0;
}

// Empties the results after a failed calculation, so that the getters report no ticks. The
// settings stay, and the zeroed range makes a retry with the same bounds calculate again.
void XJMakeAxis::Reset()
{
    m_tickDecimals.clear();
    m_tickValues.clear();
    m_tickPositions.clear();
    m_subTickPositions.clear();
    m_labels.clear();
    m_tickCount = 0;
    m_cachedMin = 0;
    m_cachedMax = 0;
}

void XJMakeAxis::SetTickParameters(bool logarithmic, int maxTicks, int maxSubTicks, int precision, bool equalSpaced,
                                   int labelFormat, bool scientificExponent, bool equalExponent, bool showBoundLabels)
{
    bool changed = false;
    // Compares with the normalised value, so a call that changes nothing in effect keeps the
    // cached result.
    auto store = [&changed](auto& member, auto value) {
        if (member != value) {
            member = value;
            changed = true;
        }
    };
    store(m_logarithmic, logarithmic);
    if (logarithmic) {
        // A decade has uneven sub-ticks, so the wish is reduced to the sets ComputeSubTicks can
        // place: none, one at 3, two at 2 and 5, or eight at 2 to 9. A request for 5 becomes 2,
        // and 9 becomes 8.
        const int sub = maxSubTicks < 1 ? 0 : maxSubTicks == 1 ? 1 : maxSubTicks <= 7 ? 2 : 8;
        store(m_maxSubTicks, int32_t(sub));
        store(m_equalSpaced, false);
        // Logarithmic axes have no time grid, so the time format falls back to plain numbers.
        store(m_labelFormat, int32_t(labelFormat == DateTime ? FloatingPoint : labelFormat));
        store(m_scientificExponent, false);
        store(m_equalExponent, false);
    } else {
        store(m_maxSubTicks, int32_t(std::max(0, maxSubTicks)));
        store(m_equalSpaced, equalSpaced);
        store(m_labelFormat, int32_t(labelFormat));
        store(m_scientificExponent, scientificExponent && labelFormat != FloatingPoint);
        // A common exponent applies to the Exponential format alone; FormatLabels then writes bare
        // mantissas.
        store(m_equalExponent, equalExponent && labelFormat == Exponential);
    }
    // At least two ticks, the range ends. Equal spacing also divides by m_maxTicks - 1, which must
    // not be zero.
    store(m_maxTicks, int32_t(std::max(2, maxTicks)));
    store(m_precision, int32_t(std::clamp(precision, -1, 15)));
    store(m_showBoundLabels, showBoundLabels);
    if (changed)
        Invalidate();
}

void XJMakeAxis::SetSuppressCrowdedLabels(bool suppress)
{
    if (suppress == m_suppressCrowdedLabels)
        return;
    m_suppressCrowdedLabels = suppress;
    Invalidate();
}

void XJMakeAxis::SetPixelDistances(const double& axisLength, const double& minTickDistance,
                                   const double& minSubTickDistance)
{
    // Zero, negative and NaN inputs all become 0, which switches the matching pixel limit off.
    auto clampTo = [](double v, double hi) { return v > 0 ? std::min(v, hi) : 0.0; };
    const double length = clampTo(axisLength, DBL_MAX);
    // With at most half the axis length as the distance, three ticks, the ends and one between,
    // always meet the distance test.
    const double tick = clampTo(minTickDistance, length / 2);
    const double sub = clampTo(minSubTickDistance, length);
    if (length != m_axisLength || tick != m_minTickDistance || sub != m_minSubTickDistance) {
        m_axisLength = length;
        m_minTickDistance = tick;
        m_minSubTickDistance = sub;
        Invalidate();
    }
}

// Replaces the list from text with one format per line, written as maximum span, tab, pattern. A
// line without a tab gets DBL_MAX and so serves any span that no smaller entry covers.
void XJMakeAxis::SetTimeFormats(const char* text)
{
    m_timeFormats.clear();
    m_selectedTimeFormat = -1;
    std::vector<Text> lines;
    XJAxisFoundation::SplitLines(text, lines);
    for (const Text& line : lines) {
        const char* s = line.c_str();
        // The last tab separates the two fields, so a pattern cannot contain a tab itself.
        const char* tab = std::strrchr(s, '\t');
        if (tab) {
            // The span is the number at the start of the text before the last tab.
            const std::string spanText(s, tab);
            AddTimeFormat(std::atof(spanText.c_str()), tab + 1);
        } else {
            AddTimeFormat(DBL_MAX, s);
        }
    }
    Invalidate();
}

void XJMakeAxis::AddTimeFormat(double maxSpan, const char* pattern)
{
    // Keeps the list sorted by ascending span, which Calculate relies on to find the tightest
    // format. Among equal spans the newest entry goes first and is therefore the one selected.
    auto it = std::find_if(m_timeFormats.begin(), m_timeFormats.end(),
                           [maxSpan](const TimeFormat& f) { return !(f.maxSpan < maxSpan); });
    TimeFormat entry{maxSpan, XJAxisFoundation::TimePattern()};
    entry.pattern.SetPattern(pattern);
    m_timeFormats.insert(it, entry);
    if (m_selectedTimeFormat < 0 || m_selectedTimeFormat >= int(m_timeFormats.size()))
        m_selectedTimeFormat = 0;
    Invalidate();
}

int XJMakeAxis::GetTickCount() const
{
    return m_tickCount;
}
const double* XJMakeAxis::GetTickPositions() const
{
    return m_tickPositions.data();
}
int XJMakeAxis::GetSubTickCount() const
{
    return int(m_subTickPositions.size());
}
const double* XJMakeAxis::GetSubTickPositions() const
{
    return m_subTickPositions.data();
}

// Formats the labels on first request and returns "" for an index out of range. The pointer refers
// to the stored label, so it should not be held across another Calculate or a change that removes
// labels.
const char* XJMakeAxis::GetLabel(int index)
{
    if (index < 0 || index >= int(m_tickPositions.size()))
        return "";
    if (m_labels.empty())
        FormatLabels(false);
    if (index >= int(m_labels.size()))
        return "";
    return m_labels[index].c_str();
}

// Number of decimals needed to write x exactly, negative for trailing zeros: 0.25 gives 2, 7 gives
// 0, 3600000 gives -5. Zero and non-finite values give 0.
int XJMakeAxis::DecimalsOf(double x)
{
    if (x == 0 || !std::isfinite(x))
        return 0;
    if (isWhole(x)) {
        int n = 0;
        double v = std::fabs(x);
        while (n < 400 && isWhole(v / 10) && v >= 10) {
            v /= 10;
            --n;
        }
        return n;
    }
    double scale = 1;
    for (int n = 1; n <= 400; ++n) {
        scale *= 10;
        if (isWhole(x * scale))
            return n;
    }
    return 400;
}

// Maps a value, already in log10 form on a logarithmic axis, to 0 at the range minimum and 1 at
// the maximum.
double XJMakeAxis::Normalised(double scaled) const
{
    return (scaled - m_scaledMin) / (m_scaledMax - m_scaledMin);
}

// Grid point j, where 0 is the first one inside the range. ComputeSubTicks also asks for -1 and
// for the point past the last inner tick, so j is not bounded here.
double XJMakeAxis::GridTick(int j) const
{
    const double v = m_firstInnerTick + j * m_tickStep;
    return m_localTimeGrid ? localToUtc(v) : v;
}

// Counts the ticks, both ends included, for the finest scaling of the mantissa that fits
// m_maxTicks and the pixel distance, and leaves the grid in m_firstInnerTick and m_tickStep.
// Returns 0 if none fits.
int XJMakeAxis::CountNumericTicks(double mantissa)
{
    const double smin = m_scaledMin;
    const double smax = m_scaledMax;
    if (m_logarithmic && m_maxTicks < 3) {
        m_firstInnerTick = smin;
        m_tickStep = smax - smin;
        return 2;
    }
    // With equal spacing and known pixel distances the mantissa plays no part: the range is simply
    // cut into m_maxTicks - 1 intervals.
    if (m_equalSpaced && m_axisLength > 0 && m_minTickDistance > 0) {
        m_tickStep = (smax - smin) / (m_maxTicks - 1);
        m_firstInnerTick = smin + m_tickStep;
        return m_maxTicks;
    }
    int e = m_logarithmic ? 0 : m_precision;
    double count = 0;
    for (int pass = 0; pass < 2000; ++pass) {
        // Each pass coarsens the step: tenfold for numbers, by one more whole decade on a
        // logarithmic axis. With precision 1 and mantissa 0.2 the steps run 0.2, 2, 20.
        const double s = m_logarithmic ? double(1 - e) : mantissa * std::pow(10.0, 1 - e);
        --e;
        const double k0 = smin / s;
        const double k1 = smax / s;
        // Counts the grid points strictly inside the range plus the two ends. For 0.3 to 9.7 with
        // step 2, k0 is 0.15 and k1 is 4.85, so 5 - 0 + 1 = 6: the ends and 2, 4, 6, 8.
        count = std::ceil(k1) - std::floor(k0) + 1;
        // A minimum that lies on the grid is already the end tick, so the first inner tick moves
        // one step on.
        m_firstInnerTick = (std::ceil(k0) + (isWhole(k0) ? 1 : 0)) * s;
        m_tickStep = s;
        if (!std::isfinite(count) || count > m_maxTicks)
            continue;
        if (m_axisLength <= 0 || m_minTickDistance <= 0 || m_axisLength / m_minTickDistance >= count - 1)
            break;
    }
    // The loop may also run out of passes, so the last count is checked once more.
    if (!std::isfinite(count) || count > m_maxTicks)
        return 0;
    if (m_equalSpaced && count > 1) {
        m_tickStep = (smax - smin) / (count - 1);
        m_firstInnerTick = smin + m_tickStep;
    }
    return int(count);
}

// Like CountNumericTicks but for one fixed step in ms, without scaling. Returns 0 if the ticks are
// too many or too close. On success m_firstInnerTick is a local time, which GridTick turns into
// UTC.
int XJMakeAxis::CountTimeTicks(double step)
{
    // The grid of multiples of the step is laid in local time, at both ends with the
    // offset that holds there.
    const double k0 = (m_scaledMin + localOffsetMs(m_scaledMin)) / step;
    const double k1 = (m_scaledMax + localOffsetMs(m_scaledMax)) / step;
    const double count = std::ceil(k1) - std::floor(k0) + 1;
    m_tickStep = step;
    if (!std::isfinite(count) || count > m_maxTicks)
        return 0;
    if (m_axisLength > 0 && m_minTickDistance > 0 && m_axisLength / m_minTickDistance < count - 1)
        return 0;
    m_firstInnerTick = (std::ceil(k0) + (isWhole(k0) ? 1 : 0)) * step;
    m_precision = DecimalsOf(step);
    return int(count);
}

// Picks the sub-ticks per interval: the largest candidate within m_maxSubTicks that also leaves
// enough pixels for each.
int XJMakeAxis::CountSubTicks(int unit, double step, int tickCount)
{
    if (m_equalSpaced && m_axisLength > 0 && m_minSubTickDistance > 0)
        return m_maxSubTicks;
    if (m_logarithmic) {
        // When ticks skip decades, sub-ticks mark the skipped ones: a step of 3 decades needs
        // exactly 2. If they are not all allowed, none are drawn.
        if (m_tickStep > 1)
            return m_maxSubTicks >= m_tickStep - 1 ? int(m_tickStep - 1) : 0;
        return m_maxSubTicks;
    }
    const std::vector<int>* parts = subTickParts(unit, step);
    int limit = m_maxSubTicks;
    for (;;) {
        int sub = 0;
        if (!parts) {
            sub = std::max(0, limit);
        } else {
            for (int c : *parts) {
                if (c - 1 <= limit) {
                    sub = c - 1;
                    break;
                }
            }
        }
        // With 11 ticks, 500 pixels and a distance of 10, 9 sub-ticks need 99 places but 50 exist.
        // The limit drops to 8, the next candidate is 5 parts, and its 4 sub-ticks need 44, which
        // fits.
        if (m_axisLength <= 0 || m_minSubTickDistance <= 0
            || m_axisLength / m_minSubTickDistance >= double(sub) * tickCount)
            return sub;
        if (sub <= 0)
            return 0;
        limit = sub - 1;
    }
}

bool XJMakeAxis::ChooseStep()
{
    m_tickCount = 0;
    m_subTicksPerInterval = 0;
    const std::vector<Row>& table = stepTable();
    std::vector<int> units;
    if (m_labelFormat == DateTime) {
        if (m_selectedTimeFormat < 0 || m_selectedTimeFormat >= int(m_timeFormats.size()))
            return false;
        std::vector<int32_t> rows;
        m_timeFormats[m_selectedTimeFormat].pattern.Units(rows);
        for (int32_t r : rows) {
            if (r >= 0 && r < int(table.size()))
                units.push_back(r);
        }
    } else {
        units.push_back(kNumericRow);
    }

    int bestUnit = -1;
    double bestStep = 0;
    // CountNumericTicks ignores the mantissa on a logarithmic axis, so trying one entry is enough.
    if (m_logarithmic && units.size() == 1 && units[0] == kNumericRow) {
        bestUnit = kNumericRow;
        bestStep = table[kNumericRow][0].step;
    } else {
        int bestCount = 0;
        int bestSub = -1;
        for (int unit : units) {
            for (const StepEntry& e : table[unit]) {
                const int count = unit == kNumericRow ? CountNumericTicks(e.step) : CountTimeTicks(e.step);
                const int sub = CountSubTicks(unit, e.step, count);
                // More ticks win, then more sub-ticks. On a full tie the earlier candidate stays.
                if (count > bestCount || (count > 0 && count == bestCount && sub > bestSub)) {
                    bestCount = count;
                    bestSub = sub;
                    bestUnit = unit;
                    bestStep = e.step;
                }
            }
        }
    }
    if (bestUnit < 0)
        return false;
    // Counting again is not redundant: the members still describe the last candidate tried, not
    // the best one.
    const int count = bestUnit == kNumericRow ? CountNumericTicks(bestStep) : CountTimeTicks(bestStep);
    m_localTimeGrid = bestUnit != kNumericRow;
    m_tickCount = count;
    m_labelDecimals = bestUnit == kNumericRow ? m_precision : DecimalsOf(table[bestUnit][0].step);
    m_subTicksPerInterval = CountSubTicks(bestUnit, bestStep, m_tickCount);
    return m_tickCount >= 2;
}

// Stores tick i with the fewest decimals, from the start value up, that keep it close enough to
// its exact place. The position is that of the rounded value, so label and tick agree. With a
// common exponent the stored value is the mantissa. Returns false if nothing up to 17 decimals
// fits.
bool XJMakeAxis::SetTick(int i, double value, int startDecimals)
{
    double v = value;
    if (m_equalExponent)
        v = XJAxisFoundation::ScaleDown10(value, m_commonExponent);
    if (!std::isfinite(v))
        return false;
    // The ends are recognised by value, so Calculate has to set m_cachedMin and m_cachedMax before
    // this runs.
    const bool low = value == m_cachedMin;
    const bool high = value == m_cachedMax;
    int start = startDecimals != kNoStart ? startDecimals : (low || high) ? m_labelDecimals : m_precision;
    // Small values need decimals to avoid rounding to zero: 0.001 starts at 3 or more.
    if (m_logarithmic)
        start = std::max(start, int(0.5 - std::log10(value)));
    const double exactPosition = Normalised(m_logarithmic ? std::log10(value) : value);
    for (int d = start; d <= 17; ++d) {
        const double rounded = XJAxisFoundation::RoundDecimals(v, d);
        if (!std::isfinite(rounded))
            continue;
        double p = m_equalExponent ? XJAxisFoundation::ScaleUp10(rounded, m_commonExponent) : rounded;
        if (m_logarithmic)
            p = std::log10(p);
        const double position = Normalised(p);
        const double error = position - exactPosition;
        bool accept;
        // An end may move 3% of the axis inwards but just 1% outwards. For 0.37 to 10.37, rounding
        // the minimum to 0 is off by -0.037 and is refused, while 0.4 is off by 0.003 and is
        // taken.
        if (low)
            accept = error >= -0.01 && error <= 0.03;
        else if (high)
            accept = error >= -0.03 && error <= 0.01;
        else
            accept = m_equalSpaced || m_axisLength <= 0 || m_minTickDistance <= 0 || (error >= -0.03 && error <= 0.03);
        if (!accept)
            continue;
        m_tickValues[i] = rounded;
        m_tickPositions[i] = position;
        m_tickDecimals[i] = d;
        return true;
    }
    return false;
}

// Gives an end that shows the same value as its neighbour one more decimal, then drops the
// neighbour if both still share a position. Returns true when inner ticks of an equally spaced
// axis collide, which asks Calculate to start over with a higher precision.
bool XJMakeAxis::RemoveDuplicateTicks()
{
    int n = m_tickCount;
    if (n > 1 && m_tickValues[0] == m_tickValues[1])
        SetTick(0, m_cachedMin, m_labelDecimals + 1);
    if (n > 1 && m_tickValues[n - 1] == m_tickValues[n - 2])
        SetTick(n - 1, m_cachedMax, m_labelDecimals + 1);
    if (m_equalSpaced && m_axisLength > 0 && m_minTickDistance > 0 && n >= 4) {
        for (int i = 1; i + 1 <= n - 2; ++i) {
            if (m_tickValues[i] == m_tickValues[i + 1])
                return true;
        }
    }
    auto eraseAt = [this](int k) {
        m_tickDecimals.erase(m_tickDecimals.begin() + k);
        m_tickValues.erase(m_tickValues.begin() + k);
        m_tickPositions.erase(m_tickPositions.begin() + k);
    };
    if (n > 1 && m_tickPositions[0] == m_tickPositions[1]) {
        // The inner tick is erased, not the end, so the range bound keeps its label.
        eraseAt(1);
        --n;
    }
    if (n > 1 && m_tickPositions[n - 1] == m_tickPositions[n - 2]) {
        eraseAt(n - 2);
        --n;
    }
    m_tickCount = n;
    return false;
}

// Fills the intervals with points in ascending order, the grid ticks included. Those that coincide
// with a remaining tick are filtered out later in Calculate.
void XJMakeAxis::ComputeSubTicks()
{
    m_subTickPositions.clear();
    const int n = m_tickCount;
    if (m_logarithmic && m_scaledMax - m_scaledMin < 1)
        return;
    double lo = 0, hi = 1;
    if (n >= 2) {
        // Rounding can push an end tick slightly outside 0 to 1, and sub-ticks may reach as far as
        // that tick.
        lo = std::min(m_tickPositions[0], 0.0);
        hi = std::max(m_tickPositions[n - 1], 1.0);
    }
    const int sub = m_subTicksPerInterval;
    const bool logDecade = m_logarithmic && m_tickStep == 1;
    // Starts one grid step before the first inner tick, so sub-ticks in the cut-off first interval
    // line up with the grid instead of dividing the shorter piece. The last interval is treated
    // likewise.
    double x = m_equalSpaced ? (n > 0 ? m_tickPositions[0] : 0.0) : Normalised(GridTick(-1));
    for (int i = 1; i <= n - 1; ++i) {
        const double next = (i < n - 1 || m_equalSpaced) ? m_tickPositions[i] : Normalised(GridTick(n - 2));
        for (int j = 0; j <= sub; ++j) {
            double f = 0;
            if (j > 0) {
                // Within one decade the sub-ticks sit at the logarithms of whole multiples: with 8
                // of them, j = 1 to 8 gives 2 to 9.
                if (!logDecade)
                    f = double(j) / (sub + 1);
                else if (sub == 1)
                    f = std::log10(3.0);
                else if (sub == 2)
                    f = std::log10(j == 1 ? 2.0 : 5.0);
                else
                    f = std::log10(double(j + 1));
            }
            const double point = x + f * (next - x);
            if (point >= lo && point <= hi)
                m_subTickPositions.push_back(point);
        }
        x = next;
    }
}

// Removes the first or last tick from the parallel arrays together. Labels may not exist yet,
// hence the separate size check.
void XJMakeAxis::RemoveEnd(bool first)
{
    if (m_tickCount < 1)
        return;
    const int k = first ? 0 : m_tickCount - 1;
    m_tickDecimals.erase(m_tickDecimals.begin() + k);
    m_tickValues.erase(m_tickValues.begin() + k);
    m_tickPositions.erase(m_tickPositions.begin() + k);
    if (k < int(m_labels.size()))
        m_labels.erase(m_labels.begin() + k);
    --m_tickCount;
}

// Builds the texts from the rounded tick values. With checkEnds, a time tick at either end is
// removed if its unit start is too far away for the label to be true.
void XJMakeAxis::FormatLabels(bool checkEnds)
{
    const int n = m_tickCount;
    m_labels.assign(n, Text());
    bool markFirst = false;
    bool markLast = false;
    for (int i = 0; i < n; ++i) {
        const double v = m_tickValues[i];
        // Calculate marks suppressed ticks with an infinite value; their label stays empty.
        if (!std::isfinite(v))
            continue;
        if (m_labelFormat == DateTime) {
            if (m_selectedTimeFormat < 0 || m_selectedTimeFormat >= int(m_timeFormats.size()))
                continue;
            const XJAxisFoundation::TimePattern& pattern = m_timeFormats[m_selectedTimeFormat].pattern;
            if (checkEnds && (i == 0 || i == n - 1)) {
                // The distance as a fraction of the axis: 20 minutes on a 10 hour axis is 0.033,
                // too much for the first tick, while 15 minutes is 0.025 and passes.
                const double f = pattern.TimeSinceUnitStart(v) / (m_scaledMax - m_scaledMin);
                if (i == 0 && (f < -0.01 || f > 0.03)) {
                    // Removal waits until after the loop, because erasing here would shift the
                    // arrays under i.
                    markFirst = true;
                    continue;
                }
                if (i == n - 1 && (f < -0.03 || f > 0.01)) {
                    markLast = true;
                    continue;
                }
            }
            pattern.Format(v, m_labels[i]);
            continue;
        }
        int e = 0;
        if (v != 0) {
            const double lg = std::log10(std::fabs(v));
            // Scientific exponents are multiples of three, rounded down: 45000 gives 3 and 0.0005
            // gives -6, so mantissas run from 1 to below 1000.
            e = m_scientificExponent ? int(std::floor(lg / 3) * 3) : int(std::floor(lg));
        }
        const bool exponentForm =
            (m_labelFormat == Exponential && !m_equalExponent) || (m_labelFormat == Compact && std::abs(e) >= 6);
        // Negative decimals (precision -1) still show the rounded value itself.
        if (!exponentForm) {
            XJAxisFoundation::FormatFixed(v, std::max(0, m_tickDecimals[i]), m_labels[i]);
        } else {
            XJAxisFoundation::FormatFixed(XJAxisFoundation::ScaleDown10(v, e), std::max(0, m_labelDecimals),
                                          m_labels[i]);
            char exponent[16];
            // Writes a sign and at least two digits, such as e+03 or e-12.
            std::snprintf(exponent, sizeof exponent, "e%+03d", e);
            m_labels[i] += exponent;
        }
    }
    if (markLast)
        RemoveEnd(false);
    if (markFirst)
        RemoveEnd(true);
}

// Computes everything for one range and returns false, with no ticks left, for bounds that are not
// finite, not ascending or not positive on a logarithmic axis, or if no step or time format fits.
bool XJMakeAxis::Calculate(const double& min, const double& max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || !(min < max) || (m_logarithmic && !(min > 0))) {
        Reset();
        return false;
    }
    // Same range and unchanged settings: the stored results still hold.
    if (min == m_cachedMin && max == m_cachedMax)
        return true;
    m_cachedMin = min;
    m_cachedMax = max;
    m_scaledMin = m_logarithmic ? std::log10(min) : min;
    m_scaledMax = m_logarithmic ? std::log10(max) : max;
    m_labels.clear();

    if (m_labelFormat == DateTime) {
        int selected = -1;
        for (int i = 0; i < int(m_timeFormats.size()); ++i) {
            // The first match is the tightest format, thanks to the ascending order. The span has
            // to be strictly larger than the range.
            if (m_timeFormats[i].maxSpan > max - min) {
                selected = i;
                break;
            }
        }
        if (selected < 0) {
            Reset();
            return false;
        }
        m_selectedTimeFormat = selected;
    }
    if (!ChooseStep()) {
        Reset();
        return false;
    }

    m_commonExponent = 0;
    if (m_equalExponent) {
        const double m = std::max(std::fabs(min), std::fabs(max));
        const double e = m == 0 ? 0 : std::log10(m);
        // Taken from the larger magnitude of the two bounds, so one exponent suits the whole axis:
        // a maximum of 45000 gives 4, or 3 with scientific exponents.
        m_commonExponent = m_scientificExponent ? int(std::floor(e / 3) * 3) : int(std::floor(e));
    }

    const int savedPrecision = m_precision;
    // Repeats while equally spaced labels collide. It ends at the latest when the precision passes
    // 17, where SetTick fails.
    for (;;) {
        const int n = m_tickCount;
        m_tickDecimals.assign(n, 0);
        m_tickValues.assign(n, 0);
        m_tickPositions.assign(n, 0);
        bool ok = SetTick(0, min);
        for (int i = 1; ok && i <= n - 2; ++i) {
            const double g = GridTick(i - 1);
            ok = SetTick(i, m_logarithmic ? std::pow(10.0, g) : g);
        }
        ok = ok && SetTick(n - 1, max);
        if (!ok) {
            m_precision = savedPrecision;
            Reset();
            return false;
        }
        if (!RemoveDuplicateTicks())
            break;
        ++m_precision; // colliding inner values need one more decimal
    }
    // The raised precision was for this range; keeping it would alter the setting for the next
    // one.
    m_precision = savedPrecision;

    // Has to run before ends are removed, as it pairs tick positions with grid points by index.
    ComputeSubTicks();
    if (!m_showBoundLabels) {
        RemoveEnd(true);
        RemoveEnd(false);
    }
    if (m_labelFormat == DateTime)
        FormatLabels(m_showBoundLabels);

    // Sub-ticks on a tick are drawn as the tick.
    {
        std::vector<double> kept;
        kept.reserve(m_subTickPositions.size());
        int j = 0;
        for (double s : m_subTickPositions) {
            // Both lists ascend, so one forward walk finds the nearest tick. Running after the
            // removals lets the grid point of a dropped tick survive as a sub-tick.
            while (j < m_tickCount - 1 && s > m_tickPositions[j] + 1e-15)
                ++j;
            if (m_tickCount > 0 && std::fabs(s - m_tickPositions[j]) < 1e-15)
                continue;
            kept.push_back(s);
        }
        m_subTickPositions.swap(kept);
    }

    // A label right beside a range end would overlap the end's label.
    if (m_suppressCrowdedLabels && m_axisLength > 0 && m_minTickDistance > 0 && !m_equalSpaced && m_tickCount >= 3) {
        // Ticks exactly one distance apart are far enough: rounding noise must not hide them.
        const double d = m_minTickDistance / m_axisLength * (1 - 1e-9);
        auto suppress = [this](int k) {
            // The tick keeps its position and is still drawn. The infinite value makes a later
            // FormatLabels leave the text blank, and a time label that already exists is emptied
            // here.
            m_tickValues[k] = -HUGE_VAL;
            if (k < int(m_labels.size()))
                m_labels[k].Empty();
        };
        const int n = m_tickCount;
        // With 500 pixels and a distance of 50, d is just under 0.1. On 0.3 to 9.7 the tick at 1
        // sits at 0.074, so its label gives way to that of the end.
        if (m_tickPositions[1] - m_tickPositions[0] < d)
            suppress(1);
        if (m_tickPositions[n - 1] - m_tickPositions[n - 2] < d)
            suppress(n - 2);
    }
    return true;
}
