// The averaging filter: parameters, mapping, the three algorithms against a
// plain reference, and how error values are treated.
#include "DAQ/signalaveragingfilter.h"

#include "SampleChainSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>

namespace {

using namespace SampleChainSupport;
using AF = SignalAveragingFilterBase;

// Builds a parameter set from the three settings the tests vary. The error handling comes before
// the minimum length in the argument list, so a call that gives a minimum must also give a
// handling. Keys left out here, such as weights and the smart filter, are filled in by
// setParameters.
AF::ParameterSet window(int maxLength, int handling = AF::ReduceDynamic, int minLength = 0)
{
    return {
        {AF::FP_WindowMaxLength, maxLength}, {AF::FP_WindowMinLength, minLength}, {AF::FP_ErrorCodeHandling, handling}};
}

// Keeps only what the tests compare: channels 0 and 1 of each sample.
class FirstValuesSink : public SignalSampleSink {
public:
    // Reads channel 0 unchecked, so a sample must carry at least one value; a missing channel 1 is
    // recorded as 0.0 to keep both vectors the same length.
    void writeSample(const SignalSample& s) override
    {
        first.push_back(s.values[0]);
        second.push_back(s.valueCount > 1 ? s.values[1] : 0.0);
    }
    void setChannelInfos(const ChannelInfos&) override {}
    std::vector<double> first;
    std::vector<double> second;
};

// One channel, filtered into itself.
class AveragingTest : public ::testing::Test {
protected:
    // The two empty lists leave channel 0, the one marked as major signal, as source and target.
    // MappingBlocksAndShortSamples relies on this when it expects {0} after a rejected mapping.
    void SetUp() override
    {
        ChannelInfos description(2, 1000.0, "avg");
        description.setMajorSignal(0, true);
        m_filter.addSink(&m_sink);
        m_filter.setChannelInfos(description);
        m_filter.setChannelMapping({}, {});
    }
    // Filters the inputs on channel 0 and returns one output per input, while channel 1 carries a
    // constant 7.0 whose last value ends up in m_lastSecond. Tests call this repeatedly on one
    // filter and expect the first output to depend on the first input alone, so setParameters must
    // drop the history of the previous run.
    std::vector<double> run(AF::AveragingType type, const AF::ParameterSet& parameters, std::vector<double> inputs)
    {
        m_filter.setParameters(type, parameters);
        FirstValuesSink values;
        // The recording sink is detached during the run so that it does not keep a full copy of
        // each sample; the reference test sends 100000 per run.
        m_filter.removeSink(&m_sink);
        m_filter.addSink(&values);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            m_filter.writeSample(sample(double(i), {inputs[i], 7.0}));
        // The filter holds a pointer to a local sink, which has to be taken out before this method
        // returns and the sink is destroyed.
        m_filter.removeSink(&values);
        m_filter.addSink(&m_sink);
        m_lastSecond = values.second.empty() ? 0.0 : values.second.back();
        return values.first;
    }
    double m_lastSecond = 0.0;

