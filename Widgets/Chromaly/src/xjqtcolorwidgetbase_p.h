#ifndef XJQTCOLORWIDGETBASE_P_H
#define XJQTCOLORWIDGETBASE_P_H

#include "Chromaly/xjqtcolorwidgetbase.h"

#include <QCursor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>

class QGraphicsDropShadowEffect;
class QLabel;
class QPainter;

// State shared by every colour widget, and the update cycle the concrete widgets
// hook into. Runs in the GUI thread only.
class XJQtColorWidgetBasePrivate : public QObject
{
    Q_OBJECT

public:
    using COLOR_SPACE = XJQtColorWidgetBase::COLOR_SPACE;

    explicit XJQtColorWidgetBasePrivate(XJQtColorWidgetBase* owner);
    ~XJQtColorWidgetBasePrivate() override;

    // Renders backgroundImage at a value (brightness) between 0 and 1.
    virtual void updateBackgroundImage(double intensity) = 0;
    // From convertedValues: cursorPosition, colorChanged, background, repaint.
    virtual void updateColorPosition() = 0;
    virtual void updateColorValues();
    virtual void updateCursorColor();
    virtual bool convertInputValues(COLOR_SPACE target, const COLOR_SPACE& source);
    virtual QString defaultToolTipText();
    virtual void updateToolTip();
    virtual void showToolTip();
    virtual void hideToolTip();
    virtual void createToolTipLabel();

    // Converts colorValues from inputColorSpace with the stored light source and observer.
    bool convertFromInput(COLOR_SPACE target, double* out) const;
    // Cursor of the rectangle, wheel and diagram: a circle of diameter cursorRadius (or
    // the custom bitmap cursor) centred on cursorPosition.
    void paintCursor(QPainter& painter) const;
    bool mouseInsideOwner() const;

    XJQtColorWidgetBase* owner;
    QPointF cursorPosition{0.0, 0.0};
    QImage backgroundImage;
    int imageWidth = 100;
    int imageHeight = 100;
    double cursorRadius = 1.0;
    QCursor customCursor;
    QColor effectiveCursorColor{Qt::black};
    QColor cursorColor{Qt::black};
    bool automaticCursorColor = true;
    bool useCustomCursor = false;
    bool cursorVisible = true;
    XJQtColorWidgetBase::HoverCallback hoverCallback;
    QPoint lastToolTipPosition;
    QLabel* toolTipLabel = nullptr;
    XJQtColorWidgetBase::TooltipMode toolTipMode = XJQtColorWidgetBase::SHOW_NEVER;
    XJQtColorWidgetBase::TooltipPosition toolTipPosition = XJQtColorWidgetBase::MOUSE_CURSOR;
    QGraphicsDropShadowEffect* toolTipShadow = nullptr;
    bool drawIntensity = false;
    bool backgroundDirty = true;
    bool mousePressed = false;
    bool toolTipToggled = false;
    bool widgetShown = false;
    bool convertColorSpaceIfNecessary = false;
    double colorValues[3] = {0.0, 0.0, 0.0};
    double convertedValues[3] = {0.0, 0.0, 0.0};
    double rgbValues[3] = {0.0, 0.0, 0.0};
    COLOR_SPACE inputColorSpace = XJQtColorWidgetBase::RGB;
    COLOR_SPACE convertedColorSpace = XJQtColorWidgetBase::RGB;
    XJQtColorWidgetBase::LIGHT_SOURCE lightSource = XJQtColorWidgetBase::D65;
    XJQtColorWidgetBase::OBSERVER observer = XJQtColorWidgetBase::TwoDegrees;
    bool inputIsEZH = false;

    static XJQtColorWidgetBasePrivate* get(XJQtColorWidgetBase* widget) { return widget->d_func(); }
};

#endif // XJQTCOLORWIDGETBASE_P_H
