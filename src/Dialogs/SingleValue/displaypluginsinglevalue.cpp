/*
 * Forwards showing and leaving the tab to the measurement page, after switching that page's view
 * into or out of single-value mode. A step is skipped when the object it needs is missing. Without
 * a measurement page widget() returns null, so callers must expect a page that has no widget.
 */
#include "Dialogs/SingleValue/displaypluginsinglevalue.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"

DisplayPluginSingleValue::DisplayPluginSingleValue(SharedWidgetManager* manager) : SorvexPluginWidget(manager, nullptr)
{
}

DisplayPluginSingleValue::~DisplayPluginSingleValue() = default;

QWidget* DisplayPluginSingleValue::widget()
{
    return m_measurementPage ? m_measurementPage->getDaqViewInstance() : nullptr;
}

QString DisplayPluginSingleValue::title()
{
    return tr("SingleValue");
}

QString DisplayPluginSingleValue::icon()
{
    return QStringLiteral(":icons/Tabbar_single value.svg");
}

void DisplayPluginSingleValue::resume()
{
    if (!m_measurementPage)
        return;
    if (DAQView* view = m_measurementPage->getDaqViewInstance())
        view->setSingleValueMode(true);
    m_measurementPage->resume();
}

void DisplayPluginSingleValue::suspend()
{
    if (!m_measurementPage)
        return;
    if (DAQView* view = m_measurementPage->getDaqViewInstance())
        view->setSingleValueMode(false);
    m_measurementPage->suspend();
}