    SignalAveragingFilter m_filter;
    RecordingSink m_sink;
};

TEST_F(AveragingTest, TheSmallCasesOfEachAlgorithm)
{
    // While the window fills, the median covers what is there: {1, 5} gives 3, then {1, 3, 5}
    // gives 3.
    EXPECT_EQ((std::vector<double>{1, 3, 3}), run(AF::MovingMedian, window(3), {1, 5, 3}));
    EXPECT_EQ((std::vector<double>{1, 3, 3, 4}), run(AF::MovingMedian, window(4), {1, 5, 3, 7}))
        << "an even count takes the mean of the middle two";
    // Four zeros fill the window, so the fifth value moves the average by a quarter of its
    // distance: 0 + (8 - 0) / 4 = 2.
    EXPECT_EQ((std::vector<double>{0, 0, 0, 0, 2}), run(AF::RecursiveAverage, window(4), {0, 0, 0, 0, 8}));
    // Defaults: window 9, no minimum.
    const std::vector<double> constant = run(AF::MovingAverage, {}, std::vector<double>(5, 4.5));
    EXPECT_EQ(std::vector<double>(5, 4.5), constant);
    // Indices 0 to 8 hold 0 and indices 9 to 19 hold 9, so with a window of nine each sample after
    // the step adds exactly 1 to the average. Index 13 sees five nines, 45 / 9 = 5, and index 17
    // is the first whose window holds nothing but nines.
    std::vector<double> step(9, 0.0);
    step.resize(20, 9.0);
    const std::vector<double> smoothed = run(AF::MovingAverage, {}, step);
    EXPECT_EQ(5.0, smoothed[13]);
    EXPECT_EQ(8.0, smoothed[16]);
    EXPECT_EQ(9.0, smoothed[17]) << "the new level after 9 samples";
    EXPECT_EQ(7.0, m_lastSecond) << "other channels pass";
}

TEST_F(AveragingTest, ErrorValuesByHandling)
{
    const double e = -1e10 - 4;
    // The error is output as it came but stays out of the window, so the last result is (2 + 4 +
    // 6) / 3 = 4.
    EXPECT_EQ((std::vector<double>{2, 3, e, 4}), run(AF::MovingAverage, window(4, AF::KeepAll), {2, 4, e, 6}));
    // The error is skipped and the average of the unchanged window, 3, is repeated in its place.
    EXPECT_EQ((std::vector<double>{2, 3, 3, 4}), run(AF::MovingAverage, window(4, AF::RemoveAll), {2, 4, e, 6}));
    // The error counts as a stored 0: (2 + 4 + 0) / 3 = 2, then (2 + 4 + 0 + 2) / 4 = 2.
    EXPECT_EQ((std::vector<double>{2, 3, 2, 2}), run(AF::MovingAverage, window(4, AF::ReplaceWithZero), {2, 4, e, 2}));
    // Each error removes one value, down to none; then the error itself.
    EXPECT_EQ((std::vector<double>{2, 3, 4, e, 6}),
              run(AF::MovingAverage, window(4, AF::ReduceDynamic), {2, 4, e, e, 6}));
    EXPECT_EQ((std::vector<double>{e}), run(AF::MovingAverage, window(4, AF::ReduceDynamic), {e}));
    EXPECT_EQ((std::vector<double>{5, e, 5}), run(AF::MovingMedian, window(3, AF::KeepAll), {5, e, 5}));
    // The error leaves the count at 1, so 6 is the second value of the cumulative mean: 2 + (6 -
    // 2) / 2 = 4.
    EXPECT_EQ((std::vector<double>{2, e, 4}), run(AF::RecursiveAverage, window(3, AF::KeepAll), {2, e, 6}));
}

TEST_F(AveragingTest, ParametersDefaultsAndWeights)
{
    // A maximum length of 0 switches the filter to Disabled whatever type was asked for, yet the
    // parameters still report the 0 that was given.
    m_filter.setParameters(AF::MovingAverage, {{AF::FP_WindowMaxLength, 0}});
    EXPECT_EQ(AF::Disabled, m_filter.averagingType());
    EXPECT_EQ(0, m_filter.parameters().value(AF::FP_WindowMaxLength).toInt());
    EXPECT_EQ(0, m_filter.parameters().value(AF::FP_WindowMinLength).toInt());
    const XJDataBuffer block = blockAt({1, 2}, 2);
    m_filter.writeBuffer(block);
    EXPECT_EQ(&block, m_sink.blockAddresses.at(0)) << "disabled with equal lists passes the block";

    m_filter.setParameters(AF::MovingMedian, {});
    const AF::ParameterSet& p = m_filter.parameters();
    EXPECT_EQ(9, p.value(AF::FP_WindowMaxLength).toInt());
    EXPECT_EQ(0.9, p.value(AF::FP_SmartFactor).toDouble());
    EXPECT_EQ(0.1, p.value(AF::FP_NoiseThreshold).toDouble());
    EXPECT_FALSE(p.value(AF::FP_EnableSmartFilter).toBool());
    EXPECT_FALSE(p.contains(AF::FP_WeightType));
    EXPECT_EQ(7, AF::acceptedParameters().value(AF::MovingAverage).size());
    EXPECT_EQ(AF::FP_EnableSmartFilter, AF::acceptedParameters().value(AF::RecursiveAverage).first());
    EXPECT_FALSE(AF::acceptedParameters().contains(AF::Disabled));

    const struct {
        int type;
        std::vector<double> weights;
    } cases[] = {
        {AF::Equal, {100, 100, 100, 100}},
        {AF::Linear, {25, 50, 75, 100}},
        {AF::Quadratic, {6.25, 25, 56.25, 100}},
    };
    // The weights are not passed in; setParameters derives them from type and length as
    // percentages, rising to 100 at the last entry. For length 4 the third entry is 3/4 = 75 when
    // linear and (3/4)² = 56.25 when quadratic.
    for (const auto& c : cases) {
        m_filter.setParameters(AF::MovingAverage, {{AF::FP_WindowMaxLength, 4}, {AF::FP_WeightType, c.type}});
        std::vector<double> weights;
        for (const QVariant& w : m_filter.parameters().value(AF::FP_Weights).toList())
            weights.push_back(w.toDouble());
        EXPECT_EQ(c.weights, weights) << AF::keyText(AF::WeightType(c.type)).toStdString();
    }
    // Two weights for a window of four: a custom list is neither extended nor recomputed to match
    // the length.
    m_filter.setParameters(
        AF::MovingAverage,
        {{AF::FP_WindowMaxLength, 4}, {AF::FP_WeightType, int(AF::Custom)}, {AF::FP_Weights, QVariantList{1.0, 2.0}}});
    EXPECT_EQ(2, m_filter.parameters().value(AF::FP_Weights).toList().size()) << "custom weights stay";

    EXPECT_EQ("RecursiveAverage", AF::keyText(AF::RecursiveAverage));
    EXPECT_EQ("FP_NoiseThreshold", AF::keyText(AF::FP_NoiseThreshold));
    EXPECT_EQ(int(AF::ReplaceWithZero), AF::valueOfKey<AF::ErrorCodeHandling>("ReplaceWithZero"));
    // Unknown key text yields -1 instead of an enum value, so callers have to check for it before
    // casting.
    EXPECT_EQ(-1, AF::valueOfKey<AF::WindowType>("Minutes"));
}

TEST_F(AveragingTest, MappingBlocksAndShortSamples)
{
    m_filter.setChannelMapping({0, 1}, {1});
    EXPECT_EQ((QVector<int>{0}), m_filter.sourceChannels()) << "lists of different lengths change nothing";
    // Different source and target channels show that a disabled filter still applies the mapping:
    // channel 0 overwrites the 4 in channel 1.
    m_filter.setChannelMapping({0}, {1});
    m_filter.setParameters(AF::Disabled, {});
    m_filter.writeSample(sample(1, {3, 4}));
    EXPECT_EQ((std::vector<double>{3, 3}), valuesOf(m_sink.samples.back())) << "disabled copies source to target";

    m_filter.setChannelMapping({0}, {0});
    m_filter.setParameters(AF::MovingAverage, window(2));
    m_sink.samples.clear();
    // Channel 0 of the block holds 10, 20, 30, so with a window of two the second sample leaves as
    // (10 + 20) / 2 = 15.
    m_filter.writeBuffer(blockAt({1, 2, 3}, 2));
    EXPECT_TRUE(m_sink.blocks.empty());
    ASSERT_EQ(3u, m_sink.samples.size()) << "a block leaves as single samples";
    EXPECT_EQ(15.0, m_sink.samples[1].values[0]);

    // Samples shortened by a new description before the mapping follows.
    m_filter.setChannelMapping({1}, {1});
    // The mapping names channel 1 but the sample has only channel 0. It must pass unchanged,
    // without an access beyond its values.
    m_filter.writeSample(sample(4, {5}));
    EXPECT_EQ((std::vector<double>{5}), valuesOf(m_sink.samples.back()));
}

// A plain model of each algorithm: the window as a queue, sums and medians
// recomputed from it at every sample.
struct Reference {
    // The reference test fills this struct by position, so the order of the fields up to q
    // matters.
    int type;
    int handling;
    int maxLength;
    int minLength;
    // Oldest value in front; used by the moving average and the median, while the recursive type
    // keeps only recursiveCount and average.
    std::deque<double> q;
    int recursiveCount = 0;
    double average = 0.0;
    double median = 0.0;

