#ifndef XJQTTARGETGRAPH_H
#define XJQTTARGETGRAPH_H

#include "Lumbrin/lumbrin_global.h"

#include <QColor>
#include <QString>
#include <QWidget>

class XJQtTargetGraphPrivate;

// Horizontal bar with a tolerance band, a zero marker and an arrow at the current value.
class LUMBRIN_EXPORT XJQtTargetGraph : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double minValue READ getMinValue WRITE setMinValue NOTIFY minValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double maxValue READ getMaxValue WRITE setMaxValue NOTIFY maxValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double minGoodValue READ getMinGoodValue WRITE setMinGoodValue NOTIFY minGoodValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double maxGoodValue READ getMaxGoodValue WRITE setMaxGoodValue NOTIFY maxGoodValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double zeroPointValue READ getZeroPointValue WRITE setZeroPointValue NOTIFY zeroPointValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double currentValue READ getCurrentValue WRITE setCurrentValue NOTIFY currentValueChanged
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor colorBegin READ getColorBegin WRITE setColorBegin DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor colorMid READ getColorMid WRITE setColorMid DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor colorEnd READ getColorEnd WRITE setColorEnd DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(bool drawGradient READ isGradientDrawn WRITE drawGradient DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        bool drawZeroOrigin READ isZeroOriginDrawn WRITE drawZeroOrigin DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString unit READ getUnit WRITE setUnit DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(FONT_TYPE fontType READ getFontType WRITE setFontType DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double arrowYStartPosition READ getArrowYStartPosition WRITE setArrowYStartPosition
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double arrowHeight READ getArrowHeight WRITE setArrowHeight DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double arrowWidth READ getArrowWidth WRITE setArrowWidth DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(double arrowHeadLength READ getArrowHeadLength WRITE setArrowHeadLength
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int precisionCurrentValue READ getPrecisionCurrentValue WRITE setPrecisionCurrentValue
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int precisionZeroPointValue READ getPrecisionZeroPointValue WRITE setPrecisionZeroPointValue
                   DESIGNABLE true SCRIPTABLE true STORED true)

public:
    enum FONT_TYPE { OWN = 0, WIDGET = 1 };
    Q_ENUM(FONT_TYPE)

    explicit XJQtTargetGraph(QWidget* parent = nullptr);
    ~XJQtTargetGraph() override;

    double getMinValue() const;
    double getMaxValue() const;
    double getMinGoodValue() const;
    double getMaxGoodValue() const;
    double getZeroPointValue() const;
    double getCurrentValue() const;
    QColor getColorBegin() const;
    QColor getColorMid() const;
    QColor getColorEnd() const;
    bool isGradientDrawn() const;
    bool isZeroOriginDrawn() const;
    QString getUnit() const;
    FONT_TYPE getFontType() const;
    double getArrowYStartPosition() const;
    double getArrowHeight() const;
    double getArrowWidth() const;
    double getArrowHeadLength() const;
    int getPrecisionCurrentValue() const;
    int getPrecisionZeroPointValue() const;

    void setFontType(FONT_TYPE type);
    void setArrowYStartPosition(double position);
    void setArrowHeight(double position);
    void setArrowWidth(double width);
    void setArrowHeadLength(double length);

signals:
    void minValueChanged(double value);
    void maxValueChanged(double value);
    void minGoodValueChanged(double value);
    void maxGoodValueChanged(double value);
    void zeroPointValueChanged(double value);
    void currentValueChanged(double value);

public slots:
    void setMinValue(double value);
    void setMaxValue(double value);
    void setMinGoodValue(double value);
    void setMaxGoodValue(double value);
    void setZeroPointValue(double value);
    void setCurrentValue(double value);
    void setColorBegin(QColor color);
    void setColorEnd(QColor color);
    void setColorMid(QColor color);
    void drawGradient(bool draw);
    void drawZeroOrigin(bool draw);
    void setUnit(QString unit);
    void setPrecisionZeroPointValue(int precision);
    void setPrecisionCurrentValue(int precision);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtTargetGraph)
    Q_DECLARE_PRIVATE(XJQtTargetGraph)
    XJQtTargetGraphPrivate* const d_ptr;
};

#endif // XJQTTARGETGRAPH_H
