// Software averaging of chosen value channels: moving average, moving median
// or recursive average over a window of samples, with an optional adaptive
// shortening of the window after jumps (the smart filter) and a choice of
// how error values (at or below -1e10) are treated. Each source channel is
// filtered into a target channel (by default every major signal into
// itself). Runs in the chain's thread; no lock.
#pragma once

#include "DAQ/signalsamplesource.h"

#include <QHash>
#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <set>
#include <vector>

class SignalAveragingFilterBase : public SignalSampleFilter {
    Q_GADGET

public:
    enum AveragingType { Disabled = 0, MovingAverage = 1, MovingMedian = 2, RecursiveAverage = 3 };
    Q_ENUM(AveragingType)
    enum ErrorCodeHandling { ReduceDynamic = 0, RemoveAll = 1, KeepAll = 2, ReplaceWithZero = 3 };
    Q_ENUM(ErrorCodeHandling)
    enum WindowType { SampleBased = 0, TimeBasedMS = 1 };
    Q_ENUM(WindowType)
    enum WeightType { Equal = 0, Linear = 1, Quadratic = 2, Exponential = 3, Gaussian = 4, Custom = 5 };
    Q_ENUM(WeightType)
    enum FilterParameter {
        FP_ErrorCodeHandling = 0,
        FP_WindowType = 1,
        FP_WindowMaxLength = 2,
        FP_EnableSmartFilter = 3,
        FP_WindowMinLength = 4,
        FP_SmartFactor = 5,
        FP_NoiseThreshold = 6,
        FP_WeightType = 7,
        FP_Weights = 8,
        FP_CutoffFrequency = 9,
        FP_DataRate = 10,
    };
    Q_ENUM(FilterParameter)

    using ParameterSet = QHash<int, QVariant>;

    // The parameters each type takes, in the order the sidebar offers them.
    static const QHash<int, QList<FilterParameter>>& acceptedParameters();

    // Settings keep enumerations as their key texts.
    template <typename E>
    static QString keyText(E value)
    {
        return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
    }
    // -1 for a text that is no key.
    template <typename E>
    static int valueOfKey(const QString& key)
    {
        bool ok = false;
        const int value = QMetaEnum::fromType<E>().keyToValue(key.toLatin1().constData(), &ok);
        return ok ? value : -1;
    }

    SignalAveragingFilterBase();
    ~SignalAveragingFilterBase() override;

    // Stores type and set, fills defaults, computes weights, resets.
    virtual void setParameters(AveragingType type, const ParameterSet& parameters);
    const ParameterSet& parameters() const { return m_parameters; }
    AveragingType averagingType() const { return m_type; }

    // An empty list means the major-signal channels; lists of different
    // lengths change nothing.
    void setChannelMapping(const QVector<int>& sources, const QVector<int>& targets);
    QVector<int> sourceChannels() const { return m_sourceChannels; }
    QVector<int> targetChannels() const { return m_targetChannels; }
    QVector<int> majorSignalChannels() const;

    virtual SignalSample filterSample(const SignalSample& sample) = 0;

    void writeSample(const SignalSample& sample) override;
    // Results leave one by one.
    void writeBuffer(const XJDataBuffer& buffer) override;
    // Stored and forwarded; the averaging state stays.
    void setChannelInfos(const ChannelInfos& channelInfos) override;

protected:
    bool passesUnchanged() const;

    AveragingType m_type = Disabled;
    QVector<int> m_sourceChannels;
    QVector<int> m_targetChannels;
    ParameterSet m_parameters;
};

class SignalAveragingFilter : public SignalAveragingFilterBase {
public:
    SignalAveragingFilter();
    ~SignalAveragingFilter() override;

    void setParameters(AveragingType type, const ParameterSet& parameters) override;
    SignalSample filterSample(const SignalSample& sample) override;
    void reset() override;

private:
    struct PairState {
        std::vector<double> window;
        int readIndex = 0;
        int writeIndex = 0;
        int count = 0;
        double running = 0.0;
        std::multiset<double> lower;
        std::multiset<double> upper;
    };

    void rebuildIfNeeded(int pairCount);
    double movingAverage(int pair, double x);
    // False when the value is to be left as it came.
    bool movingMedian(int pair, double x, double& out);
    bool recursiveAverage(int pair, double x, double& out);
    int smartReduction(int pair, double x, int count, double previous) const;
    double lastStored(const PairState& state) const;

    int m_windowMin = 0;
    int m_windowMax = 0;
    int m_errorHandling = ReduceDynamic;
    bool m_smart = false;
    double m_noiseThreshold = 0.1;
    double m_smartFactor = 0.9;

    int m_stateLength = 0;
    std::vector<PairState> m_pairs;
    std::vector<double> m_lastOutputs;
};
