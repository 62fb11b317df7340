#ifndef XJQTCOLORWIDGETBASE_H
#define XJQTCOLORWIDGETBASE_H

#include "Chromaly/chromaly_global.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class XJQtColorWidgetBasePrivate;

// Base of every colour widget: holds one colour in an input colour space with the
// light source and observer that fix its reference white, converts it into the space
// the concrete widget draws in, picks the cursor colour and runs the tooltip label.
// A concrete widget creates its private part and attaches it with setPimpl.
class CHROMALY_EXPORT XJQtColorWidgetBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(COLOR_SPACE inputColorSpace READ getInputColorSpace WRITE setInputColorSpace)
    Q_PROPERTY(
        bool convertColorSpaceIfNecessary READ getConvertColorSpaceIfNecessary WRITE setConvertColorSpaceIfNecessary)
    Q_PROPERTY(bool drawIntensity READ getDrawIntensity WRITE setDrawIntensity)
    Q_PROPERTY(double cursorRadius READ getCursorRadius WRITE setCursorRadius)
    Q_PROPERTY(QColor cursorColor READ getCursorColor WRITE setCursorColor)
    Q_PROPERTY(bool automaticCursorColor READ cursorColorAutomaticModeEnabled WRITE enableCursorColorAutomaticMode)
    Q_PROPERTY(TooltipMode toolTipMode READ getTooltipMode WRITE setTooltipMode)
    Q_PROPERTY(TooltipPosition toolTipPosition READ getTooltipPosition WRITE setTooltipPosition)

public:
    // Coordinates always in the listed order: XYZ on the Y = 100 scale, HSV as degrees
    // and percent, RGB 0-255, uvL as L*, u', v'. xyY and uvL are accepted as sources only.
    enum COLOR_SPACE {
        XYZ = 0,
        xyY = 1,
        HSV = 2,
        LAB = 3,
        RGB = 4,
        Luv = 5,
        uvL = 6,
        LCh = 7,
        LAB99 = 8,
        LCh99 = 9,
        LAST_COLOR_SPACE = 10
    };
    Q_ENUM(COLOR_SPACE)

    enum LIGHT_SOURCE {
        D65 = 0,
        D50 = 1,
        D75 = 2,
        A = 3,
        C = 4,
        E = 5,
        F4 = 6,
        F7 = 7,
        F11 = 8,
        LAST_LIGHT_SOURCE = 9
    };
    Q_ENUM(LIGHT_SOURCE)

    enum OBSERVER { TwoDegrees = 0, TenDegrees = 1, LAST_OBSERVER = 2 };
    Q_ENUM(OBSERVER)

    enum TooltipMode {
        SHOW_NEVER = 0,
        SHOW_ALWAYS = 1,
        SHOW_ALWAYS_HOVER = 2,
        SHOW_WHILE_PRESSED = 3,
        SHOW_ON_CLICK = 4
    };
    Q_ENUM(TooltipMode)

    enum TooltipPosition { PLOT_CURSOR = 0, MOUSE_CURSOR = 1 };
    Q_ENUM(TooltipPosition)

    // Display texts of a colour space.
    struct ColorInfo
    {
        QString name;
        QStringList axisNames;
        int axisCount = 3;
    };

    using HoverCallback =
        std::function<QString(double firstColorValue, double secondColorValue, double thirdColorValue, COLOR_SPACE)>;

    explicit XJQtColorWidgetBase(QWidget* parent = nullptr);
    ~XJQtColorWidgetBase() override;

    // Converts the three values in place; false (and 0, 0, 0) when the source values are
    // out of range or not numbers, the target is xyY or uvL, or a step gives no number.
    // Invalid enumeration values count as RGB, D65 and TwoDegrees.
    static bool convertColor(COLOR_SPACE from, COLOR_SPACE to, double& first, double& second, double& third,
                             LIGHT_SOURCE lightSource = D65, OBSERVER observer = TwoDegrees);
    static const ColorInfo getStringsForColorSpace(COLOR_SPACE colorSpace);

    // Every concrete widget answers 350 x 350; the minimum is the same.
    QSize sizeHint() const override = 0;
    QSize minimumSizeHint() const override;

    virtual double getFirstColorValue() const;
    virtual double getSecondColorValue() const;
    virtual double getThirdColorValue() const;
    virtual COLOR_SPACE getInputColorSpace() const;
    // The colour space the concrete widget draws in.
    virtual COLOR_SPACE neededInputColorSpace() const = 0;
    virtual bool getConvertColorSpaceIfNecessary() const;
    virtual bool getDrawIntensity() const;
    virtual double getCursorRadius() const;
    virtual QColor getCursorColor() const;
    virtual bool cursorColorAutomaticModeEnabled() const;
    virtual bool getUseCustomCursor() const;
    virtual QCursor getCustomCursor() const;
    virtual TooltipMode getTooltipMode() const;
    virtual TooltipPosition getTooltipPosition() const;
    virtual QFont getToolTipFont() const;

public slots:
    virtual void setColorValues(double firstColorValue, double secondColorValue, double thirdColorValue);
    virtual void setInputColorSpace(XJQtColorWidgetBase::COLOR_SPACE inputColorSpace);
    virtual void setInputColorLuminance(XJQtColorWidgetBase::LIGHT_SOURCE lightSource);
    virtual void setInputColorObserver(XJQtColorWidgetBase::OBSERVER observer);
    virtual void setInputColorSensor(bool isEZH);
    virtual void setConvertColorSpaceIfNecessary(bool convert);
    virtual void setDrawIntensity(bool drawIntensity);
    virtual void setCursorRadius(double cursorDim);
    virtual void setCursorColor(QColor color);
    virtual void enableCursorColorAutomaticMode(bool enable);
    virtual void setUseCustomCursor(bool useCustomCursor);
    virtual void setCustomCursor(QCursor customCursor);
    virtual void showCursor();
    virtual void hideCursor();
    virtual void setTooltipMode(XJQtColorWidgetBase::TooltipMode toolTipMode);
    virtual void setTooltipPosition(XJQtColorWidgetBase::TooltipPosition toolTipPosition);
    virtual void setToolTipFont(QFont font);
    virtual void setToolTipStyleSheet(QString color);
    void registerHoverCallback(XJQtColorWidgetBase::HoverCallback callback);

signals:
    // Hue in degrees, saturation and value as fractions 0-1.
    void colorChanged(double H, double S, double V);

protected:
    void setPimpl(XJQtColorWidgetBasePrivate* pimpl);
    XJQtColorWidgetBasePrivate* d_func() { return d_ptr; }
    const XJQtColorWidgetBasePrivate* d_func() const { return d_ptr; }

    void paintEvent(QPaintEvent* event) override = 0;
    void resizeEvent(QResizeEvent* event) override = 0;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Q_DISABLE_COPY(XJQtColorWidgetBase)
    friend class XJQtColorWidgetBasePrivate;
    XJQtColorWidgetBasePrivate* d_ptr = nullptr;
};

#endif // XJQTCOLORWIDGETBASE_H
