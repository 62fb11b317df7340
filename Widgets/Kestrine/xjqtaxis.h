// Axis widget: axis line, ticks, labels and title for a value range, at one edge of a plot.
#pragma once

#include "kestrine_global.h"
#include "xjqtplot.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>
#include <QWidget>

// The private header includes this one, so the class is only named here, and users of the axis
// don't depend on its private members.
class XJQtAxisPrivate;

// All state sits in an XJQtAxisPrivate behind d_ptr, which also holds the edit boxes laid over the
// first and the last tick label. The axis works as a child of an XJQtPlot or alone: a range end
// typed by the user goes to the plot's setters if the parent is a plot, and to setMinMax()
// otherwise. The range kept in the private object includes axisOffset, so the edit code subtracts
// the offset before it hands a value back.
class KESTRINE_EXPORT XJQtAxis : public QWidget
{
    Q_OBJECT

    Q_PROPERTY(double min READ min WRITE setMin)
    Q_PROPERTY(double max READ max WRITE setMax)
    Q_PROPERTY(double unitFactor READ unitFactor WRITE setUnitFactor)
    Q_PROPERTY(bool minMaxEditable READ minMaxEditable WRITE setMinMaxEditable)
    Q_PROPERTY(bool drawingRangeLimited READ drawingRangeLimited WRITE setDrawingRangeLimited)
    Q_PROPERTY(double drawMin READ drawMin WRITE setDrawMin)
    Q_PROPERTY(double drawMax READ drawMax WRITE setDrawMax)
    Q_PROPERTY(Qt::Edge position READ position WRITE setPosition)
    Q_PROPERTY(int marginLow READ marginLow WRITE setMarginLow)
    Q_PROPERTY(int marginHigh READ marginHigh WRITE setMarginHigh)
    Q_PROPERTY(QString axisLabel READ axisLabel WRITE setAxisLabel)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor)
    Q_PROPERTY(int maxTicks READ maxTicks WRITE setMaxTicks)
    Q_PROPERTY(int maxSubTicks READ maxSubTicks WRITE setMaxSubTicks)
    Q_PROPERTY(bool equalSpaced READ equalSpaced WRITE setEqualSpaced)
    Q_PROPERTY(double tickDistance READ tickDistance WRITE setTickDistance)
    Q_PROPERTY(double subTickDistance READ subTickDistance WRITE setSubTickDistance)
    Q_PROPERTY(int precision READ precision WRITE setPrecision)
    Q_PROPERTY(bool allowIncreasedPrecision READ increasedPrecisionAllowed WRITE setAllowIncreasedPrecision)
    Q_PROPERTY(bool showBoundLabels READ showBoundLabels WRITE setShowBoundLabels)
    Q_PROPERTY(bool logarithmic READ logarithmic WRITE setLogarithmic)
    Q_PROPERTY(int tickSize READ tickSize WRITE setTickSize)
    Q_PROPERTY(int subTickSize READ subTickSize WRITE setSubTickSize)
    Q_PROPERTY(int minMarginLow READ minMarginLow DESIGNABLE false)
    Q_PROPERTY(int minMarginHigh READ minMarginHigh DESIGNABLE false)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted)
    Q_PROPERTY(double axisOffset READ axisOffset WRITE setAxisOffset)
    Q_PROPERTY(QFont axisLabelFont READ axisLabelFont WRITE setAxisLabelFont)
    Q_PROPERTY(XJQtPlot::CoordinateSystem cosy READ cosy WRITE setCosy)
    Q_PROPERTY(bool verticalYLabel READ verticalYLabel WRITE setVerticalYLabel)
    Q_PROPERTY(bool verticalXTickTexts READ verticalXTickTexts WRITE setVerticalXTickTexts)
    Q_PROPERTY(LabelFormat labelFormat READ labelFormat WRITE setLabelFormat)
    Q_PROPERTY(bool scientificExponent READ scientificExponent WRITE setScientificExponent)
    Q_PROPERTY(bool equalExponent READ equalExponent WRITE setEqualExponent)
    Q_PROPERTY(QString timeFormat READ timeFormat WRITE setTimeFormat)
    Q_PROPERTY(bool drawAxisLine READ drawAxisLine WRITE setDrawAxisLine)
    Q_PROPERTY(bool useForGrid READ useForGrid WRITE setUseForGrid)