    // Returns the expected output for one input. Each call changes the state, so inputs must be
    // passed once each and in order, with a new object for every run.
    double step(double x)
    {
        // The negated comparison also classes NaN as an error, along with -1e10 itself.
        const bool invalid = !(x > -1e10);
        if (type == AF::MovingAverage) {
            bool error = false;
            if (!invalid)
                q.push_back(x);
            else if (handling == AF::ReplaceWithZero)
                q.push_back(0.0);
            else
                error = true;
            int k = (int(q.size()) > maxLength || (error && handling == AF::ReduceDynamic)) ? 1 : 0;
            // An error under ReduceDynamic may empty the window even below minLength; the median
            // branch instead stops at minLength.
            const int keep = (error && handling == AF::ReduceDynamic) ? 0 : minLength;
            while (k-- > 0 && int(q.size()) > keep)
                q.pop_front();
            if (error && handling == AF::KeepAll)
                return x;
            // Reached when errors arrive before any value or have drained the window. The raw
            // input is returned, which also avoids dividing by zero.
            if (q.empty())
                return x;
            double sum = 0;
            for (double v : q)
                sum += v;
            return sum / double(q.size());
        }
        if (type == AF::MovingMedian) {
            bool error = false;
            bool stored = true;
            if (invalid) {
                if (handling == AF::ReplaceWithZero)
                    x = 0.0;
                else if (handling == AF::RemoveAll)
                    stored = false;
                else
                    error = true, stored = false;
            }
            // With minLength 3 and three stored values, a ReduceDynamic error is returned and the
            // window stays at three. RemoveAll does not set error, so it goes on to the median of
            // the unchanged window.
            if (error && (int(q.size()) <= minLength || handling == AF::KeepAll))
                return x;
            if (stored)
                q.push_back(x);
            if (!q.empty()) {
                int k = (int(q.size()) > maxLength || (error && handling == AF::ReduceDynamic)) ? 1 : 0;
                while (k-- > 0 && int(q.size()) >= minLength && !q.empty())
                    q.pop_front();
            }
            if (q.empty())
                return x;
            std::vector<double> sorted(q.begin(), q.end());
            std::sort(sorted.begin(), sorted.end());
            const std::size_t n = sorted.size();
            return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) * 0.5;
        }
        // Recursive: the cumulative mean while filling, then steps of 1/max.
        bool error = false;
        int n = recursiveCount;
        if (!invalid) {
            n = recursiveCount + 1;
        } else if (handling == AF::ReplaceWithZero) {
            x = 0.0;
            n = recursiveCount + 1;
        } else {
            error = true;
        }
        // An error under ReduceDynamic lowers the count but keeps the average, so the next value
        // weighs more: from a count of 4 it moves the average by 1/4 instead of 1/5. At a count of
        // 0 the next value replaces the average completely.
        const int k = (n > maxLength || (n > 0 && error && handling == AF::ReduceDynamic)) ? 1 : 0;
        recursiveCount = n - k;
        if (recursiveCount >= 1 && !(error && handling == AF::KeepAll)) {
            if (!error)
                average += (x - average) / recursiveCount;
            return average;
        }
        return x;
    }
};

