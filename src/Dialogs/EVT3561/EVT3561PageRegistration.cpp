// The EVT3561 acceleration sensor's settings page.
#include "Dialogs/EVT3561/DialogEVT3561.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createEVT3561Page(QtSorvex& window)
{
    // Built without a parent, so ownership passes to the caller; the sensor instance is whichever
    // is active at this call.
    return new DialogEVT3561(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogEVT3561", &createEVT3561Page);
