/*
 * Describes a self-painted gauge whose angles, value limits, origin, value and texts are separate
 * properties. Hosts write through the slots, paintEvent() is the drawing hook, and signals report
 * changes of the numeric, text and colour settings. The display switches, the quadrant setting and
 * the two font choices have no change signal, so a host that mirrors them has to read them itself.
 */
#ifndef XJQTRADIALCHART_H
#define XJQTRADIALCHART_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QString>
#include <QWidget>

class XJQtRadialChartPrivate;

// Radial gauge: a ring sector with a scale and a bar from the start origin to the value.
class LUMBRIN_EXPORT XJQtRadialChart : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(
        QString title READ getTitle WRITE setTitle NOTIFY titleChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        double value READ getValue WRITE setValue NOTIFY valueChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double startAngle READ getStartAngle WRITE setStartAngle NOTIFY startAngleChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double endAngle READ getEndAngle WRITE setEndAngle NOTIFY endAngleChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double minValue READ getMinValue WRITE setMinValue NOTIFY minValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double maxValue READ getMaxValue WRITE setMaxValue NOTIFY maxValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double startOrigin READ getStartOrigin WRITE setStartOrigin NOTIFY startOriginChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int tickCount READ getTickCount WRITE setTickCount NOTIFY tickCountChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor gaugeColor READ getGaugeColor WRITE setGaugeColor NOTIFY gaugeColorChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString unit READ getUnit WRITE setUnit NOTIFY unitChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int precisionScala READ getPrecisionScala WRITE setPrecisionScala NOTIFY precisionScalaChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int precisionCurrentValue READ getPrecisionCurrentValue WRITE setPrecisionCurrentValue NOTIFY
                   precisionCurrentValueChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        bool showDigitValue READ isDigitValueShown WRITE showDigitValue DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        bool limitValueRange READ isValueRangeLimited WRITE limitValueRange DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        int showQuadrants READ getShownQuadrants WRITE setShownQuadrants DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        FONT_TYPE tickFontType READ getTickFontType WRITE setTickFontType DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(FONT_TYPE currentValueFontType READ getCurrentValueFontType WRITE setCurrentValueFontType
                   DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // One enum serves two independent properties, tickFontType and currentValueFontType, so a new
    // enumerator becomes selectable for both and both uses have to handle it.
    enum FONT_TYPE { OWN = 0, WIDGET = 1 };
    Q_ENUM(FONT_TYPE)

    explicit XJQtRadialChart(QWidget* parent = nullptr);
    // Defined out of line because the private type is incomplete here; deleting an incomplete type
    // would skip its destructor.
    ~XJQtRadialChart() override;

    QString getTitle() const;
    double getValue() const;
    double getStartAngle() const;
    double getEndAngle() const;
    double getMinValue() const;
    double getMaxValue() const;
    double getStartOrigin() const;
    int getTickCount() const;
    QColor getGaugeColor() const;
    QString getUnit() const;
    // Scale and current value have separate precisions, each with its own signal, so changing one
    // through its setter is not announced as a change of the other.
    int getPrecisionScala() const;
    int getPrecisionCurrentValue() const;
    // The read function has a different name because showDigitValue is both the property and its
    // write slot.
    bool isDigitValueShown() const;
    bool isValueRangeLimited() const;
    // Reads the property showQuadrants. The type is a plain int and not a registered enum, so the
    // property system accepts any integer and offers no names for it.
    int getShownQuadrants() const;
    FONT_TYPE getTickFontType() const;
    FONT_TYPE getCurrentValueFontType() const;

    // Both font setters are outside the slots section, so a string-based SLOT() connection cannot
    // reach them; the properties can.
    void setTickFontType(FONT_TYPE type);
    void setCurrentValueFontType(FONT_TYPE type);

signals:
    void titleChanged(QString title);
    void gaugeColorChanged(QColor color);
    // Qt delivers this to direct connections during the emit, so a slot that calls setValue()
    // again re-enters the gauge before the first call has returned.
    void valueChanged(double value);
    void startAngleChanged(double angle);
    void endAngleChanged(double angle);
    void minValueChanged(double value);
    void maxValueChanged(double value);
    void tickCountChanged(int count);
    void startOriginChanged(double value);
    void precisionScalaChanged(int precision);
    void precisionCurrentValueChanged(int precision);
    void unitChanged(QString unit);

public slots:
    void setTitle(QString title);
    void setGaugeColor(QColor color);
    void setValue(double value);
    // Start and end angle are changed one at a time. From 0..90 to 180..270, the start first
    // describes 180..90 for a moment; the end first describes 0..270.
    void setStartAngle(double angle);
    void setEndAngle(double angle);
    void setMinValue(double value);
    void setMaxValue(double value);
    void setTickCount(int count);
    void setStartOrigin(double value);
    void setUnit(QString unit);
    void setPrecisionScala(int precision);
    void setPrecisionCurrentValue(int precision);
    // Takes the new state and is not a one-way command: showDigitValue(false) asks for the value
    // to be hidden.
    void showDigitValue(bool show);
    void setShownQuadrants(int quadrants);
    // Also a switch with a bool argument. It passes no limits; those come from setMinValue() and
    // setMaxValue().
    void limitValueRange(bool limit);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The pointer is const, so the private object cannot be exchanged after construction, though
    // its contents can still change.
    Q_DISABLE_COPY(XJQtRadialChart)
    Q_DECLARE_PRIVATE(XJQtRadialChart)
    XJQtRadialChartPrivate* const d_ptr;
};

#endif // XJQTRADIALCHART_H
