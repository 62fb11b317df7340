#ifndef XJQTCOLORRECTANGLE_H
#define XJQTCOLORRECTANGLE_H

#include "Chromaly/xjqtcolorwidgetbase.h"

class XJQtColorRectanglePrivate;

// The current colour as a cursor on a hue-saturation rectangle: hue 0-360 degrees
// from left to right, saturation 0-1 from bottom to top, at full value or at the
// colour's own value while drawIntensity is on.
class CHROMALY_EXPORT XJQtColorRectangle : public XJQtColorWidgetBase
{
    Q_OBJECT

public:
    explicit XJQtColorRectangle(QWidget* parent = nullptr);
    ~XJQtColorRectangle() override;

    COLOR_SPACE neededInputColorSpace() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    XJQtColorRectanglePrivate* d_func() { return d_rect; }

private:
    Q_DISABLE_COPY(XJQtColorRectangle)
    XJQtColorRectanglePrivate* d_rect;
};

#endif // XJQTCOLORRECTANGLE_H
