/*
 * Describes a self-painted plot fed with axis limits, two calibration points, a valid range and a
 * current point, each through its own setter. The host pushes values in through slots,
 * paintEvent() is the drawing hook, and change signals report part of the state back. Three groups
 * of settings differ in reach: properties with a NOTIFY signal, properties without one, and
 * settings that exist only as methods and so have to be made in code. Several properties are named
 * differently from their accessors, so the property declarations are the map between the two.
 */
#ifndef XJQTLINEARIZATIONPLOT_H
#define XJQTLINEARIZATIONPLOT_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QString>
#include <QWidget>

// Only a pointer to this type is used below, so its fields can change without recompiling code
// that includes the header.
class XJQtLinearizationPlotPrivate;

// Characteristic curve of a two-point linearisation: X and Y ranges, the line
// through two calibration points, the valid X range and the current point.
class LUMBRIN_EXPORT XJQtLinearizationPlot : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double minYAxis READ getMinYAxis WRITE setMinYAxis NOTIFY minYAxisChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double maxYAxis READ getMaxYAxis WRITE setMaxYAxis NOTIFY maxYAxisChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double currentX READ getCurrentX WRITE setCurrentX NOTIFY currentXChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double currentY READ getCurrentY WRITE setCurrentY NOTIFY currentYChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString unitXAxis READ getUnitXAxis WRITE setUnitXAxis NOTIFY unitXAxisChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString unitYAxis READ getUnitYAxis WRITE setUnitYAxis NOTIFY unitYAxisChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString x1Label READ getX1Label WRITE setX1Label NOTIFY x1LabelChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString x2Label READ getX2Label WRITE setX2Label NOTIFY x2LabelChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString x3Label READ getX3Label WRITE setX3Label NOTIFY x3LabelChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString x3Value READ getX3Value WRITE setX3Value NOTIFY x3ValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor backgroundColorOutOfRange READ getBackgroundOutSideColor WRITE setBackgroundColorOutside NOTIFY
                   backgroundColorOutsideChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor backgroundColorInOutRange READ getBackgroundColorInOutColor WRITE setBackgroundColorInOutColor
                   NOTIFY backgroundColorInOutChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor backgroundColorInRange READ getBackgroundBetweenColor WRITE setBackgroundColorBetween NOTIFY
                   backgroundColorBetweenChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor backgroundColorAvailable READ getBackgroundAvailableColor WRITE setBackgroundAvailableColor NOTIFY
                   backgroundAvailableColorChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor lineColor READ getLineColor WRITE setLineColor NOTIFY lineColorChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor colorValidRange READ getValidRangeColor WRITE setValidRangeColor NOTIFY colorValidRangeChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor colorInvalidRange READ getInvalidRangeColor WRITE setInvalidRangeColor NOTIFY
                   colorInvalidRangeChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor dotlineColor READ getDotLineColor WRITE setDotLineColor NOTIFY dotlineColorChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor x3TextColor READ getX3TextColor WRITE setX3TextColor NOTIFY colorX3TextChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor currentValueColor READ getCurrentValueColor WRITE setCurrentValueColor
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor currentValueMarkerColor READ getCurrentValueMarkerColor WRITE setCurrentValueMarkerColor
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor currentValueDotlineColor READ getCurrentValueDotlineColor WRITE setCurrentValueDotlineColor
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double validRangeStart READ getValidRangeStart WRITE setValidRangeStart NOTIFY validRangeStartChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double validRangeEnd READ getValidRangeEnd WRITE setValidRangeEnd NOTIFY validRangeEndChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double currentMarkerWidth READ getCurrentMarkerWidth WRITE setCurrentMarkerWidth
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int currentValueDecimalCount READ getCurrentValueDecimalCount WRITE setCurrentValueDecimalCount
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double textMarginFromPlot READ getTextMarginFromPlot WRITE setTextMarginFromPlot NOTIFY
                   textMarginFromPlotChanged DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double calibrationLineWidth READ getCalibrationLineWidth WRITE setCalibrationLineWidth
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double linearizationLineWidth READ getLinearizationLineWidth WRITE setLinearizationLineWidth
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double calibrationX1Value READ getCalibrationX1Value WRITE setCalibrationX1Value
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double calibrationX2Value READ getCalibrationX2Value WRITE setCalibrationX2Value
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double calibrationY1Value READ getCalibrationY1Value WRITE setCalibrationY1Value
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double calibrationY2Value READ getCalibrationY2Value WRITE setCalibrationY2Value
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor calibrationLineColor READ getCalibrationLineColor WRITE setCalibrationLineColor
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString calibrationX1Label READ getCalibrationX1Label WRITE setCalibrationX1Label
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString calibrationX2Label READ getCalibrationX2Label WRITE setCalibrationX2Label
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(FONT_TYPE fontType READ getFontType WRITE setFontType DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // Each widget class has its own FONT_TYPE. Equal names and numbers do not make them one type,
    // so a value of the compass enum cannot be passed here without a cast.
    enum FONT_TYPE { OWN = 0, WIDGET = 1 };
    Q_ENUM(FONT_TYPE)

    explicit XJQtLinearizationPlot(QWidget* parent = nullptr);
    // It overrides the virtual destructor of QObject, so a parent widget that deletes its children
    // through a base pointer still runs this one.
    ~XJQtLinearizationPlot() override;

    // Tick count and X limits have no property, unlike the Y limits. A form cannot store them, so
    // the host sets them in code through the matching slots.
    int getTickCount() const;
    double getMinXAxis() const;
    double getMaxXAxis() const;
    double getMinYAxis() const;
    double getMaxYAxis() const;
    QString getUnitXAxis() const;
    QString getUnitYAxis() const;
    // Reads the property backgroundColorOutOfRange, whose setter is setBackgroundColorOutside().
    // Getter, setter and property spell the name in three ways, and moc needs each exactly as
    // declared.
    QColor getBackgroundOutSideColor() const;
    // Belongs to the property backgroundColorInRange; "Between" in the accessors and the signal
    // corresponds to "InRange" in the property.
    QColor getBackgroundBetweenColor() const;
    QColor getBackgroundAvailableColor() const;
    // Belongs to the property backgroundColorInOutRange, a colour separate from the outside and
    // the between colour.
    QColor getBackgroundColorInOutColor() const;
    QColor getLineColor() const;
    QColor getDotLineColor() const;
    QColor getValidRangeColor() const;
    QColor getInvalidRangeColor() const;
    QColor getX3TextColor() const;
    QColor getCurrentValueColor() const;
    QColor getCurrentValueMarkerColor() const;
    QColor getCurrentValueDotlineColor() const;
    // The five relative positions are doubles without a property. They are set in code, and each
    // has a change signal of its own. They are separate settings from the axis limits and do not
    // take axis values by name or type.
    double getMinYRelativePosition() const;
    double getMaxYRelativePosition() const;
    double getX1RelativePosition() const;
    double getX2RelativePosition() const;
    double getX3RelativePosition() const;
    QString getX1Label() const;
    QString getX2Label() const;
    QString getX3Label() const;
    // This is text, not a number: the caller formats it, including decimals and unit.
    // setCurrentValueDecimalCount() takes a count for the current value and has no parameter that
    // selects this text.
    QString getX3Value() const;
    QString getCalibrationX1Label() const;
    QString getCalibrationX2Label() const;
    double getTextMarginFromPlot() const;
    double getCurrentX() const;
    double getCurrentY() const;
    // Start and end are two independent values with separate signals, so a listener that needs the
    // whole range should read both getters when either signal arrives.
    double getValidRangeStart() const;
    double getValidRangeEnd() const;
    double getCurrentMarkerWidth() const;
    int getCurrentValueDecimalCount() const;
    double getCalibrationLineWidth() const;
    // The four calibration values form the points (X1, Y1) and (X2, Y2). They have no change
    // signals, so code that shows them elsewhere has to read them again after setting them. Two
    // points with the same X describe a vertical line, which gives no single Y for a given X.
    double getCalibrationX1Value() const;
    double getCalibrationX2Value() const;
    double getCalibrationY1Value() const;
    double getCalibrationY2Value() const;
    QColor getCalibrationLineColor() const;
    double getLinearizationLineWidth() const;
    // The two label switches can be read back but are not properties, so they are neither stored
    // in a form nor announced by a signal.
    bool getShowXLabels() const;
    bool getShowMinMaxYLabels() const;
    // Counterpart of setCurrentPercentage(). It is neither a property nor covered by a change
    // signal, so a reader has to ask for it.
    double getCurrentPercentage() const;
    FONT_TYPE getFontType() const;

    // Not a slot, so it is reached by a direct call, by the fontType property or by a connection
    // that uses the function pointer.
    void setFontType(FONT_TYPE fontType);

signals:
    void tickCountChanged(int tickCount);
    // The X limits have change signals although they are not properties, so connect() works on
    // them while a lookup through the property system does not find them.
    void minXAxisChanged(double minXAxis);
    void maxXAxisChanged(double maxXAxis);
    void minYAxisChanged(double minYAxis);
    void maxYAxisChanged(double maxYAxis);
    void unitXAxisChanged(QString unitXAxis);
    void unitYAxisChanged(QString unitYAxis);
    void backgroundColorOutsideChanged(QColor color);
    // NOTIFY signal of backgroundColorInRange. Renaming it means changing the property declaration
    // as well, since moc rejects a NOTIFY name it cannot find.
    void backgroundColorBetweenChanged(QColor color);
    void backgroundAvailableColorChanged(QColor color);
    void backgroundColorInOutChanged(QColor color);
    void lineColorChanged(QColor color);
    void dotlineColorChanged(QColor color);
    void colorInvalidRangeChanged(QColor color);
    void colorValidRangeChanged(QColor color);
    // NOTIFY signal of x3TextColor, again with the words in another order than in the property.
    void colorX3TextChanged(QColor color);
    // Goes with setMinYRelativePosition(); here the axis letter comes before "Min", so
    // string-based connections must not derive one name from the other.
    void yMinRelativePositionChanged(double position);
    void yMaxRelativePositionChanged(double position);
    void x1RelativePositionChanged(double position);
    void x2RelativePositionChanged(double position);
    void x3RelativePositionChanged(double position);
    void x1LabelChanged(QString label);
    void x2LabelChanged(QString label);
    void x3LabelChanged(QString label);
    void x3ValueChanged(QString value);
    void textMarginFromPlotChanged(double margin);
    // Connecting two plots to each other in both directions forms a loop through setCurrentX().
    // Such a loop ends only where a setter drops a value it already holds.
    void currentXChanged(double currentX);
    void currentYChanged(double currentY);
    void validRangeEndChanged(double end);
    void validRangeStartChanged(double start);
    // True once a calibration point leaves the plot, false once both are back.
    void referenceRegionOutOfRange(bool outOfRange);

public slots:
    // The slots take the same single argument as the signals of their setting, so one plot can be
    // connected to another without an adapter.
    void setTickCount(int tickCount);
    void setMinXAxis(double minXAxis);
    void setMaxXAxis(double maxXAxis);
    void setMinYAxis(double minYAxis);
    void setMaxYAxis(double maxYAxis);
    // Strings are taken by value. Qt normalises const QString& to QString in signatures, so
    // signals declared either way can be connected to this slot by name.
    void setUnitXAxis(QString unit);
    void setUnitYAxis(QString unit);
    void setBackgroundColorOutside(QColor color);
    void setBackgroundColorBetween(QColor color);
    void setBackgroundAvailableColor(QColor color);
    void setBackgroundColorInOutColor(QColor color);
    void setValidRangeColor(QColor color);
    void setInvalidRangeColor(QColor color);
    void setLineColor(QColor color);
    void setDotLineColor(QColor color);
    void setX3TextColor(QColor color);
    void setCurrentValueColor(QColor color);
    void setCurrentValueMarkerColor(QColor color);
    void setCurrentValueDotlineColor(QColor color);
    void setMinYRelativePosition(double position);
    void setMaxYRelativePosition(double position);
    void setX1RelativePosition(double position);
    void setX2RelativePosition(double position);
    void setX3RelativePosition(double position);
    void setX1Label(QString label);
    void setX2Label(QString label);
    void setX3Label(QString label);
    void setX3Value(QString value);
    void setCalibrationX1Label(QString label);
    void setCalibrationX2Label(QString label);
    void setTextMarginFromPlot(double margin);
    // X and Y of the current point arrive in two calls. From (1, 1) to (5, 9), setting X first
    // describes (5, 1) until setCurrentY(9) follows. Make both calls before returning to the event
    // loop, because update() requests are merged there and the halfway point is then not painted.
    void setCurrentX(double currentX);
    void setCurrentY(double currentY);
    // To move the valid range upwards, set the end first. From 2..4 to 6..8 the start first gives
    // 6..4, while the end first gives 2..8 and keeps the order.
    void setValidRangeStart(double start);
    void setValidRangeEnd(double end);
    // This and the next two width and decimal setters feed properties without a NOTIFY signal, so
    // other views of these settings have to be refreshed by the caller.
    void setCurrentMarkerWidth(double width);
    void setCurrentValueDecimalCount(int count);
    void setCalibrationLineWidth(double width);
    // Each call changes one coordinate. With point one at (0, 0), a new X of 4 describes (4, 0)
    // until setCalibrationY1Value() is called, so set all four values together before relying on
    // the line.
    void setCalibrationX1Value(double value);
    void setCalibrationX2Value(double value);
    void setCalibrationY1Value(double value);
    void setCalibrationY2Value(double value);
    void setCalibrationLineColor(QColor color);
    void setLinearizationLineWidth(double width);
    void setShowXLabels(bool show);
    void setShowMinMaxYLabels(bool show);
    // These four settings, up to setCurrentValueUnit(), have no getter, property or signal. A host
    // that needs the state later has to keep its own copy.
    void setShowCurrentCalibrationValue(bool show);
    void setCurrentCalibrationUnit(QString unit);
    void setShowCurrentValue(bool show);
    void setCurrentValueUnit(QString unit);
    // Set separately from currentX and currentY; the interface states no conversion between them,
    // so a caller must not expect one to be derived from the other.
    void setCurrentPercentage(double percentage);

protected:
    // Qt may call this at any time the window needs repainting, not only after a setter, so
    // everything needed for drawing has to be held in the object.
    void paintEvent(QPaintEvent* event) override;

private:
    // Copying is disabled because QObject cannot be copied and because two widgets would otherwise
    // share one private object through the raw pointer.
    Q_DISABLE_COPY(XJQtLinearizationPlot)
    Q_DECLARE_PRIVATE(XJQtLinearizationPlot)
    XJQtLinearizationPlotPrivate* const d_ptr;
};

#endif // XJQTLINEARIZATIONPLOT_H
