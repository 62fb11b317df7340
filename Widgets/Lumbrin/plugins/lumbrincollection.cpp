#include "lumbrincollection.h"
#include "xjqtdesignerplugins.h"

Lumbrin::Lumbrin(QObject* parent)
    : QObject(parent)
{
    m_widgets.append(new XJQtTitlebarPlugin(this));
    m_widgets.append(new XJQtStatusLedPlugin(this));
    m_widgets.append(new XJQtSwitchPlugin(this));
    m_widgets.append(new XJQtRadialChartPlugin(this));
    m_widgets.append(new XJQtCompassPlugin(this));
    m_widgets.append(new XJQtLinearizationPlotPlugin(this));
    m_widgets.append(new XJQtTargetGraphPlugin(this));
    m_widgets.append(new XJQtNumberLabelPlugin(this));
    m_widgets.append(new XJQtDropListPlugin(this));
    m_widgets.append(new XJQtColorButtonPlugin(this));
}

Lumbrin::~Lumbrin()
{
    m_widgets.clear();
}

QList<QDesignerCustomWidgetInterface*> Lumbrin::customWidgets() const
{
    return m_widgets;
}
