/*
 * Smooths chosen value channels of a sample stream and hands samples or whole buffers on untouched
 * when no channel pair needs work. A sample enters through writeSample; filterSample walks the
 * source and target pairs and gives each value to the moving average, the median or the recursive
 * average, which keep their history in one PairState per pair. setParameters fills in defaults,
 * caches the settings and clears that history, and rebuildIfNeeded allocates it again at the next
 * filtered sample. The three averages share smartReduction, which tells how many old values to
 * drop after a jump.
 */
#include "DAQ/signalaveragingfilter.h"

#include <algorithm>
#include <cmath>

namespace SignalAveragingFilterDetail {

constexpr double kErrorValueLimit = -1e10;

// The comparison is also false for NaN, so NaN is handled as an error value, just like exactly
// -1e10.
bool isValid(double value)
{
    return value > kErrorValueLimit;
}

using SAF = SignalAveragingFilterBase;

}  // namespace SignalAveragingFilterDetail

namespace SAD = SignalAveragingFilterDetail;

const QHash<int, QList<SignalAveragingFilterBase::FilterParameter>>& SignalAveragingFilterBase::acceptedParameters()
{
    static const QHash<int, QList<FilterParameter>> table = [] {
        const QList<FilterParameter> window = {FP_EnableSmartFilter, FP_SmartFactor,     FP_NoiseThreshold,
                                               FP_WindowType,        FP_WindowMinLength, FP_WindowMaxLength,
                                               FP_ErrorCodeHandling};
        QHash<int, QList<FilterParameter>> t;
        t.insert(MovingAverage, window);
        t.insert(MovingMedian, window);
        t.insert(RecursiveAverage, window);
        return t;
    }();
    return table;
}

SignalAveragingFilterBase::SignalAveragingFilterBase() = default;

SignalAveragingFilterBase::~SignalAveragingFilterBase() = default;

// Entries given by the caller are kept, even those the type does not list; each listed one that is
// absent gets its default. Disabled has no list and so gets no defaults.
void SignalAveragingFilterBase::setParameters(AveragingType type, const ParameterSet& parameters)
{
    m_type = type;
    m_parameters = parameters;
    static const QHash<int, QVariant> defaults = {
        {FP_ErrorCodeHandling, int(ReduceDynamic)},
        {FP_WindowType, int(SampleBased)},
        {FP_WindowMaxLength, 9},
        {FP_EnableSmartFilter, false},
        {FP_WindowMinLength, 0},
        {FP_SmartFactor, 0.9},
        {FP_NoiseThreshold, 0.1},
    };
    for (FilterParameter p : acceptedParameters().value(type)) {
        if (!m_parameters.contains(p))
            m_parameters.insert(p, defaults.value(p));
    }
    // Looks at the caller's set: a given maximum below 1 turns averaging off, while an absent one
    // has already become 9 above.
    if (parameters.contains(FP_WindowMaxLength) && parameters.value(FP_WindowMaxLength).toInt() < 1) {
        m_type = Disabled;
        m_parameters.insert(FP_WindowMaxLength, 0);
        m_parameters.insert(FP_WindowMinLength, 0);
    }
    // No type's list holds a weight type, so weights are built only when the caller passes one,
    // and Custom leaves the caller's own FP_Weights alone. The last weight is 100 in each shape:
    // for a length of 4, Linear gives 25, 50, 75, 100 and Quadratic 6.25, 25, 56.25, 100.
    if (m_parameters.contains(FP_WeightType) && m_parameters.contains(FP_WindowMaxLength)) {
        const int weightType = m_parameters.value(FP_WeightType).toInt();
        if (weightType != Custom) {
            const double L = m_parameters.value(FP_WindowMaxLength).toDouble();
            QList<QVariant> weights;
            for (int i = 1; i <= L; ++i) {
                double w = 100.0;
                switch (weightType) {
                case Linear:
                    w = 100.0 * i / L;
                    break;
                case Quadratic:
                    w = 100.0 * i * i / (L * L);
                    break;
                case Exponential:
                    w = 100.0 * std::exp((i - L) * 0.01 * L);
                    break;
                case Gaussian:
                    w = 100.0 * std::exp(-5.0 * (i - L) * (i - L) / (L * L));
                    break;
                default:
                    break;
                }
                weights.append(w);
            }
            m_parameters.insert(FP_Weights, weights);
        }
    }
    // Reaches the subclass while its cached window lengths are still the old ones, so a reset may
    // clear state but must not size it.
    reset();
}