public:
    // Edit boxes exist for FloatingPoint, as a number, and for TimePlusMs, where min and max count
    // milliseconds since the epoch. A new axis starts with Compact, so one of these two has to be
    // chosen before setMinMaxEditable(true) takes effect.
    enum LabelFormat { FloatingPoint = 0, Exponential = 1, Compact = 2, DateTime = 3, TimePlusMs = 4 };
    Q_ENUM(LabelFormat)

    explicit XJQtAxis(QWidget* parent = nullptr);
    ~XJQtAxis() override;

    double min() const;
    void setMin(double min);
    double max() const;
    void setMax(double max);
    // The edit boxes pass both ends without axisOffset. With an offset of 5 and a stored maximum
    // of 25, typing 15 into the minimum box of a lone axis calls setMinMax(10, 20).
    void setMinMax(double min, double max);
    double unitFactor() const;
    void setUnitFactor(double factor);
    bool minMaxEditable() const;
    // With a label format that has no edit box, passing true leaves the flag false. Otherwise true
    // also switches drawingRangeLimited off, so the two are not on together after this call.
    void setMinMaxEditable(bool editable);
    bool drawingRangeLimited() const;
    void setDrawingRangeLimited(bool limited);
    double drawMin() const;
    void setDrawMin(double drawMin);
    double drawMax() const;
    void setDrawMax(double drawMax);
    void setDrawMinMax(double drawMin, double drawMax);
    Qt::Edge position() const;
    // The left and right edges make the axis vertical, the others horizontal. This also decides
    // whether a typed range end sets Y or X of the plot.
    void setPosition(Qt::Edge position);
    int marginLow() const;
    void setMarginLow(int margin);
    int marginHigh() const;
    void setMarginHigh(int margin);
    QString axisLabel() const;
    void setAxisLabel(const QString& label);
    QColor labelColor() const;
    // The edit boxes take this colour too, from the first change on.
    void setLabelColor(const QColor& color);
    int maxTicks() const;
    void setMaxTicks(int maxTicks);
    int maxSubTicks() const;
    void setMaxSubTicks(int maxSubTicks);
    bool equalSpaced() const;
    void setEqualSpaced(bool equalSpaced);
    double tickDistance() const;
    void setTickDistance(double distance);
    double subTickDistance() const;
    void setSubTickDistance(double distance);
    int precision() const;
    void setPrecision(int precision);
    bool increasedPrecisionAllowed() const;
    // While allowed, a number box takes its decimals and its value from the label text, so "2.50"
    // gives two decimals; otherwise it shows the stored range end.
    void setAllowIncreasedPrecision(bool allow);
    bool showBoundLabels() const;
    void setShowBoundLabels(bool show);
    bool logarithmic() const;
    void setLogarithmic(bool logarithmic);
    int tickSize() const;
    void setTickSize(int size);
    int subTickSize() const;
    void setSubTickSize(int size);
    int minMarginLow() const;
    int minMarginHigh() const;
    bool inverted() const;
    void setInverted(bool inverted);
    double axisOffset() const;
    void setAxisOffset(double offset);
    QFont axisLabelFont() const;
    void setAxisLabelFont(const QFont& font);
    XJQtPlot::CoordinateSystem cosy() const;
    void setCosy(XJQtPlot::CoordinateSystem cosy);
    bool verticalYLabel() const;
    void setVerticalYLabel(bool vertical);
    bool verticalXTickTexts() const;
    // For the edit boxes this matters on a horizontal axis only, where it turns them by -90
    // degrees.
    void setVerticalXTickTexts(bool vertical);
    LabelFormat labelFormat() const;
    void setLabelFormat(LabelFormat format);
    bool scientificExponent() const;
    void setScientificExponent(bool scientific);
    bool equalExponent() const;
    void setEqualExponent(bool equal);
    QString timeFormat() const;
    void setTimeFormat(const QString& format);
    bool drawAxisLine() const;
    void setDrawAxisLine(bool draw);
    bool useForGrid() const;
    void setUseForGrid(bool use);

    void onCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy);
    void updateAxis();
    QVector<double> tickPositions() const;
    QVector<double> subTickPositions() const;
    // Tick label texts of the last layout, one per tick.
    QStringList tickLabels() const;
    // The rectangle of each drawn tick label in widget coordinates; empty for a label left out.
    QVector<QRectF> tickLabelRects() const;
    bool isStandalone() const;
    bool isLabelFormatNonDateTime() const;
    // Asked by setMinMaxEditable() before it turns editing on.
    bool isLabelFormatFloatingPointOrTimePlusMs() const;
    bool minMaxEditablePropertyDesignable() const;
    bool minMaxNonEditable() const;

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void requestUpdate();
    // The parameters match XJQtBaseChannel::onAxisInverted(), which uses axis and cosy to ignore
    // axes the channel isn't drawn against.
    void axisInverted(XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy, bool inverted);
    void axisLogarithmic(XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy, bool logarithmic);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Protected, so that derived axes reach it. Q_DECLARE_PRIVATE adds d_func() and makes
    // XJQtAxisPrivate a friend.
    XJQtAxisPrivate* d_ptr;
    Q_DECLARE_PRIVATE(XJQtAxis)

private:
    // Takes the base class QEvent, from which show and hide events both derive.
    void onShowHide(QEvent* event);
    // A copy would share the raw d_ptr with its source.
    Q_DISABLE_COPY(XJQtAxis)
};
