// The terminal (an expert page).
#include "Dialogs/Terminal/DebugView.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// The page is created without a parent widget; DebugView accepts a null instance and a null
// manager.
SorvexPluginWidget* createTerminalPage(QtSorvex& window)
{
    return new DebugView(window.activeInstance(), &window.sharedWidgetManager());
}

}  // namespace

SORVEX_REGISTER_PAGE("DebugView", &createTerminalPage);