TEST_F(AveragingTest, EveryAlgorithmMatchesAPlainReference)
{
    std::mt19937 random(28);
    std::uniform_real_distribution<double> value(-50.0, 50.0);
    std::vector<double> inputs(100000);
    for (double& x : inputs) {
        const unsigned r = random() % 100;
        // Error values alone and in runs.
        x = r < 8 ? -1e10 - double(r) : value(random);
    }
    // Twenty errors in a row outlast the window of 12, so ReduceDynamic has to drain it and then
    // recover.
    for (int i = 500; i < 520; ++i)
        inputs[std::size_t(i)] = -1e10;
    for (int type : {AF::MovingAverage, AF::MovingMedian, AF::RecursiveAverage}) {
        for (int handling : {AF::ReduceDynamic, AF::RemoveAll, AF::KeepAll, AF::ReplaceWithZero}) {
            for (int minLength : {0, 3}) {
                Reference reference{type, handling, 12, minLength, {}};
                const std::vector<double> outputs =
                    run(AF::AveragingType(type), window(12, handling, minLength), inputs);
                ASSERT_EQ(inputs.size(), outputs.size());
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    const double expected = reference.step(inputs[i]);
                    // The tolerance scales with the expected value, since rounding errors do too.
                    // The assertion ends the test at the first mismatch, because later outputs
                    // depend on the same history.
                    ASSERT_NEAR(expected, outputs[i], 1e-9 * std::max(1.0, std::fabs(expected)))
                        << AF::keyText(AF::AveragingType(type)).toStdString() << " "
                        << AF::keyText(AF::ErrorCodeHandling(handling)).toStdString() << " min " << minLength << " at "
                        << i;
                }
            }
        }
    }
}

TEST_F(AveragingTest, TheSmartFilterShortensTheWindowAfterAJump)
{
    // Both runs share the window of 8 and differ in the smart filter keys alone. Without them the
    // moving average at index 11 is (6 * 1 + 2 * 101) / 8 = 26, and at index 13 it is 51, well
    // below the 90 demanded of the adaptive run.
    AF::ParameterSet smart = window(8);
    smart.insert(AF::FP_EnableSmartFilter, true);
    smart.insert(AF::FP_NoiseThreshold, 0.5);
    std::vector<double> inputs(10, 1.0);
    inputs.resize(14, 101.0);
    for (int type : {AF::MovingAverage, AF::MovingMedian, AF::RecursiveAverage}) {
        const std::vector<double> plain = run(AF::AveragingType(type), window(8), inputs);
        const std::vector<double> adaptive = run(AF::AveragingType(type), smart, inputs);
        ASSERT_EQ(inputs.size(), adaptive.size());
        EXPECT_EQ(1.0, adaptive[9]) << "no jump, no change";
        // After the jump the shortened window is nearer the new level.
        EXPECT_GT(adaptive[11], plain[11]) << AF::keyText(AF::AveragingType(type)).toStdString();
        EXPECT_GT(adaptive[13], 90.0) << AF::keyText(AF::AveragingType(type)).toStdString();
    }
}

}  // namespace