QVector<int> SignalAveragingFilterBase::majorSignalChannels() const
{
    QVector<int> channels;
    for (int i = 0; i < m_channelInfos.valueChannelCount(); ++i) {
        if (m_channelInfos.isMajorSignal(i))
            channels.append(i);
    }
    return channels;
}

// Entry j of both lists forms pair j. Empty lists are resolved to channel numbers here, from the
// current description, so a later description does not alter the stored mapping by itself.
void SignalAveragingFilterBase::setChannelMapping(const QVector<int>& sources, const QVector<int>& targets)
{
    const QVector<int> s = sources.isEmpty() ? majorSignalChannels() : sources;
    const QVector<int> t = targets.isEmpty() ? majorSignalChannels() : targets;
    if (s.size() != t.size())
        return;
    m_sourceChannels = s;
    m_targetChannels = t;
}

// A disabled filter whose lists differ still has work to do: with source 0 and target 2 it copies
// value 0 into value 2.
bool SignalAveragingFilterBase::passesUnchanged() const
{
    const int pairs = qMin(m_sourceChannels.size(), m_targetChannels.size());
    return pairs == 0 || (m_type == Disabled && m_sourceChannels == m_targetChannels);
}

void SignalAveragingFilterBase::writeSample(const SignalSample& sample)
{
    if (passesUnchanged())
        forwardSample(sample);
    else
        forwardSample(filterSample(sample));
}

void SignalAveragingFilterBase::writeBuffer(const XJDataBuffer& buffer)
{
    if (passesUnchanged()) {
        forwardBuffer(buffer);
        return;
    }
    for (auto it = buffer.begin(), end = buffer.end(); it != end; ++it)
        writeSample(*it);
}

void SignalAveragingFilterBase::setChannelInfos(const ChannelInfos& channelInfos)
{
    SignalSampleSource::setChannelInfos(channelInfos);
}

SignalAveragingFilter::SignalAveragingFilter() = default;

SignalAveragingFilter::~SignalAveragingFilter() = default;

void SignalAveragingFilter::setParameters(AveragingType type, const ParameterSet& parameters)
{
    // The base goes first because the fields below are read from its result, with defaults filled
    // in and a refused length set to 0. They are plain copies for the per-sample code, so a change
    // to m_parameters alone would not reach it.
    SignalAveragingFilterBase::setParameters(type, parameters);
    m_windowMin = m_parameters.value(FP_WindowMinLength, 0).toInt();
    m_windowMax = m_parameters.value(FP_WindowMaxLength, 0).toInt();
    m_errorHandling = m_parameters.value(FP_ErrorCodeHandling, int(ReduceDynamic)).toInt();
    m_smart = m_parameters.value(FP_EnableSmartFilter, false).toBool();
    m_noiseThreshold = m_parameters.value(FP_NoiseThreshold, 0.1).toDouble();
    m_smartFactor = m_parameters.value(FP_SmartFactor, 0.9).toDouble();
}

void SignalAveragingFilter::reset()
{
    m_pairs.clear();
    m_lastOutputs.clear();
    m_stateLength = 0;
}

