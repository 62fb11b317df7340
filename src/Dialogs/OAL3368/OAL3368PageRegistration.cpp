// The OAL3368 page reads through the window's QJ4618 reader when the sensor
// sits behind one.
#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

namespace {

SorvexPluginWidget* createOAL3368Page(QtSorvex& window)
{
    auto* page =
        new DialogOAL3368(window.activeInstance(), &window.sharedWidgetManager(), window.qj4618Reader(), nullptr);
    page->setDemoMode(window.demoMode());
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogOAL3368", &createOAL3368Page);
