// The TBV8566 positioning page takes the shared tables that the measurement
// page holds.
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/TBV8566/DialogTBV8566SetupDisplayPlugin.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createTBV8566SetupPage(QtSorvex& window)
{
    return new DialogTBV8566SetupDisplayPlugin(window.activeInstance(), &window.sharedWidgetManager(),
                                               window.measurementPage());
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogTBV8566SetupDisplayPlugin", &createTBV8566SetupPage);
