// The rangefinder settings page: only over the special instance of its family.
#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"
#include "General/ManagedSensorInstance.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "NivoraQt/SpecialSensorInstance.h"

namespace {

// Returns null when no instance is active or its sensor instance is of another class; the
// dynamic_cast decides, so the page's constructor receives a non-null special instance.
SorvexPluginWidget* createPRK445x7xPage(QtSorvex& window)
{
    ManagedSensorInstance* managed = window.activeInstance();
    auto* special =
        managed ? dynamic_cast<NivoraQt::SpecialSensorInstancePRK445x7x*>(managed->sensorInstance()) : nullptr;
    if (!special)
        return nullptr;
    auto* page = new DialogPRK445x7x(managed, special, &window.sharedWidgetManager(), nullptr);
    // The page is the receiver, so Qt drops this connection when the page is destroyed.
    QObject::connect(&window, &QtSorvex::checkScaleFactor, page, &DialogPRK445x7x::onCheckScaleFactor);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogPRK445x7x", &createPRK445x7xPage);
