/*
 * Declares the private part of the chromaticity diagram widget, which overrides the base's three
 * update hooks for background, position and cursor colour and holds the axis renderer and the
 * colour image, both as pointers, with the rectangle that places them.
 */
#ifndef XJQTCIEXYCHROMATICITYDIAGRAM_P_H
#define XJQTCIEXYCHROMATICITYDIAGRAM_P_H

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "xjqtcolorwidgetbase_p.h"

#include <QImage>
#include <QRect>

class QSvgRenderer;

class XJQtCiexyChromaticityDiagramPrivate : public XJQtColorWidgetBasePrivate
{
    Q_OBJECT

public:
    explicit XJQtCiexyChromaticityDiagramPrivate(XJQtCiexyChromaticityDiagram* owner);
    ~XJQtCiexyChromaticityDiagramPrivate() override;

    void updateBackgroundImage(double intensity) override;
    void updateColorPosition() override;
    void updateCursorColor() override;

    XJQtCiexyChromaticityDiagram* diagram;
    QSvgRenderer* axisRenderer;
    // Where the axis drawing and the colour area are stretched to; inclusive edges.
    QRect diagramRect;
    QImage* colorArea;
};

#endif // XJQTCIEXYCHROMATICITYDIAGRAM_P_H
