#ifndef XJQTCOLORRECTANGLE_P_H
#define XJQTCOLORRECTANGLE_P_H

#include "Chromaly/xjqtcolorrectangle.h"
#include "xjqtcolorwidgetbase_p.h"

// Cursor colour of the rectangle and the wheel: the hue and saturation of the current
// colour at full value, which is what the picture shows under the cursor.
void chromalyFullValueCursorColor(XJQtColorWidgetBasePrivate* d);

class XJQtColorRectanglePrivate : public XJQtColorWidgetBasePrivate
{
    Q_OBJECT

public:
    explicit XJQtColorRectanglePrivate(XJQtColorRectangle* owner);

    void updateBackgroundImage(double intensity) override;
    void updateColorPosition() override;
    void updateCursorColor() override;

    XJQtColorRectangle* rectangle;
};

#endif // XJQTCOLORRECTANGLE_P_H
