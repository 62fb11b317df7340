// The OAL3564 inclination-sensor settings page.
#include "Dialogs/OAL3564/DialogOAL3564.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

// The page is created without a Qt parent, so no parent deletes it until the caller gives it one.
SorvexPluginWidget* createOAL3564Page(QtSorvex& window)
{
    return new DialogOAL3564(window.activeInstance(), &window.sharedWidgetManager(), nullptr);
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogOAL3564", &createOAL3564Page);
