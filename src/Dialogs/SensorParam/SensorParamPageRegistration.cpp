// The parameter page (an expert page).
#include "Dialogs/SensorParam/sensorparamview.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// The page is bound to the instance active when it is created; the constructor of SensorParamView
// accepts a null one.
SorvexPluginWidget* createParameterPage(QtSorvex& window)
{
    return new SensorParamView(window.activeInstance(), &window.sharedWidgetManager());
}

}  // namespace

SORVEX_REGISTER_PAGE("SensorParamView", &createParameterPage);
