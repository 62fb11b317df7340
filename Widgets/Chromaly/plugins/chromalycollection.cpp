/*
 * Creates one designer plug-in per colour widget at construction and hands out the same objects on
 * each request.
 */
#include "chromalycollection.h"

#include "chromalydesignerplugin.h"

Chromaly::Chromaly(QObject* parent)
    : QObject(parent)
{
    m_widgets.append(new XJQtCiexyChromaticityDiagramPlugin(this));
    m_widgets.append(new XJQtColorIntensityGradientChartPlugin(this));
    m_widgets.append(new XJQtColorRectanglePlugin(this));
    m_widgets.append(new XJQtColorWheelPlugin(this));
    m_widgets.append(new XJQtColorDreitafelPlotPlugin(this));
}

Chromaly::~Chromaly()
{
    // Drops only the pointers; the QObject destructor deletes the plug-ins afterwards as children.
    m_widgets.clear();
}

QList<QDesignerCustomWidgetInterface*> Chromaly::customWidgets() const
{
    return m_widgets;
}
