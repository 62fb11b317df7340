// The pyrometer page: its loop-maintenance group decides whether the
// measurement page shows the loop-maintenance sidebar.
#include "Dialogs/BIJ/DialogBIJ.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createBIJPage(QtSorvex& window)
{
    auto* page = new DialogBIJ(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), &window);
    if (DaqPlugin* measurement = window.measurementPage()) {
        measurement->onShowLoopMaintenanceFlankpane(page->isLoopMaintenanceGroupChecked());
        QObject::connect(page, &DialogBIJ::loopMaintenanceExpertEnabled, measurement,
                         &DaqPlugin::onShowLoopMaintenanceFlankpane);
    }
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogBIJ", &createBIJPage);
