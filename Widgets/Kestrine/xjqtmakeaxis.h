// Qt side of the tick engine: converts between Qt types and XJMakeAxis. Internal to the library.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class XJMakeAxis;

class XJQtMakeAxis : public QObject
{
    Q_OBJECT
public:
    enum RoundingMode { RoundOff = 0, RoundPrecise = 1, RoundApprox = 2 };
    Q_ENUM(RoundingMode)
    enum LabelFormat { FloatingPoint = 0, Exponential = 1, Compact = 2, DateTime = 3 };
    Q_ENUM(LabelFormat)

    explicit XJQtMakeAxis(QObject* parent = nullptr);
    ~XJQtMakeAxis() override;

    void setTickParameters(bool logarithmic, int maxTicks, int maxSubTicks, int precision, bool equalSpaced,
                           int labelFormat, bool scientificExponent, bool equalExponent, bool showBoundLabels);
    void setPixelDistances(double axisLength, double minTickDistance, double minSubTickDistance);
    void setTimeFormat(const QString& text);
    void setSuppressCrowdedLabels(bool suppress);
    void calculate(double min, double max);
    QVector<double> tickPositions() const;
    QVector<double> subTickPositions() const;
    QString label(int index);
    // The value of tick index (NaN without the engine).
    double tickValue(int index) const;

    // The engine itself, or none when the library was built without the foundation routines.
    XJMakeAxis* engine() const;

private:
    XJMakeAxis* m_engine;
    bool m_dateTimeRange = false;
};
