#ifndef XJQTCOLORWHEEL_P_H
#define XJQTCOLORWHEEL_P_H

#include "Chromaly/xjqtcolorwheel.h"
#include "xjqtcolorwidgetbase_p.h"

class XJQtColorWheelPrivate : public XJQtColorWidgetBasePrivate
{
    Q_OBJECT

public:
    explicit XJQtColorWheelPrivate(XJQtColorWheel* owner);

    void updateBackgroundImage(double intensity) override;
    void updateColorPosition() override;
    void updateCursorColor() override;

    // The colour as set, in HSV with saturation and value as fractions.
    void currentHsv(double* hsv) const;

    XJQtColorWheel* wheel;
};

#endif // XJQTCOLORWHEEL_P_H
