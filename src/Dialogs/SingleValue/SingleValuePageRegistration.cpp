// The single-value page takes the shared sidebars and the measurement
// page's channel table.
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/SingleValue/displaypluginsinglevalue.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"
#include "General/SharedWidgetManager.h"

#include <QTableWidget>

namespace {

SorvexPluginWidget* createSingleValuePage(QtSorvex& window)
{
    SharedWidgetManager& shared = window.sharedWidgetManager();
    DaqPlugin* measurement = window.measurementPage();
    // The constructor hands a null parent to its base class, so no widget owns the page at this
    // point.
    auto* page = new DisplayPluginSingleValue(&shared);
    // Until this is set, widget() returns null and resume() and suspend() do nothing.
    page->setMeasurementPage(measurement);
    shared.findWidget<ConnectedSensorInfo>(page, QString(), nullptr);
    shared.findWidget<DAQControl>(page, QString(), nullptr);
    shared.findWidget<SignalProcessingControl>(page, QString(), nullptr);
    shared.findWidget<CSVControl>(page, QString(), nullptr);
    // Both the measurement page and its view may be null. The page is created all the same, and
    // the table is then requested with a null layout.
    DAQView* view = measurement ? measurement->getDaqViewInstance() : nullptr;
    shared.findWidget<QTableWidget>(page, QStringLiteral("tableChannelInfo"),
                                    view ? view->channelTableLayout() : nullptr);
    return page;
}

}  // namespace

// What is registered is the factory, so a page is built when createSingleValuePage() is called
// with a window.
SORVEX_REGISTER_PAGE("DisplayPluginSingleValue", &createSingleValuePage);