// Starts all pairs from zero when the pair count or the window length differs from what was
// allocated; otherwise the history stays. The length is at least 1, so the ring indices and
// window.back() have a slot to refer to.
void SignalAveragingFilter::rebuildIfNeeded(int pairCount)
{
    const int length = qMax(m_windowMax, 1);
    if (int(m_pairs.size()) == pairCount && m_stateLength == length)
        return;
    m_pairs.assign(std::size_t(pairCount), PairState());
    for (PairState& state : m_pairs)
        state.window.assign(std::size_t(length), 0.0);
    m_lastOutputs.assign(std::size_t(pairCount), 0.0);
    m_stateLength = length;
}

// An empty window yields whatever its read slot holds, which is 0.0 after a rebuild. Otherwise
// this is the slot before the write position: with writeIndex 0 and nine slots, slot 8.
double SignalAveragingFilter::lastStored(const PairState& state) const
{
    if (state.count == 0)
        return state.window[std::size_t(state.readIndex)];
    const int slot = state.writeIndex == 0 ? int(state.window.size()) - 1 : state.writeIndex - 1;
    return state.window[std::size_t(slot)];
}

// Returns how many old values to drop, 0 when there is no jump. The score s gets 100 * F if x is
// far from the last output, plus a share for its distance from the previous value. With count 9,
// minimum 0, F 0.9, T 0.1, last output and previous value 1.0 and x 1.2, s is 90 + 9 = 99 and r is
// int(8.019) = 8.
int SignalAveragingFilter::smartReduction(int pair, double x, int count, double previous) const
{
    const double T = m_noiseThreshold;
    const double F = m_smartFactor;
    double s = std::fabs(m_lastOutputs[std::size_t(pair)] - x) > T ? 100.0 * F : 0.0;
    const double d = std::fabs(previous - x);
    // With a threshold of 0 any difference takes this branch, so the division by T below is not
    // reached.
    if (d > 10.0 * T)
        s += 100.0 - 50.0 * F;
    else if (d > T)
        s += 5.0 * F * d / T;
    // Written as a negation so that a NaN score gives 0 too.
    if (!(s > 1.0) || count < m_windowMin)
        return 0;
    const int r = int(double(count) * F * s / 100.0);
    // The cut stops at the minimum length: count 9, minimum 4 and r 8 give 5.
    return m_windowMin + r <= count ? r : count - m_windowMin;
}

// The field running is the sum of the counted values, so the mean needs no pass over the window.
// The count may exceed m_windowMax by one between the store and the removal loop.
double SignalAveragingFilter::movingAverage(int pair, double x)
{
    PairState& st = m_pairs[std::size_t(pair)];
    const int length = int(st.window.size());
    // Must be read before the store: in a full ring the write and read positions are the same
    // slot, and the loop below still has to subtract the overwritten value from the sum.
    double oldest = st.window[std::size_t(st.readIndex)];
    bool error = false;
    auto store = [&st, length](double v) {
        st.window[std::size_t(st.writeIndex)] = v;
        st.writeIndex = st.writeIndex + 1 >= length ? 0 : st.writeIndex + 1;
        ++st.count;
        st.running += v;
    };
    if (SAD::isValid(x))
        store(x);
    else if (m_errorHandling == ReplaceWithZero)
        store(0.0);
    else
        error = true;

    int k = 0;
    // The new value is stored by now, so the count passed here includes it.
    if (!error && m_smart)
        k = smartReduction(pair, x, st.count, lastStored(st));
    // Without a smart cut, one value leaves when the window is overfull or when an error arrives
    // under ReduceDynamic.
    if (k == 0 || error || !m_smart)
        k = (st.count > m_windowMax || (error && m_errorHandling == ReduceDynamic)) ? 1 : 0;

    // Errors under ReduceDynamic may empty the window whatever the minimum is. With three values
    // counted, the first two errors return the mean of what is left and the third returns the
    // error value itself.
    const int keep = (error && m_errorHandling == ReduceDynamic) ? 0 : m_windowMin;
    double fallback = x;
    while (k > 0 && st.count > keep) {
        --k;
        if (m_errorHandling == RemoveAll && error) {
            fallback = oldest;
            continue;
        }
        st.running -= oldest;
        st.readIndex = st.readIndex + 1 >= length ? 0 : st.readIndex + 1;
        oldest = st.window[std::size_t(st.readIndex)];
        --st.count;
        if (st.count == 0) {
            oldest = 0.0;
            // Nothing counted: no rounding residue survives an empty window.
            st.running = 0.0;
        }
    }

    // KeepAll sends the error out as it came. RemoveAll goes on instead and repeats the mean of
    // the unchanged window, passing the error only while nothing is counted.
    if (error && m_errorHandling == KeepAll)
        return x;
    if (st.count != 0) {
        const double mean = st.running / st.count;
        m_lastOutputs[std::size_t(pair)] = mean;
        return mean;
    }
    return fallback;
}

