// Tick and label engine: tick values, positions, sub-ticks and label texts for one axis range.
#pragma once

#include "xjaxisfoundation.h"

#include <cstdint>
#include <vector>

class XJMakeAxis
{
public:
    // Label formats as the axis widget numbers them.
    enum { FloatingPoint = 0, Exponential = 1, Compact = 2, DateTime = 3 };

    explicit XJMakeAxis(const char* name);
    ~XJMakeAxis();

    void SetTickParameters(bool logarithmic, int maxTicks, int maxSubTicks, int precision, bool equalSpaced,
                           int labelFormat, bool scientificExponent, bool equalExponent, bool showBoundLabels);
    void SetPixelDistances(const double& axisLength, const double& minTickDistance, const double& minSubTickDistance);
    void SetTimeFormats(const char* text);
    void AddTimeFormat(double maxSpan, const char* pattern);
    bool Calculate(const double& min, const double& max);

    int GetTickCount() const;
    const double* GetTickPositions() const;
    int GetSubTickCount() const;
    const double* GetSubTickPositions() const;
    const char* GetLabel(int index);

    // Read-only views of the settings and results.
    const char* GetName() const { return m_name.c_str(); }
    bool IsLogarithmic() const { return m_logarithmic; }
    bool IsEqualSpaced() const { return m_equalSpaced; }
    bool IsScientificExponent() const { return m_scientificExponent; }
    bool IsEqualExponent() const { return m_equalExponent; }
    bool IsShowBoundLabels() const { return m_showBoundLabels; }
    // Off: the labels beside the range ends are kept, for a caller that measures its labels itself.
    void SetSuppressCrowdedLabels(bool suppress);
    bool IsSuppressCrowdedLabels() const { return m_suppressCrowdedLabels; }
    int GetLabelFormat() const { return m_labelFormat; }
    int GetMaxTicks() const { return m_maxTicks; }
    int GetMaxSubTicks() const { return m_maxSubTicks; }
    int GetPrecision() const { return m_precision; }
    double GetAxisLength() const { return m_axisLength; }
    double GetMinTickDistance() const { return m_minTickDistance; }
    double GetMinSubTickDistance() const { return m_minSubTickDistance; }
    int GetTimeFormatCount() const { return int(m_timeFormats.size()); }
    double GetTimeFormatMaxSpan(int index) const;
    int GetSelectedTimeFormat() const { return m_selectedTimeFormat; }
    int GetSubTicksPerInterval() const { return m_subTicksPerInterval; }
    int GetLabelDecimals() const { return m_labelDecimals; }
    int GetCommonExponent() const { return m_commonExponent; }
    double GetTickValue(int index) const;
    int GetTickDecimals(int index) const;

    static int DecimalsOf(double x);

private:
    struct TimeFormat
    {
        double maxSpan;
        XJAxisFoundation::TimePattern pattern;
    };

    void Invalidate();
    void Reset();
    bool ChooseStep();
    int CountNumericTicks(double mantissa);
    int CountTimeTicks(double step);
    int CountSubTicks(int unit, double step, int tickCount);
    bool SetTick(int i, double value, int startDecimals = kNoStart);
    bool RemoveDuplicateTicks();
    void ComputeSubTicks();
    void FormatLabels(bool checkEnds);
    void RemoveEnd(bool first);
    double GridTick(int j) const;
    double Normalised(double scaled) const;

    static constexpr int kNoStart = -1000000;

    XJAxisFoundation::Text m_name;
    bool m_logarithmic = false;
    bool m_equalSpaced = false;
    bool m_scientificExponent = false;
    bool m_equalExponent = false;
    bool m_showBoundLabels = true;
    bool m_suppressCrowdedLabels = true;
    int32_t m_labelFormat = FloatingPoint;
    int32_t m_maxTicks = 11;
    int32_t m_maxSubTicks = 9;
    int32_t m_precision = 1;
    double m_axisLength = 0;
    double m_minTickDistance = 0;
    double m_minSubTickDistance = 0;
    std::vector<TimeFormat> m_timeFormats;
    int32_t m_selectedTimeFormat = -1;

    double m_cachedMin = 0;
    double m_cachedMax = 0;
    double m_scaledMin = 0;
    double m_scaledMax = 0;
    double m_firstInnerTick = 0;
    double m_tickStep = 0;
    int32_t m_tickCount = 0;
    int32_t m_subTicksPerInterval = 0;
    int32_t m_labelDecimals = 0;
    int32_t m_commonExponent = 0;
    std::vector<int32_t> m_tickDecimals;
    std::vector<double> m_tickValues;
    std::vector<double> m_tickPositions;
    std::vector<double> m_subTickPositions;
    std::vector<XJAxisFoundation::Text> m_labels;

    // Time ticks lie on the step grid of local wall-clock time; inner ticks are kept as local
    // times and turned back into UTC one by one, so that day ticks stay on local midnight
    // across a change of summer time.
    bool m_localTimeGrid = false;
};
