// The page classes this program links, registered by class name with the
// window's page registry. A page library that joins the program adds its
// registration here (and its library to SorvexMainWindow).
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"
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

SorvexPluginWidget* createSpectrumPage(QtSorvex& window)
{
    auto* page = new DialogEVT3561FFT(window.activeInstance(), &window.sharedWidgetManager());
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DialogEVT3561FFT::updateWindowSize);
    QObject::connect(&window, &QtSorvex::setHeadertableVisible, page, &DialogEVT3561FFT::setHeadertableVisible);
    QObject::connect(&window, &QtSorvex::setTooltipVisible, page, &DialogEVT3561FFT::setTooltipVisible);
    QObject::connect(&window, &QtSorvex::setPointProjectionSize, page, &DialogEVT3561FFT::setPointProjectionSize);
    QObject::connect(&window, &QtSorvex::setTooltipShiftXDirection, page,
                     &DialogEVT3561FFT::setTooltipShiftXDirection);
    QObject::connect(&window, &QtSorvex::setTooltipShiftYDirection, page,
                     &DialogEVT3561FFT::setTooltipShiftYDirection);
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
    registerFactory(QStringLiteral("DialogEVT3561FFT"), &createSpectrumPage);
}

}  // namespace SorvexPages
