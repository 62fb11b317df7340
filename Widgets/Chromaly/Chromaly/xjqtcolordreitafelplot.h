#ifndef XJQTCOLORDREITAFELPLOT_H
#define XJQTCOLORDREITAFELPLOT_H

#include "Chromaly/dreitafelgeometry.h"
#include "Chromaly/xjqtcolorwidgetbase.h"

#include <QVector>

class XJQtColorDreitafelPlotPrivate;

// A colour and a sensor's learnt colour objects in three orthogonal views of a colour
// space, laid out like a technical drawing: the main view lower left, the view above it
// sharing its horizontal axis, the view beside it sharing its vertical axis. In L*C*h the
// lower-left view is the a*b* plane with a polar grid and the views share no axes.
class CHROMALY_EXPORT XJQtColorDreitafelPlot : public XJQtColorWidgetBase
{
    Q_OBJECT

public:
    explicit XJQtColorDreitafelPlot(QWidget* parent = nullptr);
    ~XJQtColorDreitafelPlot() override;

    QSize sizeHint() const override;
    COLOR_SPACE neededInputColorSpace() const override;

    void setColorValues(double firstColorValue, double secondColorValue, double thirdColorValue) override;
    void setInputColorSpace(XJQtColorWidgetBase::COLOR_SPACE inputColorSpace) override;
    void setCursorRadius(double cursorDim) override;
    void showCursor() override;
    void hideCursor() override;

    // Stores the objects (centres in colorSpace) and draws them in the three views;
    // computeColors asks for each object's display colour from its centre.
    void setGeometricalObjects(const QVector<DreitafelGeometry::GeometricalObject>& objects, COLOR_SPACE colorSpace,
                               bool computeColors);
    // Decimals to which object centres and colours are rounded before drawing.
    int getPosPrecision() const;
    void setPosPrecision(int precision);

    void setPlotUpperLeftLabels(const QString& title, const QString& xLabel, const QString& yLabel);
    void setPlotLowerLeftLabels(const QString& title, const QString& xLabel, const QString& yLabel);
    void setPlotLowerRightLabels(const QString& title, const QString& xLabel, const QString& yLabel);
    void setToolTipAutoScale(const QString& toolTip);
    void setToolTipsMaximizeMinimize(const QString& whileMaximised, const QString& whileSplit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    XJQtColorDreitafelPlotPrivate* d_func() { return d_plot; }
    const XJQtColorDreitafelPlotPrivate* d_func() const { return d_plot; }

private:
    Q_DISABLE_COPY(XJQtColorDreitafelPlot)
    friend class XJQtColorDreitafelPlotPrivate;
    XJQtColorDreitafelPlotPrivate* d_plot;
};

#endif // XJQTCOLORDREITAFELPLOT_H