// The ring keeps the age order, while lower and upper hold the two halves of the same values by
// size; running is the last median and decides the half for the next value. For inputs 1, 2, 10
// after a reset, 1 goes to upper; 2 follows and 1 moves to lower, giving 1.5; 10 goes to upper,
// giving 2.
bool SignalAveragingFilter::movingMedian(int pair, double x, double& out)
{
    PairState& st = m_pairs[std::size_t(pair)];
    const int length = int(st.window.size());
    const double previousMedian = st.running;
    bool error = false;
    bool stored = true;
    if (!SAD::isValid(x)) {
        switch (m_errorHandling) {
        case ReplaceWithZero:
            x = 0.0;
            break;
        case RemoveAll:
            stored = false;
            break;
        default:
            error = true;
            stored = false;
            break;
        }
    }
    // Position and count are changed in local copies and written back at the end, so the early
    // return below leaves the state as it was.
    int c = st.count;
    int w = st.writeIndex;
    int r = st.readIndex;
    // Read before the new value may take its slot in a full ring.
    double oldest = st.window[std::size_t(r)];
    // Under KeepAll every error passes; otherwise while the window is short.
    if (error && (c <= m_windowMin || m_errorHandling == KeepAll))
        return false;

    // The smart filter sees the window as it was before this sample.
    int k = 0;
    if (m_smart)
        k = smartReduction(pair, x, st.count, lastStored(st));

    if (stored) {
        st.window[std::size_t(w)] = x;
        ++c;
        w = w + 1 >= length ? 0 : w + 1;
        if (x <= previousMedian)
            st.lower.insert(x);
        else
            st.upper.insert(x);
    }
    if (c >= 1) {
        if (k == 0)
            k = (c > m_windowMax || (error && m_errorHandling == ReduceDynamic)) ? 1 : 0;
        while (k > 0 && c >= m_windowMin && c > 0) {
            r = r + 1 >= length ? 0 : r + 1;
            --c;
            --k;
            // The previous median tells which half holds the oldest value. One equal to that
            // median can be in either half, hence the second search.
            std::multiset<double>& first = oldest > previousMedian ? st.upper : st.lower;
            std::multiset<double>& second = oldest > previousMedian ? st.lower : st.upper;
            auto found = first.find(oldest);
            if (found != first.end()) {
                // Erasing through the iterator removes a single entry; erasing by value would also
                // take out duplicates that are still in the window.
                first.erase(found);
            } else {
                found = second.find(oldest);
                if (found != second.end())
                    second.erase(found);
            }
            oldest = st.window[std::size_t(r)];
        }
        // Border values move across until the halves differ by at most one entry. The choice of
        // the median below depends on that.
        while (st.lower.size() > st.upper.size() + 1) {
            auto largest = std::prev(st.lower.end());
            st.upper.insert(*largest);
            st.lower.erase(largest);
        }
        while (st.upper.size() > st.lower.size() + 1) {
            auto smallest = st.upper.begin();
            st.lower.insert(*smallest);
            st.upper.erase(smallest);
        }
    }

    double median = x;
    if (st.lower.empty() && st.upper.empty())
        median = x;
    else if (st.lower.size() > st.upper.size())
        median = *st.lower.rbegin();
    else if (st.lower.size() == st.upper.size())
        median = (*st.lower.rbegin() + *st.upper.begin()) * 0.5;
    else
        median = *st.upper.begin();
    st.running = median;
    m_lastOutputs[std::size_t(pair)] = median;
    st.readIndex = r;
    st.writeIndex = w;
    st.count = c;
    out = median;
    return true;
}

