// The measurement page, made first for every connected sensor, and the
// shared acquisition sidebars it brings, as the window sees them.
#include "DAQ/xjdatabuffer.h"
#include "Dialogs/DAQ/bufferedreducer.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/PlotPageSettings.h"
#include "General/QtSorvex/QtSorvex.h"
#include "General/SharedWidgetManager.h"

#include <QComboBox>

namespace {

// The page is the receiver or context object of the connections made here, so Qt drops them when
// the page is deleted. They are not unique: a second call for the same page would run its slots
// twice per signal.
void connectMeasurementPage(QtSorvex& window, DaqPlugin* page)
{
    QObject::connect(&window, &QtSorvex::tryToStopDAQ, page, &DaqPlugin::tryToStopDAQ);
    connectPlotSettings(window, page);
    QObject::connect(&window, &QtSorvex::enableExpertMode, page, &DaqPlugin::onEnableExpertMode);
    QObject::connect(&window, &QtSorvex::changeWindowSizeSignal, page, &DaqPlugin::updateDAQViewWindowSize);
    // The signal carries a position in the combo box, which unitCodeOfIndex turns into a unit code
    // before the cast. Casting the index itself would pick a unit by list order.
    QObject::connect(
        window.unitSelector(), QOverload<int>::of(&QComboBox::currentIndexChanged), page,
        [page](int index) { page->onUnitChanged(ChannelInfos::Unit(QtSorvex::unitCodeOfIndex(index)), true); });
}

// Can run again for each new page, because the sidebars are shared: Qt::UniqueConnection refuses a
// second identical connection. That check needs member function pointers; it does not work with
// lambdas.
void connectSharedSidebars(QtSorvex& window)
{
    SharedWidgetManager& shared = window.sharedWidgetManager();
    if (SignalProcessingControl* processing = shared.heldSignalProcessingControl())
        QObject::connect(&window, &QtSorvex::enableExpertMode, processing, &SignalProcessingControl::onEnableExpertMode,
                         Qt::UniqueConnection);
    for (QWidget* widget : shared.sharedWidgets()) {
        if (auto* csv = qobject_cast<CSVControl*>(widget))
            QObject::connect(csv, &CSVControl::writingToFile, &window, &QtSorvex::setTitlebarStatus,
                             Qt::UniqueConnection);
    }
}

SorvexPages::MeasurementPageOps measurementPageOps()
{
    SorvexPages::MeasurementPageOps ops;
    ops.create = [](QtSorvex& window) {
        return new DaqPlugin(window.activeInstance(), &window.sharedWidgetManager(),
                             ChannelInfos::Unit(window.unitCode()));
    };
    ops.connect = &connectMeasurementPage;
    ops.page = [](DaqPlugin* page) -> SorvexPluginWidget* { return page; };
    ops.clearBuffer = [](DaqPlugin* page) { page->clearBuffer(); };
    ops.view = [](DaqPlugin* page) -> QWidget* { return page->getDaqViewInstance(); };
    ops.viewRefreshCount = [](DaqPlugin* page) {
        DAQView* view = page->getDaqViewInstance();
        return view ? view->refreshCount() : 0;
    };
    ops.dataBuffer = [](DaqPlugin* page) { return page->dataBuffer(); };
    // True once at least one visible curve ends inside the plotted x range and close enough to the
    // buffer's last timestamp. With a reducer step of 20 and a newest sample at 60000, the allowed
    // lag is 1020, so a curve ending at 58980 still counts and one ending at 58979 does not.
    ops.newestSampleShown = [](DaqPlugin* page) {
        DAQView* view = page->getDaqViewInstance();
        XJDataBuffer* buffer = page->dataBuffer();
        if (!view || !buffer || buffer->sampleCount() == 0)
            return false;
        const double newest = buffer->lastTimestamp();
        const QRectF axis = view->plotArea();
        auto& set = view->mainSet();
        // Blocks arrive between two refreshes of the view: the curve may end
        // a refresh behind the buffer (a second holds on a loaded machine).
        const double behind = (set.reducer ? set.reducer->step() : 0.0) + 1000.0;
        // qAsConst keeps the loop from detaching the implicitly shared vector, which would copy
        // the records with all their points.
        for (const PlotChannelData& record : qAsConst(set.records)) {
            if (!record.visible || record.points.isEmpty())
                continue;
            const double last = record.points.last().x();
            if (last >= axis.left() && last <= axis.right() && newest - last <= behind)
                return true;
        }
        return false;
    };
    ops.connectSharedSidebars = &connectSharedSidebars;
    // The header is written only when the result is true; on false the caller's list keeps its
    // former content.
    ops.signalProcessingHeader = [](SharedWidgetManager& shared, QStringList* header) {
        SignalProcessingControl* processing = shared.heldSignalProcessingControl();
        if (!processing)
            return false;
        *header = processing->signalProcessingHeader();
        return true;
    };
    return ops;
}

}  // namespace

// The table of operations is built when the lambda runs, not when it is handed over.
SORVEX_REGISTER_PAGE_OPS([]() { SorvexPages::registerMeasurementPage(measurementPageOps()); });
