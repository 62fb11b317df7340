// The PRK8836/PRK1266 rangefinder settings page.
#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// The active instance is read once, when the page is created; a later change of it does not pass
// through this function.
SorvexPluginWidget* createPRK8836PRK1266Page(QtSorvex& window)
{
    return new DialogPRK8836_PRK1266(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogPRK8836_PRK1266", &createPRK8836PRK1266Page);