// Uses no ring: running is the average itself, count its weight, and the last window slot the
// previous accepted input. With a maximum of 4, count 4 and average 10, an input of 14 gives n =
// 5, k = 1, N = 4 and (3 * 10 + 14) / 4 = 11.
bool SignalAveragingFilter::recursiveAverage(int pair, double x, double& out)
{
    PairState& st = m_pairs[std::size_t(pair)];
    const int previousCount = st.count;
    bool error = false;
    int n = previousCount;
    if (SAD::isValid(x)) {
        n = previousCount + 1;
    } else if (m_errorHandling == ReplaceWithZero) {
        x = 0.0;
        n = previousCount + 1;
    } else {
        error = true;
    }

    int k = 0;
    if (!error && m_smart) {
        const int r = smartReduction(pair, x, previousCount, st.window.back());
        // n already counts x, while r refers to the count before it; the extra 1 makes N equal to
        // previousCount - r.
        k = r >= 1 ? r + 1 : 0;
    }
    // The test for n > 0 keeps the count from becoming negative when errors arrive before the
    // first value.
    if (k == 0)
        k = (n > m_windowMax || (n > 0 && error && m_errorHandling == ReduceDynamic)) ? 1 : 0;
    const int N = n - k;
    bool written = false;
    // N reaches 0 when errors or a jump use up the whole count. The value then goes out as it
    // came, and the next valid one starts a new average, since the old one is weighted with N - 1
    // = 0.
    if (N >= 1 && !(error && m_errorHandling == KeepAll)) {
        double a = st.running;
        // An error repeats the average unchanged. Under ReduceDynamic it also lowers the count, so
        // later values weigh more.
        if (!error) {
            st.window.back() = x;
            a = ((N - 1) * st.running + x) / N;
        }
        st.running = a;
        m_lastOutputs[std::size_t(pair)] = a;
        out = a;
        written = true;
    }
    st.count = N;
    return written;
}

// History belongs to the pair number j and not to a channel number. A pair that is skipped leaves
// its target value and its history as they were.
SignalSample SignalAveragingFilter::filterSample(const SignalSample& sample)
{
    SignalSample result(sample);
    const int pairs = qMin(m_sourceChannels.size(), m_targetChannels.size());
    const int values = qMin(int(sample.valueCount), sample.values.size());
    for (int j = 0; j < pairs; ++j) {
        const int s = m_sourceChannels[j];
        const int t = m_targetChannels[j];
        // A new description may have shortened the samples before the
        // mapping was rebuilt.
        if (s < 0 || t < 0 || s >= values || t >= values)
            continue;
        // Read from the input and not from result, so an earlier pair cannot disturb a later one:
        // a disabled filter with pairs 0 to 1 and 1 to 0 swaps the two values.
        const double x = sample.values[s];
        switch (m_type) {
        case Disabled:
            result.values[t] = x;
            break;
        case MovingAverage:
            if (m_windowMax < 1)
                break;
            rebuildIfNeeded(pairs);
            result.values[t] = movingAverage(j, x);
            break;
        case MovingMedian: {
            rebuildIfNeeded(pairs);
            // Preset to x, so that a false return gives the target the unfiltered source value.
            double out = x;
            movingMedian(j, x, out);
            result.values[t] = out;
            break;
        }
        case RecursiveAverage: {
            if (m_windowMax < 1)
                break;
            rebuildIfNeeded(pairs);
            double out = x;
            recursiveAverage(j, x, out);
            result.values[t] = out;
            break;
        }
        default:
            break;
        }
    }
    return result;
}
