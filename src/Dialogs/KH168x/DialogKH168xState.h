// The KH168x settings page's state behind the page: the parameter cache its
// sections compute from (values as the sensor last reported them), the
// field-linearization points and the limit-monitoring simulation's data.
#pragma once

#include "Dialogs/KH168x/DialogKH168x.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace kh168x {

struct PageState {
    // Cache, for the sections that compute from it.
    double m_measuringRangeStart = kUnknown;
    double m_measuringRangeSpan = kUnknown;
    double m_thresholdAPercent = kUnknown, m_thresholdAPercentMin = kUnknown, m_thresholdAPercentMax = kUnknown;
    double m_thresholdBPercent = kUnknown, m_thresholdBPercentMin = kUnknown, m_thresholdBPercentMax = kUnknown;
    double m_hysteresisPercent = kUnknown, m_hysteresisPercentMin = kUnknown, m_hysteresisPercentMax = kUnknown;
    int m_fieldLinearizationEnabled = 0;
    int m_fieldLinearizationType = 0;
    int m_fieldLinearizationTypeWritten = 0;
    int m_detectorType = 0;
    int m_limitType = 0;
    int m_cutoffSelectorMin = 0, m_cutoffSelectorMax = 0;
    int m_cutoffIndex = 0, m_cutoffIndexMin = 0;
    int m_dataOutputMode = 0;
    int m_rateFactor = 0, m_rateFactorMin = 0, m_rateFactorMax = 0;
    int m_blockAveragingCount = 0, m_blockAveragingMin = 0, m_blockAveragingMax = 0;
    int m_valuesPerPacket = 0;
    int m_outputType = -1;
    double m_analogOutputStartDefault = kUnknown, m_analogOutputEndDefault = kUnknown;
    double m_analogOutputStart = kUnknown, m_analogOutputEnd = kUnknown;
    double m_nominalRangeStart = kUnknown, m_nominalRangeSpan = kUnknown;
    double m_measuringRate = 0.0;
    double m_dynamicValue = 0.0, m_dynamicMin = 0.0, m_dynamicMax = 0.0;
    QString m_peakToPeakText, m_peakToPeakMinText, m_peakToPeakMaxText;
    QString m_delayTimeText, m_delayTimeMinText, m_delayTimeMaxText;
    QString m_holdTimeText, m_holdTimeMinText, m_holdTimeMaxText;
    QString m_blockAveragingEnabledText;
    // Analog characteristic (scaling section); unknown until it computes.
    double m_analogSlope = kUnknown;
    double m_analogOffset = kUnknown;
    // Analog output rate and reduced rate; kept between rate updates.
    double m_analogOutputRate = 0.0;
    double m_reducedRate = 0.0;
    QStringList m_cutoffFrequencyTexts;
    std::vector<double> m_timeValues, m_signalValues, m_detectorValues;
    std::vector<int> m_limitStates, m_timeConditionStates, m_outputStates;
    double m_unitFactor = 1.0;
    double m_samplesPerPixel = 1.0;
    int m_stateChangeCount = 0;
    QString m_protocolPath;
    QFile m_protocolFile;
    bool m_plotRangeSyncActive = false;

    // Field-linearization state.
    QVector<double> m_pointValues{0.0, 0.0, 0.0};
    QVector<double> m_savedPointValues{0.0, 0.0, 0.0};
    QVector<bool> m_pointMarkShown{false, false, false};
    QVector<bool> m_pointMarkConfirmed{false, false, false};
    bool m_reactivateAfterEdit = false;
};

}  // namespace kh168x
