#ifndef XJQTCIEXYCHROMATICITYDIAGRAM_H
#define XJQTCIEXYCHROMATICITYDIAGRAM_H

#include "Chromaly/xjqtcolorwidgetbase.h"

class XJQtCiexyChromaticityDiagramPrivate;

// The current colour as a cursor at its chromaticity in the CIE 1931 xy diagram,
// drawn over the axes, the spectral locus and the coloured chromaticity region.
class CHROMALY_EXPORT XJQtCiexyChromaticityDiagram : public XJQtColorWidgetBase
{
    Q_OBJECT

public:
    explicit XJQtCiexyChromaticityDiagram(QWidget* parent = nullptr);
    ~XJQtCiexyChromaticityDiagram() override;

    COLOR_SPACE neededInputColorSpace() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    XJQtCiexyChromaticityDiagramPrivate* d_func() { return d_cie; }

private:
    Q_DISABLE_COPY(XJQtCiexyChromaticityDiagram)
    XJQtCiexyChromaticityDiagramPrivate* d_cie;
};

#endif // XJQTCIEXYCHROMATICITYDIAGRAM_H
