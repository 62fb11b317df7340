#ifndef XJQTCOLORWHEEL_H
#define XJQTCOLORWHEEL_H

#include "Chromaly/xjqtcolorwidgetbase.h"

class XJQtColorWheelPrivate;

// The current colour as a cursor on an HSV wheel: hue is the angle clockwise from the
// top, saturation the distance from the centre; transparent outside the disc.
class CHROMALY_EXPORT XJQtColorWheel : public XJQtColorWidgetBase
{
    Q_OBJECT

public:
    explicit XJQtColorWheel(QWidget* parent = nullptr);
    ~XJQtColorWheel() override;

    // The connected sensor's settings; they apply from the next colour update or resize.
    void updateSensorColorInfos(bool isEZH, LIGHT_SOURCE lightSource, OBSERVER observer);

    COLOR_SPACE neededInputColorSpace() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    XJQtColorWheelPrivate* d_func() { return d_wheel; }

private:
    Q_DISABLE_COPY(XJQtColorWheel)
    XJQtColorWheelPrivate* d_wheel;
};

#endif // XJQTCOLORWHEEL_H
