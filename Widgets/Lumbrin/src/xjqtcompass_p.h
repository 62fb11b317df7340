/*
 * Holds the compass widget's settings with their starting values, together with a pointer back to
 * the widget they belong to.
 */
#ifndef XJQTCOMPASS_P_H
#define XJQTCOMPASS_P_H

#include "Lumbrin/xjqtcompass.h"

#include <QColor>
#include <QWidget>

// State carrier only. Angles and values are kept in single precision.
class XJQtCompassPrivate : public QWidget
{
public:
    explicit XJQtCompassPrivate(XJQtCompass* owner);

    // The three colours are default-constructed, so they stay invalid until one is assigned.
    QColor colorUp;
    QColor colorDown;
    QColor borderColor;
    XJQtCompass::NEEDLE_COUNT needleCount = XJQtCompass::ONE;
    XJQtCompass::NEEDLE_POSITION needlePosition = XJQtCompass::FREE;
    float startAngle = 0;
    float endAngle = 0;
    float northValue = 0;
    float southValue = 0;
    float minValue = 0;
    float maxValue = 0;
    int tickCount = 0;
    int tickCountBetween = 0;
    float startOrigin = 0;
    int northNeedleLength = 0;
    int southNeedleLength = 0;
    int digitCount = 0;
    XJQtCompass::FONT_TYPE fontType = XJQtCompass::OWN;
    // The only field without a usable default, so the constructor has to set it.
    XJQtCompass* owner;
};

#endif // XJQTCOMPASS_P_H
