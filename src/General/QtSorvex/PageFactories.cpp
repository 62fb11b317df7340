// The page classes this program links, registered by class name with the
// window's page registry. A page library that joins the program adds its
// registration here (and its library to SorvexMainWindow).
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/SingleValue/displaypluginsinglevalue.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/SharedWidgetManager.h"

#include <QTableWidget>
#include <QVBoxLayout>

namespace SorvexPages {

namespace {

SorvexPluginWidget* createSingleValuePage(QtSorvex& window)
{
    SharedWidgetManager& shared = window.sharedWidgetManager();
    DaqPlugin* measurement = window.measurementPage();
    auto* page = new DisplayPluginSingleValue(&shared);
    page->setMeasurementPage(measurement);
    shared.findWidget<ConnectedSensorInfo>(page, QString(), nullptr);
    shared.findWidget<DAQControl>(page, QString(), nullptr);
    shared.findWidget<SignalProcessingControl>(page, QString(), nullptr);
    shared.findWidget<CSVControl>(page, QString(), nullptr);
    DAQView* view = measurement ? measurement->getDaqViewInstance() : nullptr;
    shared.findWidget<QTableWidget>(page, QStringLiteral("tableChannelInfo"),
                                    view ? view->channelTableLayout() : nullptr);
    return page;
}

}  // namespace

void registerBuiltInPages()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerFactory(QStringLiteral("DisplayPluginSingleValue"), &createSingleValuePage);
}

}  // namespace SorvexPages
