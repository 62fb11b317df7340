// The rangefinder settings page: only over the special instance of its family.
#include "Dialogs/PRK442x/DialogPRK442x.h"
#include "General/ManagedSensorInstance.h"
#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvex.h"

#include "NivoraQt/SpecialSensorInstance.h"

namespace {

SorvexPluginWidget* createPRK442xPage(QtSorvex& window)
{
    // Both an absent sensor and one of another class end in a null pointer here, and then no page
    // is built.
    ManagedSensorInstance* managed = window.activeInstance();
    auto* special =
        managed ? dynamic_cast<NivoraQt::SpecialSensorInstancePRK442x*>(managed->sensorInstance()) : nullptr;
    if (!special)
        return nullptr;
    auto* page = new DialogPRK442x(managed, special, &window.sharedWidgetManager(), nullptr);
    // The page is the connection's receiver, so Qt drops the connection when the page is
    // destroyed.
    QObject::connect(&window, &QtSorvex::checkScaleFactor, page, &DialogPRK442x::onCheckScaleFactor);
    return page;
}

}  // namespace

SORVEX_REGISTER_PAGE("DialogPRK442x", &createPRK442xPage);
